// Usage counters, the active-use count, the days since installation, the
// GPU class log and the codec names.
#include <gtest/gtest.h>

#include "UsageClockFixture.h"
#include "app/ActiveUse.h"
#include "app/CodecTypeName.h"
#include "app/GpuProbe.h"
#include "app/GpuSupportLog.h"
#include "app/UsageCounters.h"

namespace {

class UsageStatisticsTest : public ::testing::Test {
 protected:
  UsageClockFixture clock;
  static std::u16string Stat(const char16_t* name) { return UsageClockFixture::Value(u"UsageStats", name); }
  static std::u16string Setting(const char16_t* name) { return UsageClockFixture::Value(u"Settings", name); }
};

TEST_F(UsageStatisticsTest, CountersStartAtOneAndCount) {
  // Prefix and number are joined directly, giving "cmd801", while the pair form below puts a dot
  // between its parts.
  BumpUsageCounterIndexed(u"cmd", 801);
  EXPECT_EQ(Stat(u"cmd801"), u"1");
  BumpUsageCounterIndexed(u"cmd", 801);
  BumpUsageCounterPair(u"mft", u"mp4");
  EXPECT_EQ(Stat(u"cmd801"), u"2");
  EXPECT_EQ(Stat(u"mft.mp4"), u"1");
  // A damaged counter counts on from what it reads as.
  WriteSettingString(u"UsageStats", u"xt3", u"junk");
  BumpUsageCounterIndexed(u"xt", 3);
  EXPECT_EQ(Stat(u"xt3"), u"1");
}

TEST_F(UsageStatisticsTest, ActiveUseCountsAtMostOnceInElevenSeconds) {
  struct Step {
    int64_t advance;
    const char16_t* runActive;
  };
  // Calls fall at 0, 10, 11, 16 and 46 seconds. The one at 10 is refused and the one at 11 counts,
  // so the wait runs from the last counted use and a refused call does not restart it.
  const Step steps[] = {{0, u"1"}, {10, u"1"}, {1, u"2"}, {5, u"2"}, {30, u"3"}};
  for (const Step& step : steps) {
    clock.Advance(step.advance);
    CountActiveUse();
    EXPECT_EQ(Setting(u"RunActive10sec"), step.runActive);
  }
  EXPECT_EQ(Setting(u"FirstRunActive10sec"), u"3");
}

TEST_F(UsageStatisticsTest, ActiveUseAfterTheThanksPageLeavesTheFirstRunCount) {
  // With "Thanks" stored, RunActive10sec still counts but the first-run counter is not even
  // created.
  WriteSettingString(u"Settings", u"Thanks", u"1");
  CountActiveUse();
  EXPECT_EQ(Setting(u"RunActive10sec"), u"1");
  EXPECT_EQ(Setting(u"FirstRunActive10sec"), u"<missing>");
}

TEST_F(UsageStatisticsTest, DaysSinceInstallRoundToTheNearestDay) {
  // Starts at -1 so that the 0 seen after the failed call must have been written by it.
  int32_t days = -1;
  EXPECT_FALSE(GetDaysSinceInstall(&days));
  EXPECT_EQ(days, 0);
  struct Case {
    int64_t secondsAgo;
    int32_t days;
  };
  // Half a day, 43200 seconds, is where rounding turns up: 3 days and 50000 seconds give 4. An
  // install date five days ahead gives 0, not -5.
  const Case cases[] = {{0, 0}, {43199, 0}, {43200, 1}, {86400 * 3 + 50000, 4}, {-86400 * 5, 0}};
  for (const Case& c : cases) {
    WriteSettingInt(u"Settings", u"InstallDateFirst", static_cast<int32_t>(UsageClockFixture::Now() - c.secondsAgo));
    EXPECT_TRUE(GetDaysSinceInstall(&days));
    EXPECT_EQ(days, c.days) << c.secondsAgo;
  }
}

TEST_F(UsageStatisticsTest, GpuClassIsLoggedOnceAndAgainWhenItChanges) {
  // Both objects are static because the captureless callback can use only static storage, and
  // changing probed changes what the next probe reports.
  static LGpuCapabilities probed;
  static const LGpuServices kGpu = {[](LGpuCapabilities* out) { *out = probed; }, nullptr, nullptr};
  SetGpuServices(&kGpu);
  probed = LGpuCapabilities();
  ResetGpuProbeForTesting();
  LogGpuSupport();
  // The repeated call must leave the counter at 1, since the class has not changed.
  LogGpuSupport();
  EXPECT_EQ(Stat(u"gpu_0_0"), u"1");
  EXPECT_EQ(UsageClockFixture::Value(u"UsageStatsExtra", u"GPUSupport"), u"0");

  probed.usable = true;
  probed.featureLevel11 = true;
  // The probe is reset after probed changes, so that the next log call sees the new values.
  ResetGpuProbeForTesting();
  LogGpuSupport();
  LogGpuSupport();
  EXPECT_EQ(Stat(u"gpu_11_0"), u"1");
  // The earlier class keeps its count; a change adds a counter beside it and moves GPUSupport from
  // 0 to 2.
  EXPECT_EQ(Stat(u"gpu_0_0"), u"1");
  EXPECT_EQ(UsageClockFixture::Value(u"UsageStatsExtra", u"GPUSupport"), u"2");
  EXPECT_EQ(UsageClockFixture::Value(u"UsageStatsExtra", u"LoggedGPU"), u"1");
  // Both steps undo shared state: the services pointer first, then the probe, so later tests do
  // not see this GPU.
  SetGpuServices(nullptr);
  ResetGpuProbeForTesting();
}

TEST(GpuProbe, WithoutAGpuTheDescriptionSaysSo) {
  ResetGpuProbeForTesting();
  LStringW text;
  DescribeGpu(&text);
  EXPECT_EQ(std::u16string(text.c_str()), u"LGPU not supported, or support disabled");
  EXPECT_FALSE(InitGpuCapabilities().usable);
  LDisplayDevice device;
  EXPECT_FALSE(LDisplayDeviceEnumerator().Next(&device));
}

TEST(CodecTypeName, NamesAndTheUnknown) {
  EXPECT_EQ(std::u16string(CodecTypeName(1)), u"H264");
  EXPECT_EQ(std::u16string(CodecTypeName(22)), u"VP9");
  EXPECT_EQ(std::u16string(CodecTypeName(24)), u"H263");
  EXPECT_EQ(std::u16string(CodecTypeName(26)), u"ProRes");
  // 23 is a gap between named types, 27 lies just past the last one tested above, and -1 and 1000
  // try values far outside on both sides.
  for (int32_t type : {0, 23, 27, -1, 1000}) EXPECT_EQ(std::u16string(CodecTypeName(type)), u"UNKN") << type;
}

}  // namespace
