#include <vector>

#include <gtest/gtest.h>

#include "TransitionTestSupport.h"
#include "base/threads/SilentProgressSink.h"
#include "transitions/TransitionSource.h"
#include "transitions/TransitionTypes.h"

namespace {

bool NoScene() { return false; }

struct Clips {
  LIndexedClipSource* a = new LIndexedClipSource(10.0, 5000);
  LIndexedClipSource* b = new LIndexedClipSource(10.0, 5000);
  LFrameSourcePtr pa{a}, pb{b};
};

LVideoFormat TenFps() {
  LVideoFormat f;
  f.image = LImageFormat(kPixelBgra32, 8, 4);
  f.frameRate = 10.0;
  return f;
}

uint8_t FirstByte(const LVideoFrame& frame) { return ImagePlane(frame.buffer, 0)[0]; }

}  // namespace

TEST(TransitionSource, TimingOfOneSecondEachSide) {
  Clips clips;
  LTransitionSource source(clips.pa, clips.pb, 2, nullptr, 1000, 1000, TenFps(), 5000, 0, 0, 0);
  EXPECT_EQ(source.length, 2000);
  LSilentProgressSink sink;
  LVideoFrame frame;
  std::vector<int64_t> times;
  ASSERT_TRUE(source.ReadFrame(sink, frame, 1000));
  EXPECT_EQ(frame.time, 0);
  EXPECT_EQ(FirstByte(frame), 40);  // A's frame at 4000 ms, progress 0
  times.push_back(frame.time);
  int outputs = 1;
  while (source.ReadFrame(sink, frame, 1000)) {
    ASSERT_GT(frame.time, times.back());
    times.push_back(frame.time);
    ++outputs;
    if (frame.time >= 1000) {
      // A's last frame (49) stays; B advances from its first frame.
      EXPECT_EQ(source.currentA.time, 4900);
    }
  }
  EXPECT_LT(times.back(), 2000);
  EXPECT_GE(times.back(), 1900);
  EXPECT_DOUBLE_EQ(source.ProgressAt(500), 0.25);
  // At most one upstream read per clip per output frame (and the first pairs).
  EXPECT_LE(clips.a->reads, outputs + 3);
  EXPECT_LE(clips.b->reads, outputs + 3);
}

TEST(TransitionSource, LoneFadeRunsItsFirstHalf) {
  Clips clips;
  LTransitionSource source(clips.pa, LFrameSourcePtr(), 49, nullptr, 1000, 1000, TenFps(), 5000, 0, 0, 0);
  LSilentProgressSink sink;
  LVideoFrame frame;
  do {
    ASSERT_TRUE(source.ReadFrame(sink, frame, 1000));
  } while (frame.time < 500);
  ASSERT_EQ(frame.time, 500);
  // p = 0.25 halved: A (frame 45) 0.25 of the way toward black.
  EXPECT_EQ(FirstByte(frame), static_cast<uint8_t>(45 * 0.75f));
}

TEST(TransitionSource, SeekPlacesBothClips) {
  Clips clips;
  LTransitionSource source(clips.pa, clips.pb, 2, nullptr, 1000, 1000, TenFps(), 5000, 0, 0, 0);
  ASSERT_TRUE(source.Seek(1500));
  LSilentProgressSink sink;
  LVideoFrame frame;
  ASSERT_TRUE(source.ReadFrame(sink, frame, 1000));
  EXPECT_EQ(frame.time, 1500);
  EXPECT_EQ(source.currentB.time, 500);  // 500 ms into clip B
  EXPECT_FALSE(source.currentA.buffer.GetDataSize() == 0);
}

TEST(TransitionSource, NoRendererFailsAtOnce) {
  Clips clips;
  LTransitionSource source(clips.pa, clips.pb, 36, nullptr, 1000, 1000, TenFps(), 5000, 0, 0, 0);
  LSilentProgressSink sink;
  LVideoFrame frame;
  EXPECT_FALSE(source.ReadFrame(sink, frame, 1000));
}

TEST(TransitionSource, MissingSceneRendererCutsAtTheMiddle) {
  SetSceneRendererProbeForTesting(NoScene);
  Clips clips;
  LTransitionSource source(clips.pa, clips.pb, 31, nullptr, 1000, 1000, TenFps(), 5000, 0, 0, 0);
  LSilentProgressSink sink;
  LVideoFrame frame;
  while (source.ReadFrame(sink, frame, 1000)) {
    if (frame.time < 1000) {
      EXPECT_EQ(FirstByte(frame), source.currentA.time / 100 % 256) << frame.time;
    } else {
      EXPECT_EQ(FirstByte(frame), source.currentB.time / 100) << frame.time;
    }
  }
  SetSceneRendererProbeForTesting(nullptr);
}

namespace {

// Fails until its attempt count reaches succeedAt (0: never).
class LFlakyRenderer : public LTransitionRenderer {
 public:
  explicit LFlakyRenderer(int succeedAt) : succeedAt_(succeedAt) {}
  bool SupportsPixelFormat(int32_t) override { return true; }
  bool Render(LImageBuffer& out, const LImageBuffer& a, const LImageBuffer&, double) override {
    ++attempts;
    return attempts == succeedAt_ && out.CopyPixels(a);
  }
  int attempts = 0;

 private:
  int succeedAt_;
};

class LCancelledSink : public LSilentProgressSink {
 public:
  bool IsCancelled() override { return true; }
};

}  // namespace

TEST(TransitionSource, RenderRetriesAndStops) {
  struct Case {
    int succeedAt;
    bool cancelled;
    bool read;
    int attempts;
  } cases[] = {{3, false, true, 3}, {0, false, false, 5}, {0, true, false, 1}, {6, false, false, 5}};
  for (const Case& c : cases) {
    Clips clips;
    LTransitionSource source(clips.pa, clips.pb, 2, nullptr, 1000, 1000, TenFps(), 5000, 0, 0, 0);
    auto* flaky = new LFlakyRenderer(c.succeedAt);
    source.renderer.reset(flaky);
    LSilentProgressSink quiet;
    LCancelledSink cancelled;
    LVideoFrame frame;
    // A render stopped by cancel is a failed read, never an unmixed frame.
    EXPECT_EQ(source.ReadFrame(c.cancelled ? static_cast<LProgressSink&>(cancelled) : quiet, frame, 60000), c.read);
    EXPECT_EQ(flaky->attempts, c.attempts);
  }
}

TEST(TransitionSource, FreeRunningAdvancesInBoundedSteps) {
  auto* a = new LIndexedClipSource(5.0, 5000);  // a frame every 200 ms
  LFrameSourcePtr pa(a);
  LVideoFormat format = TenFps();
  format.variableRate = 1;
  LTransitionSource source(pa, LFrameSourcePtr(), 2, nullptr, 1000, 1000, format, 5000, 0, 0, 0);
  LSilentProgressSink sink;
  LVideoFrame frame;
  ASSERT_TRUE(source.ReadFrame(sink, frame, 1000));
  EXPECT_EQ(frame.time, 0);
  ASSERT_TRUE(source.ReadFrame(sink, frame, 1000));
  EXPECT_EQ(frame.time, 33);
  ASSERT_TRUE(source.ReadFrame(sink, frame, 1000));
  EXPECT_EQ(frame.time, 66);
}

namespace {

// Copies clip A and notes the progress of every render.
class LProgressLog : public LTransitionRenderer {
 public:
  bool SupportsPixelFormat(int32_t) override { return true; }
  bool Render(LImageBuffer& out, const LImageBuffer& a, const LImageBuffer&, double p) override {
    progress.push_back(p);
    return out.CopyPixels(a);
  }
  std::vector<double> progress;
};

}  // namespace

// Clips of 25 fps on a 50 fps output, and a frame of clip B already in use
// when its first frame is due: every output frame is a new mix at its own
// progress, with no output frame left out.
TEST(TransitionSource, EveryOutputFrameMixesAtItsProgress) {
  for (double clipRate : {25.0, 50.0}) {
    auto* a = new LIndexedClipSource(clipRate, 5000);
    auto* b = new LIndexedClipSource(clipRate, 5000);
    LFrameSourcePtr pa(a), pb(b);
    LVideoFormat format = TenFps();
    format.frameRate = 50.0;
    LTransitionSource source(pa, pb, 2, nullptr, 1000, 1000, format, 5000, 0, 0, 0);
    auto* log = new LProgressLog;
    source.renderer.reset(log);
    LSilentProgressSink sink;
    LVideoFrame frame;
    std::vector<int64_t> times;
    while (source.ReadFrame(sink, frame, 1000)) times.push_back(frame.time);
    ASSERT_EQ(times.size(), 100u) << clipRate;
    ASSERT_EQ(log->progress.size(), times.size());
    for (size_t i = 0; i < times.size(); ++i) {
      EXPECT_EQ(times[i], static_cast<int64_t>(i) * 20) << clipRate;
      EXPECT_DOUBLE_EQ(log->progress[i], times[i] / 2000.0) << clipRate;
    }
  }
}

// A Cross Fade with no clip after it fades clip A out over its whole span
// to transparent black; the fades through black still stop at the middle.
TEST(TransitionSource, LoneCrossFadeEndsBlack) {
  struct Case {
    int32_t type;
    const char16_t* text;
    double lastProgress;
  } cases[] = {{2, nullptr, 0.9}, {52, nullptr, 0.9}, {51, u"0 0 0 255 0 0", 0.9},
               {51, u"0 0 0 255 1 0", 0.45}, {49, nullptr, 0.45}};
  for (const Case& c : cases) {
    Clips clips;
    LTransitionSource source(clips.pa, LFrameSourcePtr(), c.type, c.text, 1000, 0, TenFps(), 5000, 0, 0, 0);
    auto* log = new LProgressLog;
    source.renderer.reset(log);
    LSilentProgressSink sink;
    LVideoFrame frame;
    while (source.ReadFrame(sink, frame, 1000)) {
    }
    ASSERT_FALSE(log->progress.empty());
    EXPECT_DOUBLE_EQ(log->progress.back(), c.lastProgress) << c.type;
  }
  // The real renderer: the last frame of a lone Cross Fade is nearly black
  // and nearly transparent (a quarter of clip A was left before).
  auto* a = new LIndexedClipSource(10.0, 5000);
  LFrameSourcePtr pa(a);
  LTransitionSource source(pa, LFrameSourcePtr(), 2, nullptr, 1000, 0, TenFps(), 5000, 0, 0, 0);
  LSilentProgressSink sink;
  LVideoFrame frame, last;
  while (source.ReadFrame(sink, frame, 1000)) ASSERT_TRUE(last.CopyFrom(frame));
  // Frame 49 at p 0.9: every byte 49 x 0.1, cut.
  EXPECT_EQ(ImagePlane(last.buffer, 0)[0], 4);
  EXPECT_EQ(ImagePlane(last.buffer, 0)[3], 4);
}
