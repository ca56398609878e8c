// The chain filter: which nodes it builds for active effects and masks, in
// what order, and the size and null state it reports.
#include <vector>

#include <gtest/gtest.h>

#include "NodeTestSupport.h"
#include "effects/EffectChainFilter.h"
#include "effects/EffectFilter.h"
#include "effects/EffectNodes.h"
#include "effects/FormatConvertFilter.h"
#include "effects/MaskFilter.h"

namespace {

// These numbers return as text in the expected node lists: "mask(48:49,)" is the polygon mask
// around the diffuse effect, and "2" is a sepia node.
constexpr int32_t kPolygonMask = 48, kCircularMask = 110, kRectangularMask = 111, kGradientMask = 112;
constexpr int32_t kClearMask = 400, kDiffuse = 49, kSepia = 2, kGlow = 50;

// An effect whose active state the test chooses. Its node request goes through the installed
// factory, and Clone keeps the active flag, so copies held by a mask node behave like the
// original.
class TestEffect : public LEffect {
 public:
  TestEffect(int32_t type, bool active) : LEffect(type), active(active) {}
  LEffect* Clone() const override { return new TestEffect(*this); }
  bool Equals(const LEffect& o) const override { return o.typeId == typeId; }
  bool IsActive() const override { return active; }
  LFrameSourcePtr& CreateRenderNode(LFrameSourcePtr& out, const LFrameSourcePtr& up,
                                    const LImageFormat& target) const override {
    return BuildEffectRenderNode(out, up, *this, target);
  }
  bool active;
};

// Turns the picture a quarter: the node reports height x width.
class QuarterTurnEffect : public TestEffect {
 public:
  QuarterTurnEffect() : TestEffect(9001, true) {}
  LEffect* Clone() const override { return new QuarterTurnEffect(*this); }
  void AdjustOutputSize(int32_t* w, int32_t* h) const override { std::swap(*w, *h); }
  LFrameSourcePtr& CreateRenderNode(LFrameSourcePtr& out, const LFrameSourcePtr& up,
                                    const LImageFormat&) const override {
    // Builds its node directly and past the factory, because a marker node would pass the format
    // on unchanged and the swapped size would never show.
    out.Attach(new LEffectFilter(up, *this));
    return out;
  }
};

// Changes nothing in the picture and carries the type of its effect, so that a test can read the
// order of a built chain.
class MarkerNode : public LPassThroughFilter {
 public:
  MarkerNode(const LFrameSourcePtr& up, int32_t type) : LPassThroughFilter(up), type(type) {}
  int32_t type;
};

class MarkerFactory : public LEffectNodeFactory {
 public:
  bool CreateRenderNode(LFrameSourcePtr& out, const LFrameSourcePtr& up, const LEffect& effect,
                        const LImageFormat&) override {
    // Accepts whatever type it is asked for, so an effect that asks for a node leaves a marker in
    // the chain and a missing marker means it was not asked.
    out.Attach(new MarkerNode(up, effect.typeId));
    return true;
  }
  bool CreateAudioNode(LAudioSourceRef&, const LAudioSourceRef&, const LEffect&, int64_t, int64_t) override {
    return false;
  }
};

// Installs the marker factory around each test. The factory is a member and the effects know it by
// address, so TearDown has to withdraw it before the fixture is destroyed.
class ChainFilter : public ::testing::Test {
 protected:
  void SetUp() override { SetEffectNodeFactory(&factory_); }
  void TearDown() override { SetEffectNodeFactory(nullptr); }

  LFrameSourcePtr Source(int32_t pixelFormat = kPixelBgra32) {
    return LFrameSourcePtr(new PictureSource(1280, 720, PatternPixels(1280, 720), {0}, 1000, pixelFormat));
  }
  // Describes the nodes from the chain's last down to the converter:
  // "mask(48:49)" for a mask node with its effects, the type for a marker.
  static std::vector<std::string> Nodes(LEffectChainFilter& chain) {
    std::vector<std::string> out;
    // Walks against the flow of the picture, from the last node back through each upstream. The
    // list therefore starts with the effect applied last, and the walk stops at the converter or
    // at a node it does not know, noted as "?".
    for (LFrameSource* s = chain.upstream.get(); s;) {
      if (auto* m = dynamic_cast<MarkerNode*>(s)) {
        out.push_back(std::to_string(m->type));
        s = m->upstream.get();
      } else if (auto* mask = dynamic_cast<LMaskFilter*>(s)) {
        std::string d = "mask(" + std::to_string(mask->Mask()->typeId) + ":";
        for (const LEffect* e = mask->Effects(); e; e = e->next) d += std::to_string(e->typeId) + ",";
        out.push_back(d + ")");
        s = mask->upstream.get();
      } else if (dynamic_cast<LFormatConvertFilter*>(s)) {
        out.push_back("convert");
        break;
      } else {
        out.push_back("?");
        break;
      }
    }
    return out;
  }
  using Spec = std::vector<std::pair<int32_t, bool>>;
  // The new effects are handed to the chain and nothing here deletes them, so the chain owns them
  // from then on.
  static void Fill(LEffectChain& c, const Spec& effects) {
    for (auto [type, active] : effects) c.AppendEffect(new TestEffect(type, active));
  }

  MarkerFactory factory_;
};

using Strings = std::vector<std::string>;

TEST_F(ChainFilter, BuildsNodesAndMaskNodesByTheChainRules) {
  struct Case {
    const char* name;
    Spec chain;
    Strings nodes;  // last node first
  };
  // An active mask waits and gathers the active effects after it until Clear Mask or the end of
  // the chain. In the first case 48 waits, 49 is gathered, 400 closes the mask node, and sepia is
  // built on top and so listed first. A mask that gathers nothing builds no node, and one that is
  // cancelled leaves the later effects as plain nodes.
  Case cases[] = {
      {"mask until Clear Mask",
       Spec({{kPolygonMask, true}, {kDiffuse, true}, {kClearMask, true}, {kSepia, true}}),
       {"2", "mask(48:49,)", "convert"}},
      {"mask with only inactive effects after it",
       Spec({{kCircularMask, true}, {kGlow, false}, {kSepia, false}}),
       {"convert"}},
      {"a later active mask replaces the pending one",
       Spec({{kRectangularMask, true}, {kGradientMask, true}, {kGlow, true}}),
       {"mask(112:50,)", "convert"}},
      {"an inactive mask cancels the pending one",
       Spec({{kCircularMask, false}, {kGlow, true}}),
       {"50", "convert"}},
      {"an inactive mask after an active one",
       Spec({{kCircularMask, true}, {kPolygonMask, false}, {kGlow, true}, {kSepia, true}}),
       {"2", "50", "convert"}},
      {"an open mask ends the chain",
       Spec({{kSepia, true}, {kPolygonMask, true}, {kGlow, true}, {kDiffuse, true}}),
       {"mask(48:50,49,)", "2", "convert"}},
      {"all inactive", Spec({{kSepia, false}, {kGlow, false}}), {"convert"}},
  };
  for (Case& c : cases) {
    LEffectChain chain;
    Fill(chain, c.chain);
    LEffectChainFilter filter(Source(), chain, LImageFormat(kPixelBgra32, 1280, 720));
    // Even a chain with no active effect is a usable filter here, since the converter at its base
    // remains.
    EXPECT_FALSE(filter.IsNull()) << c.name;
    EXPECT_EQ(Nodes(filter), c.nodes) << c.name;
  }
}

TEST_F(ChainFilter, MaskNodeKeepsItsOwnCopies) {
  LEffectChain chain;
  Fill(chain, Spec({{kPolygonMask, true}, {kDiffuse, true}}));
  LFrameSourcePtr kept;
  {
    LEffectChainFilter filter(Source(), chain, LImageFormat(kPixelBgra32, 1280, 720));
    // Holds the last node beyond the life of the filter that built it. The mask node must not
    // refer back to the filter, nor to the effects in the chain, which are cleared next.
    kept = filter.upstream;
  }
  chain.ClearEffects();
  auto* mask = dynamic_cast<LMaskFilter*>(kept.get());
  // The chain ends in an open mask, so its last node is the mask node itself and no marker stands
  // above it.
  ASSERT_NE(mask, nullptr);
  ASSERT_NE(mask->Mask(), nullptr);
  EXPECT_EQ(mask->Mask()->typeId, kPolygonMask);
  ASSERT_NE(mask->Effects(), nullptr);
  EXPECT_EQ(mask->Effects()->typeId, kDiffuse);
}

TEST_F(ChainFilter, InactiveChainOnlyConvertsToBgra) {
  SetEffectNodeFactory(nullptr);
  LEffectChain chain;
  Fill(chain, Spec({{kSepia, false}}));
  // A planar YUV source makes the conversion visible: the filter has to report BGRA before the
  // first read, and the frame has to arrive in that format too.
  LEffectChainFilter filter(Source(kPixelI420), chain, LImageFormat(kPixelBgra32, 1280, 720));
  EXPECT_EQ(filter.format.image.format, kPixelBgra32);
  CancelSink sink;
  LVideoFrame frame;
  ASSERT_TRUE(filter.ReadFrame(sink, frame, kWaitInfinite));
  EXPECT_EQ(frame.buffer.format, kPixelBgra32);
  EXPECT_EQ(frame.buffer.width, 1280);
  sink.cancelled = true;
  EXPECT_FALSE(filter.ReadFrame(sink, frame, kWaitInfinite));
}

TEST_F(ChainFilter, ResizingEffectChangesTheReportedSize) {
  LEffectChain chain;
  chain.AppendEffect(new QuarterTurnEffect);
  LEffectChainFilter filter(Source(), chain, LImageFormat(kPixelBgra32, 1280, 720));
  // The source is 1280 by 720 and the effect swaps the sides, so the filter must take its format
  // from the last node and not from the target it was given. The length passes through unchanged.
  EXPECT_EQ(filter.format.image.width, 720);
  EXPECT_EQ(filter.format.image.height, 1280);
  EXPECT_EQ(filter.length, 1000);
}

TEST_F(ChainFilter, NullUpstreamMakesANullFilter) {
  LEffectChain chain;
  Fill(chain, Spec({{kSepia, true}}));
  // The active effect would normally get a node, but with nothing to read from the filter reports
  // itself as null with kind 2, and a read fails instead of following an empty pointer.
  LEffectChainFilter filter(LFrameSourcePtr(), chain, LImageFormat(kPixelBgra32, 1280, 720));
  EXPECT_TRUE(filter.IsNull());
  EXPECT_EQ(filter.GetNullKind(), 2);
  CancelSink sink;
  LVideoFrame frame;
  EXPECT_FALSE(filter.ReadFrame(sink, frame, kWaitInfinite));
}

TEST_F(ChainFilter, CreateSkipsChainsWithoutActiveEffects) {
  LFrameSourcePtr source = Source();
  LEffectChain idle;
  Fill(idle, Spec({{kSepia, false}}));
  // With nothing active the builder returns the source object itself, without even the converter
  // that the filter's constructor puts in. The 8 by 8 target is not applied either, so a caller
  // cannot count on a converted frame from this path.
  EXPECT_EQ(BuildEffectChainFilter(source, idle, LImageFormat(kPixelBgra32, 8, 8)).get(), source.get());
  LEffectChain busy;
  Fill(busy, Spec({{kSepia, true}}));
  EXPECT_NE(dynamic_cast<LEffectChainFilter*>(
                BuildEffectChainFilter(source, busy, LImageFormat(kPixelBgra32, 8, 8)).get()),
            nullptr);
}

}  // namespace
