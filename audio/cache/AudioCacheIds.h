// Cache ids of the audio cache: every cached source is a 16-bit id naming
// its ".aud", ".grf" and ".audinfo" files; two values have a meaning of their own.
#pragma once

#include <cstdint>

inline constexpr uint16_t kAudioCacheNoId = 65534;      // no entry; every operation ignores it
inline constexpr uint16_t kAudioCacheSilentId = 65535;  // a silent segment without files
inline constexpr uint16_t kAudioCacheIdCount = 65534;   // usable ids are 0 .. 65533

inline constexpr char16_t kAudExtension[] = u".aud";
inline constexpr char16_t kGrfExtension[] = u".grf";
inline constexpr char16_t kAudInfoExtension[] = u".audinfo";
