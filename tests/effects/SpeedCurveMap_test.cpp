// The speed curve map: constant and keyframed speeds between the source's
// and the played time lines, its identities and its ends.
#include "effects/SpeedCurveMap.h"

#include <gtest/gtest.h>

#include "effects/EffectParam.h"

namespace {

LEffectParam Speed(double percent) {
  LEffectParam p(125, 100.0, 100.0, 0.0, 1000.0);
  p.value = percent;
  return p;
}

TEST(SpeedCurveMap, AConstantSpeedMapsBothWays) {
  LEffectParam twice = Speed(200);
  LSpeedCurveMap map(&twice, 441000, 44100);
  EXPECT_EQ(map.SourceToOutput(44100), 22050);
  EXPECT_EQ(map.OutputToSource(22050), 44100);
  // Forward again, then back to an earlier frame: the same as a fresh map.
  EXPECT_EQ(map.SourceToOutput(88200), 44100);
  EXPECT_EQ(map.SourceToOutput(4410), 2205);
  LSpeedCurveMap fresh(&twice, 441000, 44100);
  EXPECT_EQ(fresh.SourceToOutput(4410), 2205);
  EXPECT_EQ(map.OutputToSource(2205), 4410);
}

TEST(SpeedCurveMap, IdentitiesAndEnds) {
  // 100 % without keys, no parameter, a zero length or a rate below 1000.
  LEffectParam normal = Speed(100);
  LSpeedCurveMap plain(&normal, 441000, 44100);
  LSpeedCurveMap none(nullptr, 441000, 44100);
  LSpeedCurveMap empty(&normal, 0, 44100);
  LSpeedCurveMap slow(&normal, 441000, 999);
  for (int64_t t : {0, 1, 44099, 220500}) {
    EXPECT_EQ(plain.SourceToOutput(t), t);
    EXPECT_EQ(plain.OutputToSource(t), t);
    EXPECT_EQ(none.OutputToSource(t), t);
    EXPECT_EQ(empty.SourceToOutput(t), t);
    EXPECT_EQ(slow.OutputToSource(t), t);
  }
  // Just short of the end and past it: the length.
  EXPECT_EQ(plain.OutputToSource(441000 - 20), 441000);
  EXPECT_EQ(plain.OutputToSource(10000000), 441000);
  EXPECT_EQ(plain.OutputToSource(int64_t{1} << 50), 441000);
}

TEST(SpeedCurveMap, KeyedSpeedsAndAStop) {
  // From 100 % to 300 % over the clip: the played time is shorter than the
  // source's, and the two mappings undo each other.
  LEffectParam ramp = Speed(100);
  ramp.SetValueAt(0.0, 100);
  ramp.SetValueAt(1.0, 300);
  LSpeedCurveMap map(&ramp, 480000, 48000);
  const int64_t end = map.SourceToOutput(480000);
  // The mean of 1/speed over a linear ramp from 1 to 3 is ln(3) / 2.
  EXPECT_NEAR(static_cast<double>(end), 480000 * 0.5493, 480000 * 0.002);
  for (int64_t t : {48000, 96000, 240000}) EXPECT_NEAR(map.OutputToSource(map.SourceToOutput(t)), t, 48);
  // Keys of 0 % stop the walk: the mappings give their input.
  LEffectParam stop = Speed(100);
  stop.SetValueAt(0.0, 100);
  stop.SetValueAt(0.4, 0);
  stop.SetValueAt(0.6, 0);
  stop.SetValueAt(1.0, 100);
  LSpeedCurveMap halted(&stop, 480000, 48000);
  EXPECT_EQ(halted.SourceToOutput(400000), 400000);
  EXPECT_EQ(halted.OutputToSource(1000000000), 1000000000);
}

}  // namespace
