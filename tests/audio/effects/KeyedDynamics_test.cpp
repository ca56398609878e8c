// The keyed expander of the enhancement run: a steady tone at -50 dB comes
// out 10 dB lower (within the table's step), one at -30 dB unchanged; the per-sample mode follows the
// same curve; reads in any pieces give the same sound.
#include <cmath>
#include <numbers>
#include <vector>

#include <gtest/gtest.h>

#include "../MemoryStreams.h"
#include "audio/effects/KeyedDynamics.h"

namespace {

// A 441 Hz tone peaking at db, or a constant at db (the per-sample mode
// measures every sample, so only a steady value has one level).
LAudioSourceRef ToneAt(double db, bool constant = false) {
  const double a = std::pow(10.0, db / 20.0);
  return LAudioSourceRef(new LFunctionSource(44100, 2, 44100, [a, constant](int64_t f, int) {
    return constant ? float(a) : float(a * std::sin(2 * std::numbers::pi * 441.0 * double(f) / 44100.0));
  }));
}

double GainDb(const std::vector<float>& out, double inDb, size_t from, size_t to) {
  double peak = 0;
  for (size_t i = from * 2; i < to * 2; ++i) peak = std::max(peak, double(std::fabs(out[i])));
  return 20 * std::log10(peak) - inDb;
}

TEST(KeyedDynamics, TheEnhancementCurvePullsQuietBlocksDownAndPassesLoudOnes) {
  struct Case {
    double inDb, gainDb;
    uint8_t blockMode;
  } cases[] = {{-50, -10, 1}, {-30, 0, 1}, {-10, 0, 1}, {-50, -10, 0}, {-30, 0, 0}};
  for (const Case& c : cases) {
    LKeyedDynamicsSettings s = EnhancementExpanderSettings();
    s.blockMode = c.blockMode;
    LKeyedDynamicsSource dyn(ToneAt(c.inDb, !c.blockMode), s);
    std::vector<float> out = ReadAll(&dyn, 44100, 1000);
    EXPECT_NEAR(GainDb(out, c.inDb, 22050, 40000), c.gainDb, 0.25) << c.inDb << " dB, block mode " << int(c.blockMode);
  }
  LKeyedDynamicsSource dyn(ToneAt(-50), EnhancementExpanderSettings());
  // The table is read one entry low, which costs a fifth of a decibel.
  EXPECT_NEAR(20 * std::log10(dyn.TableGain(-50)), -10.0, 0.25);
  EXPECT_NEAR(dyn.TableGain(-30), 1.0f, 1e-4);
}

TEST(KeyedDynamics, PiecesAndSeeksGiveTheSameSound) {
  LKeyedDynamicsSource a(ToneAt(-46), EnhancementExpanderSettings());
  LKeyedDynamicsSource b(ToneAt(-46), EnhancementExpanderSettings());
  std::vector<float> whole = ReadAll(&a, 20000, 20000);
  std::vector<float> pieces = ReadAll(&b, 20000, 333);
  EXPECT_EQ(whole, pieces);
  b.Seek(0);
  EXPECT_EQ(b.GetPosition(), 0);
  EXPECT_EQ(ReadAll(&b, 20000, 4096), whole);
}

TEST(KeyedDynamics, AKeyEqualiserShapesTheLevelItMeasures) {
  // A 441 Hz tone at -30 dB with the bass band of the key at -20 dB: the
  // key measures about -50 dB and the expander pulls the sound down.
  LKeyedDynamicsSettings s = EnhancementExpanderSettings();
  s.bass = -20;
  s.mid = -20;
  LKeyedDynamicsSource dyn(ToneAt(-30), s);
  std::vector<float> out = ReadAll(&dyn, 44100, 1000);
  EXPECT_LT(GainDb(out, -30, 22050, 40000), -5.0);
}

}  // namespace
