/*
 * Covers moving bytes and images through an open clipboard, and drawing a checkerboard. The
 * fixture opens and empties the clipboard for each test and marks its guard as open, since reading
 * is refused through a guard that is not. Image tests build a small bitmap in memory, then damage
 * one header field at a time to see it refused. The checkerboard test needs no clipboard and draws
 * into a plain pixel array.
 */
#include "ui/control/ClipboardTransfer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "base/bytes/ByteBuffer.h"
#include "base/containers/CheckedAlloc.h"
#include "frame/ImageBuffer.h"
#include "platform/Clipboard.h"
#include "platform/gdi/Gdi.h"
#include "ui/draw/DrawContext.h"

namespace {

// The clipboard held open for one test, emptied first.
class ClipboardTransfer : public ::testing::Test {
 protected:
  void SetUp() override {
    PlatformResetClipboard();
    ASSERT_TRUE(PlatformOpenClipboard(0));
    ASSERT_TRUE(PlatformEmptyClipboard());
    // The fixture opened the clipboard itself, so the guard has to be told; TearDown does the
    // closing.
    guard_.open = 1;
  }
  void TearDown() override {
    PlatformCloseClipboard();
    PlatformResetClipboard();
  }
  LClipboardGuard guard_;
};

// Writes the lowest byte first, as bitmap headers store numbers: 0x0000FF becomes FF 00 00 00. The
// vector must already reach 4 bytes past the position.
void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// A bottom-up 24-bit DIB of w x h, every pixel the colour.
std::vector<uint8_t> Dib24(int32_t w, int32_t h, uint32_t bgr) {
  // Rows are padded to a multiple of 4 bytes. A width of 3 needs 9 bytes and gets 12, so the 3 by
  // 2 bitmap takes 40 + 12 * 2 = 64 bytes.
  uint32_t stride = (w * 3 + 3) & ~3u;
  std::vector<uint8_t> b(40 + stride * h, 0);
  Put32(b, 0, 40);
  Put32(b, 4, static_cast<uint32_t>(w));
  Put32(b, 8, static_cast<uint32_t>(h));
  b[12] = 1;
  b[14] = 24;
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) {
      uint8_t* p = b.data() + 40 + y * stride + x * 3;
      p[0] = bgr & 0xFF, p[1] = bgr >> 8 & 0xFF, p[2] = bgr >> 16 & 0xFF;
    }
  }
  return b;
}

TEST_F(ClipboardTransfer, BytesUnderARegisteredName) {
  uint8_t one = 1;
  EXPECT_FALSE(SetClipboardBytes(CF_DIB, &one, 0)) << "zero bytes";
  EXPECT_FALSE(SetClipboardBytes(0, &one, 1));
  EXPECT_EQ(PlatformCountClipboardFormats(), 0) << "untouched";
  uint32_t effect = PlatformRegisterClipboardFormat(u"Roduvido Keyframes");
  const char payload[] = "keys";
  ASSERT_TRUE(SetClipboardBytes(effect, payload, 4));

  // Starts out with 3 bytes of its own, so the failed read can be seen to leave the pointer alone
  // and the good one to replace the contents.
  LByteBuffer buffer;
  buffer.data = static_cast<uint8_t*>(CheckedMalloc(3));
  buffer.used = 3;
  uint8_t* before = buffer.data;
  EXPECT_FALSE(GetClipboardBytes(guard_, &buffer, u"Not Offered"));
  EXPECT_EQ(buffer.data, before) << "left as it was";
  // Format names ignore case, so the lower-case name finds the same format.
  EXPECT_TRUE(GetClipboardBytes(guard_, &buffer, u"roduvido keyframes"));
  ASSERT_EQ(buffer.used, 4u);
  EXPECT_EQ(std::memcmp(buffer.data, "keys", 4), 0);
  LClipboardGuard closed;
  EXPECT_FALSE(GetClipboardBytes(closed, &buffer, u"Roduvido Keyframes"));
}

TEST_F(ClipboardTransfer, ImagesPreferTheV5FormAndForeignHeadersAreChecked) {
  EXPECT_FALSE(ClipboardHasImage());
  EXPECT_FALSE(ClipboardHasText());
  std::vector<uint8_t> dib = Dib24(3, 2, 0x0000FF);
  ASSERT_TRUE(SetClipboardBytes(CF_DIB, dib.data(), dib.size()));
  ASSERT_TRUE(SetClipboardBytes(CF_DIBV5, dib.data(), dib.size()));
  EXPECT_EQ(GetClipboardImageFormat(), CF_DIBV5);
  LImageBuffer image;
  ASSERT_TRUE(GetClipboardImage(guard_, &image));
  EXPECT_EQ(image.width, 3);
  EXPECT_EQ(image.height, 2);
  const uint8_t* first = image.GetBits();
  // Checks only the largest and smallest channel, so the test does not depend on the channel order
  // of the image.
  EXPECT_EQ(std::max({first[0], first[1], first[2]}), 0xFF) << "one full channel";
  EXPECT_EQ(std::min({first[0], first[1], first[2]}), 0x00);

  // Each row gives a byte offset in the header and a value that makes it invalid. A height of 400,
  // for example, would need 400 * 12 = 4800 bytes of rows where the block holds 24.
  struct LBad {
    size_t at;
    uint32_t value;
    const char* what;
  } bad[] = {{12, 2, "planes"}, {14, 7, "bit count"}, {4, 20000, "width"}, {8, 400, "rows past the block"},
             {0, 20, "header size"}, {32, 300, "palette"}};
  for (const LBad& b : bad) {
    std::vector<uint8_t> broken = b.at == 32 ? Dib24(3, 2, 0) : dib;
    // A palette count of 300 is too large for 8 bits a pixel, which allow 256 colours, so this
    // case also changes the depth.
    if (b.at == 32) broken[14] = 8;
    // Planes and bit count are 16-bit neighbours, so a 32-bit write at 12 would overwrite the bit
    // count too.
    if (b.at == 12 || b.at == 14) {
      broken[b.at] = static_cast<uint8_t>(b.value);
    } else {
      Put32(broken, b.at, b.value);
    }
    // Removes the earlier image first; otherwise the good V5 form would still be there and be
    // preferred.
    ASSERT_TRUE(PlatformEmptyClipboard());
    ASSERT_TRUE(SetClipboardBytes(CF_DIB, broken.data(), broken.size()));
    EXPECT_FALSE(GetClipboardImage(guard_, &image)) << b.what;
  }
  const char16_t text[] = u"t";
  ASSERT_TRUE(SetClipboardBytes(CF_UNICODETEXT, text, sizeof text));
  EXPECT_TRUE(ClipboardHasText());
}

// Cells of 10 pixels give 64 pixels six full columns and a seventh of 4. A cell is black when its
// row and column add up to an even number.
TEST(ClipboardCheckerboard, LastColumnIsCutAndLastRowEmpty) {
  std::vector<uint32_t> pixels(64 * 20, 0xFFFFFFFFu);
  PlatformDc dc = PlatformCreateDcOverPixels(reinterpret_cast<uint8_t*>(pixels.data()), 64, 20, 64 * 4);
  {
    // The context is attached to the device context, so its scope ends before that is deleted.
    LDrawContext context;
    context.Attach(dc, {0, 0, 64, 20});
    DrawCheckerboard(context, 64, 20, 10, 0xFFFFFF, 0x000000);
  }
  PlatformDeleteDc(dc);
  auto black = [&](int x, int y) { return (pixels[static_cast<size_t>(y) * 64 + x] & 0xFFFFFF) == 0; };
  EXPECT_TRUE(black(0, 0)) << "the top-left cell is colour B";
  EXPECT_FALSE(black(10, 0));
  EXPECT_TRUE(black(60, 0)) << "column 6 of row 0";
  EXPECT_TRUE(black(63, 9)) << "4 pixels wide";
  EXPECT_TRUE(black(10, 10));
  EXPECT_FALSE(black(60, 10));
  EXPECT_FALSE(black(0, 10));
}

}  // namespace
