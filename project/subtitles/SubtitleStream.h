// The subtitle stream records a sequence hands to export, one per subtitle
// track, and the hook through which the subtitle subsystem (above the
// project model) writes a track's SubStation Alpha script header.
#pragma once

#include <cstdint>

#include "base/containers/Array.h"
#include "base/text/Strings.h"

class LSubtitleTrack;

// One cue of a stream; the four margins take the cue's two settings, each
// twice; the other values stay at their defaults.
struct LSubtitleCue {
  int64_t start = 0;
  int64_t duration = 0;
  LStringW text;
  int32_t margins[4] = {0, 0, 0, 0};
  int32_t layer = 0;
  int32_t effect = 0;
};

struct LSubtitleStream {
  int32_t kind = 3;  // subtitles
  char language[3] = {'e', 'n', 0};
  LStringW name;    // at most 259 characters
  LStringA header;  // the script information and styles
  LArray<LSubtitleCue> cues;
};

// Destroys the streams and empties the array.
void FreeSubtitleStreams(LArray<LSubtitleStream*>& streams);

// Appends to header the script header of the track for the mode value, a
// playback height and two further values. The subtitle subsystem registers
// the real writer; without one the header stays empty.
using LSsaHeaderWriter = void (*)(const LSubtitleTrack& track, int32_t mode, int32_t playHeight, int32_t a,
                                  int32_t b, LStringA* header);
void SetSsaHeaderWriter(LSsaHeaderWriter writer);
void WriteSsaHeader(const LSubtitleTrack& track, int32_t mode, int32_t playHeight, int32_t a, int32_t b,
                    LStringA* header);
