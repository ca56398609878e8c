// Rendering MIDI files to sound: FluidSynth's software synthesizer with the
// General MIDI soundfont plays the file into float frames on demand.
#pragma once

#include <cstdint>

class LMidiFileRenderer {
 public:
  virtual ~LMidiFileRenderer() = default;
  // Up to frames stereo frames into buffer (interleaved floats): the frames
  // rendered, 0 once the file has played to its end.
  virtual int64_t Render(float* buffer, int64_t frames) = 0;
};

// The file played at rate (stereo); null when the synthesizer or its
// soundfont is missing or the file is not a standard MIDI file.
LMidiFileRenderer* PlatformOpenMidiFile(const char* path, int32_t rate);
// The soundfont used: the General MIDI one of the system; empty when none.
const char* PlatformMidiSoundFont();
