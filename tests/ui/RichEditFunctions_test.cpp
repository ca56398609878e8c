/*
 * Exercises the rich edit helpers: streaming RTF and plain text in and out, inserting pictures and
 * painting the prompt of an empty edit. Streams work through a callback and a cookie; the cookie
 * holds the data, its size in bytes and the read position, and the callback is called until it
 * reports 0 bytes. Pictures and exported RTF also go through real files in a scratch folder, and
 * an external program confirms that the RTF is readable.
 */
#include "ui/control/RichEditFunctions.h"

#include <gtest/gtest.h>

#include <cstring>
#include <algorithm>
#include <string>
#include <vector>

#include "ProgramOutput.h"
#include "ScratchFolder.h"
#include "base/threads/SilentProgressSink.h"
#include "frame/ImageBuffer.h"
#include "frame/PixelFormat.h"
#include "image/still/StillImageFront.h"
#include "platform/SystemMetrics.h"
#include "platform/gdi/Gdi.h"
#include "project/clips/RichText.h"
#include "ui/draw/DrawContext.h"

namespace {

TEST(RichEditStreams, MemoryCallbackHandsOverTheDataAndNotOneBytePast) {
  const uint8_t data[] = {'a', 'b', 'c', 'Z'};  // 'Z' lies past the stream
  struct Case {
    int32_t request;
    std::vector<int32_t> chunks;
  } cases[] = {{10, {3, 0}}, {2, {2, 1, 0}}, {1, {1, 1, 1, 0}}};
  for (const Case& c : cases) {
    LMemoryStreamCookie cookie{data, 3, 0};
    std::string got;
    std::vector<int32_t> chunks;
    // Six rounds are more than the longest case needs, which is four, so a callback that never
    // reports the end fails the test and does not hang it.
    for (int round = 0; round < 6; ++round) {
      uint8_t buffer[16];
      // The filler shows how far the callback wrote. The buffer of 16 is larger than the biggest
      // request of 10, so buffer[done] always exists.
      std::memset(buffer, '#', sizeof buffer);
      int32_t done = -1;
      EXPECT_EQ(MemoryEditStreamCallback(reinterpret_cast<uint64_t>(&cookie), buffer, c.request, &done), 0u);
      chunks.push_back(done);
      got.append(reinterpret_cast<char*>(buffer), static_cast<size_t>(done));
      EXPECT_EQ(buffer[done], '#') << "nothing written past the count";
      if (done == 0) break;
    }
    EXPECT_EQ(got, "abc");
    EXPECT_EQ(chunks, c.chunks) << c.request;
  }
}

TEST(RichEditStreams, RtfAndTextGoInAndComeOut) {
  LRichEditAdapter richEdit;
  // Setting the mask returns the previous one, which is 0 for a new edit.
  EXPECT_EQ(richEdit.Message(EM_SETEVENTMASK, 0, 0x41), 0);
  EXPECT_EQ(richEdit.Message(EM_SETEVENTMASK, 0, 0x1), 0x41) << "the old mask comes back";
  const std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs24 Hello {\\b bold} world}";
  // The cookie points into the string and holds no copy, so the string has to live until the
  // stream has been read.
  LMemoryStreamCookie cookie{reinterpret_cast<const uint8_t*>(rtf.data()), rtf.size(), 0};
  LEditStream in{reinterpret_cast<uint64_t>(&cookie), 0, &MemoryEditStreamCallback};
  richEdit.Message(EM_STREAMIN, SF_RTF, reinterpret_cast<int64_t>(&in));
  EXPECT_EQ(std::u16string(richEdit.layout.Text()), u"Hello bold world");
  LStringW wide;
  LEditStream out{reinterpret_cast<uint64_t>(&wide), 0, &WideStreamOutCallback};
  richEdit.Message(EM_STREAMOUT, SF_TEXT | SF_UNICODE, reinterpret_cast<int64_t>(&out));
  EXPECT_EQ(std::u16string(wide.c_str()), u"Hello bold world");
  const LStringA back = GetRichEditRtf(richEdit);
  // Checks for the control word and not the whole text, as the written RTF need not match the
  // input character for character.
  EXPECT_NE(std::string(back.c_str()).find("\\b"), std::string::npos) << "bold survives";
  const std::u16string plain = u"Plain text";
  // The size counts bytes and a char16_t takes two, hence the doubling; without it half the text
  // would be missing.
  LMemoryStreamCookie textCookie{reinterpret_cast<const uint8_t*>(plain.data()), plain.size() * 2, 0};
  LEditStream textIn{reinterpret_cast<uint64_t>(&textCookie), 0, &MemoryEditStreamCallback};
  // Streaming in replaces what was there, so none of the earlier text may remain.
  richEdit.Message(EM_STREAMIN, SF_TEXT | SF_UNICODE, reinterpret_cast<int64_t>(&textIn));
  EXPECT_EQ(std::u16string(richEdit.layout.Text()), plain);
}

// unrtf reads what GetRichEditRtf writes and prints the typed text.
TEST(RichEditStreams, UnrtfPrintsTheTypedText) {
  LRichEditAdapter richEdit;
  const std::u16string typed = u"Typed into the rich edit";
  // Text goes in through the editor and not through a stream, so this covers RTF made from typing.
  richEdit.edit.InsertText(typed.c_str(), static_cast<int64_t>(typed.size()));
  const LStringA rtf = GetRichEditRtf(richEdit);
  ScratchFolder folder;
  WriteBytes(folder.Native("typed.rtf"), rtf.c_str());
  // The test needs this program installed at this path.
  const std::string text = ProgramOutput({"/usr/bin/unrtf", "--text", folder.Native("typed.rtf")});
  EXPECT_NE(text.find("Typed into the rich edit"), std::string::npos) << text;
}

TEST(RichEditPictures, SizesComeFromTheHeaderAndHugeOnesAreRefused) {
  ScratchFolder folder;
  LImageBuffer small;
  small.Allocate(LImageFormat(kPixelBgra32, 8, 6));
  ASSERT_NE(small.GetBits(), nullptr);
  std::memset(small.GetBits(), 0x80, static_cast<size_t>(small.stride0) * 6);
  const std::string png = folder.Native("small.png");
  ASSERT_TRUE(SaveImageFile(small, std::u16string(png.begin(), png.end()).c_str()));
  // A PNG header that claims 60000 x 60000 pixels and has no picture data.
  const unsigned char huge[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R',
                                0, 0, 0xEA, 0x60, 0, 0, 0xEA, 0x60, 8, 6, 0, 0, 0, 0x80, 0xD2, 0x75, 0x42};
  WriteBytes(folder.Native("huge.png"), std::string(reinterpret_cast<const char*>(huge), sizeof huge));
  struct Case {
    std::string path;
    bool inserted;
  } cases[] = {{png, true}, {folder.Native("huge.png"), false}, {folder.Native("missing.png"), false}, {"", false}};
  // Each case has its own edit, so the picture count starts at 0 and shows whether a refused file
  // left something behind.
  for (const Case& c : cases) {
    LRichEditAdapter richEdit;
    const std::u16string path(c.path.begin(), c.path.end());
    EXPECT_EQ(InsertRichEditImage(richEdit, path.c_str()), c.inserted) << c.path;
    EXPECT_EQ(richEdit.layout.document.pictures.used, c.inserted ? 1u : 0u) << c.path;
  }
  int32_t w = 0, h = 0;
  LSilentProgressSink sink;
  const std::string hugePath = folder.Native("huge.png");
  // The claimed size, 0xEA60 = 60000 each way, can be read without any picture data.
  ASSERT_TRUE(GetImageFileSize(sink, std::u16string(hugePath.begin(), hugePath.end()).c_str(), &w, &h))
      << "the header itself reads";
  EXPECT_EQ(w, 60000) << "refused for its size, not for a bad header";
  // The unit is a hundredth of a millimetre: 96 pixels at 96 per inch are one inch, or 2540. One
  // pixel is 2540 / 96 = 26.46, which gives 26.
  EXPECT_EQ(PixelsToHimetric(96, 96), 2540);
  EXPECT_EQ(PixelsToHimetric(1, 96), 26);
}

}  // namespace

namespace {

// Pixels that are not the window colour.
int32_t Ink(const std::vector<uint32_t>& pixels, uint32_t window) {
  int32_t n = 0;
  for (uint32_t p : pixels) n += (p & 0xFFFFFF) != window;
  return n;
}

TEST(RichEditPrompt, ShowsOnlyWhileTheTextIsEmpty) {
  LRichEditAdapter richEdit;
  SetRichEditPrompt(richEdit);
  // The surface is 200 by 40 pixels of four bytes, which makes the row length of 800 passed below.
  std::vector<uint32_t> pixels(200 * 40, 0);
  LDrawContext context;
  const PlatformDc dc = PlatformCreateDcOverPixels(reinterpret_cast<uint8_t*>(pixels.data()), 200, 40, 800);
  context.Attach(dc, {0, 0, 200, 40});
  ASSERT_TRUE(PaintRichEditPrompt(richEdit, context, 0, 0, 200, 40));
  const uint32_t c = PlatformGetSysColor(COLOR_WINDOW);
  // Swaps the outer two bytes, because system colours are 0x00BBGGRR and the pixel words hold red
  // on top: 0x112233 becomes 0x332211.
  const uint32_t window = (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF);  // as BGRA words
  EXPECT_GT(Ink(pixels, window), 20) << "the grey prompt is drawn";
  richEdit.edit.InsertText(u"a", 1);
  // With the surface cleared to 0, any pixel that differs afterwards was drawn by the second call,
  // which must draw nothing.
  std::fill(pixels.begin(), pixels.end(), 0);
  EXPECT_FALSE(PaintRichEditPrompt(richEdit, context, 0, 0, 200, 40));
  EXPECT_EQ(Ink(pixels, 0), 0) << "nothing drawn over text";
  LStringA rtf = GetRichEditRtf(richEdit);
  EXPECT_EQ(std::string(rtf.c_str()).find("Click to edit"), std::string::npos) << "the prompt is never text";
  PlatformDeleteDc(dc);
}

}  // namespace
