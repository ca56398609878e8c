/*
 * Checks the puzzle transition from its parameter text to the blended picture. The text gives the
 * solve flag and the grid, these shape the mask, and the mask is cached in a PNG whose name holds
 * the frame size and the parameters. The factory's renderer for id 45 is then run at both ends of
 * the progress.
 */
#include <cstdio>
#include <set>

#include <gtest/gtest.h>

#include "TransitionTestSupport.h"
#include "Utf.h"
#include "transitions/PuzzleRenderer.h"
#include "transitions/TransitionTypes.h"

TEST(Puzzle, ParameterTexts) {
  struct Case {
    const char16_t* text;
    bool solve;
    int32_t wide, high;
  } cases[] = {{u"1 2 60", true, 3, 50}, {u"1 5", false, 5, 5}, {u"", false, 5, 5}, {u"0 8 6", false, 8, 6},
               {u"1 8 6 9", false, 5, 5}};
  for (const Case& c : cases) {
    // Counts are clamped, as 2 to 3 and 60 to 50. A text without exactly three numbers is dropped
    // whole: "1 5" gives solve false despite its 1.
    LPuzzleParams p = ParsePuzzleParams(c.text);
    EXPECT_EQ(p.solve, c.solve);
    EXPECT_EQ(p.piecesWide, c.wide);
    EXPECT_EQ(p.piecesHigh, c.high);
  }
}

TEST(Puzzle, CacheNameAndSameMaskAfterDeleting) {
  ScratchUserData data;
  LPuzzleRenderer r(u"1 8 6");
  LImageFormat frame(kPixelBgra32, 1280, 720);
  char16_t path[260];
  ASSERT_TRUE(r.GetMaskFileName(frame, path));
  EXPECT_EQ(U8(path), data.MaskFile("v24bit_45_1280_720_1_8_6.png"));
  ASSERT_TRUE(r.BuildMask(frame));
  ASSERT_TRUE(Exists(data.MaskFile("v24bit_45_1280_720_1_8_6.png")));
  // With the file gone the second renderer must draw anew, so equal masks show that the drawing is
  // repeatable.
  ASSERT_EQ(std::remove(data.MaskFile("v24bit_45_1280_720_1_8_6.png").c_str()), 0);
  LPuzzleRenderer again(u"1 8 6");
  ASSERT_TRUE(again.BuildMask(frame));
  EXPECT_TRUE(SamePixels(again.Mask(), r.Mask()));
  if (std::system("command -v pngcheck >/dev/null 2>&1") == 0) {
    EXPECT_EQ(std::system(("pngcheck -q '" + data.MaskFile("v24bit_45_1280_720_1_8_6.png") + "' >/dev/null").c_str()), 0);
  }
}

TEST(Puzzle, PiecesSwitchOneByOne) {
  ScratchUserData data;
  LImageBuffer mask;
  MakeImage(mask, kPixelBgra32, 90, 90);
  LPuzzleParams params;
  params.solve = true;
  params.piecesWide = params.piecesHigh = 3;
  ASSERT_TRUE(DrawPuzzleMask(params, mask));
  // Every piece carries its own value.
  std::set<uint32_t> values;
  for (int32_t j = 0; j < 3; ++j) {
    // Pieces are 30 pixels wide, so 15, 45 and 75 hit their centres. Equal values would collapse
    // in the set and bring the count below 9.
    for (int32_t k = 0; k < 3; ++k) values.insert(Word32(mask, 15 + 30 * k, 15 + 30 * j) & 0xFFFFFF);
  }
  EXPECT_EQ(values.size(), 9u);

  LImageBuffer a, b, out;
  MakePattern(a, 90, 90, 1);
  MakePattern(b, 90, 90, 2);
  MakeImage(out, kPixelBgra32, 90, 90);
  LTransitionRendererPtr r = CreateTransitionRenderer(45, u"0 5 5");
  ASSERT_TRUE(RenderTransition(r.get(), out, a, b, 0.0));
  EXPECT_TRUE(SamePixels(out, a));
  ASSERT_TRUE(RenderTransition(r.get(), out, a, b, 1.0));
  EXPECT_TRUE(SamePixels(out, b));

  LImageBuffer a24, b24, out24;
  MakeSolid(a24, kPixelBgr24, 9, 9, {1, 2, 3});
  MakeSolid(b24, kPixelBgr24, 9, 9, {1, 2, 3});
  MakeImage(out24, kPixelBgr24, 9, 9);
  EXPECT_FALSE(RenderTransition(r.get(), out24, a24, b24, 0.5));
}
