// The Speed Ramp: its picture node re-stamps frames and maps seeks through
// the speed curve; its time map goes both ways between source and played
// time; its text keeps the curve and switches.
#include <cmath>
#include <memory>

#include <gtest/gtest.h>

#include "NodeTestSupport.h"
#include "effects/SpeedRampEffect.h"
#include "effects/SpeedRampSource.h"
#include "frame/ImageBuffer.h"

namespace {

constexpr int64_t kLength = 10000;

// The frames of a 25 fps picture at the given times; remembers seeks.
class SeekLog final : public PictureSource {
 public:
  explicit SeekLog(std::vector<int64_t> times) : PictureSource(2, 2, PatternPixels(2, 2), std::move(times), kLength) {}
  bool Seek(int64_t timeMs) override {
    seeks.push_back(timeMs);
    return PictureSource::Seek(timeMs);
  }
  std::vector<int64_t> seeks;
};

std::unique_ptr<LSpeedRampEffect> Ramp(double percent, double endPercent = -1) {
  auto ramp = std::make_unique<LSpeedRampEffect>();
  ramp->speed.value = percent;
  if (endPercent >= 0) {
    ramp->speed.SetValueAt(0.0, percent);
    ramp->speed.SetValueAt(1.0, endPercent);
  }
  return ramp;
}

// Played time of source time t under a linear ramp from a to b (factors)
// over span ms: the integral of 1 / speed.
double RampPlayed(double a, double b, double span, double t) {
  const double k = (b - a) / span;
  return std::log((a + k * t) / a) / k;
}

TEST(SpeedRampSource, FrameTimesFollowTheCurve) {
  const double keyedSpan = kLength - 40.0;  // positions run to the last frame step
  struct Case {
    const char* name;
    double from, to;  // percent; to < 0: no keys
    int64_t source;
    double played;
    double tolerance;
  };
  const Case cases[] = {
      {"double speed", 200, -1, 4000, 2000, 0},
      {"double speed, last frame", 200, -1, 9960, 4980, 0},
      {"half speed", 50, -1, 4000, 8000, 0},
      {"normal speed", 100, -1, 4040, 4040, 0},
      {"ramp up, early", 100, 300, 1000, RampPlayed(1, 3, keyedSpan, 1000), 41},
      {"ramp up, middle", 100, 300, 5000, RampPlayed(1, 3, keyedSpan, 5000), 41},
      {"ramp up, end", 100, 300, 9960, RampPlayed(1, 3, keyedSpan, 9960), 41},
      {"ramp down", 400, 100, 6000, RampPlayed(4, 1, keyedSpan, 6000), 41},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto ramp = Ramp(c.from, c.to);
    LFrameSourcePtr up(new SeekLog({0, c.source}));
    LSpeedRampSource node(up, *ramp);
    LSilentProgressSink sink;
    LVideoFrame frame;
    ASSERT_TRUE(node.ReadFrame(sink, frame, 0));
    EXPECT_EQ(frame.time, 0);
    ASSERT_TRUE(node.ReadFrame(sink, frame, 0));
    EXPECT_NEAR(static_cast<double>(frame.time), c.played, c.tolerance);
    EXPECT_FALSE(node.ReadFrame(sink, frame, 0));
  }
}

TEST(SpeedRampSource, LengthAndSeeksGoThroughTheMap) {
  auto twice = Ramp(200);
  auto* log = new SeekLog({0, 40});
  LFrameSourcePtr up(log);
  LSpeedRampSource fast(up, *twice);
  EXPECT_EQ(fast.length, 5000);
  ASSERT_TRUE(fast.Seek(3000));
  EXPECT_EQ(log->seeks.back(), 6000);

  // A ramp from 100 % to 300 %: shorter than the source, by ln(3) / 2, and a
  // seek lands on the source time whose frame is played there.
  auto ramp = Ramp(100, 300);
  auto* keyedLog = new SeekLog({0, 40});
  LFrameSourcePtr keyedUp(keyedLog);
  LSpeedRampSource keyed(keyedUp, *ramp);
  EXPECT_NEAR(static_cast<double>(keyed.length), kLength * std::log(3.0) / 2.0, 60);
  const int64_t played = keyed.SourceToOutput(7000);
  ASSERT_TRUE(keyed.Seek(played));
  EXPECT_NEAR(static_cast<double>(keyedLog->seeks.back()), 7000, 120);  // within a step at 300 %
}

TEST(SpeedRampEffect, TheTimeMapGoesBothWays) {
  // 200 % on 10 s: 4000 plays at 2000 and back; 100 % leaves times alone.
  auto twice = Ramp(200);
  EXPECT_EQ(twice->SourceToPlayed(4000, kLength), 2000);
  EXPECT_EQ(twice->PlayedToSource(2000, kLength), 4000);
  auto normal = Ramp(100);
  auto flat = Ramp(100, 100);
  for (int64_t t : {0, 1, 4321, 9999}) {
    EXPECT_EQ(normal->SourceToPlayed(t, kLength), t);
    EXPECT_EQ(flat->PlayedToSource(t, kLength), t);
  }
  // Keyed curves, up and down: each direction undoes the other within a step.
  for (const auto& [from, to] : {std::pair{100.0, 300.0}, {400.0, 50.0}, {25.0, 800.0}}) {
    auto ramp = Ramp(from, to);
    for (int64_t t : {0, 500, 3333, 7000, 9900}) {
      const int64_t played = ramp->SourceToPlayed(t, kLength);
      EXPECT_NEAR(static_cast<double>(ramp->PlayedToSource(played, kLength)), t, 34.0 * to / 100.0)
          << from << " to " << to << " at " << t;
    }
    // Past the played end: the source length.
    EXPECT_EQ(ramp->PlayedToSource(int64_t{1} << 40, kLength), kLength);
  }
}

TEST(SpeedRampEffect, AClipsSourceLengthFollowsTheCurve) {
  // A clip 10 s long at 200 % covers 20 s of source; a keyed one covers the
  // source whose played length is the clip's.
  EXPECT_EQ(Ramp(200)->SourceLengthOfPlayed(kLength), 2 * kLength);
  EXPECT_EQ(Ramp(50)->MapClipTime(kLength, kLength), kLength / 2);
  EXPECT_EQ(Ramp(100)->MapClipTime(1234, kLength), 1234);
  auto ramp = Ramp(100, 300);
  const int64_t source = ramp->SourceLengthOfPlayed(kLength);
  EXPECT_NEAR(static_cast<double>(source), kLength * 2.0 / std::log(3.0), 80);
  EXPECT_NEAR(static_cast<double>(ramp->SourceToPlayed(source, source)), kLength, 40);
  EXPECT_EQ(ramp->MapClipTime(kLength, kLength), source);
  EXPECT_EQ(ramp->MapClipTime(0, kLength), 0);
}

TEST(SpeedRampEffect, EffectiveSpeedTextAndEquality) {
  EXPECT_DOUBLE_EQ(Ramp(250)->GetEffectiveSpeed(), 250);
  EXPECT_DOUBLE_EQ(Ramp(100, 300)->GetEffectiveSpeed(), 300);  // the first key off 100
  EXPECT_DOUBLE_EQ(Ramp(60, 300)->GetEffectiveSpeed(), 60);
  EXPECT_DOUBLE_EQ(Ramp(100, 100)->GetEffectiveSpeed(), 100);

  auto ramp = Ramp(50, 400);
  ramp->keepPitch = 0;
  ramp->rawEnd = 123456789012;
  LStringA text;
  ramp->WriteParams(&text);
  LSpeedRampEffect read;
  read.ReadParams(text.c_str());
  EXPECT_TRUE(read.Equals(*ramp)) << text.c_str();
  EXPECT_EQ(read.keepPitch, 0);
  EXPECT_EQ(read.rawEnd, 123456789012u);
  EXPECT_DOUBLE_EQ(read.speed.ValueAt(1.0), 400);
  read.keepPitch = 1;
  EXPECT_FALSE(read.Equals(*ramp));
  // Out of range speeds are clamped on reading.
  LSpeedRampEffect fast;
  LStringA tooFast;
  Ramp(5000)->WriteParams(&tooFast);
  fast.ReadParams(tooFast.c_str());
  EXPECT_DOUBLE_EQ(fast.speed.value, 800);
}

}  // namespace
