// Content probes: ISO media files by "ftyp", animated GIF by a graphic
// control extension with a real disposal method, animated WebP through its
// VP8X flags (an ICC profile chunk skipped), and the video extensions.
#include "media/ContentProbe.h"

#include <gtest/gtest.h>

#include <string>

#include "MediaFixtures.h"
#include "ScratchFolder.h"

namespace {

// Builds the 13-byte header for a 16 x 16 canvas. In the packed byte 0x81 the top bit announces a
// colour table and the low bits give 2^(1+1) = 4 entries of three bytes, so a table passed in must
// be 12 bytes long. Lengths are spelled out because the literals contain zeros.
std::string Gif(const std::string& globalTable, const std::string& body) {
  std::string gif = "GIF89a";
  gif += std::string("\x10\x00\x10\x00", 4);
  gif += globalTable.empty() ? '\x00' : '\x81';  // 4-entry table when present
  gif += std::string("\x00\x00", 2);
  gif += globalTable;
  return gif + body;
}

// A graphic control extension with the packed byte, then an image descriptor.
std::string Frame(char packed) {
  // The disposal method sits in bits 2 to 4 of the packed byte: 0x04 is 1, 0x08 is 2, 0x0C is 3
  // and 0x10 is 4, while 0x01 sets only the transparency flag and leaves disposal 0. After it come
  // the delay, the transparent index, the zero terminator and the 0x2C that opens the image.
  return std::string("\x21\xF9\x04", 3) + packed + std::string("\x0A\x00\x00\x00\x2C", 5) +
         std::string(9, '\x00');
}

// In the flags 0x02 means animation and 0x20 an ICC profile, so 0x22 is both. The payload is ten
// bytes, flags included.
std::string WebP(char flags, const std::string& afterVp8x) {
  std::string chunks = std::string("VP8X\x0A\x00\x00\x00", 8) + flags + std::string(9, '\x00') + afterVp8x;
  std::string size(4, '\0');
  // The RIFF size covers the "WEBP" tag and the chunks, but not the first eight bytes.
  uint32_t n = static_cast<uint32_t>(4 + chunks.size());
  for (int i = 0; i < 4; ++i) size[i] = static_cast<char>(n >> (8 * i));
  return "RIFF" + size + "WEBP" + chunks;
}

TEST(ContentProbe, IsoMediaFiles) {
  ScratchFolder folder;
  // Eight bytes are the least that can hold a box size and its type, so the cases sit on both
  // sides of that length.
  struct Case {
    const char* name;
    std::string bytes;
    bool iso;
  } cases[] = {
      {"ftyp", std::string("\x00\x00\x00\x18" "ftypisom", 12), true},
      {"exactly 8 bytes", std::string("\x00\x00\x00\x08" "ftyp", 8), true},
      {"7 bytes", std::string("\x00\x00\x00\x08" "fty", 7), false},
      {"moov first", std::string("\x00\x00\x00\x08" "moov", 8), false},
      {"empty", "", false},
  };
  for (const Case& c : cases) {
    WriteBytes(folder.Native(c.name), c.bytes);
    EXPECT_EQ(IsIsoMediaFile(folder.Path(c.name).c_str()), c.iso) << c.name;
  }
  EXPECT_FALSE(IsIsoMediaFile(folder.Path("missing").c_str()));
  EXPECT_FALSE(IsIsoMediaFile(u""));
  EXPECT_FALSE(IsIsoMediaFile(nullptr));
}

TEST(ContentProbe, AnimatedGif) {
  ScratchFolder folder;
  // A global table whose bytes spell a whole animated frame: skipped unread.
  std::string trickyTable = Frame('\x08').substr(0, 12);
  // The stray introducer case starts 21 21 F9: a scan that drops both 21 bytes after the first
  // mismatch would miss the frame. In the last case the byte before 2C is 01 instead of the zero
  // terminator, so disposal 2 alone isn't enough.
  struct Case {
    const char* name;
    std::string bytes;
    bool animated;
  } cases[] = {
      {"disposal 2", Gif("", Frame('\x08') + Frame('\x08')), true},
      {"disposal 1 after a table", Gif(std::string(12, '\x21'), Frame('\x04')), true},
      {"disposal 3 behind a stray introducer", Gif("", std::string("\x21\x21", 2) + Frame('\x0C').substr(1)), true},
      {"only disposal 0", Gif("", Frame('\x00') + Frame('\x01')), false},
      {"disposal 4", Gif("", Frame('\x10')), false},
      {"pattern inside the global table", Gif(trickyTable, std::string(20, '\x00')), false},
      {"short header", Gif("", "").substr(0, 10), false},
      {"no terminator before the image", Gif("", std::string("\x21\xF9\x04\x08\x0A\x00\x00\x01\x2C", 9)), false},
  };
  for (const Case& c : cases) {
    WriteBytes(folder.Native(c.name), c.bytes);
    EXPECT_EQ(IsAnimatedGifFile(folder.Path(c.name).c_str()), c.animated) << c.name;
  }
}

TEST(ContentProbe, AnimatedWebP) {
  ScratchFolder folder;
  std::string anim = std::string("ANIM\x06\x00\x00\x00", 8) + std::string(6, '\x00');
  std::string icc = std::string("ICCP\x03\x00\x00\x00", 8) + std::string("abc\x00", 4);  // odd size, padded
  // Without the ICC bit the probe expects ANIM directly after VP8X, so an ICCP chunk there gives
  // false even with the animation bit set.
  struct Case {
    const char* name;
    std::string bytes;
    bool animated;
  } cases[] = {
      {"animation flag", WebP('\x02', anim), true},
      {"ICC profile first", WebP('\x22', icc + anim), true},
      {"ICC flag without skipping", WebP('\x02', icc + anim), false},
      {"still", WebP('\x00', anim), false},
      {"no ANIM chunk", WebP('\x02', std::string("VP8 \x04\x00\x00\x00\x00\x00\x00\x00", 12)), false},
      {"simple format", "RIFF\x10\x00\x00\x00WEBPVP8 \x04\x00\x00\x00\x00\x00\x00\x00", false},
      {"not RIFF", "RIFX" + WebP('\x02', anim).substr(4), false},
  };
  for (const Case& c : cases) {
    WriteBytes(folder.Native(c.name), c.bytes);
    EXPECT_EQ(IsAnimatedWebPFile(folder.Path(c.name).c_str()), c.animated) << c.name;
  }
}

TEST(ContentProbe, FilesFfmpegMade) {
  EXPECT_TRUE(IsAnimatedWebPFile(U16(MediaFixture("animated.webp")).c_str()));
  EXPECT_FALSE(IsAnimatedWebPFile(U16(MediaFixture("still.webp")).c_str()));
  EXPECT_TRUE(IsAnimatedGifFile(U16(MediaFixture("animated.gif")).c_str()));
  // An animated file of the other format must not pass as a GIF.
  EXPECT_FALSE(IsAnimatedGifFile(U16(MediaFixture("animated.webp")).c_str()));
  EXPECT_TRUE(IsIsoMediaFile(U16(MediaFixture("h264_aac.mp4")).c_str()));
  EXPECT_TRUE(IsIsoMediaFile(U16(MediaFixture("prores.mov")).c_str()));
  EXPECT_FALSE(IsIsoMediaFile(U16(MediaFixture("dvd.vob")).c_str()));
}

TEST(ContentProbe, VideoExtensions) {
  // Letter case doesn't matter, but the dot is required and the whole text must match: ".mp" and
  // ".mp4 " with a trailing space both fail.
  for (const char16_t* yes : {u".mkv", u".MKV", u".Mp4", u".dvr-ms", u".y4m", u".264", u".TS4"})
    EXPECT_TRUE(IsVideoFileExtension(yes)) << U8(yes);
  for (const char16_t* no : {u".mp3", u".jpg", u"mp4", u".mp", u".mp4 ", u"", u".m4a"})
    EXPECT_FALSE(IsVideoFileExtension(no)) << U8(no);
  EXPECT_FALSE(IsVideoFileExtension(nullptr));
}

}  // namespace
