// Reverberation analysis: how fast energy decays after loud moments, learnt
// from 512-frame window energies above the recording's own noise floor. The
// score is near 0.9 for dry speech and higher in reverberant rooms; the
// enhancement run dereverberates only when it says so.
#pragma once

#include <cstdint>

#include "base/media/AudioSource.h"

class LProgressSink;

struct LReverbAnalysis {
  float score = 0.0f;        // written on success
  int8_t dynamicRange = 0;   // dB, written on success
  LAudioSource* stream = nullptr;  // not owned
};

// 0 done, 1 cancelled, 2 no usable data (silence, 30 windows or fewer).
int32_t AnalyzeReverberation(LProgressSink* progress, LReverbAnalysis* analysis);
