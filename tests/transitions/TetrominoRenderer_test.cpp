/*
 * Checks the falling-block transition, first its layout and then rendered frames. BuildLayout
 * turns the column count and the frame size into a grid and a list of pieces, which must fill the
 * grid without gaps or overlaps and come out the same for the same text. Rendering through id 46
 * then replaces a with b from the bottom up.
 */
#include <gtest/gtest.h>

#include "TransitionTestSupport.h"
#include "transitions/TetrominoRenderer.h"
#include "transitions/TransitionTypes.h"

TEST(TetrominoTransition, GridsOfTheExamples) {
  LTetrominoRenderer twelve(u"12");
  twelve.BuildLayout(1920, 1080);
  EXPECT_FLOAT_EQ(twelve.cellWidth, 160.0f);
  EXPECT_EQ(twelve.rows, 7);
  // 1080 / 160 is 6.75, which becomes 7 rows. 12 x 7 is 84 cells, so at least 21 pieces of four
  // are needed, and more when some stick out above the top.
  EXPECT_GE(twelve.pieces.size(), 21u);
  LTetrominoRenderer five(u"5");
  five.BuildLayout(1920, 1080);
  EXPECT_EQ(five.rows, 4);
  EXPECT_FLOAT_EQ(five.cellHeight, 270.0f);
  // Equal texts, equal layouts; every cell covered exactly once.
  LTetrominoRenderer again(u"12");
  again.BuildLayout(1920, 1080);
  ASSERT_EQ(again.pieces.size(), twelve.pieces.size());
  std::vector<int> cover(12 * 7, 0);
  uint32_t total = 0;
  for (size_t n = 0; n < twelve.pieces.size(); ++n) {
    const LTetrominoPiece& p = twelve.pieces[n];
    EXPECT_EQ(p.orientation, again.pieces[n].orientation);
    EXPECT_EQ(p.column, again.pieces[n].column);
    EXPECT_EQ(p.row, again.pieces[n].row);
    if (n > 0) EXPECT_LE(p.row, twelve.pieces[n - 1].row) << "bottom rows first";
    int32_t cells[4][2];
    // Each offset is a column and a row. Cells above the frame get a negative row and are left
    // out, since cover has no place for them.
    GetTetrominoCells(p.orientation, cells);
    for (const auto& c : cells)
      if (p.row + c[1] >= 0) ++cover[(p.row + c[1]) * 12 + p.column + c[0]];
    total += p.row + 1;
  }
  for (int c : cover) EXPECT_EQ(c, 1);
  EXPECT_EQ(total, twelve.total);
  // Texts: defaults and clamps; one column stacks standing I pieces only,
  // with the rows capped.
  EXPECT_EQ(LTetrominoRenderer(u"").columns, 12);
  EXPECT_EQ(LTetrominoRenderer(u"0").columns, 1);
  EXPECT_EQ(LTetrominoRenderer(u"500").columns, 100);
  LTetrominoRenderer one(u"1");
  one.BuildLayout(2, 100000);
  // Cells 2 pixels wide would give 50000 rows in this height, so the cap applies.
  EXPECT_EQ(one.rows, 1000);
  for (const LTetrominoPiece& p : one.pieces) EXPECT_EQ(p.orientation, 1);
}

TEST(TetrominoTransition, EndsAndFallingPieces) {
  LTransitionRendererPtr r = CreateTransitionRenderer(46, u"4");
  ASSERT_TRUE(r);
  LImageBuffer a, b, out;
  MakePattern(a, 64, 48, 1);
  MakePattern(b, 64, 48, 2);
  MakeImage(out, kPixelBgra32, 64, 48);
  ASSERT_TRUE(RenderTransition(r.get(), out, a, b, 0.0));
  EXPECT_TRUE(SamePixels(out, a));
  ASSERT_TRUE(RenderTransition(r.get(), out, a, b, 1.0));
  EXPECT_TRUE(SamePixels(out, b));
  // Half-way the bottom row is B, the top row still A.
  ASSERT_TRUE(RenderTransition(r.get(), out, a, b, 0.5));
  EXPECT_EQ(Word32(out, 5, 47), Word32(b, 5, 47));
  EXPECT_EQ(Word32(out, 60, 0), Word32(a, 60, 0));
}
