// The subtitle overlay: one frame where the visible cues change, cues drawn
// in order, seeks to the boundary before, and a bound on held pictures.
#include <gtest/gtest.h>

#include "RenderTestSources.h"
#include "render/SubtitleOverlaySource.h"

namespace {

LVideoFormat Bgra(int32_t w, int32_t h) {
  LVideoFormat f;
  f.image.Set(kPixelBgra32, w, h);
  return f;
}

// A cue whose picture is opaque over the whole frame.
LOverlayCue Cue(int64_t start, int64_t end) {
  LOverlayCue c;
  c.start = start;
  c.end = end;
  c.render = [](const LVideoFormat& f) {
    ScriptSpec spec{kPixelBgra32, f.image.width, f.image.height, 255};
    auto* s = new ScriptedSource({0}, 1, spec);
    return LFrameSourcePtr(s);
  };
  return c;
}

std::vector<std::pair<int64_t, int>> ReadAll(LFrameSource& source) {
  std::vector<std::pair<int64_t, int>> out;
  LSilentProgressSink sink;
  LVideoFrame f;
  while (source.ReadFrame(sink, f, 0)) out.emplace_back(f.time, f.buffer.GetBits()[3]);
  return out;
}

TEST(SubtitleOverlay, FramesComeWhereTheVisibleCuesChange) {
  LSubtitleOverlaySource overlay({Cue(1000, 3000), Cue(2000, 5000)}, Bgra(8, 8));
  EXPECT_EQ(overlay.length, 5000);
  using P = std::pair<int64_t, int>;
  // The alpha byte tells whether a cue is drawn.
  EXPECT_EQ(ReadAll(overlay), (std::vector<P>{P{0, 0}, P{1000, 255}, P{2000, 255}, P{3000, 255}, P{5000, 0}}));
  EXPECT_EQ(overlay.HeldPictures(), 0u) << "pictures go when the end is reached";

  ASSERT_TRUE(overlay.Seek(2500));
  LSilentProgressSink sink;
  LVideoFrame f;
  ASSERT_TRUE(overlay.ReadFrame(sink, f, 0));
  EXPECT_EQ(f.time, 2000);
  EXPECT_EQ(overlay.HeldPictures(), 2u);
}

TEST(SubtitleOverlay, OtherFormatsAreNullAndManyOverlappingCuesHoldFewPictures) {
  LVideoFormat nv12;
  nv12.image.Set(kPixelNv12, 8, 8);
  LSubtitleOverlaySource wrong({Cue(0, 10)}, nv12);
  EXPECT_TRUE(wrong.IsNull());
  EXPECT_EQ(wrong.GetNullKind(), kFrameNullEmptySize);

  std::vector<LOverlayCue> many;
  for (int i = 0; i < 100; ++i) many.push_back(Cue(0, 1000));
  LSubtitleOverlaySource overlay(std::move(many), Bgra(4, 4));
  LSilentProgressSink sink;
  LVideoFrame f;
  ASSERT_TRUE(overlay.ReadFrame(sink, f, 0));
  EXPECT_EQ(f.buffer.GetBits()[3], 255);
  EXPECT_LE(overlay.HeldPictures(), LSubtitleOverlaySource::kMaxHeldPictures);
}

TEST(SubtitleOverlay, TheBoxStandInCoversPartOfTheFrame) {
  LFrameSourcePtr box = CreateSubtitleBoxSource(Bgra(64, 36), 1000);
  LSilentProgressSink sink;
  LVideoFrame f;
  ASSERT_TRUE(box->ReadFrame(sink, f, 0));
  EXPECT_EQ(f.buffer.width, 64);
  const uint8_t* bits = f.buffer.GetBits();
  EXPECT_EQ(bits[3], 0);  // corner transparent
  EXPECT_EQ(bits[18 * f.buffer.stride0 + 32 * 4 + 3], 160);  // centre boxed
}

}  // namespace
