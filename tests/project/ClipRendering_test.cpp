// The frame node a clip builds: where cached frames replace rendering, and
// the order and values of the scaling, rate, effect and speed nodes.
#include <gtest/gtest.h>

#include <string>

#include "ProjectDoubles.h"
#include "RenderDoubles.h"
#include "project/Project.h"
#include "project/sequence/Sequence.h"
#include "project/sequence/TrackClip.h"

namespace {

// A clip whose content is a recorded node of its picture size.
class RenderClip : public TestClip {
 public:
  explicit RenderClip(int32_t type = kClipVideo) : TestClip(type) {}
  // A copy made through an LClip pointer has to stay a RenderClip; otherwise it would lose the
  // recorded content node that the chains end in.
  LClip* Clone() const override { return new RenderClip(*this); }
  LFrameSourcePtr CreateSourceNode(LProject*, const LRenderOutput&, const LRenderSettings&) override {
    // The count lets a test prove that a cached entry was used without opening the file.
    ++opened;
    return MakeContentNode("file", pictureWidth, pictureHeight, length, pixelFormat);
  }
  RenderClip(const RenderClip&) = default;

  int opened = 0;
  int32_t pixelFormat = kPixelBgr24;
};

// TestNode::Chain prints a node tree from the outermost node inwards, so a chain is read from
// right to left: "file" is the content and the leftmost node is applied last. The default output
// of 1280 x 720 at 25 frames explains most of the sizes and rates in the expected chains.
class ClipRenderingTest : public RenderProjectTest {
 protected:
  static RenderClip MakeClip(int32_t width, int32_t height, int64_t length = 10000) {
    RenderClip clip;
    clip.pictureWidth = width;
    clip.pictureHeight = height;
    // The range covers the whole content, so at normal speed no range node is expected unless a
    // test moves the in point.
    clip.out = clip.length = length;
    return clip;
  }
  LRenderOutput output{1280, 720, 25.0, 0.0, false};
  LRenderSettings settings;
};

TEST_F(ClipRenderingTest, EffectPipelineOrder) {
  struct Case {
    const char* what;
    int32_t width, height;
    std::vector<int32_t> effects;
    double speed;
    std::string chain;
  };
  // A picture of 3840 x 2160 is exactly three times the output, the largest size at which a zoom
  // still sees the full picture. In the speed rows 1280 x 720 already matches the output, so no
  // size node appears, and the 10000 of the clip turn into 5000 at half speed and 20000 at double
  // speed.
  const Case cases[] = {
      {"a large picture is scaled to the output before a blur", 3840, 2160, {2}, 1.0,
       "effects 2 < size 1280x720 < file"},
      {"a zoom runs on the picture up to three times the output", 3840, 2160, {46}, 1.0,
       "size 1280x720 < effects 46 < file"},
      {"effects after the last zoom run at output size", 3840, 2160, {46, 2}, 1.0,
       "effects 2 < size 1280x720 < effects 46 < file"},
      {"a picture of at most 1920 x 1080 is fitted to the output before the effects", 1920, 1080, {2}, 1.0,
       "effects 2 < size 1280x720 < file"},
      {"no effects: scaled to the output", 640, 360, {}, 1.0, "size 1280x720 < file"},
      // The played range is the clip's range in source time.
      {"slow motion without inserted frames", 1280, 720, {}, 0.5, "speed 0.5 0 < range 0-5000 < file"},
      {"fast motion", 1280, 720, {}, 2.0, "speed 2 0 < range 0-20000 < file"},
  };
  for (const Case& c : cases) {
    // A new clip for each case keeps the effects of one row out of the next.
    RenderClip clip = MakeClip(c.width, c.height);
    for (int32_t type : c.effects) AddEffect(clip.GetEffectChain(), type);
    clip.GetEffectChain().speed = c.speed;
    EXPECT_EQ(TestNode::Chain(clip.CreateFrameNode(nullptr, output, settings)), c.chain) << c.what;
  }
}

TEST_F(ClipRenderingTest, InsertedFramesOnlyWhenSlowedDown) {
  TestSettings()[u"Settings/InsertTransitionFrames"] = 1;
  RenderClip clip = MakeClip(1280, 720);
  clip.GetEffectChain().speed = 0.5;
  EXPECT_EQ(TestNode::Chain(clip.CreateFrameNode(nullptr, output, settings)),
            "speed 0.5 insert 0 < range 0-5000 < file");
  // At double speed the chain is the same as without the setting, because no frames are missing.
  clip.GetEffectChain().speed = 2.0;
  EXPECT_EQ(TestNode::Chain(clip.CreateFrameNode(nullptr, output, settings)), "speed 2 0 < range 0-20000 < file");
}

TEST_F(ClipRenderingTest, KeyframedEffectsRunAtAFixedRate) {
  RenderClip clip = MakeClip(1280, 720, 8000);
  TestEffect* e = AddEffect(clip.GetEffectChain(), 2);
  // Key positions are fractions of the clip: 0.25 and 0.5 of 8000 give the 2000-4000 in the second
  // chain.
  e->keys = {0.25, 0.5};
  // The time asked for appears after the '@' of the rate node.
  settings.time = 1500;
  EXPECT_EQ(TestNode::Chain(clip.CreateFrameNode(nullptr, output, settings)), "effects 2 < rate 25@1500 < file");
  output.keyRange = true;
  // The key rate of 50 is above the output's 25, and the node is built with 25.
  output.keyRate = 50.0;
  EXPECT_EQ(TestNode::Chain(clip.CreateFrameNode(nullptr, output, settings)),
            "effects 2 < keyrate 25 2000-4000 < file");
}

TEST_F(ClipRenderingTest, CachedFramesReplaceRendering) {
  // A complete entry with effects: the file is never opened.
  RenderClip clip = MakeClip(1920, 1080, 5000);
  clip.cacheIdWithEffects = 7;
  cache.flags[7] = kVideoCacheRendered;
  // The cached length equals the clip's, so the entry is used as it is. A length of 4000 below
  // puts a range node with the clip's own times around it.
  nodes.cachedLength = 5000;
  EXPECT_EQ(TestNode::Chain(clip.RenderFrameCached(nullptr, output, settings)), "cached 7");
  nodes.cachedLength = 4000;
  EXPECT_EQ(TestNode::Chain(clip.RenderFrameCached(nullptr, output, settings)), "range 0-5000 < cached 7");
  EXPECT_EQ(clip.opened, 0);

  // Without effects, the frames without effects serve.
  RenderClip plain = MakeClip(1920, 1080, 5000);
  plain.in = 1000;
  // Frames without effects are cached for the whole source, so the clip's range from 1000 to 5000
  // still has to be applied to them.
  plain.cacheIdNoEffects = 9;
  cache.flags = {{9, kVideoCacheRendered}};
  EXPECT_EQ(TestNode::Chain(plain.RenderFrameCached(nullptr, output, settings)), "range 1000-5000 < cached 9");

  // Nothing complete: rendered and recorded into both entries.
  cache.flags.clear();
  // Entry 9 records right at the file, before the range. Entry 8 is the outermost node and records
  // finished frames, after range and scaling.
  plain.cacheIdWithEffects = 8;
  EXPECT_EQ(TestNode::Chain(plain.RenderFrameCached(nullptr, output, settings)),
            "cache 8 < size 1280x720 < range 1000-5000 < cache 9 < file");
}

TEST_F(ClipRenderingTest, FullResolutionEffectsSkipTheFramesWithoutEffectsOnSmallClips) {
  RenderClip small = MakeClip(1280, 720);
  small.cacheIdNoEffects = 9;
  // The preview box is 768 x 432, and four of them hold 1327104 pixels. This clip has 921600 and
  // skips entry 9; the one below has 8294400 and goes through it.
  AddEffect(small.GetEffectChain(), 34);
  // At most four preview boxes: the effect sees the file itself.
  EXPECT_EQ(TestNode::Chain(small.RenderFrameCached(nullptr, output, settings)), "effects 34 < file");
  RenderClip large = MakeClip(3840, 2160);
  large.cacheIdNoEffects = 9;
  AddEffect(large.GetEffectChain(), 34);
  EXPECT_EQ(TestNode::Chain(large.RenderFrameCached(nullptr, output, settings)),
            "size 1280x720 < effects 34 < cache 9 < file");
}

TEST_F(ClipRenderingTest, NoOutputSizeGivesTheNullSource) {
  RenderClip clip = MakeClip(640, 360);
  output.width = 0;
  EXPECT_TRUE(clip.CreateFrameNode(nullptr, output, settings)->IsNull());
  SetRenderNodeFactory(nullptr);
  output.width = 1280;
  // The output is valid again and there is an effect to build a node for, so the null source can
  // now come from the missing factory alone.
  AddEffect(clip.GetEffectChain(), 2);
  EXPECT_TRUE(clip.CreateFrameNode(nullptr, output, settings)->IsNull());  // no renderer registered
}

TEST_F(ClipRenderingTest, TrackClipsDrawTheirOriginalAndFadeIn) {
  LProject p;
  LSequence& s = *p.GetCurrentSequence();
  auto* still = new RenderClip(kClipImage);
  still->pictureWidth = 1280;
  still->pictureHeight = 720;
  still->out = still->length = 4000;
  // The folder is filled in before the clip is added to the project.
  p.ResolveClipFolder(&still->folder, kClipImage);
  p.AddClip(still);
  const LHandle placed = Place(p, s, *still, kTrackVideo, 0);
  LTrackClip* clip = s.FindTrackClip(placed);
  ASSERT_NE(clip, nullptr);
  // The fade belongs to the placed clip, not to the original, and wraps the whole chain of the
  // original. The still picture gets a rate node because it has no frame rate of its own.
  clip->fadeInDuration = 500;
  EXPECT_EQ(TestNode::Chain(clip->CreateFrameNode(&p, output, settings)), "fadein 500 < format 0 < rate 25@0 < file");
}

TEST_F(ClipRenderingTest, AlphaSourceFormatOfTheFirstClipWithAlpha) {
  LProject p;
  LSequence& s = *p.GetCurrentSequence();
  // Adds a clip of 1000 with the given pixel format and places it on a track of the given kind, so
  // that a test can line up clips one after another.
  auto add = [&](int32_t format, int32_t kind, int64_t at) {
    auto* media = new RenderClip(kind == kTrackVideo ? kClipVideo : kClipAudio);
    media->pictureWidth = 640;
    media->pictureHeight = 360;
    media->out = media->length = 1000;
    media->pixelFormat = format;
    p.ResolveClipFolder(&media->folder, media->GetType());
    p.AddClip(media);
    return Place(p, s, *media, kind, at);
  };
  EXPECT_EQ(s.FindAlphaSourceFormat(output, &p, settings), -1);
  add(kPixelBgr24, kTrackVideo, 0);
  add(kPixelBgra32, kTrackAudio, 0);  // sound tracks do not count
  EXPECT_EQ(s.FindAlphaSourceFormat(output, &p, settings), -1);
  // The earlier clip without alpha is passed over and the search goes on to this one at 1000.
  add(kPixelRgba32, kTrackVideo, 1000);
  EXPECT_EQ(s.FindAlphaSourceFormat(output, &p, settings), kPixelRgba32);
  // The answer must not depend on whether cached frames may be used.
  settings.useCache = false;
  EXPECT_EQ(s.FindAlphaSourceFormat(output, &p, settings), kPixelRgba32);
  // Tracks with their output turned off are skipped, so the result falls back to -1, the value for
  // no alpha found.
  for (LTrack* t = s.GetTracks(); t; t = t->next)
    if (t->GetKind() == kTrackVideo) t->SetOutput(false);
  EXPECT_EQ(s.FindAlphaSourceFormat(output, &p, settings), -1);
}

}  // namespace
