// AVI header probes over hand-made RIFF files (a lower-case handler, an
// audio-only file, OpenDML continuation lists, truncated headers) and over
// an AVI that ffmpeg writes.
#include "media/containers/AviProbes.h"

#include <gtest/gtest.h>

#include <string>

#include "MediaFixtures.h"
#include "ScratchFolder.h"
#include "Utf.h"

namespace {

// Lowest byte first, as RIFF stores numbers: 40000 is 0x9C40 and becomes 40 9C 00 00.
std::string Le32(uint32_t v) {
  std::string s(4, '\0');
  for (int i = 0; i < 4; ++i) s[i] = static_cast<char>(v >> (8 * i));
  return s;
}

// The size field counts the body without its padding, while the stored bytes are rounded up to an
// even length. The three-byte body "odd" is stored as four bytes under a size of 3.
std::string Chunk(const std::string& tag, const std::string& body) {
  std::string padded = body.size() % 2 ? body + '\0' : body;
  return tag + Le32(static_cast<uint32_t>(body.size())) + padded;
}

// The list type is the first four bytes of the body, so it counts towards the size.
std::string List(const std::string& type, const std::string& body) { return Chunk("LIST", type + body); }

// The stream header comes to 4 + 4 + 48 = 56 bytes, with type and handler in front. The odd-sized
// JUNK chunk makes a reader that forgets the padding byte lose its place before the next stream
// list.
std::string StreamList(const std::string& type, const std::string& handler) {
  std::string strh = type + handler + std::string(48, '\0');
  return List("strl", Chunk("strh", strh) + Chunk("strf", std::string(40, '\0')) + Chunk("JUNK", "odd"));
}

// The main header: 40000 us per frame, 320 x 240.
std::string MainHeader() {
  // Width lands at offset 32 and height at 36. The stream count field at offset 24 stays zero, so
  // the counts expected below can only come from the stream lists themselves.
  std::string avih = Le32(40000) + std::string(28, '\0') + Le32(320) + Le32(240) + std::string(16, '\0');
  return Chunk("avih", avih);
}

// What is passed as after follows the finished RIFF chunk and isn't counted in its size, which is
// where OpenDML puts its continuation.
std::string Avi(const std::string& streams, const std::string& after = "") {
  return Chunk("RIFF", "AVI " + List("hdrl", MainHeader() + streams) + List("movi", "")) + after;
}

// The first letter is the lowest byte. Going through uint8_t keeps a char above 0x7F from being
// sign-extended over the other letters.
uint32_t FourCC(const char* text) {
  return static_cast<uint32_t>(static_cast<uint8_t>(text[0])) | static_cast<uint32_t>(static_cast<uint8_t>(text[1])) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(text[2])) << 16 | static_cast<uint32_t>(static_cast<uint8_t>(text[3])) << 24;
}

TEST(AviProbes, HeaderInfoAndStreamCount) {
  ScratchFolder folder;
  struct Case {
    const char* name;
    std::string bytes;
    uint32_t handler;
    uint32_t streams;
    uint32_t width;
  };
  // The handler "tscc" is expected back in upper case, and from the second stream, past the audio
  // one. The truncated file's 40 bytes end 8 bytes into the main header's body, so neither size
  // nor stream is found.
  const Case cases[] = {
      {"audio_then_video.avi", Avi(StreamList("auds", std::string(4, '\0')) + StreamList("vids", "tscc")),
       FourCC("TSCC"), 2, 320},
      {"audio_only.avi", Avi(StreamList("auds", std::string(4, '\0'))), kAviNoHandler, 1, 320},
      {"no_streams.avi", Avi(""), kAviNoHandler, 0, 320},
      {"truncated.avi", Avi(StreamList("vids", "x264")).substr(0, 40), kAviNoHandler, 0, 0},
      {"wave.avi", Chunk("RIFF", "WAVE" + Chunk("fmt ", std::string(16, '\0'))), kAviNoHandler, 0, 0},
  };
  for (const Case& c : cases) {
    WriteBytes(folder.Native(c.name), c.bytes);
    LAviHeaderInfo info;
    ReadAviHeaderInfo(&info, folder.Path(c.name).c_str());
    EXPECT_EQ(info.videoHandler, c.handler) << c.name;
    EXPECT_EQ(info.width, c.width) << c.name;
    // A width of 0 marks the cases without a readable main header, which have no other fields to
    // compare.
    if (c.width) {
      EXPECT_EQ(info.microsecondsPerFrame, 40000u);
      EXPECT_EQ(info.height, 240u);
    }
    EXPECT_EQ(CountAviStreams(folder.Path(c.name).c_str()), c.streams) << c.name;
  }
  EXPECT_EQ(CountAviStreams(u""), 0u);
  EXPECT_EQ(CountAviStreams(folder.Path("missing.avi").c_str()), 0u);
  LAviHeaderInfo untouched;
  ReadAviHeaderInfo(&untouched, folder.Path("missing.avi").c_str());
  EXPECT_EQ(untouched.videoHandler, kAviNoHandler);
}

TEST(AviProbes, OpenDmlNeedsAnAvixListAndTheExtension) {
  ScratchFolder folder;
  // A continuation is a second top-level RIFF chunk of type AVIX, here with an empty movi list.
  std::string avix = Chunk("RIFF", "AVIX" + List("movi", ""));
  WriteBytes(folder.Native("big.avi"), Avi(StreamList("vids", "DIVX"), avix));
  WriteBytes(folder.Native("BIG.AVI"), Avi(StreamList("vids", "DIVX"), avix));
  // The same bytes as big.avi, so only the name can turn the answer to false.
  WriteBytes(folder.Native("big.mkv"), Avi(StreamList("vids", "DIVX"), avix));
  WriteBytes(folder.Native("plain.avi"), Avi(StreamList("vids", "DIVX")));
  EXPECT_TRUE(IsOpenDmlAvi(folder.Path("big.avi").c_str()));
  EXPECT_TRUE(IsOpenDmlAvi(folder.Path("BIG.AVI").c_str()));
  EXPECT_FALSE(IsOpenDmlAvi(folder.Path("big.mkv").c_str()));
  EXPECT_FALSE(IsOpenDmlAvi(folder.Path("plain.avi").c_str()));
  EXPECT_FALSE(IsOpenDmlAvi(folder.Path("missing.avi").c_str()));
}

TEST(AviProbes, AnAviFfmpegWrites) {
  std::u16string path = U16(MediaFixture("mpeg4_pcm.avi"));
  EXPECT_EQ(CountAviStreams(path.c_str()), 2u);
  LAviHeaderInfo info;
  ReadAviHeaderInfo(&info, path.c_str());
  EXPECT_EQ(info.videoHandler, FourCC("FMP4"));
  EXPECT_EQ(info.width, 64u);
  EXPECT_EQ(info.height, 48u);
  // 40000 microseconds a frame is 25 frames a second.
  EXPECT_EQ(info.microsecondsPerFrame, 40000u);
  EXPECT_FALSE(IsOpenDmlAvi(path.c_str()));
}

}  // namespace
