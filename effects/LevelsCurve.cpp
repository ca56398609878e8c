/*
 * Derives a channel's 256-entry table from its levels settings and copies settings. After a
 * setting changes, BuildToneCurveTable must run before the table is used.
 */
#include "effects/LevelsCurve.h"

#include <cmath>

#include "base/text/NumberText.h"

void BuildToneCurveTable(LLevelsCurve& curve) {
  // Midtone 0.5 gives exponent 0 and so power 1; 0 gives about 0.094, which brightens, and 1 gives
  // 10.648, which darkens.
  double exponent = std::pow(2.2, (static_cast<double>(curve.midtone) - 0.5) * 6.0);
  for (int i = 0; i < 256; ++i) {
    // With both input levels at 100, entry 100 takes output black and 101 output white, and the
    // division below is never reached.
    if (i <= curve.inputBlack) {
      curve.table[i] = curve.outputBlack;
    } else if (i >= curve.inputWhite) {
      curve.table[i] = curve.outputWhite;
    } else {
      double t = static_cast<double>(i - curve.inputBlack) / (curve.inputWhite - curve.inputBlack);
      double d = std::pow(t, exponent);
      double v = RoundDouble((1.0 - d) * curve.outputBlack + d * curve.outputWhite);
      curve.table[i] = static_cast<uint8_t>(v >= 0.0 ? (v > 255.0 ? 255.0 : v) : 0.0);  // NaN gives 0
    }
  }
}

void CopyToneCurve(LLevelsCurve& target, const LLevelsCurve& source) { target = source; }

// Unlike CopyToneCurve, this computes the table from the settings, so an outdated source table is
// not passed on.
void CopyLevelsSetting(LLevelsSetting& target, const LLevelsSetting& source) {
  for (int c = 0; c < 4; ++c) {
    LLevelsCurve& to = target.channels[c];
    const LLevelsCurve& from = source.channels[c];
    to.inputBlack = from.inputBlack;
    to.inputWhite = from.inputWhite;
    to.midtone = from.midtone;
    to.outputBlack = from.outputBlack;
    to.outputWhite = from.outputWhite;
    BuildToneCurveTable(to);
  }
}
