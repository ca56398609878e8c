// The shared part of the particle effects: its text, the default-colour and
// size rules of the comparisons, and how flags and colours are read.
#include "EffectTestSupport.h"
#include "TestParticles.h"

namespace {

constexpr int32_t kBalloons = 82;

TEST(ParticleEffectBase, WritesTheSharedKeysAndReadsThemBack) {
  LTestParticles e(kBalloons);
  EXPECT_EQ(Text(e),
            "pf=5&lt=3000&randsize=0&r=value%3D255.000000&g=value%3D0.000000&b=value%3D0.000000"
            "&scale=value%3D1.000000&opacity=value%3D0.900000&usedefaultcolor=1&c0=255&c1=255&c2=255&c3=255"
            "&c4=255&c5=255");
  LTestParticles snow(kBalloons, 40, 8000, 0.8, 0.3, 0.1, 0.5);  // the second constructor
  EXPECT_EQ(snow.colors[0], 0xFFFFFFu);
  EXPECT_FALSE(snow.BaseEquals(e));
  snow.ReadParams(Text(e).c_str());
  EXPECT_TRUE(snow.BaseEquals(e));

  LTestParticles wrapped(kBalloons);
  wrapped.colors[2] = 0xFF000000u;  // written as a negative decimal, read back as the same bits
  LTestParticles back(kBalloons);
  back.ReadParams(Text(wrapped).c_str());
  EXPECT_EQ(back.colors[2], 0xFF000000u);
  double first = -1, last = -1;
  EXPECT_TRUE(back.GetKeyTimeRange(&first, &last));
  EXPECT_EQ(first, 0.0);
  EXPECT_EQ(last, 1.0);
  EXPECT_TRUE(back.IsActive());
}

TEST(ParticleEffectBase, ReadsFlagsColoursAndMissingKeys) {
  struct Case {
    const char* text;
    uint8_t useDefault, randSize;
    uint32_t c0, c1;
    int32_t pf;
  };
  const Case cases[] = {
      {"usedefaultcolor=1&c0=7&c1=8&pf=3", 1, 0, 7, 8, 3},
      {"usedefaultcolor=11&randsize=1x", 0, 1, 255, 255, 0},  // missing colours read as pure red
      {"usedefaultcolor=1x&c0=abc", 0, 0, 1234, 255, 0},     // no number: the colour stays
      {"usedefaultcolor=true&c0=99999999999", 0, 0, 1234, 255, 0},
  };
  for (const Case& c : cases) {
    LTestParticles e(kBalloons, 5, 3000, 0.9, 1, 0, 1);
    e.colors[0] = 1234;
    e.ReadParams(c.text);
    EXPECT_EQ(e.useDefaultColor, c.useDefault) << c.text;
    EXPECT_EQ(e.randSize, c.randSize) << c.text;
    EXPECT_EQ(e.colors[0], c.c0) << c.text;
    EXPECT_EQ(e.colors[1], c.c1) << c.text;
    EXPECT_EQ(e.pf, c.pf) << c.text;
    EXPECT_EQ(e.lt, 0) << c.text;
  }
}

TEST(ParticleEffectBase, ColourAndSizeComparisonsFollowTheSwitches) {
  LTestParticles a(kBalloons), b(kBalloons);
  const uint32_t blues[6] = {0xFF0000, 0xFF0000, 0xFF0000, 0xFF0000, 0xFF0000, 0xFF0000};
  b.SetColors(blues);
  b.SetColors(nullptr);
  EXPECT_EQ(b.colors[5], 0xFF0000u);
  EXPECT_TRUE(a.ColorsEqual(b));  // the single colour applies
  a.useDefaultColor = b.useDefaultColor = 0;
  EXPECT_FALSE(a.ColorsEqual(b));
  b.SetColors(a.colors);
  b.red.value = 10;
  EXPECT_TRUE(a.ColorsEqual(b));  // the list applies

  b.sizeMax = 0.5;
  EXPECT_TRUE(a.SizeEquals(b));
  a.randSize = b.randSize = 1;
  EXPECT_FALSE(a.SizeEquals(b));
  b.sizeMax = a.sizeMax;
  b.scale.value = 0.2;
  EXPECT_TRUE(a.SizeEquals(b));

  b.opacity.SetValueAt(0.5, 0.1);
  EXPECT_TRUE(b.HasKeyframes());
  EXPECT_TRUE(b.RemoveKeyframe(b.opacity.keys));
  EXPECT_FALSE(b.HasKeyframes());
}

}  // namespace
