// Conversion between UTF-16 and byte code pages, shaped like the system
// converters the base library was designed around: UTF-8 through our own
// codec, other code pages through iconv. The ANSI and OEM code pages are
// UTF-8 on Linux.
#pragma once

#include <cstdint>

inline constexpr uint32_t kCodePageAnsi = 0;  // CP_ACP
inline constexpr uint32_t kCodePageOem = 1;   // CP_OEMCP
inline constexpr uint32_t kCodePageGb18030 = 54936;
inline constexpr uint32_t kCodePageUtf7 = 65000;
inline constexpr uint32_t kCodePageUtf8 = 65001;

// Bytes of a code page to UTF-16. sourceLength -1 converts up to and
// including the NUL (which is then counted); 0 fails. capacity 0 returns the
// units the result needs. Otherwise returns the units written, or 0 on
// failure: an unknown code page, or a target too small, in which case the
// whole characters that fit are written and the rest of the target is
// zero-filled (so it always ends in NUL). Ill-formed input becomes U+FFFD.
int PlatformMultiByteToWide(uint32_t codePage, const char* source, int sourceLength,
                            char16_t* target, int capacity);

// UTF-16 to bytes of a code page, with the same rules. A character the code
// page lacks becomes '?' and sets *usedDefault (may be null); unpaired
// surrogates become U+FFFD in UTF-8 and '?' elsewhere.
int PlatformWideToMultiByte(uint32_t codePage, const char16_t* source, int sourceLength,
                            char* target, int capacity, bool* usedDefault);
