// Blank clips: records in both modes, older gradient records, default and
// bounded stops, and the frames of each kind.
#include "project/clips/BlankClip.h"

#include <gtest/gtest.h>

#include <string>

#include "ProjectDoubles.h"
#include "RenderDoubles.h"
#include "project/ArrayAppend.h"

namespace {

// Follows blank clips from their text records to the nodes that make their frames. The fixture
// installs a recording node factory after the base setup and removes it before the base teardown,
// so building a source leaves a textual chain to compare instead of pictures. Read fills a clip
// from a record, and Frames builds its source and returns that chain.
class BlankClipTest : public ProjectTest {
 protected:
  void SetUp() override {
    ProjectTest::SetUp();
    SetRenderNodeFactory(&nodes);
  }
  void TearDown() override {
    SetRenderNodeFactory(nullptr);
    ProjectTest::TearDown();
  }
  static void Read(LBlankClip& clip, const char* record) {
    LParamMap map;
    map.Parse(record);
    clip.ReadParams(map);
  }
  std::string Frames(LBlankClip& clip) {
    return TestNode::Chain(clip.CreateSourceNode(nullptr, LRenderOutput{}, LRenderSettings{}));
  }
  RecordingNodeFactory nodes;
};

TEST_F(BlankClipTest, RecordsAndOlderGradients) {
  struct Case {
    const char* record;
    int32_t type;
    std::vector<std::pair<uint32_t, float>> stops;
  };
  // An explicit blanktype wins over the older gradient key, so gradient=1 with blanktype=0 stays
  // solid. Without numstops there are two stops in the clip's colour, at 0 and 1. Stop positions
  // are percentages in the record and fractions in the clip: 25 is read as 0.25.
  const Case cases[] = {
      {"gradient=1&color=7", kBlankGradient, {{7, 0.0f}, {7, 1.0f}}},  // older gradient, default stops
      {"gradient=1&blanktype=0", kBlankSolid, {{0, 0.0f}, {0, 1.0f}}},
      {"blanktype=1&numstops=2&stopcolor0=5&stoppos0=25&stopcolor1=9&stoppos1=75", kBlankGradient,
       {{5, 0.25f}, {9, 0.75f}}},
      {"numstops=-1", kBlankSolid, {}},
      {"numstops=1000000000&stopcolor0=3", kBlankSolid, {{3, 0.0f}, {0, 0.0f}}},  // bounded by the record
  };
  for (const Case& c : cases) {
    LBlankClip clip;
    Read(clip, c.record);
    EXPECT_EQ(clip.blankType, c.type) << c.record;
    std::vector<std::pair<uint32_t, float>> stops;
    for (uint64_t i = 0; i < clip.stops.used; ++i) stops.push_back({clip.stops[i].colour, clip.stops[i].position});
    EXPECT_EQ(stops, c.stops) << c.record;
  }

  LBlankClip clip;
  Read(clip, "blanktype=1&numstops=2&stopcolor0=5&stoppos0=25&stopalpha0=128&stopcolor1=9&stoppos1=75"
             "&gradienttoy=50&patternidx=3&patternscale=2.5&patternsmooth=0");
  LStringA text;
  // Writing and parsing again must bring back the same values; gradienttoy=50 is held as 0.5 and
  // has to return as 0.5.
  clip.WriteParams(&text, true, true, nullptr, nullptr);
  LBlankClip back;
  LParamMap map;
  map.Parse(text.c_str());
  back.ReadParams(map);
  EXPECT_EQ(back.stops.used, 2u);
  EXPECT_EQ(back.stops[0].alpha, 128);
  EXPECT_FLOAT_EQ(back.gradientTo[1], 0.5f);
  EXPECT_EQ(back.patternIndex, 3);
  EXPECT_DOUBLE_EQ(back.patternScale, 2.5);
  EXPECT_FALSE(back.patternSmooth);
}

TEST_F(BlankClipTest, SolidClipsOfOneColourDescribeAlike) {
  LBlankClip a, b;
  a.colour = b.colour = 42;
  a.out = a.length = b.out = b.length = 3000;
  // A solid clip uses neither this nor the pattern index, so they must stay out of the text, or
  // clips with the same picture would describe differently.
  b.gradientType = 9;
  b.patternIndex = 5;
  LStringA ta, tb;
  a.WriteParams(&ta, false, true, nullptr, nullptr);
  b.WriteParams(&tb, false, true, nullptr, nullptr);
  EXPECT_STREQ(ta.c_str(), tb.c_str());
  EXPECT_NE(std::string(ta.c_str()).find("&color=42"), std::string::npos);
  EXPECT_EQ(std::string(ta.c_str()).find("gradient"), std::string::npos);
}

TEST_F(BlankClipTest, FramesOfEachKind) {
  LBlankClip clip;
  clip.out = clip.length = 2000;
  clip.colour = 0x123456;
  // 1193046 is 0x123456 in decimal, and 2000 is the clip's length.
  EXPECT_EQ(Frames(clip), "solid 1193046/255 2000");
  clip.blankType = kBlankGradient;
  clip.stops.used = 0;
  AppendToArray(clip.stops, LGradientStop{1, 255, 0.25f});
  AppendToArray(clip.stops, LGradientStop{2, 255, 0.75f});
  // The stop's alpha of 255 becomes the top byte above its colour.
  const std::string a = std::to_string(0xFF000001u), b = std::to_string(0xFF000002u);
  // Two stops become four: the first is repeated at 0 and the last at 1, so the gradient covers
  // the whole range.
  EXPECT_EQ(Frames(clip), "gradient 4 " + a + "@0 " + a + "@0.25 " + b + "@0.75 " + b + "@1");
  clip.blankType = kBlankPattern;
  clip.patternIndex = 56;
  EXPECT_EQ(Frames(clip), "pattern 3085 10 smooth");
  // 56 still gives a pattern and 57 a null source, which pins the last valid index.
  clip.patternIndex = 57;
  EXPECT_TRUE(clip.CreateSourceNode(nullptr, LRenderOutput{}, LRenderSettings{})->IsNull());
}

}  // namespace
