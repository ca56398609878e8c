// MIDI files (".mid", ".midi", ".smf") rendered to sound: the synthesizer
// plays the file into a temporary WAV file that the returned stream reads
// (and deletes when it goes). LMidiSynthSink turns the synthesizer's
// reference times (100-ns units) into sample positions counted from the
// first time it is asked about.
#pragma once

#include <cstdint>
#include <mutex>

#include "base/media/AudioSource.h"
#include "platform/Waitable.h"

struct LAudioOpenContext;

class LMidiSynthSink {
 public:
  explicit LMidiSynthSink(int32_t samplesPerSecond);
  ~LMidiSynthSink();
  LMidiSynthSink(const LMidiSynthSink&) = delete;
  LMidiSynthSink& operator=(const LMidiSynthSink&) = delete;

  // The sample of a reference time. The first non-zero time asked about
  // becomes the start (and signals the start event); 0 asked before that
  // answers 0 and fixes nothing.
  int64_t RefTimeToSample(int64_t referenceTime);
  PlatformHandle StartEvent() const { return startEvent; }

 private:
  std::mutex lock;
  int32_t rate;
  int64_t start = 0;
  PlatformHandle startEvent = nullptr;
};

// The longest stretch rendered: a file that never ends stops here.
inline constexpr int64_t kMidiMaxRenderSeconds = 3600;

// 0 with *out the stream (a silent placeholder of state 4 when the file
// does not render: no synthesizer or soundfont, not a MIDI file, no
// temporary file); 1 when the user cancelled.
int32_t RenderMidiFile(LAudioSourceRef* out, const char16_t* path, LAudioOpenContext* context);
