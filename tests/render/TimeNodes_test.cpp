// The time window, splice, background, fade-in and fixed-rate nodes.
#include <gtest/gtest.h>

#include <set>

#include "RenderTestSources.h"
#include "render/BackgroundFrameSource.h"
#include "render/FadeInAlphaSource.h"
#include "render/FixedRateSource.h"
#include "render/SpliceFrameSource.h"
#include "render/TimeWindowSource.h"

namespace {

// Reads until the source ends or limit frames have come, so a test can also look at just the start
// of a longer source. The first bytes are collected only on request.
std::vector<int64_t> Times(LFrameSource& source, int limit, std::vector<int>* firstBytes = nullptr) {
  LSilentProgressSink sink;
  LVideoFrame frame;
  std::vector<int64_t> t;
  while (static_cast<int>(t.size()) < limit && source.ReadFrame(sink, frame, 0)) {
    t.push_back(frame.time);
    // The byte is taken before the next read, because one frame object is reused for all reads.
    if (firstBytes) firstBytes->push_back(FirstByte(frame));
  }
  return t;
}

// The times and first-pixel alphas of up to 20 frames.
void TraceAlpha(LFrameSource& source, std::vector<int64_t>* times, std::vector<int>* alphas) {
  LSilentProgressSink sink;
  LVideoFrame frame;
  // The count includes what the vector already holds, so callers pass empty vectors.
  while (times->size() < 20 && source.ReadFrame(sink, frame, 0)) {
    times->push_back(frame.time);
    alphas->push_back(PixelAt(frame.buffer, 0, 0)[3]);
  }
}

}  // namespace

TEST(TimeWindowSource, PlaysThePartRebasedToZero) {
  // The end comes before the start in the call: the window runs from 1000 to 3000. Its 2000 ms
  // hold 50 frames of 40 ms, the last at 49 * 40 = 1960.
  auto* script = new ScriptedSource(EveryMs(40, 5000), 5000);
  LFrameSourcePtr window = CreateTimeWindowSource(LFrameSourcePtr(script), 3000, 1000);
  EXPECT_EQ(window->length, 2000);
  std::vector<int64_t> t = Times(*window, 100);
  // One seek to the window's start is enough for the whole playback; the rest is read straight on.
  ASSERT_EQ(script->seeks.size(), 1u);
  EXPECT_EQ(script->seeks[0], 1000);
  ASSERT_EQ(t.size(), 50u);
  EXPECT_EQ(t.front(), 0);
  EXPECT_EQ(t.back(), 1960);
  LFrameSourcePtr whole(new ScriptedSource({0}, 500));
  // A window that covers the whole source adds no node and returns the source itself.
  EXPECT_EQ(CreateTimeWindowSource(whole, 0, 500).get(), whole.get());
}

TEST(SpliceFrameSource, ShowsBInsideTheRangeAndAOutside) {
  LFrameSourcePtr a(new ScriptedSource(EveryMs(100, 1000), 1000));
  // Alpha 7 marks B's frames, against 255 for A's, so the alpha trace tells which source each
  // frame came from.
  LFrameSourcePtr b(new ScriptedSource(EveryMs(100, 1000), 1000, ScriptSpec{kPixelBgra32, 4, 4, 7}));
  EXPECT_EQ(CreateSplicedFrameSource(a, b, 0, 5000).get(), b.get());
  // An empty range leaves A alone, just as a range over the whole length above leaves B alone;
  // neither needs a node.
  EXPECT_EQ(CreateSplicedFrameSource(a, b, 300, 300).get(), a.get());
  // The two ends may come in either order: 600, 300 means the same range as 300, 600. The start
  // belongs to B and the end to A, so B gives 300, 400 and 500.
  LFrameSourcePtr splice = CreateSplicedFrameSource(a, b, 600, 300);
  std::vector<int64_t> times;
  std::vector<int> alphas;
  TraceAlpha(*splice, &times, &alphas);
  EXPECT_EQ(times, (std::vector<int64_t>{0, 100, 200, 300, 400, 500, 600, 700, 800, 900}));
  EXPECT_EQ(alphas, (std::vector<int>{255, 255, 255, 7, 7, 7, 255, 255, 255, 255}));
}

TEST(BackgroundFrameSource, TransparentFrameShowsTheCheckerboard) {
  EXPECT_EQ(CheckerboardSquare(1920, 1080), 64);
  EXPECT_EQ(CheckerboardSquare(20, 20), 2);
  // Alpha 0 everywhere lets only the checkerboard through.
  ScriptSpec clear{kPixelBgra32, 1920, 1080, 0};
  LFrameSourcePtr opaque = CreateOpaqueFrameSource(LFrameSourcePtr(new ScriptedSource({0}, 40, clear)), false);
  LSilentProgressSink sink;
  LVideoFrame frame;
  ASSERT_TRUE(opaque->ReadFrame(sink, frame, 0));
  auto pixel = [&](int x, int y) { return *reinterpret_cast<const uint32_t*>(PixelAt(frame.buffer, x, y)); };
  EXPECT_EQ(pixel(0, 0), 0xFFDCDCDCu);
  // With squares of 64 pixels, (63, 63) is the last pixel of the first square, (64, 0) starts the
  // darker neighbour and (64, 64) is light again on the diagonal. The top byte FF shows that the
  // result is opaque.
  EXPECT_EQ(pixel(63, 63), 0xFFDCDCDCu);
  EXPECT_EQ(pixel(64, 0), 0xFFAFAFAFu);
  EXPECT_EQ(pixel(64, 64), 0xFFDCDCDCu);
}

TEST(FadeInAlphaSource, ScalesAlphaAlongTheRamp) {
  ScriptSpec full{kPixelBgra32, 2, 2, 255};
  auto* script = new ScriptedSource({0, 480, 960}, 1000, full);
  // The rate gives 40 ms frames, so the last frame of the 1000 ms fade starts at 960, and the ramp
  // reaches full alpha there. The frame at 480 is halfway: 255 * 480 / 960 = 127.5, cut to 127.
  // Dividing by 1000 would give 122 and leave the last frame short of 255.
  script->format.frameRate = 25.0;
  LFadeInAlphaSource fade(LFrameSourcePtr(script), 1000);
  LSilentProgressSink sink;
  LVideoFrame frame;
  ASSERT_TRUE(fade.ReadFrame(sink, frame, 0));
  EXPECT_EQ(PixelAt(frame.buffer, 0, 0)[3], 0);
  ASSERT_TRUE(fade.ReadFrame(sink, frame, 0));
  EXPECT_EQ(PixelAt(frame.buffer, 0, 0)[3], 127);
  ASSERT_TRUE(fade.ReadFrame(sink, frame, 0));
  EXPECT_EQ(PixelAt(frame.buffer, 1, 1)[3], 255);
}

TEST(FixedRateSource, SlowerSourceRepeatsAndFasterSourceDrops) {
  auto* slow = new ScriptedSource(EveryMs(40, 400), 400);
  LFrameSourcePtr at30 = CreateFixedRateFrameSource(LFrameSourcePtr(slow), 30.0, 0);
  std::vector<int> bytes;
  std::vector<int64_t> t = Times(*at30, 4, &bytes);
  // Grid times are rounded from the frame number, not summed from rounded steps: 33.3, 66.7 and
  // 100 become 33, 67 and 100. Each shows the latest source frame that has started by then.
  EXPECT_EQ(t, (std::vector<int64_t>{0, 33, 67, 100}));
  EXPECT_EQ(bytes, (std::vector<int>{1, 1, 2, 3})) << "0, 0, 40 and 80 ms of the source";

  std::vector<int64_t> sixty;
  // The 24 frames end at 383 ms, within the length of 400. Every second one falls on the 30 fps
  // grid with the same rounding, so frames 0, 2, 4, 6 and 8 remain, with values 1, 3, 5, 7 and 9.
  for (int n = 0; n < 24; ++n) sixty.push_back(FramesToMilliseconds(n, 60.0));
  auto* fast = new ScriptedSource(sixty, 400);
  LFrameSourcePtr dropped = CreateFixedRateFrameSource(LFrameSourcePtr(fast), 30.0, 0);
  bytes.clear();
  Times(*dropped, 5, &bytes);
  EXPECT_EQ(bytes, (std::vector<int>{1, 3, 5, 7, 9}));
}

TEST(FixedRateSource, OffsetSetsThePhaseAndSeekHitsExactGridTimes) {
  LFixedRateSource offset(LFrameSourcePtr(new ScriptedSource(EveryMs(40, 2000), 2000)), 25.0, 1010);
  // 1010 lies 10 ms past a multiple of the 40 ms frame, so the next grid point is 30 ms on, and
  // the first frame comes at 30 instead of 0.
  EXPECT_EQ(offset.phase, 30);
  LSilentProgressSink sink;
  LVideoFrame frame;
  ASSERT_TRUE(offset.ReadFrame(sink, frame, 0));
  EXPECT_EQ(frame.time, 30);

  LFixedRateSource grid(LFrameSourcePtr(new ScriptedSource(EveryMs(10, 2000), 2000)), 30.0, 0);
  // Frame 7 lies at 233.33 ms and is rounded to 233, slightly before its exact place. The seek
  // must still land on frame 7, not on frame 6 at 200 or frame 8 at 267.
  ASSERT_TRUE(grid.Seek(FramesToMilliseconds(7, 30.0)));
  ASSERT_TRUE(grid.ReadFrame(sink, frame, 0));
  EXPECT_EQ(frame.time, 233);
  // A rate of zero gives time 0 instead of a division by zero.
  EXPECT_EQ(FramesToMilliseconds(3, 0.0), 0);
}

TEST(TimeGridSource, RestampsOntoTheRationalGridOrAddsTheOffset) {
  LSilentProgressSink sink;
  LVideoFrame frame;
  // 30000 / 1001 frames per second, from frame 0: 1000 ms is frame 30, at 1001 ms.
  LTimeGridSource grid(LFrameSourcePtr(new ScriptedSource({0, 1000, 2002}, 3000)), false, 0, 0, 1001, 30000);
  std::vector<int64_t> t;
  while (grid.ReadFrame(sink, frame, 0)) t.push_back(frame.time);
  EXPECT_EQ(t, (std::vector<int64_t>{0, 1001, 2002}));
  // With the flag set, the offset is only added: 40 + 500 = 540, which is no multiple of the 40 ms
  // that 1 / 25 stands for, so nothing is snapped to the grid.
  LTimeGridSource shifted(LFrameSourcePtr(new ScriptedSource({0, 40}, 100)), true, 500, 0, 1, 25);
  ASSERT_TRUE(shifted.ReadFrame(sink, frame, 0));
  ASSERT_TRUE(shifted.ReadFrame(sink, frame, 0));
  EXPECT_EQ(frame.time, 540);
}

TEST(SpliceFrameSource, BEndingEarlyRepeatsItsLastFrameAtTheEndThenGoesOnWithA) {
  LFrameSourcePtr a(new ScriptedSource(EveryMs(100, 1000), 1000));
  LFrameSourcePtr b(new ScriptedSource({0, 100}, 1000, ScriptSpec{kPixelBgra32, 4, 4, 7}));
  // B plays from its own start when the range begins: its frames at 0 and 100 come out at 300 and
  // 400. Time 700 then appears twice, first for B's repeated frame with alpha 7, then for A's own.
  LFrameSourcePtr splice = CreateSplicedFrameSource(a, b, 300, 700);
  std::vector<int64_t> times;
  std::vector<int> alphas;
  TraceAlpha(*splice, &times, &alphas);
  // B's frame at 100 once more at 700, then A from the frame covering 701.
  EXPECT_EQ(times, (std::vector<int64_t>{0, 100, 200, 300, 400, 700, 700, 800, 900}));
  EXPECT_EQ(alphas, (std::vector<int>{255, 255, 255, 7, 7, 7, 255, 255, 255}));
}

TEST(FixedRateSource, SameRateMovesFramesWithoutCopies) {
  ScriptSpec big{kPixelBgra32, 64, 64};
  LFrameSourcePtr fixed = CreateFixedRateFrameSource(LFrameSourcePtr(new ScriptedSource(EveryMs(40, 4000), 4000, big)),
                                                     25.0, 0);
  LSilentProgressSink sink;
  LVideoFrame frame;
  // Collects the distinct plane addresses. Fifty frames from at most three of them mean that the
  // buffers go round instead of each frame getting a new one.
  std::set<const uint8_t*> stores;
  for (int i = 0; i < 50; ++i) {
    ASSERT_TRUE(fixed->ReadFrame(sink, frame, 0));
    EXPECT_EQ(frame.time, i * 40);
    stores.insert(ImagePlane(frame.buffer, 0));
  }
  EXPECT_LE(stores.size(), 3u);
}
