// Block-coded WAV files made by ffmpeg read through the WAV reader with the
// libavcodec codec reader registered: every sample equal to ffmpeg's own
// decode, the exact length, and seeks that land on the exact frame.
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/media/MediaFixtures.h"
#include "Utf.h"
#include "audio/WavReader.h"
#include "media/fallback/WavCodecSource.h"

namespace {

void Reader(LAudioSourceRef* out, LFileHandle* file, const LWaveFormat& format, const uint8_t* fmt, uint32_t fmtSize,
            uint64_t dataSize) {
  // The codec's own data starts after the 18 fixed bytes. Testing the size first keeps the
  // unsigned subtraction from wrapping, and the minimum keeps a declared size from reaching past
  // the bytes present.
  uint32_t extra = fmtSize > 18 ? std::min<uint32_t>(fmtSize - 18, format.extensionSize) : 0;
  OpenWavCodecSource(out, file, format.formatTag, format.channels, format.sampleRate, format.blockAlign,
                     format.bitsPerSample, fmt + 18, extra, dataSize);
}

// Collects raw output by byte count, so zero bytes in the PCM data survive. A command that exits
// with an error fails the test through pclose.
std::string RunShell(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return out;
  char buffer[65536];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  EXPECT_EQ(pclose(pipe), 0) << command;
  return out;
}

TEST(WavCodecSource, AdpcmDecodesAndSeeksExactly) {
  SetWavCodecReaders(Reader, nullptr);
  for (const char* codec : {"adpcm_ima_wav", "adpcm_ms"}) {
    SCOPED_TRACE(codec);
    std::string file = MediaFixture(std::string("codec_") + codec + ".wav");
    struct stat st;
    if (stat(file.c_str(), &st) != 0) {
      // The fixture is made once and then reused. It is written under a name of this process's own
      // and renamed when complete, so a test running in parallel does not find half a file. The
      // name still ends in .wav because ffmpeg picks the container by it.
      std::string temp = file + ".part" + std::to_string(getpid()) + ".wav";
      RunShell("ffmpeg -nostdin -loglevel error -y -f lavfi -i \"sine=frequency=300:sample_rate=22050:duration=1.3\" "
          "-ac 2 -c:a " + std::string(codec) + " '" + temp + "'");
      rename(temp.c_str(), file.c_str());
    }
    std::string decoded = RunShell("ffmpeg -nostdin -loglevel error -i '" + file + "' -f s16le -c:a pcm_s16le -");
    LAudioSourceRef stream;
    OpenWavFileSource(&stream, U16(file).c_str());
    ASSERT_EQ(stream->state, 0);
    ASSERT_EQ(stream->channels, 2);
    // A frame is two channels of two bytes.
    int64_t frames = static_cast<int64_t>(decoded.size() / 4);
    ASSERT_EQ(stream->GetLength(), frames);
    std::vector<float> ours(static_cast<size_t>(frames) * 2);
    // Reads of 777 frames stop and resume inside codec blocks, and the last one is cut to what is
    // left.
    for (int64_t at = 0; at < frames; at += 777) stream->Read(ours.data() + at * 2, std::min<int64_t>(777, frames - at));
    // Here i counts samples, not frames: frame n has its left sample at 2n. The copy avoids
    // reading a 16-bit value from a char buffer directly.
    auto expect = [&](int64_t i) {
      int16_t v;
      std::memcpy(&v, decoded.data() + 2 * i, 2);
      return v;
    };
    for (int64_t i = 0; i < frames * 2; ++i) ASSERT_EQ(std::lround(ours[i] * 32767.0f), expect(i)) << i;
    // Into the middle of a block, and back.
    for (int64_t target : {frames / 2 + 3, int64_t{5}, frames - 1}) {
      stream->Seek(target);
      float two[4];
      // Two frames of two channels fill the four floats.
      stream->Read(two, 2);
      EXPECT_EQ(std::lround(two[0] * 32767.0f), expect(target * 2)) << target;
      // The position moves by the frames asked for, even past the end: from the last frame, frames
      // - 1, it goes to frames + 1.
      EXPECT_EQ(stream->GetPosition(), target + 2);
    }
  }
  SetWavCodecReaders(nullptr, nullptr);
}

}  // namespace
