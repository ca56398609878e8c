// CleanNoisyVoice: keeps the voice of a noisy recording held in one audio
// record and writes it into another, through the voice separation with the
// noisy-voice network; 48 kHz audio is processed as it is, any other rate at
// 44.1 kHz and converted back afterwards.
#pragma once

#include <cstdint>

class LAudioInfo;
class LProgressSink;

// 0 done, 1 cancelled, 2 failed, or the failing step's code. *modelMissing
// (may be null) tells whether the failure was the model component or the
// runtime to run it being unavailable.
int32_t CleanNoisyVoice(LProgressSink* progress, const LAudioInfo& input, LAudioInfo* output, bool* modelMissing);

// The processing rate of an input rate: 48000 for 48000, else 44100.
int32_t NoisyVoiceProcessingRate(int32_t rate);
