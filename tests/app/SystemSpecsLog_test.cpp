// The one-time log of the machine's specifications: the processor classes,
// the packing of the facts, and one fact in the first run only.
#include "app/SystemSpecsLog.h"

#include <gtest/gtest.h>

#include "UsageClockFixture.h"
#include "platform/SystemFacts.h"

namespace {

TEST(SystemSpecsLog, ProcessorClasses) {
  struct Case {
    const char16_t* name;
    const char16_t* code;
  };
  const Case cases[] = {
      {u"Intel(R) Core(TM) i7-8700 CPU @ 3.20GHz", u"i7"},  // "i7" before "Core"
      {u"Intel(R) Core(TM)2 Quad CPU Q6600", u"c4"},
      {u"Intel(R) Core(TM) Solo CPU U1500", u"c1"},
      {u"Intel(R) Core(TM)2 Duo CPU E8400", u"c2"},
      {u"AMD Athlon II X2 250", u"AT"},
      {u"AMD Athlon(tm) 64 X2", u"at"},
      {u"AMD Phenom II X4 955", u"PH"},
      {u"AMD Phenom(tm) 9500", u"ph"},
      {u"AMD A8-3870 APU", u"AP"},
      {u"AMD FX(tm)-8350", u"FX"},
      {u"Intel(R) Celeron(R) CPU", u"cn"},
      {u"Intel Pentium 4 CPU 3.00GHz", u"p4"},
      {u"Intel(R) Pentium(R) CPU G4560", u"pm"},
      {u"Intel(R) Pentium(R) 4 CPU", u"pm"},  // the words are matched as written
      {u"Intel(R) Atom(TM) CPU N270", u"am"},
      {u"AMD Ryzen 7 5800X 8-Core Processor", u"c2"},  // "Core" with neither word
      {u"AMD EPYC 7B13", u"uk"},
      {u"intel core i7", u"i7"},
      {u"", u"uk"},
  };
  for (const Case& c : cases) {
    char16_t code[3];
    ClassifyProcessorName(c.name, code);
    EXPECT_EQ(std::u16string(code), c.code) << std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name));
  }
}

TEST(SystemSpecsLog, FactsArePacked) {
  EXPECT_EQ(MakeCpuInfoFact(u"i7", 10, 8), 0x080A6937u);  // '7', 'i', 10, 8 from the lowest byte
  EXPECT_EQ(MakeResolutionFact(1920, 1080), 0x07800438u);
  EXPECT_EQ(MakeResolutionFact(70000, 1), 0x11700001u);  // low 16 bits of each
  EXPECT_EQ(MakeMemoryFact(16384), 16384u);
}

TEST(SystemSpecsLog, OneFactInTheFirstRunOnly) {
  UsageClockFixture store;
  SetSystemSpecsSourceForTesting([](LSystemSpecs* specs) {
    specs->screenWidth = 1920;
    specs->screenHeight = 1080;
    specs->physicalMiB = 8192;
    specs->processorCount = 4;
    specs->counterMHz = 10;
  });
  LogSystemSpecsOnce();
  int facts = 0;
  for (const char16_t* name : {u"cpuinfo", u"resolution", u"memory"}) {
    facts += UsageClockFixture::Value(u"UsageStatsChoice", name) != u"<missing>";
  }
  EXPECT_EQ(facts, 1);
  EXPECT_EQ(UsageClockFixture::Value(u"UsageStatsExtra", u"LoggedSystemSpecs"), u"1");
  DeleteSettingsSection(u"UsageStatsChoice");
  LogSystemSpecsOnce();
  for (const char16_t* name : {u"cpuinfo", u"resolution", u"memory"}) {
    EXPECT_EQ(UsageClockFixture::Value(u"UsageStatsChoice", name), u"<missing>");
  }
  SetSystemSpecsSourceForTesting(nullptr);
}

TEST(SystemFacts, TheMachineAnswers) {
  EXPECT_GT(PlatformTotalPhysicalMemory(), 0u);
  char16_t name[8];
  // A name longer than the array is cut, never overrun.
  if (PlatformProcessorName(name, 8)) {
    EXPECT_LT(std::char_traits<char16_t>::length(name), 8u);
  }
}

}  // namespace
