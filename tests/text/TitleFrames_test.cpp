// The title generators' timing over a clip, the text and line kinds, and
// the factory that picks a generator by title type.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "base/threads/SilentProgressSink.h"
#include "frame/PixelFormat.h"
#include "project/clips/TitleClips.h"
#include "text/TemplateSceneHook.h"
#include "text/TitleFrameSource.h"
#include "text/TitleGenerators.h"
#include "text/TitleSourceFactory.h"

namespace {

LVideoFormat Format(int32_t w, int32_t h, double rate = 30.0, int32_t pixel = kPixelBgra32) {
  LVideoFormat f;
  f.image.Set(pixel, w, h);
  f.frameRate = rate;
  return f;
}

// Records the progress of every frame it is asked to draw.
class LProgressProbe : public LTitleFrameSource {
 public:
  LProgressProbe(const LVideoFormat& f, int64_t duration, int64_t animation)
      : LTitleFrameSource(f, duration, animation) {}
  std::vector<double> seen;

 protected:
  // Draws nothing: only the progress computed by the base class is of interest, one entry for each
  // frame delivered.
  void Draw(LTitleCanvas&, double progress) override { seen.push_back(progress); }
};

std::vector<double> ReadAll(LFrameSource& source, std::vector<int64_t>* times = nullptr) {
  LSilentProgressSink sink;
  LVideoFrame frame;
  std::vector<double> unused;
  // Runs until the source reports its end, so it needs a source of finite length and leaves it
  // there; a seek is required before reading again.
  while (source.ReadFrame(sink, frame, 0)) {
    if (times) times->push_back(frame.time);
  }
  return unused;
}

TEST(TitleTiming, ProgressReachesTheFinalStateWhereTheAnimationEnds) {
  struct Case {
    int64_t duration, animation;
    // The value 30 is one past the last index of a 30-frame clip, so it stands for a final state
    // that is never reached.
    size_t finalFrom;  // first frame index with progress 1; frames: 30
  };
  const Case cases[] = {
      {1000, 0, 0},      // no animation: the final state throughout
      {1000, -5, 0},
      {1000, 1000, 29},  // the animation as long as the clip: only the last frame
      {1000, 500, 15},   // 500 ms = frame 15
      {1000, 2000, 30},  // longer than the clip: never
  };
  for (const Case& c : cases) {
    LProgressProbe probe(Format(64, 48), c.duration, c.animation);
    ReadAll(probe);
    ASSERT_EQ(probe.seen.size(), 30u) << c.animation;
    // The comparison with 1.0 is exact on purpose: the final state has to be precisely 1, not a
    // quotient close to it. For an animation of 1000 ms, frame 29 starts at 966 and still counts
    // as finished, because no later frame could show the end. Frame 28 must stay below 1.
    for (size_t i = 0; i < probe.seen.size(); ++i)
      EXPECT_EQ(probe.seen[i] == 1.0, i >= c.finalFrom) << c.animation << " frame " << i << " " << probe.seen[i];
    // Unless there is no animation at all, the first frame shows the very start.
    EXPECT_EQ(probe.seen[0], c.finalFrom == 0 ? 1.0 : 0.0);
  }
}

TEST(TitleTiming, AOneFrameClipShowsTheFinalState) {
  // 20 ms is shorter than one frame of 33.3 ms, yet one frame is delivered. Being first and last
  // at once, it takes the progress of the last, 1, not the 0 of a start.
  LProgressProbe probe(Format(64, 48), 20, 20);
  ReadAll(probe);
  ASSERT_EQ(probe.seen.size(), 1u);
  EXPECT_EQ(probe.seen[0], 1.0);
}

TEST(TitleTiming, ASeekToTheEndStepsBackOneFrame) {
  LProgressProbe probe(Format(64, 48), 1000, 1000);
  LSilentProgressSink sink;
  LVideoFrame frame;
  // The clip's length is itself a valid seek target, although no frame starts there. It is taken
  // back to frame 29 at 966, after which the stream is at its end.
  ASSERT_TRUE(probe.Seek(1000));
  ASSERT_TRUE(probe.ReadFrame(sink, frame, 0));
  EXPECT_EQ(frame.time, 966);
  EXPECT_EQ(probe.seen.back(), 1.0);
  EXPECT_FALSE(probe.ReadFrame(sink, frame, 0));
  // The frame covering the time.
  ASSERT_TRUE(probe.Seek(520));
  ASSERT_TRUE(probe.ReadFrame(sink, frame, 0));
  EXPECT_EQ(frame.time, 500);
  // Far beyond the end the seek still succeeds; it is the read that reports the end.
  ASSERT_TRUE(probe.Seek(1000000));
  EXPECT_FALSE(probe.ReadFrame(sink, frame, 0));
}

TEST(TitleTiming, AnyRequestedFormatGivesBgraFramesAndAnEmptySizeNone) {
  LProgressProbe probe(Format(64, 48, 25.0, kPixelI420), 1000, 0);
  LSilentProgressSink sink;
  LVideoFrame frame;
  ASSERT_TRUE(probe.ReadFrame(sink, frame, 0));
  EXPECT_EQ(frame.buffer.format, kPixelBgra32);
  EXPECT_EQ(frame.buffer.width, 64);
  // Rows may be padded, so only a lower bound holds for the stride.
  EXPECT_GE(frame.buffer.stride0, 64u * 4);
  EXPECT_DOUBLE_EQ(probe.frameDuration, 40.0);

  // One side of 0 is enough to make the source null.
  LProgressProbe empty(Format(0, 48), 1000, 0);
  EXPECT_TRUE(empty.IsNull());
  EXPECT_FALSE(empty.ReadFrame(sink, frame, 0));
  // Without a frame rate: two thirds of the upper rate, then 30.
  LVideoFormat noRate = Format(8, 8, 0.0);
  // Two thirds of 60 are 40 frames a second, which is 25 ms a frame.
  noRate.upperRate = 60;
  EXPECT_DOUBLE_EQ(GetFrameDurationMs(noRate), 25.0);
  noRate.upperRate = 0;
  EXPECT_DOUBLE_EQ(GetFrameDurationMs(noRate), 1000.0 / 30);
}

// The ink of a frame: alpha > 0 pixels' box and count.
struct Ink {
  // The box starts inside out, so the first inked pixel sets all four edges. They are inclusive: a
  // width is right - left + 1. With no ink they keep these values, so Empty has to be asked before
  // they are used.
  int32_t left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
  int64_t pixels = 0;
  int64_t alphaSum = 0;
  bool Empty() const { return pixels == 0; }
};

Ink InkOf(const LImageBuffer& image) {
  Ink ink;
  for (int32_t y = 0; y < image.height; ++y) {
    // GetBits is reached through a cast, but the image is only read.
    const uint8_t* row = const_cast<LImageBuffer&>(image).GetBits() + y * image.stride0;
    for (int32_t x = 0; x < image.width; ++x) {
      const uint8_t a = row[x * 4 + 3];
      if (!a) continue;
      ++ink.pixels;
      ink.alphaSum += a;
      ink.left = std::min(ink.left, x);
      ink.right = std::max(ink.right, x);
      ink.top = std::min(ink.top, y);
      ink.bottom = std::max(ink.bottom, y);
    }
  }
  return ink;
}

// The frame of the source at the time.
bool FrameAt(LFrameSource& source, int64_t time, LVideoFrame& frame) {
  LSilentProgressSink sink;
  // Each call seeks first, so one source can be asked for times in any order.
  return source.Seek(time) && source.ReadFrame(sink, frame, 0);
}

std::unique_ptr<LTextTitleClip> TextTitle(int32_t type, const char16_t* text, int64_t duration, int64_t animation) {
  auto clip = std::make_unique<LTextTitleClip>(type);
  clip->text.Assign(text);
  clip->font.size = 20;  // percent of the frame height
  std::char_traits<char16_t>::copy(clip->font.face, u"Liberation Sans", 16);
  clip->in = 0;
  clip->out = duration;
  clip->length = duration;
  // With the animation as long as the clip, the last frame shows the final state; with 0, every
  // frame does.
  clip->animationDuration = animation;
  return clip;
}

TEST(TitleGenerators, TypewriterShowsItsUnitsInPlace) {
  struct Case {
    size_t n;
    double progress;
    bool backwards;
    size_t first, count;
  };
  const Case cases[] = {
      {5, 0.0, false, 0, 0}, {5, 0.5, false, 0, 3}, {5, 5.0 / 6, false, 0, 5}, {5, 1.0, false, 0, 5},
      {5, 0.5, true, 2, 3},  {5, 0.0, true, 5, 0},  {5, 5.0 / 6, true, 0, 5},  {0, 0.7, false, 0, 0},
  };
  for (const Case& c : cases) {
    // 99 is no valid answer in the table, so an output left unwritten would be noticed.
    size_t first = 99, count = 99;
    // The table fits floor(progress x (n + 1)), kept to n: five units at 0.5 give 3, at 5/6 give
    // 5, and at 1.0 the 6 is cut to 5. The text is thus complete a little before the end.
    // Backwards the same count is taken from the end, so first is n - count, 2 in the case of 3
    // units.
    LTypewriterTitleSource::VisibleUnits(c.n, c.progress, c.backwards, &first, &count);
    EXPECT_EQ(first, c.first) << c.progress << " " << c.backwards;
    EXPECT_EQ(count, c.count) << c.progress << " " << c.backwards;
  }

  // Drawn: half the text keeps the full line's left edge forwards and its
  // right edge backwards.
  auto clip = TextTitle(kTitleTypewriter, u"HHHHH", 1000, 1000);
  LTypewriterTitleSource whole(*clip, Format(320, 120));
  LVideoFrame full, half;
  ASSERT_TRUE(FrameAt(whole, 966, full));
  const Ink all = InkOf(full.buffer);
  ASSERT_FALSE(all.Empty());
  LTypewriterTitleSource forwards(*clip, Format(320, 120));
  ASSERT_TRUE(FrameAt(forwards, 500, half));
  Ink part = InkOf(half.buffer);
  EXPECT_NEAR(part.left, all.left, 1);
  // Three of the five equal letters are visible, about 60 % of the line, so 70 % leaves room for
  // letter spacing. Backwards the left edge lies near 40 %, hence the bound of 30 %.
  EXPECT_LT(part.right, all.left + (all.right - all.left) * 0.7);
  clip->backwards = true;
  // A new source is made after the flag is changed, so the result doesn't depend on when a source
  // reads its clip.
  LTypewriterTitleSource backwards(*clip, Format(320, 120));
  ASSERT_TRUE(FrameAt(backwards, 500, half));
  part = InkOf(half.buffer);
  EXPECT_NEAR(part.right, all.right, 1);
  EXPECT_GT(part.left, all.left + (all.right - all.left) * 0.3);
  LVideoFrame first;
  ASSERT_TRUE(FrameAt(forwards, 0, first));
  EXPECT_TRUE(InkOf(first.buffer).Empty());
}

TEST(TitleGenerators, EmptyTextLeavesEveryKindTransparent) {
  for (int32_t type : {kTitleTypewriter, kTitleMobilize, kTitleWave}) {
    auto clip = TextTitle(type, u"", 500, 0);
    LFrameSourcePtr source = CreateTitleFrameSource(*clip, Format(96, 64));
    LVideoFrame frame;
    // Unlike the Space title, these kinds do deliver a frame for empty text. The animation of 0
    // asks for the final state, in which any text would be fully shown.
    ASSERT_TRUE(FrameAt(*source, 100, frame)) << type;
    EXPECT_TRUE(InkOf(frame.buffer).Empty()) << type;
  }
}

TEST(TitleGenerators, MobilizeSpreadsTheLettersOverTime) {
  auto clip = TextTitle(kTitleMobilize, u"ABC", 1000, 1000);
  clip->start = 20;
  clip->end = 0;
  LMobilizeTitleSource source(*clip, Format(320, 120));
  LVideoFrame wide, tight;
  ASSERT_TRUE(FrameAt(source, 0, wide));
  ASSERT_TRUE(FrameAt(source, 966, tight));
  const Ink a = InkOf(wide.buffer), b = InkOf(tight.buffer);
  // Two gaps of 20 % of 120 pixels more at the start; centred both times.
  EXPECT_NEAR((a.right - a.left) - (b.right - b.left), 48, 3);
  // left + right is twice the centre, so a tolerance of 3 allows a shift of 1.5 pixels.
  EXPECT_NEAR(a.left + a.right, b.left + b.right, 3);
}

TEST(TitleGenerators, TheWavePopsLetterByLetterOrAllAtOnce) {
  EXPECT_EQ(WavePopScale(0.0f, 1.5f), 0.0f);
  EXPECT_EQ(WavePopScale(1.0f, 1.5f), 1.0f);
  // The scale overshoots: it rises from 0 to the peak of 1.5 at 0.7 and settles at 1 by the end.
  // At 0.35, half of the rise, the formula below gives 2.5 x 0.125 x 1.5, about 0.47.
  EXPECT_NEAR(WavePopScale(0.7f, 1.5f), 1.5f, 1e-5);
  EXPECT_NEAR(WavePopScale(0.35f, 1.5f), (4 - 1.5f) * 0.125f * 1.5f, 1e-5);

  auto clip = TextTitle(kTitleWave, u"HHHHHH", 1000, 1000);
  LWaveTitleSource full(*clip, Format(320, 120));
  LVideoFrame frame;
  ASSERT_TRUE(FrameAt(full, 966, frame));
  const Ink all = InkOf(frame.buffer);
  // The middle of the finished line divides early letters from late ones in the comparisons that
  // follow.
  const int32_t middle = (all.left + all.right) / 2;
  // Pop 30: early on only the first letters show.
  ASSERT_TRUE(FrameAt(full, 200, frame));
  Ink early = InkOf(frame.buffer);
  ASSERT_FALSE(early.Empty());
  EXPECT_LT(early.right, middle);
  clip->popupBackwards = true;
  LWaveTitleSource backwards(*clip, Format(320, 120));
  ASSERT_TRUE(FrameAt(backwards, 200, frame));
  early = InkOf(frame.buffer);
  // Backwards the pop starts with the last letters, so the early ink lies wholly in the right
  // half.
  EXPECT_GT(early.left, middle);
  // Pop 100: every letter at once, the line centred.
  clip->popupDuration = 100;
  clip->popupBackwards = false;
  LWaveTitleSource together(*clip, Format(320, 120));
  ASSERT_TRUE(FrameAt(together, 200, frame));
  early = InkOf(frame.buffer);
  // At 200 ms the letters are not at their final size, so only a spread of 30 pixels to both sides
  // of the middle is asked for, not the full line.
  EXPECT_LT(early.left, middle - 30);
  EXPECT_GT(early.right, middle + 30);
}

std::unique_ptr<LLineTitleClip> LineTitle(int32_t type, double start, double end, double size) {
  auto clip = std::make_unique<LLineTitleClip>(type);
  clip->start = start;
  clip->end = end;
  clip->size = size;
  // The offset is a percentage across the line's direction, so 50 puts it through the middle of
  // the frame; start and end are percentages along it.
  clip->offset = 50;
  clip->in = 0;
  clip->out = clip->length = 1000;
  clip->animationDuration = 1000;
  return clip;
}

TEST(TitleGenerators, LinesGrowFromStartToEnd) {
  // Width 0: still one pixel's worth of coverage across the line.
  auto clip = LineTitle(kTitleHorizontalLine, 0, 100, 0);
  LHorizontalLineTitleSource flat(*clip, Format(200, 100));
  LVideoFrame frame;
  ASSERT_TRUE(FrameAt(flat, 966, frame));
  int32_t column = 0;
  // Adds up the alpha down the column x = 100. A line one pixel wide may fall between two rows and
  // be smoothed over both, but its coverage still totals about 255.
  for (int32_t y = 0; y < 100; ++y) column += frame.buffer.GetBits()[y * frame.buffer.stride0 + 100 * 4 + 3];
  EXPECT_NEAR(column, 255, 3);
  // Growing backwards: from 80 % down to 20 %, half way at the middle.
  clip = LineTitle(kTitleVerticalLine, 80, 20, 4);
  LVerticalLineTitleSource upwards(*clip, Format(200, 100));
  ASSERT_TRUE(FrameAt(upwards, 500, frame));
  const Ink ink = InkOf(frame.buffer);
  // Half way from 80 to 20 is 50, so on a height of 100 the line fills rows 50 to 79: it starts at
  // the lower end and grows upwards.
  EXPECT_NEAR(ink.bottom, 79, 1);
  EXPECT_NEAR(ink.top, 50, 1);
  EXPECT_NEAR(ink.right - ink.left + 1, 4, 1);
  // Twice the centre again: 200 means x = 100, the middle of the width.
  EXPECT_NEAR(ink.left + ink.right, 200, 2);
}

// A scene double: frames every 1000 / 30 ms up to the duration asked for.
class LSceneDouble : public LTemplateSceneMaker {
 public:
  class LFrames : public LFrameSource {
   public:
    LFrames(const LVideoFormat& f, int64_t duration) {
      format = f;
      length = duration;
    }
    bool ReadFrame(LProgressSink&, LVideoFrame& frame, uint32_t) override {
      // The time is computed from the index, not added up, so the cut to whole milliseconds
      // doesn't accumulate.
      const int64_t t = static_cast<int64_t>(index * (1000.0 / 30));
      if (t >= length) return false;
      ++index;
      frame.Prepare(format.image, t, true);
      return true;
    }
    bool Seek(int64_t t) override {
      // Rounds down to the frame covering the time. Any time is accepted; ReadFrame decides
      // whether it lies past the end.
      index = static_cast<int32_t>(t / (1000.0 / 30));
      return true;
    }
    int32_t index = 0;
  };
  LFrameSourcePtr CreateSceneSource(int32_t type, const LStringMap&, int64_t duration,
                                    const LVideoFormat& f) override {
    // Keeps each duration requested, so that a test can check what the factory asked for and not
    // just what came out.
    asked.push_back(duration);
    if (type == 3) return LFrameSourcePtr();  // its parameters do not load
    return LFrameSourcePtr(new LFrames(f, duration));
  }
  std::vector<int64_t> asked;
};

struct SceneScope {
  LSceneDouble scenes;
  SceneScope() { SetTemplateSceneHook(&scenes); }
  // The hook holds the address of the member above. This body runs before the members are
  // destroyed, so the hook is cleared while they still exist, even when a failed ASSERT leaves the
  // test early.
  ~SceneScope() { SetTemplateSceneHook(nullptr); }
};

std::unique_ptr<LIntroTemplateClip> Intro(int32_t templateType, int64_t length, int64_t animation) {
  auto clip = std::make_unique<LIntroTemplateClip>();
  clip->templateType = templateType;
  clip->in = 0;
  clip->out = clip->length = length;
  clip->animationDuration = animation;
  return clip;
}

TEST(TitleSourceFactory, TemplateScenesAreFittedToTheClip) {
  SceneScope scope;
  struct Case {
    int64_t length, animation;
    // The last frame must start before lastFrameBefore, but no more than 34 ms before it, which is
    // one frame of 33.3 ms rounded up. For 5000 that is frame 149 at 4966, exactly on the lower
    // limit.
    int64_t streamLength, lastFrameBefore;
  };
  const Case cases[] = {
      {5000, 8000, 5000, 5000},  // cut at the clip's end
      {8000, 5000, 8000, 5000},  // reports the clip's length, frames end with the scene
      {5000, 5000, 5000, 5000},
  };
  for (const Case& c : cases) {
    auto clip = Intro(1, c.length, c.animation);
    LFrameSourcePtr stream = CreateTitleFrameSource(*clip, Format(64, 48));
    ASSERT_FALSE(stream->IsNull());
    // In the second case the stream claims 8000 ms although the scene runs out at 5000, so a
    // reader must go by ReadFrame and not by the length to find the last frame.
    EXPECT_EQ(stream->length, c.streamLength);
    std::vector<int64_t> times;
    ReadAll(*stream, &times);
    ASSERT_FALSE(times.empty());
    EXPECT_LT(times.back(), c.lastFrameBefore);
    EXPECT_GE(times.back(), c.lastFrameBefore - 34);
  }
  // Whole frames of the output rate; no rate, no scene time.
  EXPECT_EQ(SnapSceneDuration(1010, 30.0), 1000);
  EXPECT_EQ(SnapSceneDuration(1010, 0.0), 0);
  auto clip = Intro(1, 1010, 1010);
  CreateTitleFrameSource(*clip, Format(64, 48));
  EXPECT_EQ(scope.scenes.asked.back(), 1000);
}

// A title of a type without a generator.
class LOddTitle : public LTitleClip {
 public:
  // Type 12 lies outside the range 0 to 10 that the last test covers.
  LOddTitle() : LTitleClip(12) {
    out = length = 1000;
  }
  LClip* Clone() const override { return nullptr; }
  void WriteParams(LStringA*, bool, bool, const LProject*, const LClip*) const override {}
  void ReadParams(const LParamMap&) override {}
};

TEST(TitleSourceFactory, TitlesWithoutAGeneratorDeliverNoFramesWithoutFailing) {
  SceneScope scope;
  LOddTitle odd;
  // The double would deliver frames for type 20, so their absence shows that the factory turns
  // this type down itself. Type 3 is the other route: the double is asked and returns an empty
  // pointer.
  auto noScene = Intro(20, 1000, 1000);
  auto notLoading = Intro(3, 1000, 1000);
  for (LTitleClip* clip : {static_cast<LTitleClip*>(&odd), static_cast<LTitleClip*>(noScene.get()),
                           static_cast<LTitleClip*>(notLoading.get())}) {
    LFrameSourcePtr source = CreateTitleFrameSource(*clip, Format(64, 48));
    // The result is not a null source: it can be sought, but each read gives no frame, so a title
    // that can't be drawn doesn't count as a failed one.
    EXPECT_FALSE(source->IsNull()) << clip->GetTitleType();
    LVideoFrame frame;
    LSilentProgressSink sink;
    EXPECT_FALSE(source->ReadFrame(sink, frame, 0));
    EXPECT_TRUE(source->Seek(0));
  }
  // Without the template scenes an Animation title renders nothing too.
  SetTemplateSceneHook(nullptr);
  auto intro = Intro(1, 1000, 1000);
  LFrameSourcePtr none = CreateTitleFrameSource(*intro, Format(64, 48));
  LVideoFrame frame;
  LSilentProgressSink sink;
  EXPECT_FALSE(none->ReadFrame(sink, frame, 0));
}

TEST(TitleSourceFactory, EveryKindGetsItsGenerator) {
  for (int32_t type = 0; type <= 10; ++type) {
    std::unique_ptr<LTitleClip> clip(CreateTitleClip(type));
    ASSERT_TRUE(clip) << type;
    clip->out = clip->length = 1000;
    LFrameSourcePtr source = CreateTitleFrameSource(*clip, Format(64, 48));
    // The cast to the shared base class shows that a title generator was built, which a source
    // that merely delivers nothing need not be.
    EXPECT_NE(dynamic_cast<LTitleFrameSource*>(source.get()), nullptr) << type;
  }
}

}  // namespace
