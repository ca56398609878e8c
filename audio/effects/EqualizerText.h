// The Equalizer clip effect's own record and parameter string: one point
// list serving the sliders (up to 20 bands) and the curve (up to 64 points),
// the preset and display choices, and the processor it builds.
#pragma once

#include <cstdint>

#include "audio/effects/EqPointList.h"
#include "base/media/AudioSource.h"

class LStringA;

struct LEqualizerSettings {
  LEqualizerSettings();
  LEqPointList points;
  int32_t presetIndex = 0;
  int32_t displayIndex = 0;  // 0 the curve, any other value the sliders

  bool Equals(const LEqualizerSettings& other) const;
  // "iPresetIndex=..&iDisplayIndex=.." then the half the display selects.
  void Write(LStringA* out) const;
  void Read(const char* text);
  // The equaliser stream over input for the curve at input's rate.
  void BuildNode(LAudioSourceRef* out, const LAudioSourceRef& input) const;
};

// The centre of band i of n (1..20) bands: edges 20 Hz × 2^(10i/n) in
// single precision, centre trunc of the mean of two edges; 0 outside.
int32_t DefaultBandCentre(int32_t bands, int32_t i);
