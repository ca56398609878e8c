// Ripping audio CD tracks as digital audio: READ CD of raw CD-DA sectors,
// double-buffered so that one read runs while the other buffer is
// converted, each read followed by a drive check; the frames leave as
// 44100 Hz stereo floats into an audio sink.
#pragma once

#include <cstdint>

#include "base/media/AudioSink.h"

class LProgressSink;

// The request to rip one track.
struct LCdTrackRef {
  uint8_t drive = 0;
  uint8_t track = 0;  // 0-based
  LAudioSink* sink = nullptr;  // referenced by the caller
  int32_t offset = 0;          // sectors added to the track's first sector
};

struct LCdRipJob {
  uint8_t drive = 0;
  int32_t firstSector = 0;
  int32_t lastSector = 0;  // not read: a job delivers (last - first) × 588 frames
  LAudioSinkRef sink;      // accepts 44100 Hz stereo
  const char16_t* name = nullptr;
  uint8_t failed = 0;
};

inline constexpr int32_t kCdFramesPerSector = 588;

// Fills the job and puts the adapters in front of *sink so that it takes
// 44100 Hz stereo (a discarding failed sink when its channel count cannot
// be served).
void PrepareCdRipJob(LCdRipJob* job, uint8_t drive, int32_t firstSector, int32_t lastSector, LAudioSinkRef* sink,
                     const char16_t* name);
// The rip loop: 0, 1 cancelled, 2 failed (then the job's failed flag is set;
// the frames converted so far stay written).
int32_t RipCdSectors(LProgressSink* sink, LCdRipJob* job);
// Rips one track into the reference's sink.
int32_t RipCdTrack(LProgressSink* sink, const LCdTrackRef& ref);
// Rips the track a ".cda" path names ("Track07.cda" on the drive whose root
// holds it) into a new 16-bit stereo WAV file.
int32_t RipCdaFileToWav(LProgressSink* sink, const char16_t* cdaPath, const char16_t* wavPath);
