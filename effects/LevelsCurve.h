// LLevelsCurve: the levels setting of one channel (input black and white, a
// midtone, output black and white) and the 256-entry table built from it;
// LLevelsSetting: the four channels master, red, green and blue.
#pragma once

#include <cstdint>

struct LLevelsCurve {
  uint8_t inputBlack = 0;
  uint8_t inputWhite = 255;
  float midtone = 0.5f;  // 0 to 1; 0.5 is a straight line
  uint8_t outputBlack = 0;
  uint8_t outputWhite = 255;
  uint8_t table[256] = {};
};

// Fills the table: at or below input black, output black; at or above input
// white, output white; between them, with t the place between the two input
// levels and d = t raised to 2.2^((midtone - 0.5) x 6), the output levels
// mixed by d, rounded half away from zero. Equal input levels give a hard
// threshold.
void BuildToneCurveTable(LLevelsCurve& curve);

// Copies the five settings and the table.
void CopyToneCurve(LLevelsCurve& target, const LLevelsCurve& source);

struct LLevelsSetting {
  LLevelsCurve channels[4];  // master, red, green, blue
};

// Copies the settings of each channel and rebuilds each channel's table.
void CopyLevelsSetting(LLevelsSetting& target, const LLevelsSetting& source);
