// The blur, detail, film, light, Freeze Frame and Position nodes: the values
// they derive from their effects and the pictures they leave.
#include <gtest/gtest.h>

#include <memory>

#include "NodeTestSupport.h"
#include "effects/BlurDetailNodes.h"
#include "effects/EffectClassTable.h"
#include "effects/EffectRenderers.h"
#include "effects/EffectTypes.h"
#include "effects/FilmLightNodes.h"
#include "effects/FilmTextures.h"
#include "effects/LookFilterEffects.h"
#include "image/kernels/TextureBlend.h"
#include "effects/FreezePositionNodes.h"
#include "effects/LensFlareEffect.h"
#include "effects/kernels/FlareElements.h"
#include "effects/kernels/FocusBlur.h"
#include "effects/TimingRotateEffects.h"
#include "project/Effect.h"

namespace {

// Registers the render classes before making the effect, and does so on each call, so registration
// has to bear being repeated. Without text the effect keeps its default parameters.
std::unique_ptr<LEffect> Effect(int32_t typeId, const char* text = nullptr) {
  RegisterEffectRenderClasses();
  std::unique_ptr<LEffect> e(MakeEffect(typeId));
  if (e && text) e->ReadParams(text);
  return e;
}

LFrameSourcePtr Node(const LEffect& effect, LFrameSourcePtr source, int32_t w, int32_t h) {
  LFrameSourcePtr node;
  // A function that returns a value cannot use the ASSERT macros, so a failed build is recorded
  // here and the test goes on with whatever node it got.
  EXPECT_TRUE(BuildRenderedEffectNode(node, source, effect, LImageFormat(kPixelBgra32, w, h)));
  return node;
}

// Sends one picture through a fresh node and returns the pixels. A failed read gives an empty
// vector, which is why callers compare sizes before they index into the result.
Pixels Through(const LEffect& effect, int32_t w, int32_t h, const Pixels& in, int64_t time = 0) {
  LFrameSourcePtr node = Node(effect, LFrameSourcePtr(new PictureSource(w, h, in, {time}, 10000)), w, h);
  CancelSink sink;
  LVideoFrame frame;
  if (!node->ReadFrame(sink, frame, 0xFFFFFFFF)) return {};
  return ReadPixels(frame.buffer);
}

// The colour arguments come in memory order, blue first, so byte offset 2 of a pixel is red
// wherever these tests index into a picture.
Pixels Colour(int32_t w, int32_t h, uint8_t b, uint8_t g, uint8_t r, uint8_t a = 255) {
  Pixels p(size_t(w) * h * 4);
  for (size_t i = 0; i < p.size(); i += 4) p[i] = b, p[i + 1] = g, p[i + 2] = r, p[i + 3] = a;
  return p;
}

TEST(BlurDetailNodesTest, OilPaintingRadiusAndUniformPicture) {
  // The value is truncated and held to 3 to 21: 3.9 gives 3 rather than 4, 10 stays 10 and 50
  // gives 21. NaN needs its own answer, the lower bound, because converting it to an integer is
  // undefined.
  struct Case {
    double value;
    int32_t radius;
  } cases[] = {{0, 3}, {1, 3}, {3.9, 3}, {10, 10}, {50, 21}, {NAN, 3}};
  for (const Case& c : cases) EXPECT_EQ(OilPaintingRadius(c.value), c.radius) << c.value;
  const Pixels flat = Colour(20, 15, 40, 80, 120, 200);
  // The alpha of 200 takes part in the comparison, so a filter that forced the picture opaque
  // would fail here.
  EXPECT_EQ(Through(*Effect(kEffectTypeOilPainting, "value=5"), 20, 15, flat), flat);
  // A two-colour picture keeps each colour where it dominates the window.
  Pixels halves = Colour(16, 8, 0, 0, 0);
  for (int y = 0; y < 8; ++y)
    for (int x = 8; x < 16; ++x) halves[(y * 16 + x) * 4 + 2] = 255;
  const Pixels painted = Through(*Effect(kEffectTypeOilPainting, "value=3"), 16, 8, halves);
  ASSERT_EQ(painted.size(), halves.size());
  // The colours meet between columns 7 and 8. With radius 3 the window around column 1 ends at
  // column 4 and the one around column 14 starts at column 11, so each sees a single colour.
  EXPECT_EQ(painted[(4 * 16 + 1) * 4 + 2], 0);
  EXPECT_EQ(painted[(4 * 16 + 14) * 4 + 2], 255);
}

TEST(BlurDetailNodesTest, MotionBlurFirstFramePassesAndStillPictureStays) {
  const Pixels in = PatternPixels(12, 10);
  // The effect is a temporary that is gone after this statement, while the node is read further
  // down. The node therefore has to carry the values it needs and not refer back to the effect.
  LFrameSourcePtr node =
      Node(*Effect(kEffectTypeMotionBlur), LFrameSourcePtr(new PictureSource(12, 10, in, {0, 40, 80}, 10000)), 12, 10);
  CancelSink sink;
  for (int i = 0; i < 3; ++i) {
    LVideoFrame frame;
    ASSERT_TRUE(node->ReadFrame(sink, frame, 0xFFFFFFFF)) << i;
    // Blending equal frames must give the input back exactly. A rounding loss in the trail would
    // build up from frame to frame and show by the third.
    EXPECT_EQ(ReadPixels(frame.buffer), in) << i;
  }
}

TEST(BlurDetailNodesTest, MotionBlurSeekGivesTheFrameShowingAtTheTarget) {
  const Pixels in = PatternPixels(8, 6);
  std::vector<int64_t> times;
  for (int64_t t = 0; t <= 2000; t += 40) times.push_back(t);
  // The smart pointer made in the next statement owns the source. The plain pointer is kept to
  // watch the read counter and is valid as long as the node lives.
  auto* source = new PictureSource(8, 6, in, times, 2040);
  LFrameSourcePtr node = Node(*Effect(kEffectTypeMotionBlur, "value=200"), LFrameSourcePtr(source), 8, 6);
  CancelSink sink;
  LVideoFrame frame;
  ASSERT_TRUE(node->ReadFrame(sink, frame, 0xFFFFFFFF));
  // A frame is shown until the next one starts 40 ms later, so 1010 falls in the frame at 1000 and
  // 1500 in the one from 1480 to 1520. The step from 1500 back to 300 also checks a backward seek.
  struct Case {
    int64_t target, shown;
  } cases[] = {{1010, 1000}, {1500, 1480}, {300, 280}, {1000, 1000}};
  for (const Case& c : cases) {
    // At 40 ms a frame, a 200 ms trail is five frames. With the target frame and the peeked one
    // that makes seven, one below the limit of 8, while replaying from the start up to 1000 would
    // cost 26.
    const int reads = source->reads;
    ASSERT_TRUE(node->Seek(c.target));
    ASSERT_TRUE(node->ReadFrame(sink, frame, 0xFFFFFFFF)) << c.target;
    EXPECT_EQ(frame.time, c.shown) << c.target;
    EXPECT_EQ(ReadPixels(frame.buffer), in);
    // The trail is rebuilt from 200 ms before, one frame peeked beyond.
    EXPECT_LE(source->reads - reads, 8) << c.target;
  }
  // A seek within the frame shown keeps the trail and the reading goes on.
  ASSERT_TRUE(node->Seek(1020));
  ASSERT_TRUE(node->ReadFrame(sink, frame, 0xFFFFFFFF));
  // The last case left the frame at 1000 on show, and 1020 lies inside it. The seek therefore does
  // not deliver that frame again, and the next read moves on to 1040.
  EXPECT_EQ(frame.time, 1040);
}

TEST(BlurDetailNodesTest, BlurSoftensAnEdge) {
  Pixels edge = Colour(40, 40, 0, 0, 0);
  for (int y = 0; y < 40; ++y)
    for (int x = 20; x < 40; ++x) edge[(y * 40 + x) * 4 + 1] = 255;
  const Pixels blurred = Through(*Effect(kEffectTypeBlur, "value=10"), 40, 40, edge);
  ASSERT_EQ(blurred.size(), edge.size());
  // Column 19 is the last black column before the green half. A value strictly between 0 and 255
  // shows that green spread across the edge without replacing what was there.
  const int mid = blurred[(20 * 40 + 19) * 4 + 1];
  EXPECT_GT(mid, 0);
  EXPECT_LT(mid, 255);
}

TEST(FilmLightNodesTest, OldFilmJitterPositions) {
  const std::vector<double> positions = OldFilmJitterPositions(1000);
  // For a length of 1000 the positions fall from 0.9 in steps of 0.06. Fifteen steps reach exactly
  // 0, which makes 16 points.
  ASSERT_EQ(positions.size(), 16u);
  EXPECT_DOUBLE_EQ(positions.front(), 0.9);
  EXPECT_DOUBLE_EQ(positions[1], 0.84);
  EXPECT_DOUBLE_EQ(positions.back(), 0);
  EXPECT_TRUE(OldFilmJitterPositions(0).empty());
  // A damaged length stays bounded.
  EXPECT_LE(OldFilmJitterPositions(int64_t{1} << 40).size(), static_cast<size_t>(kMostJitterPoints));

  // Only monochrome on: the frame turns grey through the identity table.
  const Pixels in = Colour(4, 4, 10, 200, 90);
  // A parameter carries its own small text, such as "value=1", inside the text of the effect. The
  // inner equals sign is written as %3D so that the outer split does not take it for its own.
  auto mono = Effect(kEffectTypeOldFilm,
                     "enable=value%3D1&shake=value%3D0&flicker=value%3D0&spots=value%3D0&lines=value%3D0&"
                     "monochrome=value%3D1");
  const Pixels grey = Through(*mono, 4, 4, in);
  ASSERT_FALSE(grey.empty());
  // The weights add up to 256, so dividing by 256 keeps the range. Here the sum is 31000 + 6840 +
  // 250 = 38090, which gives 148 after the integer division.
  const int v = (155 * 200 + 76 * 90 + 25 * 10) / 256;
  EXPECT_EQ(grey[0], v);
  EXPECT_EQ(grey[1], v);
  EXPECT_EQ(grey[2], v);
}

TEST(FilmLightNodesTest, NoiseCoverageAndSpotlight) {
  // Full intensity and coverage: every pixel takes a grain level (grey
  // without saturation), so no pixel keeps the odd colour.
  LImageBuffer frame;
  FillBuffer(frame, 16, 16, Colour(16, 16, 1, 250, 3));
  AddGrain(frame, 100, 0, 100);
  const Pixels grained = ReadPixels(frame);
  for (size_t i = 0; i < grained.size(); i += 4) {
    ASSERT_EQ(grained[i], grained[i + 1]) << i;
    ASSERT_EQ(grained[i + 1], grained[i + 2]) << i;
  }

  const Pixels in = PatternPixels(30, 20);
  LSpotlightValues v;
  v.opacity = 0;
  FillBuffer(frame, 30, 20, in);
  // At opacity 0 the drawing reports success and must leave the frame as it is, byte for byte.
  EXPECT_EQ(DrawSpotlight(v, frame), 0);
  EXPECT_EQ(ReadPixels(frame), in);
  // Opacity 1: the corners, beyond the ellipse, become the opaque colour;
  // the centre is untouched.
  v.opacity = 1;
  v.radius = 40;
  v.red = 7;
  EXPECT_EQ(DrawSpotlight(v, frame), 0);
  const Pixels lit = ReadPixels(frame);
  EXPECT_EQ(lit[2], 7);
  EXPECT_EQ(lit[0], 0);
  // Column 15 of row 10 is the middle of the 30 by 20 picture, well inside the ellipse, while
  // index 0 above is the corner outside it.
  const size_t centre = (10 * 30 + 15) * 4;
  EXPECT_EQ(lit[centre], in[centre]);
  // A radius below one pixel changes nothing.
  v.radius = 0.1;
  // The spotlight draws into the frame itself, so the picture has to be filled in again before the
  // next case.
  FillBuffer(frame, 30, 20, in);
  EXPECT_EQ(DrawSpotlight(v, frame), 0);
  EXPECT_EQ(ReadPixels(frame), in);
}

TEST(FreezePositionNodesTest, FreezeFrameHoldsItsTime) {
  LFreezeFrameEffect freeze;
  freeze.ReadParams("enabled=1&time=2000");
  std::vector<int64_t> times;
  for (int64_t t = 0; t < 10000; t += 1000) times.push_back(t);
  // The source has one picture for all ten times, so equal pixels alone would not prove that the
  // frame is held. The unchanged read counter at the end does.
  auto* source = new PictureSource(4, 4, PatternPixels(4, 4), times, 10000);
  LFrameSourcePtr node = Node(freeze, LFrameSourcePtr(source), 4, 4);
  ASSERT_TRUE(node->Seek(5000));
  CancelSink sink;
  LVideoFrame frame;
  ASSERT_TRUE(node->ReadFrame(sink, frame, 0xFFFFFFFF));
  EXPECT_EQ(frame.time, 5000);
  const int reads = source->reads;
  LVideoFrame next;
  ASSERT_TRUE(node->ReadFrame(sink, next, 0xFFFFFFFF));
  // The held picture still needs a later time on each read, or a reader that steps by frame time
  // would make no progress.
  EXPECT_GT(next.time, 5000);
  EXPECT_EQ(ReadPixels(next.buffer), ReadPixels(frame.buffer));
  EXPECT_EQ(source->reads, reads);  // the held picture, not a new read
}

TEST(FreezePositionNodesTest, PositionPlacement) {
  // With the last argument true both offsets are percentages of 1080: 10 percent is 108 for left
  // and top alike, where 10 percent of the width would be 192.
  LPositionPlacement at = PlacePosition(1920, 1080, 1920, 1080, 10, 10, true);
  EXPECT_EQ(at.left, 108);
  EXPECT_EQ(at.top, 108);
  // A picture narrower than the frame is centred before any offset is added: (1920 - 1440) / 2 =
  // 240.
  at = PlacePosition(1920, 1080, 1440, 1080, 0, 0, false);
  EXPECT_EQ(at.width, 1440);
  EXPECT_EQ(at.left, 240);
  at = PlacePosition(1920, 1080, 1920, 1080, 100, 0, false);
  EXPECT_EQ(at.left, 1920);

  // Moved a full width: nothing of the picture is left.
  auto position = Effect(kEffectTypePosition, "x=value%3D100&y=value%3D0");
  const Pixels out = Through(*position, 8, 6, PatternPixels(8, 6));
  ASSERT_EQ(out.size(), 8u * 6 * 4);
  // The loop starts at 3 and steps by 4, so it looks at alpha alone. Uncovered pixels must be
  // fully transparent, whatever colour they hold.
  for (size_t i = 3; i < out.size(); i += 4) ASSERT_EQ(out[i], 0) << i;
}

TEST(LensFlareTest, ColourTextAndAngles) {
  LLensFlareEffect flare;
  LStringA text;
  flare.WriteParams(&text);
  EXPECT_NE(std::string(text.c_str()).find("&col=FFF1C4&"), std::string::npos) << text.c_str();
  LLensFlareEffect read;
  read.ReadParams(text.c_str());
  EXPECT_TRUE(read.Equals(flare));
  // Reading the hex digits stops at the G, so the text counts as 0x12 = 18. That number fills the
  // lowest byte, which is blue, and leaves red and green at 0.
  read.ReadParams("col=12G4");
  EXPECT_EQ(read.red.value, 0);
  EXPECT_EQ(read.green.value, 0);
  EXPECT_EQ(read.blue.value, 18);
  read.ReadParams("x=value%3D0.5");
  // The object still held blue 18 from the text before, so a sum of 0 shows that reading resets
  // the colour when the text does not name one.
  EXPECT_EQ(read.red.value + read.green.value + read.blue.value, 0);  // no "col": black

  // Angles are brought into the range above 0 up to and including 360: -30.5 + 360 = 329.5, 725.25
  // - 720 = 5.25, and 0 itself becomes 360.
  EXPECT_DOUBLE_EQ(WrapDegrees(-30.5), 329.5);
  EXPECT_DOUBLE_EQ(WrapDegrees(0), 360);
  EXPECT_DOUBLE_EQ(WrapDegrees(725.25), 5.25);
  // The angle 10 lies 10 degrees inside the arc from 0 to 90 and gives 10. The angle 100 lies
  // outside the arc and gives 0.
  EXPECT_EQ(ArcProximity(10, 0, 90), 10);
  EXPECT_EQ(ArcProximity(100, 0, 90), 0);

  LImageBuffer disc;
  // An odd size gives the disc an exact centre pixel at 10, 10. Its alpha is then checked at the
  // centre, halfway out and at the rim.
  disc.Allocate(LImageFormat(kPixelBgra32, 21, 21));
  DrawSoftDisc(disc, 1, 1, 0xFFFFFF);
  const Pixels d = ReadPixels(disc);
  EXPECT_EQ(d[(10 * 21 + 10) * 4 + 3], 255);
  EXPECT_EQ(d[(10 * 21 + 0) * 4 + 3], 0);
  EXPECT_GT(d[(10 * 21 + 5) * 4 + 3], 100);
}

TEST(LensFlareTest, SwitchesOffChangeNothingAndFlaresRepeat) {
  const Pixels in = PatternPixels(64, 48);
  LLensFlareEffect off;
  for (auto& s : off.switches) s.value = 0;
  // The effect counts as active even with all its switches off, so a node is still built for it
  // and must itself hand the picture through unchanged.
  EXPECT_TRUE(off.IsActive());
  EXPECT_EQ(Through(off, 64, 48, in), in);
  LLensFlareEffect on;
  const Pixels first = Through(on, 64, 48, in);
  ASSERT_EQ(first.size(), in.size());
  EXPECT_NE(first, in);
  EXPECT_EQ(Through(on, 64, 48, in), first);  // the same seeds, the same flare
}

// Runs the blur kernel directly, without a node, on a copy of the picture. The centre is the
// middle of the frame, and the geometry carries the frame's size because Apply refuses a mismatch.
// Any result other than 0 comes back as an empty vector.
Pixels FocusBlurred(int32_t mode, float maximum, const Pixels& in, int32_t w, int32_t h, float inner = 0,
                    float outer = 0) {
  LFocusBlur blur;
  LFocusGeometry g;
  g.inner = inner, g.outer = outer, g.centreX = w / 2.0f, g.centreY = h / 2.0f, g.width = w, g.height = h;
  blur.SetParams(g, mode);
  // Set after SetParams so that the radius asked for by the test is the one in force when Apply
  // runs.
  blur.maximumRadius = maximum;
  LImageBuffer frame;
  FillBuffer(frame, w, h, in);
  CancelSink sink;
  if (blur.Apply(sink, frame) != 0) return {};
  return ReadPixels(frame);
}

TEST(FocusBlurTest, RadiusInterpolatesAndTheSharpAreaStays) {
  const int32_t w = 40, h = 30;
  const Pixels in = PatternPixels(w, h);
  // Everything blurred (outer 0): 3.5 lies halfway between 3 and 4, within
  // the integer steps of the three rounds.
  const Pixels three = FocusBlurred(0, 3, in, w, h), four = FocusBlurred(0, 4, in, w, h);
  const Pixels half = FocusBlurred(0, 3.5f, in, w, h);
  ASSERT_EQ(half.size(), in.size());
  int off = 0;
  for (size_t i = 0; i < half.size(); ++i) {
    const int lo = std::min(three[i], four[i]), hi = std::max(three[i], four[i]);
    // Counts the bytes that leave the span between the two whole radii by more than 3 levels. Of
    // 40 * 30 * 4 = 4800 bytes fewer than 96 may do so.
    off += half[i] < lo - 3 || half[i] > hi + 3;
  }
  EXPECT_LT(off, static_cast<int>(half.size() / 50));
  // A circle of radius 8 around the centre keeps its pixels exactly.
  const Pixels focused = FocusBlurred(0, 6, in, w, h, 8, 14);
  // The 8 by 8 block reaches at most about 5.7 pixels from the centre, so it lies wholly inside
  // the sharp radius of 8.
  for (int y = h / 2 - 4; y < h / 2 + 4; ++y)
    for (int x = w / 2 - 4; x < w / 2 + 4; ++x)
      for (int c = 0; c < 4; ++c) ASSERT_EQ(focused[(y * w + x) * 4 + c], in[(y * w + x) * 4 + c]) << x << "," << y;
}

TEST(FocusBlurTest, RadialCentreAndRefusals) {
  const int32_t w = 21, h = 15;
  Pixels in = PatternPixels(w, h);
  const size_t centre = (8 * w + 11) * 4;  // the centre 10.5, 7.5 rounds away from zero
  // An alpha that sets this pixel apart shows that the centre is kept with all four bytes, and
  // that the pixel checked is the one at 11, 8.
  in[centre + 3] = 77;
  const Pixels radial = FocusBlurred(2, 5, in, w, h, 0, 10);
  ASSERT_EQ(radial.size(), in.size());
  for (int c = 0; c < 4; ++c) EXPECT_EQ(radial[centre + c], in[centre + c]);
  EXPECT_EQ(radial[3], 255);
  // A frame of another size, or not BGRA32, is refused.
  LFocusBlur blur;
  LFocusGeometry g;
  g.width = 10, g.height = 10;
  blur.SetParams(g, 0);
  LImageBuffer frame;
  FillBuffer(frame, w, h, in);
  CancelSink sink;
  EXPECT_EQ(blur.Apply(sink, frame), 2);
  LImageBuffer yuv;
  // The size matches the geometry this time, so the pixel format alone must cause the refusal.
  yuv.Allocate(LImageFormat(kPixelI420, 10, 10));
  EXPECT_EQ(blur.Apply(sink, yuv), 2);
}

TEST(DustScratchesTest, TexturesBlendOverOpaquePixelsOnly) {
  std::u16string folder;
  // Widens the path one character at a time, which is correct for plain ASCII paths only.
  for (const char* c = RODUVIDO_PROGRAM_FOLDER; *c; ++c) folder += static_cast<char16_t>(*c);
  SetFilmTextureFolder(folder.c_str());
  char16_t path[260];
  ASSERT_TRUE(FindDustScratchTexture(path, 5));
  const std::u16string found(path);
  const std::u16string tail = u"dustscratch_textures/dust.jpg";
  // Without this check a path shorter than the tail would make the subtraction below wrap around,
  // and substr would throw.
  ASSERT_GT(found.size(), tail.size());
  EXPECT_EQ(found.substr(found.size() - tail.size()), tail);
  EXPECT_FALSE(FindDustScratchTexture(path, 9));
  // The buffer still held the path found before, so a failed search has to empty it and not leave
  // the old path for the caller.
  EXPECT_EQ(path[0], 0);

  // The screen blend: black texture keeps the frame; alpha 0 untouched.
  LImageBuffer texture, frame;
  // A black texel stands over the opaque pixel and a white one over the transparent pixel. White
  // would turn an opaque pixel fully white, so the second pixel shows clearly whether alpha 0 is
  // respected.
  FillBuffer(texture, 2, 1, Pixels{0, 0, 0, 255, 255, 255, 255, 255});
  FillBuffer(frame, 2, 1, Pixels{100, 50, 10, 255, 100, 50, 10, 0});
  ASSERT_EQ(ApplyTextureScreenBlend(texture, 255, frame), 0);
  const Pixels blended = ReadPixels(frame);
  EXPECT_NEAR(blended[0], 100, 1);
  EXPECT_EQ(blended[4], 100);  // alpha 0: untouched
  EXPECT_EQ(blended[7], 0);

  // The node: strength 0 and an unknown texture leave the frame; the dust
  // texture lightens some pixels.
  const Pixels in = Colour(64, 36, 20, 20, 20);
  LDustScratchesEffect dust;
  dust.gtype = 5;
  dust.value = 0;
  EXPECT_EQ(Through(dust, 64, 36, in), in);
  dust.value = 1;
  dust.gtype = 12;
  EXPECT_EQ(Through(dust, 64, 36, in), in);
  dust.gtype = 5;
  const Pixels dusted = Through(dust, 64, 36, in);
  ASSERT_EQ(dusted.size(), in.size());
  EXPECT_NE(dusted, in);
  // Undoes the folder set at the top, which would otherwise outlast this test.
  SetFilmTextureFolder(nullptr);
}

TEST(FilmLightNodesTest, NightVisionIsGreenAndShadowFallsUnderThePicture) {
  const Pixels in = PatternPixels(48, 32);
  const Pixels night = Through(*Effect(kEffectTypeNightVision, "enable=value%3D1&vignette=value%3D0"), 48, 32, in);
  ASSERT_EQ(night.size(), in.size());
  // Compares green with red in each pixel; blue is left out of the check.
  for (size_t i = 0; i < night.size(); i += 4) ASSERT_GE(night[i + 1], night[i + 2]) << i;

  // An opaque picture hides its shadow: distance 0 leaves it as it was.
  auto shadow = Effect(kEffectTypeShadow, "distance=value%3D0&opacity=value%3D1&blurriness=value%3D5");
  EXPECT_EQ(Through(*shadow, 48, 32, in), in);
  // A transparent picture shows only the shifted, coloured shadow.
  auto moved = Effect(kEffectTypeShadow,
                      "angle=value%3D0&distance=value%3D0.25&opacity=value%3D1&blurriness=value%3D0&r=value%3D200");
  // The right half, from column 24 on, becomes transparent, so the shadow of the left half can be
  // seen there.
  Pixels half = in;
  for (int y = 0; y < 32; ++y)
    for (int x = 24; x < 48; ++x) half[(y * 48 + x) * 4 + 3] = 0;
  const Pixels out = Through(*moved, 48, 32, half);
  ASSERT_EQ(out.size(), in.size());
  // At angle 0 the shadow moves right by 12 pixels and covers columns 12 to 35. Column 30 is
  // inside it and outside the picture, and with no blur it shows the exact red of 200.
  const size_t shaded = (16 * 48 + 30) * 4;  // 12 px (a quarter of 48) right of the picture's edge
  EXPECT_EQ(out[shaded + 2], 200);
  EXPECT_GT(out[shaded + 3], 0);
}

}  // namespace
