/*
 * Checks the tables and text parsers behind the transitions: names by id, which ids need the scene
 * renderer, what the factory builds, how parameter texts become colours and flags, the random
 * sequence, and the checks RenderTransition makes before drawing. The tests share no objects. The
 * one process-wide state they touch is the scene renderer probe, which a scoped guard replaces and
 * puts back.
 */
#include <string>

#include <gtest/gtest.h>

#include "TransitionTestSupport.h"
#include "transitions/FadeRenderers.h"
#include "transitions/TransitionParams.h"
#include "transitions/TransitionRandom.h"
#include "transitions/TransitionTypes.h"

namespace {

bool NoScene() { return false; }

struct SceneOff {
  SceneOff() { SetSceneRendererProbeForTesting(NoScene); }
  // Passing null drops the replacement probe, so tests that run later in the same process can
  // build scene transitions again.
  ~SceneOff() { SetSceneRendererProbeForTesting(nullptr); }
};

}  // namespace

TEST(TransitionTypes, NamesOfTheTable) {
  EXPECT_EQ(std::u16string(GetTransitionName(1)), u"Fade");
  EXPECT_EQ(std::u16string(GetTransitionName(48)), u"Fade");
  EXPECT_EQ(std::u16string(GetTransitionName(3)), u"Fade through white");
  EXPECT_EQ(std::u16string(GetTransitionName(49)), u"Fade through Black");
  // Id 36 is a gap inside the table and 57 lies just past its last entry; both give an empty
  // string, not null, so a u16string can be built from the result.
  EXPECT_EQ(std::u16string(GetTransitionName(36)), u"");
  EXPECT_EQ(std::u16string(GetTransitionName(0)), u"No Transition");
  EXPECT_EQ(std::u16string(GetTransitionName(56)), u"Page Flip");
  EXPECT_EQ(std::u16string(GetTransitionName(57)), u"");
}

TEST(TransitionTypes, SceneRendererSetIsExact) {
  // The range runs past both ends of the table, so ids without a transition must answer false too.
  for (int32_t id = -1; id <= 60; ++id) {
    bool expected = id == 29 || id == 31 || id == 32 || id == 40 || id == 42 || id == 43 || id == 44;
    EXPECT_EQ(TransitionNeedsDirect3D9(id), expected) << id;
  }
}

TEST(TransitionTypes, FactoryFamilies) {
  for (int32_t id : {0, 36, 57, -1}) EXPECT_EQ(CreateTransitionRenderer(id, nullptr), nullptr) << id;
  for (int32_t id : {1, 2, 3, 4, 28, 30, 37, 39, 45, 48, 49, 50, 51, 52, 53, 54}) {
    EXPECT_NE(CreateTransitionRenderer(id, nullptr), nullptr) << id;
  }
  // Declared after the loops so that the probe reports no scene renderer only for the last check;
  // id 29 then yields null.
  SceneOff off;
  EXPECT_EQ(CreateTransitionRenderer(29, nullptr), nullptr);
}

TEST(TransitionParams, ColourTexts) {
  struct Case {
    const char16_t* text;
    bool changes;
  } cases[] = {{u"10 20 30", false}, {u"10 20 30 256", false}, {u"-1 0 0 0", false}, {u"10 20 30 40", true},
               {u"", false}};
  for (const Case& c : cases) {
    LTransitionColor colour;
    ParseTransitionColor(&colour, c.text);
    if (c.changes) {
      // The first field lands in the lowest byte: 10, 20, 30 gives 0x1E140A. A text with a missing
      // field or a value outside 0 to 255 leaves the whole colour at its default.
      EXPECT_EQ(colour.rgb, 10u | 20u << 8 | 30u << 16);
      EXPECT_EQ(colour.alpha, 40);
    } else {
      EXPECT_EQ(colour.rgb, 0xFF00FFu);
      EXPECT_EQ(colour.alpha, 255);
    }
  }
  LTransitionColor colour;
  ParseTransitionColor(&colour, u"115 181 252 255");
  char16_t text[260];
  FormatTransitionColor(colour, text);
  EXPECT_EQ(std::u16string(text), u"115 181 252 255");
}

TEST(TransitionParams, ColourFadeWords) {
  EXPECT_EQ(LColorFadeRenderer(nullptr).ColorWord(), 0xFFFF00FFu);
  // The word has alpha on top and the first field next, the reverse of the rgb member: 115, 181,
  // 252 are 0x73, 0xB5, 0xFC.
  EXPECT_EQ(LColorFadeRenderer(u"115 181 252 255").ColorWord(), 0xFF73B5FCu);
}

TEST(TransitionParams, CustomFadeTexts) {
  LTransitionColor colour;
  // Start values that differ from the expected false and 0 show that the parser overwrites them
  // even when it rejects the text.
  bool flag = true;
  int32_t position = 9;
  ParseCustomFadeParams(u"1 2 3 4 1", &colour, &flag, &position);
  EXPECT_EQ(colour.rgb, 0xFF00FFu);
  EXPECT_EQ(colour.alpha, 255);
  EXPECT_FALSE(flag);
  EXPECT_EQ(position, 0);
  // Six fields are accepted here, but a flag field of 2 reads as false, while the position 7 is
  // still taken.
  ParseCustomFadeParams(u"1 2 3 4 2 7", &colour, &flag, &position);
  EXPECT_FALSE(flag);
  EXPECT_EQ(position, 7);
  ParseCustomFadeParams(u"115 181 252 255 1 2", &colour, &flag, &position);
  EXPECT_TRUE(flag);
  char16_t text[260];
  FormatCustomFadeParams(text, colour, flag, position);
  EXPECT_EQ(std::u16string(text), u"115 181 252 255 1 2");
}

TEST(TransitionRandom, ClassicSequenceAfterSeedOne) {
  // The same values as rand() of the Microsoft C runtime after srand(1), so both the generator and
  // its seeding are pinned.
  LLcgRandom random(1);
  const int32_t expected[] = {41, 18467, 6334, 26500, 19169, 15724};
  for (int32_t v : expected) EXPECT_EQ(random.Next(), v);
}

TEST(RenderTransition, RefusesMismatchedFrames) {
  LTransitionRendererPtr fade = CreateTransitionRenderer(2, nullptr);
  LImageBuffer a, b, out;
  MakePattern(a, 640, 360, 1);
  MakePattern(b, 640, 360, 2);
  // The clips match each other and only the output is two rows taller, so its size must be
  // compared as well.
  MakeImage(out, kPixelBgra32, 640, 362);
  std::memset(out.GetBits(), 7, out.GetDataSize());
  EXPECT_FALSE(RenderTransition(fade.get(), out, a, b, 0.5));
  EXPECT_EQ(out.GetBits()[0], 7);
  EXPECT_FALSE(RenderTransition(nullptr, out, a, b, 0.5));

  LTransitionRendererPtr wipe = CreateTransitionRenderer(6, nullptr);
  LImageBuffer ya, yb, yout;
  // All three frames agree in size and format here, so the refusal can come only from the wipe not
  // taking YUY2.
  MakeImage(ya, kPixelYuy2, 16, 8);
  MakeImage(yb, kPixelYuy2, 16, 8);
  MakeImage(yout, kPixelYuy2, 16, 8);
  EXPECT_FALSE(RenderTransition(wipe.get(), yout, ya, yb, 0.5));
}
