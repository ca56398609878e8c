// Video clips: the size a container reports brought to its display shape,
// the record that keeps the file's length, and the sound of the linked clip.
#include "project/clips/VideoClip.h"

#include <gtest/gtest.h>

#include "ProjectDoubles.h"
#include "project/MediaProbe.h"
#include "project/RenderNodes.h"

namespace {

// A scripted probe stands in for real media files, so the tests choose what a container reports
// and see what a clip asks for. The fixture registers it before each test and removes it
// afterwards. A clip's size and frame rate queries reach ProbeContainer, which answers from
// format, while CreateSourceNode reaches OpenVideoClipSource, whose request is kept in last for
// the test to inspect.
class FakeProbe : public LMediaProbe {
 public:
  bool ProbeContainer(const char16_t*, LContainerVideoFormat* f) override {
    // Calls are counted before the answer is decided, so failed probes count too.
    ++probes;
    if (!answers) return false;
    *f = format;
    return true;
  }
  LFrameSourcePtr OpenVideoClipSource(const LVideoOpenRequest& r) override {
    last = r;
    // An empty source is enough, since the tests look at the request and not at frames.
    return LFrameSourcePtr();
  }
  LContainerVideoFormat format;
  bool answers = true;
  int probes = 0;
  LVideoOpenRequest last;
};

class VideoClipTest : public ProjectTest {
 protected:
  void SetUp() override {
    ProjectTest::SetUp();
    // The registration holds a plain pointer to a fixture member, so TearDown has to clear it
    // before the fixture is destroyed.
    SetMediaProbe(&probe);
  }
  void TearDown() override {
    SetMediaProbe(nullptr);
    ProjectTest::TearDown();
  }
  FakeProbe probe;
};

TEST_F(VideoClipTest, ProbedSizesTakeTheDisplayShape) {
  struct Case {
    int32_t w, h, a, b, rotation;
    int32_t expectW, expectH;
  };
  // One side is stretched and neither is shrunk: 720 * 16 / 15 = 768 with the height kept, or 576
  // * 9 / 8 = 648 with the width kept. A rotation of 90 swaps the sides.
  const Case cases[] = {
      {720, 576, 16, 15, 0, 768, 576},   // 4 : 3, wider than stored
      {720, 576, 8, 9, 0, 720, 648},     // 10 : 9, narrower than stored
      {1920, 1080, 1, 1, 90, 1080, 1920},
      {853, 480, 1, 1, 0, 853, 480},     // square pixels keep an odd size
  };
  for (const Case& c : cases) {
    probe.format = LContainerVideoFormat{true, c.w, c.h, c.a, c.b, c.rotation, 25.0};
    // A new clip for each case keeps a size learned from an earlier format out of the result.
    LVideoClip clip;
    int32_t w = 0, h = 0;
    clip.GetDimensions(&w, &h);
    EXPECT_EQ(w, c.expectW) << c.w << "x" << c.h << " " << c.a << ":" << c.b;
    EXPECT_EQ(h, c.expectH) << c.w << "x" << c.h << " " << c.a << ":" << c.b;
    double rate = 0, second = 1;
    EXPECT_EQ(clip.GetFrameRate(&rate, &second), 1);
    EXPECT_EQ(rate, 25.0);
    EXPECT_EQ(second, 0.0);
  }
  // No video: nothing known, asked again next time.
  probe.format.hasVideo = false;
  LVideoClip clip;
  int32_t w = 1, h = 1;
  clip.GetDimensions(&w, &h);
  clip.GetDimensions(&w, &h);
  EXPECT_EQ(w, 0);
  // The four cases above probe at least once each, and both calls on the clip without video probe
  // again, because a failed lookup is not remembered.
  EXPECT_GE(probe.probes, 2 + 4);
}

TEST_F(VideoClipTest, RecordKeepsTheFileLengthAndReadsTheLink) {
  LVideoClip clip;
  clip.length = clip.out = 10000;
  CopyMaxPathW(clip.path, u"/v/ANIM.APNG");
  clip.indexed = true;
  LParamMap map;
  // The handle is 2 to the power 32 plus 4, so it would shrink to 4 if it passed through 32 bits.
  map.Parse("duration=3000&hlinked=4294967300&stereoformat=5&stereostretch=1&rotation=90");
  clip.ReadParams(map);
  // The recorded duration of 3000 does not replace the length of 10000 the clip already has.
  EXPECT_EQ(clip.GetLength(), 10000);
  EXPECT_EQ(clip.GetLinkedClip(), 4294967300LL);
  EXPECT_FALSE(clip.indexed);
  EXPECT_EQ(clip.stereoFormat, 5);
  ASSERT_NE(clip.GetEffectChain().effects, nullptr);
  // The rotation in the record is turned into an effect in the clip's chain.
  EXPECT_EQ(clip.GetEffectChain().effects->typeId, 80);

  LStringA text;
  clip.WriteParams(&text, true, true, nullptr, nullptr);
  EXPECT_NE(std::string(text.c_str()).find("&hlinked=4294967300&stereoformat=5&stereostretch=1"), std::string::npos);
  // The map is emptied first so that no key of the earlier record is read a second time.
  map = LParamMap();
  map.Parse("hlinked=-3");
  clip.ReadParams(map);
  EXPECT_EQ(clip.GetLinkedClip(), 4294967300LL);  // a negative handle is ignored
}

TEST_F(VideoClipTest, SoundComesFromTheLinkedAudioClipOnly) {
  TestClip text(kClipText), sound(kClipAudio);
  lookups.clips = {&text, &sound};
  LVideoClip clip;
  clip.SetLinkedClip(text.GetHandle());
  // The linked text clip is found but is not audio, so the shared silent source is returned. The
  // audio clip is also available, yet it is not picked because it is not the linked one.
  EXPECT_EQ(clip.CreateAudioSource(TestProjectLookups::Project()).get(), GetSilentAudioSource());
  clip.SetLinkedClip(0);
  EXPECT_EQ(clip.CreateAudioSource(TestProjectLookups::Project()).get(), GetSilentAudioSource());
}

TEST_F(VideoClipTest, FramesAreAskedWithTheStereoSettingsOfStereoFilesOnly) {
  LVideoClip clip;
  CopyMaxPathW(clip.path, u"/v/a.mp4");
  clip.out = clip.length = 5000;
  clip.stereoFormat = 0;
  clip.stereoStretch = true;
  LRenderOutput output{640, 360, 25.0, 0.0, false};
  LRenderSettings settings;
  settings.stereoMode = 2;
  clip.CreateSourceNode(nullptr, output, settings);
  // A stereo format of 0 marks a file that is not stereo, so the mode 2 from the settings is
  // replaced by -1 and the clip's stretch flag is dropped.
  EXPECT_EQ(probe.last.stereoMode, -1);
  EXPECT_FALSE(probe.last.stereoStretch);
  EXPECT_EQ(probe.last.playedLength, 5000);
  clip.stereoFormat = 3;
  clip.CreateSourceNode(nullptr, output, settings);
  // With format 3 the same settings and the same stretch flag pass through unchanged.
  EXPECT_EQ(probe.last.stereoMode, 2);
  EXPECT_EQ(probe.last.stereoFormat, 3);
  EXPECT_TRUE(probe.last.stereoStretch);
}

}  // namespace
