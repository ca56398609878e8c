// Visit orders of the eight orientations, the readers' and writers' bytes,
// and the bounds of cursors over rectangles.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "ImageTestSupport.h"
#include "frame/ImageBuffer.h"
#include "frame/PixelCursor.h"

namespace {

// A BGRA32 buffer whose pixel (x, y) holds B = x, G = y.
void MakeCoordinateImage(LImageBuffer& b, int32_t w, int32_t h) {
  // Both this helper and the tests reach pixels through GetBits, so the image has to be in CPU
  // memory.
  b.Allocate(MakeFormat(kPixelBgra32, w, h));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // The row start comes from stride0 rather than 4 * w, so the helper does not depend on rows
      // being packed.
      uint8_t* p = b.GetBits() + y * b.stride0 + 4 * x;
      p[0] = static_cast<uint8_t>(x);
      p[1] = static_cast<uint8_t>(y);
      p[2] = p[3] = 0;
    }
}

// Runs the cursor to its end and turns blue and green back into (x, y), so the list is the order
// in which source pixels were visited. It needs an image from MakeCoordinateImage, and the cursor
// must be initialised again before another use.
std::vector<std::pair<int, int>> Visits(LPixelCursor& cursor) {
  std::vector<std::pair<int, int>> order;
  uint8_t c[4];
  for (; !cursor.Done(); cursor.Next()) {
    cursor.Read(c);
    order.emplace_back(c[0], c[1]);
  }
  return order;
}

TEST(PixelCursor, EightOrientationsVisitIn3x2) {
  using V = std::vector<std::pair<int, int>>;
  // Indexed by orientation. Orientation 0 reads row by row; 1 goes down the columns from right to
  // left, starting at (2, 0); 3 goes up the columns from left to right, starting at (0, 1).
  // Orientation 4 is the transpose: down the columns from left to right.
  const V expected[8] = {
      {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}},
      {{2, 0}, {2, 1}, {1, 0}, {1, 1}, {0, 0}, {0, 1}},
      {{2, 1}, {1, 1}, {0, 1}, {2, 0}, {1, 0}, {0, 0}},
      {{0, 1}, {0, 0}, {1, 1}, {1, 0}, {2, 1}, {2, 0}},
      {{0, 0}, {0, 1}, {1, 0}, {1, 1}, {2, 0}, {2, 1}},
      {{0, 1}, {1, 1}, {2, 1}, {0, 0}, {1, 0}, {2, 0}},
      {{2, 1}, {2, 0}, {1, 1}, {1, 0}, {0, 1}, {0, 0}},
      {{2, 0}, {1, 0}, {0, 0}, {2, 1}, {1, 1}, {0, 1}},
  };
  LImageBuffer b;
  MakeCoordinateImage(b, 3, 2);
  for (int orientation = 0; orientation < 8; ++orientation) {
    SCOPED_TRACE(orientation);
    LPixelCursor cursor;
    InitPixelCursor(cursor, b, orientation);
    EXPECT_EQ(Visits(cursor), expected[orientation]);
  }
  LPixelCursor other;
  InitPixelCursor(other, b, 8);  // unknown orientations repeat the first pixel
  // The count is still 3 * 2, so the loop ends after six reads although the position does not
  // move.
  EXPECT_EQ(Visits(other), V(6, {0, 0}));
}

TEST(PixelCursor, ReadingTurnedAndWritingStraightTurnsTheImage) {
  LImageBuffer source, turned;
  MakeCoordinateImage(source, 3, 2);
  // Width and height are swapped. Both cursors then take six steps, and the writer starts a new
  // row after two pixels, just as the reader starts a new column.
  turned.Allocate(MakeFormat(kPixelBgra32, 2, 3));
  LPixelCursor in, out;
  InitPixelCursor(in, source, 3);  // a quarter turn clockwise
  InitPixelReadWriteCursor(out, turned, 0);
  uint8_t c[4];
  // Read hands back a colour pointer that Write can take directly. The reader's order (0,1),
  // (0,0), (1,1) fills (0,0), (1,0), (0,1) of the turned image.
  for (; !in.Done() && !out.Done(); in.Next(), out.Next()) out.Write(in.Read(c));
  // The bottom-left source pixel lands top left, the top-left one top right.
  EXPECT_EQ(turned.GetBits()[0], 0);
  EXPECT_EQ(turned.GetBits()[1], 1);
  EXPECT_EQ(turned.GetBits()[4], 0);
  EXPECT_EQ(turned.GetBits()[5], 0);
  // Row 2, column 1 takes the sixth and last write, which is source pixel (2, 0), so blue is 2.
  EXPECT_EQ(turned.GetBits()[2 * turned.stride0 + 4], 2);
}

// Reads one pixel from a word stored low byte first. The callers index the result after the local
// bytes are gone, so they rely on Read returning the colour array they passed in.
uint8_t* ReadWord(uint16_t word, int32_t format, uint8_t colour[4]) {
  uint8_t bytes[2] = {static_cast<uint8_t>(word), static_cast<uint8_t>(word >> 8)};
  LPixelCursor cursor;
  SetupPixelCursor(cursor, bytes, format, 2, 1, 1, 0);
  return cursor.Read(colour);
}

TEST(PixelCursor, SixteenBitChannelsWidenByRoundingNotReplication) {
  uint8_t c[4];
  ReadWord(0xFFFF, kPixelRgb565, c);
  EXPECT_EQ(c[0], 255);
  EXPECT_EQ(c[1], 255);
  EXPECT_EQ(c[2], 255);
  EXPECT_EQ(c[3], 255);
  // Five-bit values that differ from bit replication, read from blue.
  const std::pair<int, int> five[] = {{3, 25}, {7, 58}, {24, 197}, {28, 230}, {16, 132}, {31, 255}};
  // Rounding v * 255 / 31: 3 gives 24.7, so 25, where replication gives 24; 24 gives 197.4, so
  // 197, where replication gives 198.
  for (auto [v, expected] : five) EXPECT_EQ(ReadWord(static_cast<uint16_t>(v), kPixelRgb565, c)[0], expected) << v;
  // Six-bit green values that differ from replication.
  const std::pair<int, int> six[] = {{11, 45}, {12, 49}, {13, 53}, {14, 57}, {15, 61}, {48, 194},
                                     {49, 198}, {50, 202}, {51, 206}, {52, 210}, {10, 40}, {53, 215}};
  // The shift by 5 moves the value into the green bits. 11 * 255 / 63 is 44.5, so 45, where
  // replication gives 44.
  for (auto [v, expected] : six) EXPECT_EQ(ReadWord(static_cast<uint16_t>(v << 5), kPixelRgb565, c)[1], expected) << v;

  // 0x7C00 has the five red bits set and bit 15 clear. This call also fills c, which the next
  // check reads.
  EXPECT_EQ(ReadWord(0x7C00, kPixelArgb1555, c)[3], 0);  // alpha bit clear
  EXPECT_EQ(c[2], 255);
  // The same word is opaque here, because this format does not take alpha from bit 15.
  EXPECT_EQ(ReadWord(0x7C00, kPixelRgb555, c)[3], 255);
}

// Writes one colour into two zeroed bytes and joins them low byte first. The writer is chosen by a
// separate SetWriter call, which comes after the setup and before Write.
uint16_t WriteWord(int32_t format, const uint8_t colour[4]) {
  uint8_t bytes[2] = {0, 0};
  LPixelCursor cursor;
  SetupPixelCursor(cursor, bytes, format, 2, 1, 1, 0);
  cursor.SetWriter(format);
  cursor.Write(colour);
  return static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
}

TEST(PixelCursor, SixteenBitWritersSetTheAlphaBitFromHalfOpacity) {
  const uint8_t opaque[4] = {255, 255, 255, 200};
  const uint8_t faint[4] = {255, 255, 255, 100};
  EXPECT_EQ(WriteWord(kPixelArgb1555, opaque), 0xFFFF);
  // Alpha 100 leaves bit 15 clear while the colour bits stay full, giving 0x7FFF. RGB565 has no
  // alpha bit, so the same faint colour gives 0xFFFF below.
  EXPECT_EQ(WriteWord(kPixelArgb1555, faint), 0x7FFF);
  EXPECT_EQ(WriteWord(kPixelRgb555, opaque), 0xFFFF);
  EXPECT_EQ(WriteWord(kPixelRgb565, faint), 0xFFFF);
}

TEST(PixelCursor, FormatsWithoutRoutinesReadMagentaAndWriteNothing) {
  for (int32_t format : {kPixelYuy2, kPixelI420, kPixelNv12, kPixelOpaque32, kPixelIndexed4}) {
    SCOPED_TRACE(format);
    LImageBuffer b;
    b.Allocate(MakeFormat(format, 4, 2));
    b.Clear();
    // The snapshot spans the whole data size, so a stray write into a chroma plane would show as
    // well.
    std::vector<uint8_t> before(b.GetBits(), b.GetBits() + b.GetDataSize());
    LPixelCursor cursor;
    InitPixelReadWriteCursor(cursor, b, 0);
    // The count is 4 * 2 even for a format without routines, so the loop below really calls Read
    // and Write.
    EXPECT_EQ(cursor.count, 8u);
    const uint8_t white[4] = {255, 255, 255, 255};
    uint8_t c[4];
    for (; !cursor.Done(); cursor.Next()) {
      cursor.Read(c);
      EXPECT_EQ(c[0], 255);
      EXPECT_EQ(c[1], 0);
      EXPECT_EQ(c[2], 255);
      EXPECT_EQ(c[3], 255);
      cursor.Write(white);
    }
    EXPECT_EQ(std::vector<uint8_t>(b.GetBits(), b.GetBits() + b.GetDataSize()), before);
  }
}

TEST(PixelCursor, IndexedReadsGiveTheIndexWithZeroAlpha) {
  LImageBuffer b;
  b.Allocate(MakeFormat(kPixelIndexed8, 2, 1));
  b.GetBits()[1] = 77;
  LPixelCursor cursor;
  // A 1 x 1 rectangle at x = 1 must start one byte into the row, where the 77 was stored.
  InitPixelCursorRect(cursor, b, 1, 0, 1, 1, 0);
  uint8_t c[4];
  cursor.Read(c);
  EXPECT_EQ(c[0], 77);
  EXPECT_EQ(c[1], 0);
  EXPECT_EQ(c[3], 0);
}

TEST(PixelCursor, RectanglesMustLieInsideTheBuffer) {
  LImageBuffer b;
  MakeCoordinateImage(b, 4, 3);
  struct Case {
    int32_t x, y, w, h;
    uint64_t count;
  } cases[] = {{1, 1, 3, 2, 6}, {2, 0, 3, 1, 0}, {0, 1, 4, 3, 0}, {-1, 0, 2, 2, 0}, {0, 0, 0, 2, 0}};
  // A count of 0 is how a refusal shows. (1, 1, 3, 2) ends exactly at column 4 and row 3 and
  // passes; (2, 0, 3, 1) would end at column 5 of 4.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " " << c.w << "x" << c.h);
    LPixelCursor cursor;
    InitPixelCursorRect(cursor, b, c.x, c.y, c.w, c.h, 0);
    EXPECT_EQ(cursor.count, c.count);
  }
  LPixelCursor cursor;
  InitPixelCursorRect(cursor, b, 1, 1, 3, 2, 2);  // turned half, starts bottom right
  uint8_t c[4];
  cursor.Read(c);
  // The last column is 1 + 3 - 1 = 3 and the last row 1 + 2 - 1 = 2.
  EXPECT_EQ(c[0], 3);
  EXPECT_EQ(c[1], 2);

  LImageBuffer none;
  // The cursor still holds the previous rectangle, so initialising it from an image without memory
  // must reset the count.
  InitPixelCursor(cursor, none, 0);
  EXPECT_EQ(cursor.count, 0u);
}

}  // namespace
