// The render layer wired under the project model: blank clips placed on a
// track render through the registered node factory and the clips' own
// frame nodes, end to end through the sequence source.
#include <gtest/gtest.h>

#include "SequenceRenderDoubles.h"
#include "project/ArrayAppend.h"
#include "project/RenderNodes.h"
#include "project/VideoCache.h"
#include "project/clips/BlankClip.h"
#include "render/RegisterRenderHooks.h"
#include "render/PixelFormatSource.h"
#include "render/SequenceFrameSource.h"

namespace {

class ModelWiringTest : public OpenProjectTest {
 protected:
  void SetUp() override {
    OpenProjectTest::SetUp();
    RegisterRenderHooks();
    project = std::make_unique<LProject>();
    s = project->GetCurrentSequence();
  }
  void TearDown() override {
    SetRenderNodeFactory(nullptr);
    SetVideoCacheAccess(nullptr);
    project.reset();
    OpenProjectTest::TearDown();
    RegisterSettingsStore();
  }
  // A solid blank clip (red in the low byte) placed at the position; the
  // track clip.
  LTrackClip& Solid(int64_t position, int64_t duration, uint32_t colour) {
    auto* blank = new LBlankClip();
    blank->colour = colour;
    blank->out = blank->length = duration;
    project->ResolveClipFolder(&blank->folder, kClipBlank);
    project->AddClip(blank);
    const LHandle h = Place(*project, *s, *blank, kTrackVideo, position);
    s->UpdateLength(false);
    return *s->FindTrackClip(h);
  }
  struct Got {
    int64_t time;
    int b, g, r, a;  // of the centre pixel; -1 for a gap frame
  };
  static std::vector<Got> ReadAll(LFrameSource& source) {
    std::vector<Got> out;
    LSilentProgressSink sink;
    LVideoFrame f;
    for (int limit = 1000; limit > 0 && source.ReadFrame(sink, f, 5000); --limit) {
      if (f.buffer.IsLazy() || f.buffer.format != kPixelBgra32) {
        out.push_back({f.time, -1, -1, -1, -1});
        continue;
      }
      const uint8_t* p = f.buffer.GetBits() + (f.buffer.height / 2) * f.buffer.stride0 + (f.buffer.width / 2) * 4;
      out.push_back({f.time, p[0], p[1], p[2], p[3]});
    }
    return out;
  }
  static LVideoFormat Format() {
    LVideoFormat f;
    f.image.Set(kPixelBgra32, 64, 36);
    f.frameRate = 25.0;
    return f;
  }
  static const Got* At(const std::vector<Got>& got, int64_t time) {
    for (const Got& g : got)
      if (g.time == time) return &g;
    return nullptr;
  }

  // The red of the first frame at or after the time.
  static int After(const std::vector<Got>& got, int64_t time) {
    for (const Got& g : got)
      if (g.time >= time) return g.r;
    return -1;
  }

  std::unique_ptr<LProject> project;
  LSequence* s = nullptr;
};

TEST_F(ModelWiringTest, SolidClipsAndAGapRenderThroughTheModel) {
  Solid(0, 1000, 0x0000FF);     // red
  Solid(1500, 1000, 0xFF0000);  // blue
  for (bool preview : {false, true}) {
    LSequenceSourceOptions o;
    o.preview = preview;
    LSequenceFrameSource r(*s, *project, Format(), o);
    ASSERT_FALSE(r.IsNull());
    EXPECT_EQ(r.length, 2500);
    const std::vector<Got> got = ReadAll(r);
    ASSERT_FALSE(got.empty());
    const Got* red = At(got, 40);
    const Got* blue = At(got, 1540);
    ASSERT_TRUE(red && blue) << preview;
    EXPECT_EQ(std::make_tuple(red->r, red->g, red->b, red->a), std::make_tuple(255, 0, 0, 255));
    EXPECT_EQ(std::make_tuple(blue->r, blue->g, blue->b, blue->a), std::make_tuple(0, 0, 255, 255));
    // The gap between them shows neither clip.
    for (const Got& g : got)
      if (g.time > 1000 && g.time < 1500) EXPECT_NE(g.r, 255) << g.time;
    // The clips end where they end: no frame of a clip at its end time.
    EXPECT_EQ(got.back().time, 2460);
    // The gap is opaque black, as an encoder must get it.
    const Got* gap = At(got, 1000);
    ASSERT_NE(gap, nullptr);
    EXPECT_EQ(std::make_tuple(gap->r, gap->g, gap->b, gap->a), std::make_tuple(0, 0, 0, 255));
  }
}

TEST_F(ModelWiringTest, SpeedAndFadeInComeFromTheTrackClip) {
  LTrackClip& fast = Solid(0, 2000, 0x00FF00);
  fast.GetEffectChain().speed = 2.0;
  s->UpdateLength(false);
  LSequenceFrameSource r(*s, *project, Format(), {});
  const std::vector<Got> got = ReadAll(r);
  ASSERT_FALSE(got.empty());
  // In and out are time line times: at 2.0 the clip plays 4 s of its
  // source in 2 s, its 25 frames a second stamped 20 ms apart.
  EXPECT_EQ(r.length, 2000);
  EXPECT_EQ(got.front().g, 255);
  ASSERT_GE(got.size(), 2u);
  EXPECT_EQ(got[1].time, 20);
  EXPECT_EQ(got.back().time, 1980);

  LTrackClip& fading = Solid(3000, 1000, 0xFFFFFF);
  fading.fadeInDuration = 500;
  s->UpdateLength(false);
  LSequenceFrameSource faded(*s, *project, Format(), {});
  ASSERT_TRUE(faded.Seek(3000));
  const std::vector<Got> after = ReadAll(faded);
  ASSERT_GE(after.size(), 20u);
  // The white picture climbs out of black over the fade, then stays full;
  // every frame is opaque.
  for (const Got& g : after) EXPECT_EQ(g.a, 255) << g.time;
  EXPECT_LT(after.front().r, 64);
  EXPECT_LT(After(after, 3200), After(after, 3400));
  EXPECT_EQ(After(after, 3800), 255);
}

// A chain hook that records the effect types it is handed and zeroes the
// red channel through a pixel filter.
class RedlessChain : public LEffectChainRenderHook {
 public:
  class Filter : public LFrameFilter {
   public:
    using LFrameFilter::LFrameFilter;
    bool ReadFrame(LProgressSink& sink, LVideoFrame& frame, uint32_t waitMs) override {
      if (!upstream->ReadFrame(sink, frame, waitMs)) return false;
      uint8_t* bits = frame.buffer.GetBits();
      for (int32_t y = 0; bits && y < frame.buffer.height; ++y)
        for (int32_t x = 0; x < frame.buffer.width; ++x) bits[y * frame.buffer.stride0 + 4 * x + 2] = 0;
      return true;
    }
  };
  LFrameSourcePtr CreateEffectChainFilter(const LFrameSourcePtr& source, const LEffectChain& chain,
                                          const LVideoFormat& format) override {
    for (const LEffect* e = chain.effects; e; e = e->next) types.push_back(e->typeId);
    widths.push_back(format.image.width);
    return LFrameSourcePtr(new Filter(CreatePixelFormatSource(source, kPixelBgra32)));
  }
  std::vector<int32_t> types;
  std::vector<int32_t> widths;
};

TEST_F(ModelWiringTest, AnActiveEffectGoesThroughTheRegisteredChainFilter) {
  RedlessChain chain;
  SetEffectChainRenderHook(&chain);
  LTrackClip& clip = Solid(0, 400, 0xFFFFFF);
  auto* effect = new TestEffect(17);
  clip.GetEffectChain().effects = effect;
  LSequenceFrameSource r(*s, *project, Format(), {});
  const std::vector<Got> got = ReadAll(r);
  SetEffectChainRenderHook(nullptr);
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(std::make_tuple(got[0].r, got[0].g, got[0].b), std::make_tuple(0, 255, 255));
  EXPECT_EQ(chain.types, std::vector<int32_t>{17});
  EXPECT_EQ(chain.widths, std::vector<int32_t>{64});
}

}  // namespace

TEST_F(ModelWiringTest, GradientClipsRenderTheirStillOverTheirDuration) {
  auto* blank = new LBlankClip();
  blank->blankType = kBlankGradient;
  blank->out = blank->length = 1000;
  // Red at the top, blue at the bottom; the clip adds no stops of its own.
  AppendToArray(blank->stops, LGradientStop{0x0000FF, 255, 0.0f});
  AppendToArray(blank->stops, LGradientStop{0xFF0000, 255, 1.0f});
  project->ResolveClipFolder(&blank->folder, kClipBlank);
  project->AddClip(blank);
  Place(*project, *s, *blank, kTrackVideo, 0);
  s->UpdateLength(false);
  LSequenceFrameSource r(*s, *project, Format(), {});
  ASSERT_FALSE(r.IsNull());
  const std::vector<Got> got = ReadAll(r);
  ASSERT_EQ(got.size(), 25u);
  for (const Got& g : got) {
    // The centre row lies half way: a mix of both, opaque, in every frame.
    EXPECT_NEAR(g.r, 128, 12) << g.time;
    EXPECT_NEAR(g.b, 128, 12) << g.time;
    EXPECT_EQ(g.g, 0) << g.time;
    EXPECT_EQ(g.a, 255) << g.time;
  }
}
