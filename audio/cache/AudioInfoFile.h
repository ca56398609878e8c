// The ".audinfo" file of an audio cache entry: the format of its ".aud"
// samples, the identity of the source it was decoded from, its last use and
// the analysers' results, as an "lsdf" chunk file updated item by item.
#pragma once

#include <cstdint>

#include "base/text/Strings.h"

// Chunk tags of the file's root.
enum : uint16_t {
  kAudInfoRate = 16,
  kAudInfoChannels = 17,
  kAudInfoTypeClass = 64,
  kAudInfoTypeClassOld = 65,  // first child of an older container 64
  kAudInfoSource = 80,
  kAudInfoSourcePath = 81,
  kAudInfoSourceTime32 = 82,
  kAudInfoSourceSize = 83,
  kAudInfoLastUsedOld = 84,
  kAudInfoSourceStream = 85,
  kAudInfoSourceTime = 86,
  kAudInfoLastUsed = 87,
  kAudInfoGain = 112,
  kAudInfoGainPercent = 113,
  kAudInfoGainLevel = 114,
  kAudInfoTrim = 128,
  kAudInfoTrimRegion = 129,
  kAudInfoTrimFirst = 130,
  kAudInfoTrimEnd = 131,
  kAudInfoTrimThird = 132,
  kAudInfoDereverb = 160,
  kAudInfoDereverbValue = 161,
  kAudInfoDereverbLevel = 162,
};

// Audio type classes.
enum : int32_t {
  kAudioTypeUndetermined = 0,
  kAudioTypeVoice = 1,
  kAudioTypeMusic = 2,
  kAudioTypeOther = 3,
  kAudioTypeMissing = 4,
  kAudioTypePercussion = 6,
};

// Which source file an entry was decoded from. The time is the file's
// modification time in seconds since 1970, UTC.
struct LAudioSourceIdentity {
  char16_t path[kMaxPath] = {};
  int64_t modificationTime = 0;
  int64_t size = 0;
  int32_t streamIndex = 0;
};

struct LTrimRegion {
  int64_t first = 0;
  int64_t end = 0;  // exclusive
  int64_t third = 0;
};

// The current modification time (UTC seconds) and size of a file; false
// when it is missing or not a regular file.
bool GetSourceFileIdentity(const char16_t* path, int64_t* modificationTime, int64_t* size);

// Creation: a new file with the rate and channel count only, written beside
// the target and renamed over it.
bool CreateAudioInfoFile(const char16_t* path, int32_t rate, int32_t channels);

// Readers; a missing, damaged or foreign file gives the defaults or false.
bool AudioInfoHasChunk(uint16_t id, uint16_t tag);
// Marks present[i] when tags[i] is among the root's children; false when
// the file cannot be read or none occurs.
bool ScanAudioInfoChunks(uint16_t id, const uint16_t* tags, bool* present, int32_t count);
// True only when both the rate and the channel count are non-zero.
bool ReadAudioInfoFormat(const char16_t* path, int32_t* rate, int32_t* channels);
bool ReadAudioInfoLastUsed(const char16_t* path, int64_t* time);
// The first source chunk whose file still has the stored time and size
// (*identity holds it); false when none does.
bool ReadAudioInfoSource(const char16_t* path, LAudioSourceIdentity* identity);
// The first source chunk equal to the request (path without case) whose
// file on disk still has that time and size, with the entry's three files present.
bool AudioInfoMatchesSource(uint16_t id, const LAudioSourceIdentity& identity);
int32_t ReadAudioInfoTypeClass(uint16_t id);  // kAudioTypeMissing when missing
bool ReadAudioInfoGainLevel(uint16_t id, double* gainPercent, float* level);  // 100 and 1.0 when missing
// Regions in the reverse of file order; at most maxRegions are kept.
bool ReadAudioInfoTrimRegions(uint16_t id, LTrimRegion* regions, int32_t maxRegions, int32_t* count);
bool ReadAudioInfoDereverb(uint16_t id, float* value, int8_t* level);

// Writers; false when the file is missing, damaged or cannot be written.
bool WriteAudioInfoSource(uint16_t id, const char16_t* path, int64_t modificationTime, int64_t size,
                          int32_t streamIndex);
bool StampAudioInfoLastUsed(uint16_t id);
bool WriteAudioTypeClass(uint16_t id, int32_t typeClass);
bool WriteAudioInfoGainLevel(uint16_t id, double gainPercent, float level);
bool WriteAudioInfoTrimRegions(uint16_t id, const LTrimRegion* regions, int32_t count);
bool WriteAudioInfoDereverb(uint16_t id, float value, int32_t level);
