#include <cstring>

#include <gtest/gtest.h>

#include "AudioTestSupport.h"
#include "audio/AudioStream.h"
#include "audio/files/GsmFileSource.h"

namespace {

// Speech-like input for the encoder: a swept tone with noise, 8000 Hz mono.
std::string GsmFixture() {
  std::string raw = ShellFixture("gsm_in.raw",
                                 "ffmpeg -nostdin -loglevel error -f lavfi -i "
                                 "\"aevalsrc=0.6*sin(2*PI*(200+900*t)*t)+0.2*random(0)-0.1:s=8000:d=3\" "
                                 "-f s16le -c:a pcm_s16le -y \"$OUT\"");
  return ShellFixture("toast.gsm", "toast -l -c '" + raw + "' > \"$OUT\"");
}

std::vector<int16_t> ToInt16(const std::vector<float>& floats) {
  std::vector<int16_t> out;
  for (float f : floats) out.push_back(static_cast<int16_t>(f * 32768.0f));
  return out;
}

// Real files: toast's frames decode to untoast's samples, bit for bit, and a
// seek restarts at the frame of the target.
TEST(GsmFileSource, MatchesUntoastBitForBit) {
  REQUIRE_TOOL("ffmpeg");
  REQUIRE_TOOL("toast");
  REQUIRE_TOOL("untoast");
  std::string gsm = GsmFixture();
  bool ok = false;
  std::string reference = RunCommand("untoast -l -c '" + gsm + "'", &ok);
  ASSERT_TRUE(ok);
  LAudioSourceRef stream;
  OpenGsmFileSource(&stream, U16(gsm).c_str());
  ASSERT_EQ(stream->state, kAudioStateUsable);
  EXPECT_EQ(stream->sampleRate, 8000);
  EXPECT_EQ(stream->GetLength() * 2, static_cast<int64_t>(reference.size()));
  // Odd piece sizes cross frame boundaries in every way.
  std::vector<int16_t> ours = ToInt16(ReadToEnd(stream.get(), 237));
  ASSERT_EQ(ours.size() * 2, reference.size());
  EXPECT_EQ(std::memcmp(ours.data(), reference.data(), reference.size()), 0);
  for (float f : ReadFrames(stream.get(), 10)) EXPECT_EQ(f, 0.0f);  // past the end
}

TEST(GsmFileSource, LengthNegativeSeekAndFrameRestart) {
  ScratchFolder folder;
  std::string bytes(3300 + 20, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 37 + 11) & 0xFF);
  WriteBytes(folder.Native("a.gsm"), bytes);
  LGsmFileSource stream(folder.Path("a.gsm").c_str());
  ASSERT_EQ(stream.state, kAudioStateUsable);
  EXPECT_EQ(stream.GetLength(), 16000);  // 100 whole frames; the partial one is outside
  std::vector<float> all = ReadToEnd(&stream, 999);

  stream.Seek(-50);
  std::vector<float> head = ReadFrames(&stream, 100);
  for (int i = 0; i < 50; ++i) EXPECT_EQ(head[i], 0.0f);
  for (int i = 0; i < 50; ++i) EXPECT_EQ(head[50 + i], all[i]);
  EXPECT_EQ(stream.GetPosition(), 50);

  // The decoder's filters carry state from frame to frame: a seek, forward
  // or back, gives exactly what the linear read gave there.
  for (int64_t at : {500, 15990, 160, 1}) {
    SCOPED_TRACE(at);
    stream.Seek(at);
    std::vector<float> got = ReadFrames(&stream, 280);
    for (int64_t i = 0; i < 280 && at + i < 16000; ++i) ASSERT_EQ(got[i], all[at + i]) << i;
  }
}

TEST(GsmFileSource, MissingFileReadsSilence) {
  ScratchFolder folder;
  LGsmFileSource stream(folder.Path("none.gsm").c_str());
  EXPECT_EQ(stream.state, kAudioStateFileNotOpened);
  for (float f : ReadFrames(&stream, 5)) EXPECT_EQ(f, 0.0f);
}

}  // namespace
