// The unit table DVD authoring keeps of a title's VOB files: where each
// video object unit's navigation pack lies, its first video and audio packs
// and its presentation times. ParseVobPack reads one 2048-byte pack into the
// unit's record; the VOB writer fills the reference-picture ends and the end
// time itself.
#pragma once

#include <cstdint>

inline constexpr int64_t kVobPartLimit = 1073739776;  // 524287 packs of 2048 bytes

struct LVobuRecord {
  int64_t firstDts = -1;            // 90 kHz, -1 none
  int64_t firstPts = -1;
  int64_t lastPts = -1;             // the end of the unit's presentation
  int64_t firstVideoPosition = -1;  // bytes into all VOB files
  int32_t firstAudioSector = -1;    // packs after the navigation pack
  int64_t navSector = 0;            // packs into all VOB files
  int64_t navPosition = 0;          // bytes into its VOB file
  uint8_t vobPart = 0;
  bool valid = false;
  int32_t referenceEnds[3] = {};    // packs after the navigation pack
};

// Walks the start codes of the pack from byte `at`: a navigation pack
// (private stream 2) places the record (its byte position in its file, less
// the part limit when beyond it, its pack number in all files, its part:
// `part`, one more when beyond the limit, 1 when part is 0); video packets
// give the first pack's position and the first and last presentation and
// first decode times; audio packets (private stream 1, AC-3 to LPCM) the
// first audio pack's distance from the navigation pack. *startCode is the
// last start code met. Returns the number of start codes handled (0: none,
// or a damaged pack); record may be null to only walk.
int32_t ParseVobPack(const uint8_t* pack, int32_t at, uint32_t* startCode, LVobuRecord* record, int64_t fileBytes,
                     int64_t allBytes, int32_t part);
