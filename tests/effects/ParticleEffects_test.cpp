// The particle effects: their texts, the seeded systems (a frame depends on
// its time alone), sprite drawing against a plain cairo reference, Fireworks
// and Fire.
#include <gtest/gtest.h>

#include <cairo.h>

#include <cmath>
#include <memory>
#include <string>

#include "NodeTestSupport.h"
#include "ScratchFolder.h"
#include "base/text/Strings.h"
#include "effects/particles/ParticleEffects.h"
#include "effects/particles/ParticleKinds.h"
#include "effects/particles/ParticleSprites.h"
#include "effects/particles/ParticleSystem.h"

namespace {

// An effect that writes nothing may leave the string's pointer null, and building a std::string
// from null is undefined, so that case becomes an empty string.
std::string Text(const LEffect& e) {
  LStringA out;
  e.WriteParams(&out);
  return out.c_str() ? std::string(out.c_str()) : std::string();
}

// Sprite files come from a private data folder, empty unless a test writes.
class ParticleTest : public ::testing::Test {
 protected:
  ScratchFolder folder_;
  // Declared after folder_ because members are built in order and destroyed in reverse: the folder
  // exists before the variable points to it and outlives the variable's setting.
  ScopedEnv data_{"XDG_DATA_HOME", folder_.Native()};
};

// One frame of the effect over a grey picture at each of the times, in order.
std::vector<Pixels> Render(const LEffect& effect, int32_t w, int32_t h, std::vector<int64_t> times) {
  // Every byte starts at 60, then each fourth byte, the alpha, becomes 255, which gives an opaque
  // grey.
  Pixels grey(size_t(w) * h * 4, 60);
  for (size_t i = 3; i < grey.size(); i += 4) grey[i] = 255;
  LFrameSourcePtr source(new PictureSource(w, h, grey, times, 10000));
  LFrameSourcePtr node;
  effect.CreateRenderNode(node, source, LImageFormat(kPixelBgra32, w, h));
  std::vector<Pixels> out;
  CancelSink sink;
  // One node serves all the times, so each frame passes through whatever state the earlier ones
  // left. A failed read ends the loop, and the result is then shorter than the list of times.
  for (size_t i = 0; i < times.size(); ++i) {
    LVideoFrame frame;
    if (!node->ReadFrame(sink, frame, 0xFFFFFFFF)) break;
    out.push_back(ReadPixels(frame.buffer));
  }
  return out;
}

TEST_F(ParticleTest, TextsKeepTheirKeysAndFallBacks) {
  LSnowflakesEffect flakes;
  const std::string text = Text(flakes);
  // rfind with position 0 can match only at the start, so this checks the prefix alone. The b
  // entry is present but empty here.
  EXPECT_EQ(text.rfind("pf=5&lt=3000&b=&scale=", 0), 0u) << text;
  LSnowflakesEffect flakesBack;
  flakesBack.ReadParams(text.c_str());
  EXPECT_TRUE(flakesBack.Equals(flakes));

  LStarsEffect stars;
  // Stars take their random size switch from rsize; the contradicting randsize=0 shows that the
  // shared key does not override it.
  stars.ReadParams("rsize=1&randsize=0");
  EXPECT_EQ(stars.randSize, 1);

  // Each of these texts is rejected as a whole: a count of 0, a count too large, no count, and a
  // second point without its y. None leaves a partial shape; the 16 default points come back
  // instead.
  for (const char* shape : {"shape=0", "shape=10001", "", "shape=2&s0x=1&s0y=0&s1x=0"}) {
    LFireworksEffect fw;
    fw.ReadParams(shape);
    EXPECT_EQ(fw.shape.size(), 16u) << shape;
    // Point 4 of 16 is a quarter turn, 4 x 22.5 = 90 degrees, so it lies at (cos 90, sin 90) = (0,
    // 1), within float rounding.
    EXPECT_NEAR(fw.shape[4].x, 0.0f, 1e-6);
    EXPECT_NEAR(fw.shape[4].y, 1.0f, 1e-6);
  }
  LFireworksEffect three;
  three.ReadParams("shape=3&s0x=0&s0y=1&s1x=1&s1y=0&s2x=-1&s2y=0");
  ASSERT_EQ(three.shape.size(), 3u);
  EXPECT_EQ(three.shape[2].x, -1.0f);
  LFireworksEffect threeBack;
  threeBack.ReadParams(Text(three).c_str());
  EXPECT_TRUE(threeBack.Equals(three));

  LFireEffect fire;
  // With no stops and no colour entries in the text, the five default stops and the default colour
  // apply. That colour is also the first entry of the default ramp checked in
  // FireAddsUpAndCentres.
  fire.ReadParams("gmsize=0");
  ASSERT_EQ(fire.gradient.size(), 5u);
  EXPECT_EQ(fire.red.value, 28);
  EXPECT_EQ(fire.green.value, 168);
  EXPECT_EQ(fire.blue.value, 255);
  // Stop colours are read as hexadecimal without a prefix, and a position of 1.5 is clamped to 1.
  fire.ReadParams("gmsize=1&gm0c=ff00ff&gm0p=1.5");
  ASSERT_EQ(fire.gradient.size(), 1u);
  EXPECT_EQ(fire.gradient[0].colour, 0x00FF00FFu);
  EXPECT_EQ(fire.gradient[0].position, 1.0f);
  // The count is capped before the stops are made, so a short text cannot demand a huge list. The
  // stops exist even though the text describes none of them.
  fire.ReadParams("gmsize=100000");
  EXPECT_EQ(fire.gradient.size(), size_t(kMaxFireStops));
  LFireEffect fireBack;
  fireBack.ReadParams(Text(LFireEffect()).c_str());
  EXPECT_TRUE(fireBack.Equals(LFireEffect()));

  LPixieDustEffect dust;
  // The starting value and defaultValue differ on purpose of this check: resetting red gives 255,
  // not the 242 a new effect starts with, so neither may be derived from the other.
  EXPECT_EQ(dust.red.value, 242);
  dust.red.value = dust.red.defaultValue;
  EXPECT_EQ(dust.red.value, 255);
  LSnowflakesEffect order;
  // Parameter indexes run from 0 and dv is the last at 7; one past the end gives null rather than
  // failing.
  EXPECT_EQ(order.GetParam(7), &order.dv);
  EXPECT_EQ(order.GetParam(8), nullptr);
}

TEST_F(ParticleTest, GeneratorIsTheRuntimeSequenceAndJumpsAhead) {
  LParticleRandom r(1);
  // These are the first numbers of the Microsoft C runtime's rand with seed 1: the state becomes 1
  // x 214013 + 2531011 = 2745024, and its bits from 16 up give 41. Any other generator would move
  // every particle.
  EXPECT_EQ(r.Next(), 41);
  EXPECT_EQ(r.Next(), 18467);
  EXPECT_EQ(r.Next(), 6334);
  EXPECT_EQ(r.Next(), 26500);
  LParticleRandom stepped(kDefaultParticleSeed), jumped(kDefaultParticleSeed);
  for (int i = 0; i < 12345; ++i) stepped.Next();
  // Skip must leave the same state as that many calls of Next, or the draws after a jump would
  // differ from those reached step by step.
  jumped.Skip(12345);
  EXPECT_EQ(stepped.State(), jumped.State());
}

TEST_F(ParticleTest, AFrameDependsOnItsTimeAlone) {
  LSnowEffect snow;
  std::vector<int64_t> times;
  for (int64_t t = 0; t <= 2000; t += 40) times.push_back(t);
  // The first run reads 51 frames, 0 to 2000 in steps of 40, through one node. The second asks a
  // new node for 2000 directly, as after a seek, and must give the same bytes.
  std::vector<Pixels> played = Render(snow, 160, 90, times);
  std::vector<Pixels> alone = Render(snow, 160, 90, {2000});
  ASSERT_EQ(played.size(), times.size());
  ASSERT_EQ(alone.size(), 1u);
  EXPECT_EQ(played.back(), alone[0]);
  // The untouched picture is the control: without it, two frames with no flakes at all would also
  // compare equal.
  Pixels grey(size_t(160) * 90 * 4, 60);
  for (size_t i = 3; i < grey.size(); i += 4) grey[i] = 255;
  EXPECT_NE(alone[0], grey);  // flakes are drawn

  LBalloonsEffect none;
  // With a pf of 0 no particle is made, and the node must hand the picture on unchanged.
  none.pf = 0;
  EXPECT_EQ(Render(none, 160, 90, {500})[0], grey);
}

TEST_F(ParticleTest, SystemsFollowTheirKinds) {
  const LImageFormat format(kPixelBgra32, 320, 180);
  LBalloonsEffect balloons;
  auto b = MakeBalloonsSystem(balloons, format, 10000);
  ASSERT_TRUE(b->Simulate(0));
  ASSERT_EQ(b->particles.size(), 1u);
  // 320 x 0.26041666 is 83.3, cut to 83. The balloon's centre then starts at 41 + 180 = 221, which
  // puts its top edge exactly on the bottom of the frame, just out of view.
  const int32_t side = int32_t(320 * 0.2604166666666667);
  EXPECT_EQ(b->Sprite(0).width, side);  // the white placeholder, fitted
  EXPECT_EQ(b->particles[0]->y0, side / 2 + 180);

  LSnowflakesEffect flakes;
  EXPECT_EQ(MakeSnowflakesSystem(flakes, format, 10000)->seed, 2424432);
  flakes.dv.value = 0;  // no size variation: sharp sprites, life lt
  auto f = MakeSnowflakesSystem(flakes, format, 100000);
  // 2500 is within the life of 3000, so flakes born at the start are still alive and the loop
  // below has something to check.
  ASSERT_TRUE(f->Simulate(2500));
  ASSERT_FALSE(f->particles.empty());
  for (const auto& p : f->particles) {
    EXPECT_EQ(p->spriteIndex % 3, 0);
    EXPECT_EQ(p->life, 3000);
  }

  // Falling from the top moves down at the rising speed.
  balloons.ftb = 1;
  auto down = MakeBalloonsSystem(balloons, format, 10000);
  ASSERT_TRUE(down->Simulate(1500));
  const LFrameRect frame{0, 0, 320, 180};
  int32_t x = 0, y = 0;
  down->particles[0]->Place(1500, frame, &x, &y);
  // The path is the frame height plus one sprite, 83 + 180 = 263, covered in 3000. At 1500 that is
  // 131 after truncation, so y = -41 + 131 = 90, the middle of the frame.
  EXPECT_EQ(y, -(side / 2) + int32_t(1500.0 * (side + 180) / 3000.0));

  LPixieDustEffect dust;
  auto d = MakePixieDustSystem(dust, format, 100000);
  ASSERT_TRUE(d->Simulate(0));
  ASSERT_FALSE(d->particles.empty());
  // A dust particle shrinks to nothing by the end of its life, so it does not vanish at a visible
  // size.
  EXPECT_NEAR(d->particles[0]->GetScale(d->particles[0]->life), 0.0f, 1e-6);

  LStarsEffect stars;
  auto s = MakeStarsSystem(stars, format, 100000);
  ASSERT_TRUE(s->Simulate(0));
  ASSERT_FALSE(s->particles.empty());
  const LParticle& star = *s->particles[0];
  // A star fades in from nothing, is fully opaque at half its life and fades out again, so neither
  // its birth nor its end shows as a jump.
  EXPECT_NEAR(star.GetOpacity(0), 0.0f, 1e-6);
  EXPECT_NEAR(star.GetOpacity(star.life / 2), 1.0f, 1e-6);
  EXPECT_NEAR(star.GetOpacity(star.life), 0.0f, 1e-6);
}

TEST_F(ParticleTest, MissingSpritesDrawWhiteSquares) {
  LPetalsEffect petals;  // white tint: the sprite as it is
  // Full opacity matters here: a blended square would mix with the grey 60 and none of its pixels
  // would reach 255.
  petals.opacity.value = 1.0;
  std::vector<Pixels> frames = Render(petals, 320, 180, {2000});
  ASSERT_EQ(frames.size(), 1u);
  size_t white = 0;
  // Counts pixels whose blue and red are both 255. The grey picture has none, so they can come
  // only from the white placeholder.
  for (size_t i = 0; i < frames[0].size(); i += 4) white += frames[0][i] == 255 && frames[0][i + 2] == 255;
  EXPECT_GT(white, 100u);
}

TEST_F(ParticleTest, TintHalvesAlphaAndRedTintsRed) {
  LImageBuffer sprite, tinted;
  FillBuffer(sprite, 4, 4, Pixels(64, 255));
  // The alpha is 255 x 0.5 = 127.5, cut to 127, while the colour stays 255: tinted sprites hold
  // straight alpha, not colours multiplied by it.
  TintSprite(tinted, sprite, 0x00FFFFFF, 0.5f);
  Pixels t = ReadPixels(tinted);
  EXPECT_EQ(t[3], 127);
  EXPECT_EQ(t[0], 255);
  // A tint has red in its low byte, but pixels are stored blue, green, red, alpha, so 0x000000FF
  // must leave only byte 2 and the alpha set.
  TintSprite(tinted, sprite, 0x000000FF, 1.0f);
  t = ReadPixels(tinted);
  EXPECT_EQ(t[0], 0);
  EXPECT_EQ(t[1], 0);
  EXPECT_EQ(t[2], 255);
  EXPECT_EQ(t[3], 255);
}

// One particle at a fixed place, angle, scale and opacity.
class LStillParticle final : public LParticle {
 public:
  // Ignores the time it is given, so the drawn angle is the one the test sets.
  float GetAngle(int64_t) const override { return angle; }
};

class LOneParticleSystem final : public LParticleSystem {
 public:
  LOneParticleSystem(const LParticleEffect& e, const LImageFormat& f) : LParticleSystem(e, f, 1000, 1) {}
  // Reports success and leaves the list alone, so the particle the test adds by hand is what gets
  // drawn.
  bool Simulate(int64_t) override { return true; }
};

TEST_F(ParticleTest, SpritesMatchAPlainCairoDrawing) {
  const int32_t w = 200, h = 150, side = 40;
  // An asymmetric sprite: a red top-left quarter on a half-transparent blue.
  Pixels spritePixels(size_t(side) * side * 4);
  for (int32_t y = 0; y < side; ++y)
    for (int32_t x = 0; x < side; ++x) {
      uint8_t* p = &spritePixels[(size_t(y) * side + x) * 4];
      const bool corner = x < side / 2 && y < side / 2;
      // The sprite holds straight alpha, full blue 255 at alpha 128. Having one quarter differ
      // makes a wrong turn or a mirrored image show up.
      p[0] = corner ? 0 : 255, p[1] = 0, p[2] = corner ? 255 : 0, p[3] = corner ? 255 : 128;
    }
  LPetalsEffect effect;
  for (auto [angle, scale, opacity] : {std::tuple{0.0f, 1.0f, 1.0f}, std::tuple{90.0f, 1.0f, 1.0f},
                                       std::tuple{30.0f, 1.5f, 0.5f}}) {
    LOneParticleSystem system(effect, LImageFormat(kPixelBgra32, w, h));
    FillBuffer(system.Sprite(0), side, side, spritePixels);
    auto p = std::make_unique<LStillParticle>();
    p->spriteWidth = p->spriteHeight = side;
    // x0 and y0 are the sprite's centre, so the 40-pixel sprite covers 70 to 110 across and 50 to
    // 90 down before it is turned or scaled.
    p->x0 = 90, p->y0 = 70, p->life = 1000;
    p->angle = angle, p->scale = scale, p->opacity = opacity;
    system.particles.push_back(std::move(p));
    LImageBuffer frame;
    Pixels background = PatternPixels(w, h);
    FillBuffer(frame, w, h, background);
    DrawParticleSprites(frame, system, 0);
    Pixels ours = ReadPixels(frame);

    // The reference: premultiplied cairo, translate, rotate, scale, paint
    // with alpha.
    Pixels pre = background;
    cairo_surface_t* target =
        cairo_image_surface_create_for_data(pre.data(), CAIRO_FORMAT_ARGB32, w, h, w * 4);
    Pixels spritePre = spritePixels;
    // Cairo expects colours already multiplied by alpha, so the reference needs its own copy: blue
    // becomes (255 x 128 + 127) / 255 = 128. The copy must stay alive as long as the surface that
    // wraps it.
    for (size_t i = 0; i < spritePre.size(); i += 4)
      for (int c = 0; c < 3; ++c) spritePre[i + c] = uint8_t((spritePre[i + c] * spritePre[i + 3] + 127) / 255);
    cairo_surface_t* src =
        cairo_image_surface_create_for_data(spritePre.data(), CAIRO_FORMAT_ARGB32, side, side, side * 4);
    cairo_t* cr = cairo_create(target);
    // Cairo applies the last transform first: the centre moves to the origin, is scaled and turned
    // there, then moves back. In another order the sprite would swing around the frame's corner.
    cairo_translate(cr, 90, 70);
    cairo_rotate(cr, angle * M_PI / 180.0);
    cairo_scale(cr, scale, scale);
    cairo_translate(cr, -90, -70);
    cairo_set_source_surface(cr, src, 90 - side / 2, 70 - side / 2);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
    // GDI+ draws an image's edge pixels out to its rectangle's edge.
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    // The clip is set after the transforms, so it turns and scales with the sprite. Without it the
    // padded edge pixels would be painted across the whole frame.
    cairo_rectangle(cr, 90 - side / 2, 70 - side / 2, side, side);
    cairo_clip(cr);
    cairo_paint_with_alpha(cr, opacity);
    cairo_destroy(cr);
    cairo_surface_destroy(src);
    // Releasing the target ends its drawing, so pre holds the finished pixels before they are
    // compared below.
    cairo_surface_destroy(target);
    int worst = 0;
    for (size_t i = 0; i < ours.size(); ++i) worst = std::max(worst, std::abs(int(ours[i]) - int(pre[i])));
    size_t worstAt = 0;
    // A second pass finds where the largest difference lies, for the message only. With several
    // equal ones the last is reported, its byte index turned into column, row and channel.
    for (size_t i = 0; i < ours.size(); ++i)
      if (std::abs(int(ours[i]) - int(pre[i])) == worst) worstAt = i;
    EXPECT_LE(worst, 2) << angle << " at " << worstAt / 4 % w << "," << worstAt / 4 / w << " ch " << worstAt % 4;
    if (angle == 90.0f) {
      // Turned about the sprite's centre: the red quarter moves to the top right.
      const uint8_t* q = &ours[(size_t(60) * w + 100) * 4];
      // The pixel at (100, 60) lies (10, -10) from the centre. A quarter turn clockwise brings the
      // point (-10, -10) there, which is inside the red quarter.
      EXPECT_GT(q[2], 200);
    }
  }
}

TEST_F(ParticleTest, FireworksBurstIntoTheShape) {
  const LImageFormat format(kPixelBgra32, 640, 360);
  LFireworksEffect fw;
  fw.randSize = 0;
  fw.fssize.value = 0.5;
  auto system = MakeFireworksSystem(fw, format, 100000);
  ASSERT_TRUE(system->Simulate(499));
  ASSERT_EQ(system->particles.size(), 2u);  // shells born at 0 and 333, rising
  // A shell is dead at exactly birth + 500, not one step later. Its 16 sparks replace it and stand
  // before the second shell in the list, so index 0 below is a spark.
  ASSERT_TRUE(system->Simulate(500));
  // The first shell is gone at birth + 500: its 16 sparks, then the second shell.
  ASSERT_EQ(system->particles.size(), 17u);
  const LParticle& first = *system->particles[0];
  // A rectangle far larger than the frame keeps its edges from having any bearing on where a spark
  // is placed.
  const LFrameRect rect{-100000, -100000, 100000, 100000};
  int32_t x = 0, y = 0;
  first.Place(500, rect, &x, &y);
  EXPECT_EQ(x, first.x0);
  EXPECT_EQ(y, first.y0);
  // Near the end of its life a spark is R x size out (gravity aside).
  fw.grav.value = 0;
  auto still = MakeFireworksSystem(fw, format, 100000);
  // The sparks were born at 500, so this is an age of 1999. The system is built again because
  // gravity was changed after the first one was made.
  ASSERT_TRUE(still->Simulate(500 + 1999));
  const LParticle& spark = *still->particles[0];
  spark.Place(500 + 1999, rect, &x, &y);
  // Spark 0 flies straight along x, so it ends 640 x 0.5 x 0.5 = 160 out and 0 down. The tolerance
  // of 3 covers rounding and the last bit of its life.
  EXPECT_NEAR(x - spark.x0, 640 * 0.5 * 0.5, 3);
  EXPECT_NEAR(y - spark.y0, 0, 1);
}

TEST_F(ParticleTest, FireAddsUpAndCentres) {
  // The default ramp starts blue.
  uint32_t ramp[101];
  LFireEffect fire;
  BuildFireColorRamp(fire.gradient, ramp);
  EXPECT_EQ(ramp[0], 28u | 168u << 8 | 255u << 16);

  // Two half-strength yellow flames on one spot add up to clamped yellow.
  auto system = MakeFireSystem(fire, LImageFormat(kPixelBgra32, 64, 64), 10000);
  LImageBuffer flame;
  FillBuffer(flame, 16, 16, Pixels(16 * 16 * 4, 255));
  system->Sprite(0).MoveFrom(flame);
  for (int i = 0; i < 2; ++i) {
    auto p = std::make_unique<LParticle>();
    p->spriteWidth = p->spriteHeight = 16;
    p->x0 = 32, p->y0 = 32, p->life = 1000, p->angle = 0, p->scale = 1, p->opacity = 1;
    // Red and green in the low two bytes make yellow, so after drawing bytes 2 and 1 must be full
    // and byte 0, the blue, must stay 0.
    p->colour = 0x0000FFFF;
    system->particles.push_back(std::move(p));
  }
  LImageBuffer frame;
  FillBuffer(frame, 64, 64, Pixels(64 * 64 * 4, 0));
  DrawFireParticles(frame, *system, 100);
  Pixels out = ReadPixels(frame);
  // The middle pixel (32, 32) is covered by both flames, which span 24 to 40. Their sum has to
  // stop at 255, since a byte that wrapped around would come out dark.
  const uint8_t* c = &out[(size_t(32) * 64 + 32) * 4];
  EXPECT_EQ(c[2], 255);
  EXPECT_EQ(c[1], 255);
  EXPECT_EQ(c[0], 0);
  EXPECT_EQ(out[0], 0);  // outside the flames the frame stays

  // cstren 2: back on the emitter's line at half the life.
  LFireEffect centred;
  centred.cstren.value = 2;
  auto fs = MakeFireSystem(centred, LImageFormat(kPixelBgra32, 640, 360), 100000);
  ASSERT_TRUE(fs->Simulate(0));
  const LParticle& f0 = *fs->particles[0];
  int32_t x = 0, y = 0;
  const LFrameRect rect{0, 0, 640, 360};
  f0.Place(f0.life / 2, rect, &x, &y);
  EXPECT_EQ(x, f0.x0);
}

TEST_F(ParticleTest, FireAnHourInSkipsTheDead) {
  LFireEffect fire;
  auto system = MakeFireSystem(fire, LImageFormat(kPixelBgra32, 320, 180), 4000000);
  // One call jumps straight to the hour without the steps before it. The expected 250 x 0.65 =
  // 162.5 flames show that the list does not grow with time.
  ASSERT_TRUE(system->Simulate(3600000));
  // About pf x life / 1000 flames alive; none born more than a life ago.
  EXPECT_NEAR(double(system->particles.size()), 250 * 0.65, 3);
  // The comparison is strict because a flame whose birth + life equals the current time is already
  // dead.
  for (const auto& p : system->particles) EXPECT_GT(p->birth + p->life, 3600000);
}

}  // namespace
