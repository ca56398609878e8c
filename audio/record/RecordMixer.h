// The record mixer of a plain input: the capture sources of its card (the
// channel entries after "Windows Record Mixer") and selecting one of them at
// a level. Tests put a double in place of the sound system's mixer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "audio/SoundDevice.h"

struct LRecordMixerFunctions {
  void (*list)(const char* pcmName, std::vector<std::string>* names);
  bool (*select)(const char* pcmName, int32_t index, uint16_t volume);
};
// Null restores the sound system's mixer.
void SetRecordMixerForTesting(const LRecordMixerFunctions* functions);

// The capture sources (at most 127; none without a mixer).
void ListRecordMixerSources(const char* pcmName, std::vector<std::string>* names);
// The mixer volume of a level byte: level x 1424 + 51264 (at most 65535)
// from -35 dB on, 0 below.
uint16_t RecordMixerVolume(int8_t level);
// For a plain entry, selects the source of channel entry - 1 at the level;
// entry 0 (the mixer itself) and described entries leave the mixer alone.
// False when nothing was set.
bool ApplyRecordMixerSelection(const LSoundInputDevice& device, int8_t level);
