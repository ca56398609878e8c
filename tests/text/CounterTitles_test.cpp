// The counter, clock and timer titles: their numbers and times, and their
// frames judged against pango-view drawing the same text.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>
#include <string>

#include "ProgramOutput.h"
#include "ScratchFolder.h"
#include "base/threads/SilentProgressSink.h"
#include "frame/PixelFormat.h"
#include "image/still/StillImageFront.h"
#include "platform/gdi/Fonts.h"
#include "project/clips/TitleClips.h"
#include "text/CounterTitles.h"
#include "text/TitleSourceFactory.h"

namespace {

// Tests counter titles on three levels: the functions that format a time or pick a number, the
// times that clock and timer sources report, and finished frames. For frames, Counter builds a
// clip, CreateTitleFrameSource makes a source of it in a given Format, and FrameAt seeks and reads
// one picture. Frames of our own are compared byte for byte. Against pango-view both pictures are
// turned into grey levels, aligned by the box around their ink and scored by PSNR, since two
// renderers need not agree on every pixel.
LVideoFormat Format(int32_t w, int32_t h, double rate = 30.0) {
  LVideoFormat f;
  f.image.Set(kPixelBgra32, w, h);
  f.frameRate = rate;
  return f;
}

std::unique_ptr<LCounterTitleClip> Counter(int32_t type, int64_t duration, int64_t animation) {
  auto clip = std::make_unique<LCounterTitleClip>(type);
  // Fifteen letters and the final zero make the 16.
  std::char_traits<char16_t>::copy(clip->font.face, u"Liberation Sans", 16);
  clip->font.size = 24;  // of the frame height
  clip->in = 0;
  clip->out = clip->length = duration;
  clip->animationDuration = animation;
  return clip;
}

bool FrameAt(LFrameSource& source, int64_t time, LVideoFrame& frame) {
  LSilentProgressSink sink;
  return source.Seek(time) && source.ReadFrame(sink, frame, 0);
}

// Compares row by row because the strides may differ, and only the width * 4 bytes of pixels, so
// padding at the end of a row has no say.
bool SamePixels(LImageBuffer& a, LImageBuffer& b) {
  if (a.width != b.width || a.height != b.height) return false;
  for (int32_t y = 0; y < a.height; ++y)
    if (std::memcmp(a.GetBits() + y * a.stride0, b.GetBits() + y * b.stride0, a.width * 4u) != 0) return false;
  return true;
}

TEST(CounterTitles, TimesAreWrittenInEachFormat) {
  struct Case {
    int64_t ms;
    int32_t format;
    const char16_t* text;
  };
  // 3723000 ms is 1 h 2 min 3 s, so format 1 leaves out the hour and format 2 shows just the
  // seconds. Negative times count as zero, and formats outside the known range give an empty text.
  const Case cases[] = {
      {1234, 5, u"0:01.23"},     {1234, 6, u"0:01.2"},     {1234, 4, u"0:01.234"},
      {3723000, 1, u"2:03"},     {3723000, 0, u"1:02:03"}, {3723000, 3, u"1:02"},
      {3723000, 2, u"3"},        {90000, 0, u"0:01:30"},   {-5000, 4, u"0:00.000"},
      {4294967296LL + 1500, 4, u"0:01.500"},  // an unsigned 32-bit count of ms
      {1234, 7, u""},            {1234, -1, u""},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatTitleTime(c.ms, c.format), c.text) << c.ms << " " << c.format;
}

TEST(CounterTitles, CountShowsEveryNumberForAnEqualShare) {
  struct Case {
    int32_t start, end;
    double progress;
    int32_t value;
  };
  // From 1 to 10 there are ten numbers, each with a tenth of the time: 0.899 is still in the ninth
  // share and 0.9 opens the tenth. Progress 1.0 would begin an eleventh share and has to stay at
  // the end value. The INT_MIN and INT_MAX rows span 2^32 numbers, more than 32 bits can count.
  const Case cases[] = {
      {1, 10, 0.0, 1},   {1, 10, 0.099, 1},  {1, 10, 0.1, 2},       {1, 10, 0.899, 9},  {1, 10, 0.9, 10},
      {1, 10, 1.0, 10},  {10, 0, 0.0, 10},   {10, 0, 0.5, 5},       {10, 0, 1.0, 0},    {7, 7, 0.4, 7},
      {INT_MIN, INT_MAX, 1.0, INT_MAX},      {INT_MAX, INT_MIN, 1.0, INT_MIN},      {-5, 5, 0.0, -5},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CountValueAt(c.start, c.end, c.progress), c.value) << c.start << ".." << c.end << " @" << c.progress;
  EXPECT_EQ(CountDigitBoxDigits(-5, 5), 1);
  EXPECT_EQ(CountDigitBoxDigits(1, 10), 2);
  // Digits of negative numbers do not widen the box, so -100 to -20 needs one digit while 1 to 10
  // needs two.
  EXPECT_EQ(CountDigitBoxDigits(-100, -20), 1);
  EXPECT_EQ(CountDigitBoxDigits(0, 2000000000), 10);
}

TEST(CounterTitles, CountFromOneToTenShowsTenFromNineSecondsOn) {
  auto counting = Counter(kTitleCount, 10000, 10000);
  counting->start = 1;
  counting->end = 10;
  auto ten = Counter(kTitleCount, 10000, 10000);
  ten->start = 10;
  ten->end = 10;
  // The same digit box: a two-digit range.
  LFrameSourcePtr a = CreateTitleFrameSource(*counting, Format(320, 120, 10.0));
  LFrameSourcePtr b = CreateTitleFrameSource(*ten, Format(320, 120, 10.0));
  LVideoFrame fa, fb;
  ASSERT_TRUE(FrameAt(*b, 0, fb));
  // At 10 frames per second these times fall on frame starts. 9000 of 10000 is progress 0.9, where
  // the 10 begins; 8900 still shows the 9.
  ASSERT_TRUE(FrameAt(*a, 9000, fa));
  EXPECT_TRUE(SamePixels(fa.buffer, fb.buffer));
  ASSERT_TRUE(FrameAt(*a, 9900, fa));
  EXPECT_TRUE(SamePixels(fa.buffer, fb.buffer));
  ASSERT_TRUE(FrameAt(*a, 8900, fa));
  EXPECT_FALSE(SamePixels(fa.buffer, fb.buffer));
}

TEST(CounterTitles, ClocksRunUpAndTimersDownToZero) {
  // The clip outlasts its animation, so the clock stops at 90000 and holds that time to the end.
  auto clock = Counter(kTitleClock, 120000, 90000);
  clock->startTime = 0;
  LClockTitleSource running(*clock, Format(64, 48));
  EXPECT_EQ(running.TimeAt(0), 0);
  EXPECT_EQ(running.TimeAt(45000), 45000);
  EXPECT_EQ(running.TimeAt(100000), 90000);

  // The timer runs out at 10000, before the animation ends at 15000, and then stays at zero
  // instead of going negative.
  auto timer = Counter(kTitleTimer, 20000, 15000);
  timer->startTime = 10000;
  LTimerTitleSource down(*timer, Format(64, 48));
  EXPECT_EQ(down.TimeAt(0), 10000);
  EXPECT_EQ(down.TimeAt(4000), 6000);
  EXPECT_EQ(down.TimeAt(10000), 0);
  EXPECT_EQ(down.TimeAt(16000), 0);
  // Now the animation ends first: after 4000 the timer stands still with 10000 - 4000 = 6000 left.
  timer->animationDuration = 4000;
  LTimerTitleSource stopsEarly(*timer, Format(64, 48));
  EXPECT_EQ(stopsEarly.TimeAt(9000), 6000);
}

TEST(CounterTitles, ADamagedFontSizeIsKeptToFourFrameHeights) {
  auto clip = Counter(kTitleCount, 1000, 0);
  // A frame must still come out of such a size. The limit is four times the height, 4 * 48 = 192
  // pixels, and a negative size gives 0.
  clip->font.size = 1.0e9f;
  LFrameSourcePtr source = CreateTitleFrameSource(*clip, Format(64, 48));
  LVideoFrame frame;
  ASSERT_TRUE(FrameAt(*source, 0, frame));
  LTitleFont font;
  font.size = 1.0e9f;
  EXPECT_DOUBLE_EQ(TitleFontPixels(font, 48), 192.0);
  font.size = -3;
  EXPECT_EQ(TitleFontPixels(font, 48), 0.0);
}

// --- judged by pango-view -------------------------------------------------

struct Grey {
  int32_t w = 0, h = 0;
  std::vector<uint8_t> v;
  // Zero outside the picture lets CroppedPsnr look past the edges without checks of its own.
  uint8_t At(int32_t x, int32_t y) const { return x >= 0 && y >= 0 && x < w && y < h ? v[y * w + x] : 0; }
};

struct Box {
  // Starts inside out, so the first ink pixel sets all four sides. A right side still at -1 means
  // that no ink was found.
  int32_t left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
};

// Levels up to 64 are not ink, so faint smoothing at the edges does not widen the box.
Box InkBox(const Grey& g) {
  Box b;
  for (int32_t y = 0; y < g.h; ++y)
    for (int32_t x = 0; x < g.w; ++x)
      if (g.At(x, y) > 64) {
        b.left = std::min(b.left, x);
        b.right = std::max(b.right, x);
        b.top = std::min(b.top, y);
        b.bottom = std::max(b.bottom, y);
      }
  return b;
}

// White text on black: the grey level of a pango-view picture, and the
// alpha of our white text.
Grey FromPicture(LImageBuffer& image, bool alpha) {
  Grey g;
  g.w = image.width;
  g.h = image.height;
  g.v.resize(static_cast<size_t>(g.w) * g.h);
  for (int32_t y = 0; y < g.h; ++y)
    for (int32_t x = 0; x < g.w; ++x) {
      const uint8_t* p = image.GetBits() + y * image.stride0 + x * 4;
      // For white text both values measure how far the glyph covers the pixel, which makes them
      // comparable.
      g.v[y * g.w + x] = alpha ? p[3] : static_cast<uint8_t>((p[0] + p[1] + p[2]) / 3);
    }
  return g;
}

// Lays the two boxes' top left corners on each other, so a shifted text costs nothing. The window
// starts one pixel before the ink and ends at least two after it: ink 10 wide gives w = 12 and 13
// columns, hence the w + 1 in the mean. Equal pictures score 99, which avoids a division by zero.
double CroppedPsnr(const Grey& a, const Box& ba, const Grey& b, const Box& bb) {
  const int32_t w = std::max(ba.right - ba.left, bb.right - bb.left) + 3;
  const int32_t h = std::max(ba.bottom - ba.top, bb.bottom - bb.top) + 3;
  double sum = 0;
  for (int32_t y = -1; y < h; ++y)
    for (int32_t x = -1; x < w; ++x) {
      const double d = double(a.At(ba.left + x, ba.top + y)) - b.At(bb.left + x, bb.top + y);
      sum += d * d;
    }
  const double mse = sum / (double(w + 1) * (h + 1));
  return mse <= 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mse);
}

// The order of the members matters: the folder must exist before env_ takes a path in it, and env_
// goes first at the end, so the variable is restored before the folder is removed.
class ToolFonts {
 public:
  ToolFonts() : env_("FONTCONFIG_FILE", folder_.Native("fonts.conf")) {
    WriteBytes(folder_.Native("fonts.conf"), PlatformFontConfigText());
  }
  std::string Path(const std::string& name) const { return folder_.Native(name); }

 private:
  ScratchFolder folder_;
  ScopedEnv env_;
};

void ExpectLikePangoView(LFrameSource& source, int64_t time, const std::string& text, int32_t pixels) {
  // Has to live until the picture is loaded, because it holds both the font setting for the tool
  // and the folder of the PNG.
  ToolFonts fonts;
  const std::string png = fonts.Path("theirs.png");
  ProgramOutput({"/usr/bin/pango-view", "-q", "--dpi=96", "--margin=0", "--hinting=slight", "--hint-metrics=on",
                 "--antialias=gray", "--background=black", "--foreground=white",
                 "--font=Liberation Sans " + std::to_string(pixels) + "px", "--text=" + text, "-o", png});
  LImageBuffer theirs;
  const std::u16string path(png.begin(), png.end());
  ASSERT_GT(LoadImageFile(theirs, path.c_str(), 5000), 0) << "pango-view made no picture";
  // FromPicture reads four bytes per pixel, so a picture in any other format is converted first.
  if (theirs.format != kPixelBgra32) {
    LImageBuffer converted;
    converted.Allocate(LImageFormat(kPixelBgra32, theirs.width, theirs.height));
    ASSERT_TRUE(converted.ConvertFrom(theirs));
    theirs.MoveFrom(converted);
  }
  LVideoFrame frame;
  ASSERT_TRUE(FrameAt(source, time, frame));
  const Grey ours = FromPicture(frame.buffer, true), reference = FromPicture(theirs, false);
  const Box a = InkBox(ours), b = InkBox(reference);
  // Without ink the boxes mean nothing, so the test stops here.
  ASSERT_GE(a.right, 0);
  ASSERT_GE(b.right, 0);
  EXPECT_NEAR(a.right - a.left, b.right - b.left, 2) << text;
  EXPECT_NEAR(a.bottom - a.top, b.bottom - b.top, 2) << text;
  // 30 dB allows a mean squared error of about 65, or roughly 8 grey levels.
  EXPECT_GE(CroppedPsnr(ours, a, reference, b), 30.0) << text;
}

TEST(CounterTitleJudges, AStopwatchFrameLooksAsPangoViewDrawsIt) {
  auto clip = Counter(kTitleStopwatch, 5000, 5000);
  clip->timeFormat = 5;
  clip->colour = 0xFFFFFF;
  // At 1000 frames per second each millisecond has its own frame, so 1234 is met exactly. The font
  // size 24 is a percentage: of 200 lines it makes the 48 pixels asked of pango-view.
  LFrameSourcePtr source = CreateTitleFrameSource(*clip, Format(400, 200, 1000.0));
  ExpectLikePangoView(*source, 1234, "0:01.23", 48);
}

TEST(CounterTitleJudges, ACountFrameLooksAsPangoViewDrawsIt) {
  auto clip = Counter(kTitleCount, 1000, 1000);
  clip->start = 1;
  clip->end = 10;
  LFrameSourcePtr source = CreateTitleFrameSource(*clip, Format(400, 200, 30.0));
  // 966 of 1000 lies well inside the last tenth, so the count stands at 10.
  ExpectLikePangoView(*source, 966, "10", 48);
}

}  // namespace
