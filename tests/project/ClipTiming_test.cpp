// Thumbnail and played times, the fade envelope, bookmarks and pictures.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "FailingAllocator.h"
#include "ProjectDoubles.h"
#include "Utf.h"
#include "project/PreviewBox.h"
#include "project/clips/ImageExtensions.h"
#include "project/clips/LegacySource.h"

namespace {

// Checks the numbers a clip derives from its stored fields: thumbnail and played times, fade
// levels, preview sizes and transparency. Most tests set the fields directly through Time and
// AddFade and compare the results with tables of worked cases. Speed links many of them: stored
// times are clip times, and the played times are the source times they map to, mirrored when the
// speed is negative. Fade points are placed in source time, so the envelope needs the same
// mapping. Bookmarks, picture extensions and legacy source texts are checked on their own.
class ClipTiming : public ProjectTest {
 protected:
  // Writes the fields as they are, without the bounds that ReadRecord applies, so a test can also
  // set reversed or extreme ranges.
  static void Time(TestClip& clip, int64_t in, int64_t out, int64_t length, double speed = 1.0) {
    clip.in = in;
    clip.out = out;
    clip.length = length;
    clip.chain.speed = speed;
  }
  static void AddFade(LClip& clip, int64_t position, double volume) {
    InsertFadePoint(clip.chain.fadePoints, NewFadePoint(position, volume, 1));
  }
  // "position/volume" per point.
  static std::string Envelope(const LClip& clip, int64_t from, int64_t to) {
    LFadePoint* points = nullptr;
    // This point would show up in the result if the method added to the list instead of replacing
    // it.
    InsertFadePoint(points, NewFadePoint(1, 1, 1));  // emptied first
    clip.GetPlayedFadeEnvelope(points, from, to);
    std::string s;
    for (LFadePoint* p = points; p; p = p->next) {
      EXPECT_EQ(p->fadeType, 1);
      char text[64];
      snprintf(text, sizeof text, "%lld/%g ", static_cast<long long>(p->position), p->volume);
      s += text;
    }
    // The list belongs to the caller, who has to free it.
    FreeFadePoints(points);
    return s;
  }
};

TEST_F(ClipTiming, AutomaticThumbnailTime) {
  struct Case {
    int64_t in, out, length, stored, expected;
  };
  // The fourth column is the stored position, where -1 means none. For 2000 to 62000 the middle is
  // 32000, already a multiple of the step of 4000. For 50000 to 52000 the middle is 51000, and
  // rounding it down to a step lands before the in point, so the in point is used.
  const Case cases[] = {
      {0, 10000, 10000, -1, 4500},
      {0, 4500, 10000, -1, 0},             // not beyond 4.5 s: the in point
      {2000, 62000, 120000, -1, 32000},    // step 4000
      {3000, 20000, 20000, -1, 3000},      // step 0
      {50000, 52000, 600000, -1, 50000},   // the middle rounds below the in point
      {2000, 62000, 120000, 7000, 7000},   // a stored position wins
  };
  for (const Case& c : cases) {
    TestClip clip;
    Time(clip, c.in, c.out, c.length);
    clip.thumbnailPosition = c.stored;
    EXPECT_EQ(clip.GetThumbnailTime(), c.expected) << c.in << " " << c.out;
  }
}

TEST_F(ClipTiming, PlayedTimes) {
  struct Case {
    const char* what;
    double speed;
    double ramp;  // 0: no Speed Ramp effect
    int64_t in, out, duration, length;
  };
  // Stored times are 1000, 5000 and 10000. Double speed multiplies them by 2. Reversed play
  // mirrors them in the length, so in becomes 10000 - 5000 = 5000 and out 10000 - 1000 = 9000; at
  // half speed these halve to 2500 and 4500. A ramp of 150 multiplies by 1.5.
  const Case cases[] = {
      {"normal", 1.0, 0, 1000, 5000, 4000, 10000},
      {"double speed", 2.0, 0, 2000, 10000, 8000, 20000},
      {"reversed", -1.0, 0, 5000, 9000, 4000, 10000},
      {"reversed at half speed", -0.5, 0, 2500, 4500, 2000, 5000},
      {"ramp at 100 maps nothing", 2.0, 100, 2000, 10000, 8000, 20000},
      {"ramp at 150 maps first", 1.0, 150, 1500, 7500, 6000, 15000},
  };
  for (const Case& c : cases) {
    TestClip clip;
    Time(clip, 1000, 5000, 10000, c.speed);
    if (c.ramp) AddEffect(clip.chain, kEffectTypeSpeedRamp)->value = c.ramp;
    EXPECT_EQ(clip.GetPlayedIn(), c.in) << c.what;
    EXPECT_EQ(clip.GetPlayedOut(), c.out) << c.what;
    EXPECT_EQ(clip.GetPlayedDuration(), c.duration) << c.what;
    EXPECT_EQ(clip.GetPlayedLength(), c.length) << c.what;
  }
}

TEST_F(ClipTiming, OnlyTheFirstSpeedRampCounts) {
  TestClip clip;
  Time(clip, 1000, 5000, 10000);
  // A ramp of 100 changes nothing, so out stays 5000; counting the second ramp as well would give
  // 10000.
  AddEffect(clip.chain, kEffectTypeSpeedRamp)->value = 100;
  AddEffect(clip.chain, kEffectTypeSpeedRamp)->value = 200;
  EXPECT_EQ(clip.GetPlayedOut(), 5000);
}

TEST_F(ClipTiming, BakingTheSpeedRampMapsTheTimesAndDropsIt) {
  TestClip plain;
  Time(plain, 1000, 5000, 10000);
  AddEffect(plain.chain, 5);
  // Without a ramp there is nothing to bake: the result is false and the times stay.
  EXPECT_FALSE(plain.BakeSpeedRamp());
  EXPECT_EQ(plain.GetOut(), 5000);

  TestClip clip;
  Time(clip, 1000, 5000, 10000);
  AddEffect(clip.chain, 5);
  AddEffect(clip.chain, kEffectTypeSpeedRamp)->value = 300;
  AddEffect(clip.chain, 6);
  // Played times follow the first ramp, but baking takes the last: 200 doubles the times, where
  // 300 would have made the in point 3000.
  AddEffect(clip.chain, kEffectTypeSpeedRamp)->value = 200;  // the last one is baked
  clip.modified = false;
  EXPECT_TRUE(clip.BakeSpeedRamp());
  EXPECT_TRUE(clip.modified);
  EXPECT_EQ(clip.GetIn(), 2000);
  EXPECT_EQ(clip.GetOut(), 10000);
  EXPECT_EQ(clip.GetLength(), 20000);
  std::vector<int32_t> types;
  for (LEffect* e = clip.chain.effects; e; e = e->next) types.push_back(e->typeId);
  // Both ramps are gone, also the one that was not used, and the other effects keep their order.
  EXPECT_EQ(types, (std::vector<int32_t>{5, 6}));
}

TEST_F(ClipTiming, TimelinePositionIsBounded) {
  TestClip clip;
  Time(clip, 0, 60000, 60000);
  clip.timelinePosition = 600000;
  // A position far behind a clip of 60000 is pulled back to 360000, and one below zero is raised
  // to 0.
  EXPECT_EQ(clip.GetTimelinePosition(), 360000);
  clip.timelinePosition = 1000;
  EXPECT_EQ(clip.GetTimelinePosition(), 1000);
  clip.timelinePosition = -5;
  EXPECT_EQ(clip.GetTimelinePosition(), 0);
}

// Times set by hand are not bounded: the helpers saturate instead of
// overflowing (UBSan stops the test otherwise).
TEST_F(ClipTiming, TimesAtTheEndsOfTheRangeDoNotOverflow) {
  struct Case {
    int64_t in, out, length, duration;
  };
  // From INT64_MIN to INT64_MAX the true difference needs more than 64 bits, so the duration stops
  // at INT64_MAX, or at INT64_MIN the other way round.
  const Case cases[] = {
      {INT64_MAX, INT64_MAX, INT64_MAX, 0},
      {INT64_MAX - 1, INT64_MAX, INT64_MAX, 1},
      {0, INT64_MAX, INT64_MAX, INT64_MAX},
      {INT64_MIN, INT64_MAX, INT64_MAX, INT64_MAX},  // saturates
      {INT64_MAX, INT64_MIN, INT64_MAX, INT64_MIN},  // saturates
      {INT64_MIN, INT64_MIN, 60000, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.in << " " << c.out);
    TestClip clip;
    Time(clip, c.in, c.out, c.length);
    EXPECT_EQ(clip.GetDuration(), c.duration);
    EXPECT_EQ(clip.GetPlayedDuration(), c.duration);
    const int64_t t = clip.GetThumbnailTime();
    // With in after out no time lies between them, so the in point itself has to be accepted too.
    EXPECT_TRUE(t == c.in || (c.in <= t && t <= c.out)) << t;
    clip.timelinePosition = INT64_MAX;
    EXPECT_LE(clip.GetTimelinePosition(), INT64_MAX);
  }
  TestClip clip;
  Time(clip, 0, 0, INT64_MAX);
  clip.timelinePosition = INT64_MAX;
  // The upper bound for a clip this long saturates as well, so the largest position comes back
  // unchanged.
  EXPECT_EQ(clip.GetTimelinePosition(), INT64_MAX);
}

TEST_F(ClipTiming, FadeVolumeInterpolates) {
  TestClip clip;
  Time(clip, 0, 10000, 10000);
  // Without fade points the level is 0.0.
  EXPECT_EQ(clip.GetFadeVolumeAt(500), 0.0);
  AddFade(clip, 1000, 0.5);
  // Before the first point the level rises from 0 at time 0, so half of the way to 1000 gives half
  // of 0.5. After the last point its level holds.
  EXPECT_DOUBLE_EQ(clip.GetFadeVolumeAt(500), 0.25);
  EXPECT_DOUBLE_EQ(clip.GetFadeVolumeAt(3000), 0.5);
  AddFade(clip, 3000, -1.0);
  // 2000 is halfway between 0.5 at 1000 and -1 at 3000: 0.5 - 0.75 = -0.25.
  EXPECT_DOUBLE_EQ(clip.GetFadeVolumeAt(2000), -0.25);
  EXPECT_DOUBLE_EQ(clip.GetFadeVolumeAt(3000), -1.0);
}

TEST_F(ClipTiming, FadePointsAtOnePositionGiveNoNaN) {
  TestClip clip;
  Time(clip, 0, 10000, 10000);
  AddFade(clip, 0, 0.5);
  AddFade(clip, 2000, 0.5);
  // Two points at 2000 make a segment of length zero, and interpolating across it would divide
  // zero by zero.
  AddFade(clip, 2000, -1.0);
  for (int64_t t : {-10, 0, 1000, 1999, 2000, 5000}) EXPECT_FALSE(std::isnan(clip.GetFadeVolumeAt(t))) << t;
  EXPECT_DOUBLE_EQ(clip.GetFadeVolumeAt(-10), 0.5);
  EXPECT_DOUBLE_EQ(clip.GetFadeVolumeAt(1000), 0.5);
  // At the shared position the point added last decides, which makes the level jump.
  EXPECT_DOUBLE_EQ(clip.GetFadeVolumeAt(2000), -1.0);
  // Positions count from the start of the range, so the jump at 2000 appears as two points at
  // 1000.
  EXPECT_EQ(Envelope(clip, 1000, 3000), "0/0.5 1000/0.5 1000/-1 2000/-1 ");
}

TEST_F(ClipTiming, RemovingFadePointsInARange) {
  TestClip clip;
  Time(clip, 0, 10000, 10000);
  for (int64_t p : {100, 200, 300, 400}) AddFade(clip, p, p / 1000.0);
  // Both ends belong to the range: the points at exactly 200 and 300 go too.
  clip.RemoveFadePoints(200, 300);
  std::vector<int64_t> left;
  for (LFadePoint* p = clip.GetFadePoints(); p; p = p->next) left.push_back(p->position);
  EXPECT_EQ(left, (std::vector<int64_t>{100, 400}));
}

TEST_F(ClipTiming, PlayedFadeEnvelope) {
  TestClip clip;
  Time(clip, 0, 10000, 10000);
  // A clip without fade points gives an empty list, not a flat line.
  EXPECT_EQ(Envelope(clip, 500, 2000), "");
  // The first level expected below is 0.5 * 501 / 1001 = 0.25025, because the envelope starts its
  // rise at -1, while GetFadeVolumeAt gives 0.25 for the same time. Each segment adds its start
  // and its end, which is why 500/0.5 appears twice.
  AddFade(clip, 1000, 0.5);
  AddFade(clip, 3000, -1.0);
  // From the virtual start (-1, 0) to 1000, then towards 3000.
  EXPECT_EQ(Envelope(clip, 500, 2000), "0/0.25025 500/0.5 500/0.5 1500/-0.25 ");
  // Past the last point the last level holds up to the length.
  EXPECT_EQ(Envelope(clip, 4000, 6000), "0/-1 2000/-1 ");
  // -1 stands for the in and out points; a segment starting at the end of
  // the range still adds its points there.
  clip.in = 2000;
  clip.out = 3000;
  // The in point at 2000 lies halfway between the two levels, hence -0.25; the level of -1 is
  // reached at 3000, which is 1000 after the start.
  EXPECT_EQ(Envelope(clip, -1, -1), "0/-0.25 1000/-1 1000/-1 1000/-1 ");
}

TEST_F(ClipTiming, PlayedFadeEnvelopeEndsAtAFailedAllocation) {
  TestClip clip;
  Time(clip, 0, 10000, 10000);
  AddFade(clip, 1000, 0.5);
  AddFade(clip, 3000, -1.0);
  LFadePoint* points = nullptr;
  {
    // Two allocations succeed and the next one fails. The inner block ends the failure before the
    // list is walked and freed.
    FailingAllocator failing(2);
    clip.GetPlayedFadeEnvelope(points, 500, 2000);
  }
  int count = 0;
  for (LFadePoint* p = points; p; p = p->next) ++count;
  // The points made before the failure stay in a properly ended list, which the caller still has
  // to free.
  EXPECT_EQ(count, 2);
  EXPECT_EQ(points->position, 0);
  FreeFadePoints(points);
}

TEST_F(ClipTiming, PlayedFadeEnvelopeOfAFastAndAReversedClip) {
  TestClip fast;
  Time(fast, 0, 5000, 5000, 2.0);
  // Since the point lies at 2000 in the source, the first level is 1001 / 2001 = 0.50025, taken at
  // source time 1000. The positions in the result are source distances too, so the range ends at
  // 2000 and not at 1000.
  AddFade(fast, 2000, 1.0);  // source time
  // Clip times 500..1500 play the source from 1000 to 3000.
  EXPECT_EQ(Envelope(fast, 500, 1500), "0/0.50025 1000/1 1000/1 2000/1 ");

  TestClip reversed;
  Time(reversed, 0, 10000, 10000, -1.0);
  // Positions are measured back from 9000, where play starts: the source time 7000 becomes 2000
  // with the level 7001 / 8001 = 0.875016, and 8000 becomes 1000. The list therefore runs from the
  // highest position down to 0.
  AddFade(reversed, 8000, 1.0);
  // Clip times 1000..3000 play the source from 9000 back to 7000.
  EXPECT_EQ(Envelope(reversed, 1000, 3000), "2000/0.875016 1000/1 1000/1 0/1 ");
}

TEST_F(ClipTiming, Bookmarks) {
  TestClip clip;
  // New bookmarks go to the front of the list, so the names come out in reverse order.
  clip.AddBookmark(u"one", 100, 1);
  clip.AddBookmark(u"two", 200, 2);
  clip.AddBookmark(u"three", 300, 3);
  auto names = [&clip] {
    std::string s;
    for (LClipBookmark* b = clip.GetBookmarks(); b; b = b->next) s += U8(b->name) + " ";
    return s;
  };
  EXPECT_EQ(names(), "three two one ");
  // A successful search remembers its bookmark for RemoveFoundBookmark, which removes it and
  // forgets it. Finding and removing are therefore two calls in a fixed order.
  ASSERT_TRUE(clip.FindBookmarkAt(200));
  clip.RemoveFoundBookmark();
  EXPECT_EQ(names(), "three one ");
  clip.RemoveFoundBookmark();  // nothing remembered any more
  EXPECT_EQ(names(), "three one ");

  LClipBookmark wanted;
  CopyMaxPathW(wanted.name, u"three");
  wanted.position = 300;
  wanted.colour = 4;  // a different colour is a different bookmark
  // Name and position match but the colour does not, so the search fails and the removal that
  // follows has nothing to act on.
  EXPECT_FALSE(clip.FindBookmark(wanted));
  clip.RemoveFoundBookmark();
  EXPECT_EQ(names(), "three one ");
  wanted.colour = 3;
  ASSERT_TRUE(clip.FindBookmark(wanted));
  clip.AddBookmark(u"four", 400, 4);  // the found bookmark stays the one removed
  clip.RemoveFoundBookmark();
  EXPECT_EQ(names(), "four one ");
  EXPECT_FALSE(clip.FindBookmarkAt(999));

  std::u16string longName(300, u'b');
  clip.AddBookmark(longName.c_str(), 1, 1);
  EXPECT_EQ(std::u16string(clip.GetBookmarks()->name), longName.substr(0, 259));
}

TEST_F(ClipTiming, PreviewBoxFitting) {
  struct Case {
    int32_t w, h, x, y;
  };
  // The box is 768 x 432. A picture that fits keeps its size, even 641 x 1; a larger one is scaled
  // by its tighter side, so 640 x 480 becomes 576 x 432. For 5000 x 3 the height would be about
  // 0.46 and is raised to 2.
  const Case sizes[] = {
      {1920, 1080, 768, 432}, {640, 480, 576, 432}, {640, 360, 640, 360}, {3000, 1000, 768, 256},
      {1000, 3000, 144, 432}, {5000, 3, 768, 2},   {641, 1, 641, 1},
  };
  for (const Case& c : sizes) {
    int32_t x = -1, y = -1;
    FitSizeToPreviewBox(c.w, c.h, &x, &y);
    EXPECT_EQ(x, c.x) << c.w << "x" << c.h;
    EXPECT_EQ(y, c.y) << c.w << "x" << c.h;
  }
  int32_t x = -1, y = -1;
  // A zero size leaves the results untouched, so the caller's own values remain.
  FitSizeToPreviewBox(0, 100, &x, &y);
  EXPECT_EQ(x, -1);
  // Unlike a size, a ratio is enlarged until it fills the box. A zero in it gives the full 768 x
  // 432, and 21:9 works out at 329.14, which becomes 330.
  const Case ratios[] = {{16, 9, 768, 432}, {4, 3, 576, 432}, {0, 9, 768, 432}, {21, 9, 768, 330}};
  for (const Case& c : ratios) {
    FitAspectToPreviewBox(c.w, c.h, &x, &y);
    EXPECT_EQ(x, c.x) << c.w << ":" << c.h;
    EXPECT_EQ(y, c.y) << c.w << ":" << c.h;
  }
  x = 768, y = 384;
  // The box size is tripled for a sphere and then held to a limit, here 1800 wide with the ratio
  // kept. A source smaller than the tripled size sets the limit instead, as in the second call.
  ScalePreviewSizeFor360(3840, 1920, &x, &y);  // 2304 x 1152 is over the limit
  EXPECT_EQ(x, 1800);
  EXPECT_EQ(y, 900);
  x = 768, y = 384;
  ScalePreviewSizeFor360(1000, 500, &x, &y);  // a small source keeps its size
  EXPECT_EQ(x, 1000);
  EXPECT_EQ(y, 500);
}

TEST_F(ClipTiming, PreviewAspectRatio) {
  TestClip clip;
  int32_t x = 0, y = 0;
  clip.GetPreviewAspectRatio(&x, &y);  // no size, no settings
  EXPECT_EQ(x, 768);
  EXPECT_EQ(y, 432);
  // The ratio from the settings counts while the clip has no picture size; once it has one, that
  // size decides.
  TestSettings()[u"Settings/PreviewAspectRatioX"] = 4;
  TestSettings()[u"Settings/PreviewAspectRatioY"] = 3;
  clip.GetPreviewAspectRatio(&x, &y);
  EXPECT_EQ(x, 576);
  clip.pictureWidth = 500;
  clip.pictureHeight = 1000;
  // The box becomes square, so the effect has turned 500 x 1000 into 1000 x 1000 before the
  // fitting.
  AddEffect(clip.chain, 5)->sizeFactor = 2;  // effects change the size first
  clip.GetPreviewAspectRatio(&x, &y);
  EXPECT_EQ(x, 432);
  EXPECT_EQ(y, 432);
  clip.sphereOn = true;
  clip.GetPreviewAspectRatio(&x, &y);
  // Three times 432 is 1296, more than the 1000 of the picture, so the picture's own size is used.
  EXPECT_EQ(x, 1000);
  EXPECT_EQ(y, 1000);
}

TEST_F(ClipTiming, Transparency) {
  using Pixels = TestClipServices::Pixels;
  const uint32_t opaque = 0xFF000000, clear = 0x00000000;
  struct Case {
    const char* what;
    const char16_t* path;
    Pixels file;
    int anyPixelSwitch;
    bool expected;
  };
  // More than half of the pixels must be clear: one of two is not enough, two of three are. The
  // switch lowers this to a single pixel. The extension is looked at first, in either case, so the
  // jpeg fails although its pixel is clear. In ARGB1555 the top bit is the alpha, so 0x7FFF is
  // clear and 0xFFFF opaque.
  const Case cases[] = {
      {"jpeg", u"/a/b.jpg", {kPixelBgra32, {clear}}, 0, false},
      {"all clear", u"/a/b.PNG", {kPixelBgra32, {clear, clear}}, 0, true},
      {"none clear", u"/a/b.png", {kPixelBgra32, {opaque, opaque}}, 0, false},
      {"half clear", u"/a/b.png", {kPixelBgra32, {clear, opaque}}, 0, false},
      {"most clear", u"/a/b.png", {kPixelRgba32, {clear, clear, opaque}}, 0, true},
      {"some clear under the switch", u"/a/b.png", {kPixelBgra32, {clear, opaque, opaque}}, 1, true},
      {"ARGB1555", u"/a/b.tga", {kPixelArgb1555, {0x7FFF, 0x7FFF, 0xFFFF}}, 0, true},
      {"no alpha", u"/a/b.bmp", {kPixelBgr24, {0, 0}}, 0, false},
      {"unreadable", u"/a/b.png", {}, 0, false},
  };
  for (const Case& c : cases) {
    // Set again for each row, so the switch of one case does not reach the next.
    SetClipSwitchesForTesting(0, c.anyPixelSwitch);
    TestClip clip(kClipImage);
    clip.path = c.path;
    services.filePixels = c.file;
    EXPECT_EQ(clip.HasTransparency(), c.expected) << c.what;
  }

  // A clip decoded into the video cache is asked there first.
  TestClip cached(kClipImage);
  cached.path = u"x.tif";
  cached.decodeCache = true;
  cached.cacheIdNoEffects = 42;
  services.cachedPixels = {kPixelBgra32, {clear}};
  services.filePixels = {kPixelBgra32, {opaque}};
  // The table above has already loaded files, so the count starts again here.
  services.filesLoaded = 0;
  EXPECT_TRUE(cached.HasTransparency());
  EXPECT_EQ(services.cachedAsked, 42);
  EXPECT_EQ(services.filesLoaded, 0);
  // With nothing in the cache the file is loaded instead, and its opaque pixel gives the other
  // answer.
  services.cachedPixels = {};
  EXPECT_FALSE(cached.HasTransparency());
  EXPECT_EQ(services.filesLoaded, 1);

  TestClip video(kClipVideo);
  video.path = u"/films/intro.APNG";
  EXPECT_TRUE(video.HasTransparency());
  // The dot is in the folder name, not in the file name, so it is no extension.
  video.path = u"/films.apng/intro";
  EXPECT_FALSE(video.HasTransparency());
  // A title counts as transparent and a blank clip does not, without any path being set.
  EXPECT_TRUE(TestClip(kClipTitle).HasTransparency());
  EXPECT_FALSE(TestClip(kClipBlank).HasTransparency());
}

TEST_F(ClipTiming, StillImageExtensions) {
  for (const char16_t* path : {u"a.png", u"C:\\x\\A.TIFF", u"/x/y.dib", u"z.icns", u"..webp"})
    EXPECT_TRUE(IsStillImageExtension(path)) << U8(path);
  // The text after the last dot of the file name decides, with both '/' and '\\' ending a folder.
  // A jpg is refused although it is a still picture, so this is no general test for images.
  for (const char16_t* path : {u"a.jpg", u"png", u"/x.png/y", u"C:\\a.png\\b", u"a.png.bak", u"", u"a."})
    EXPECT_FALSE(IsStillImageExtension(path)) << U8(path);
}

TEST_F(ClipTiming, LegacySourceDescriptions) {
  struct Case {
    const char16_t* text;
    int32_t kind, result;
    const char16_t* rewritten;
  };
  // The keyword is matched as a prefix, so the X after SolidWhite is dropped. Named colours become
  // the same three numbers that SolidRGB carries. A sound file has no kind of its own (-1) but is
  // still rewritten, and a bare "Solid" stays as it was with the result 3.
  const Case cases[] = {
      {u"SolidBlack", 0, 1, u"0 0 0"},
      {u"SolidWhiteX", 1, 1, u"255 255 255"},
      {u"SolidRGB10 20 30", 2, 1, u"10 20 30"},
      {u"ImageFileC:\\p.jpg", 3, 2, u"C:\\p.jpg"},
      {u"SoundFileC:\\s.wav", -1, 5, u"C:\\s.wav"},
      {u"Solid", -1, 3, u"Solid"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParseLegacySourceKind(c.text), c.kind) << U8(c.text);
    // The text is rewritten in place, so the kind is parsed from the untouched original.
    LStringW text(c.text);
    EXPECT_EQ(NormalizeLegacySource(&text), c.result) << U8(c.text);
    EXPECT_EQ(std::u16string(text.c_str()), c.rewritten);
  }
}

}  // namespace
