// The own ProRes decoder: its arithmetic rules, and prores_ks files decoded
// as ffmpeg decodes them (10-bit planes within 1 on at least 99 % of the
// samples), progressive and interlaced, 422 HQ and 4444 with alpha.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "Utf.h"
#include "media/mp4/Mp4Reader.h"
#include "media/prores/ProResDecoder.h"

namespace {

// Checks ProRes decoding against ffmpeg's own output, next to direct checks of the quantiser
// scale, the slice count and the refusal of bad frames. Fixtures builds three movies with their
// raw decodes once and hands the folder to ExpectLikeFfmpeg, which walks movie and raw file in
// step, plane by plane. Later runs find the finished folder and skip ffmpeg.
std::string Fixtures() {
  const char* root = std::getenv("RODUVIDO_TEST_DATA");
  std::string base = std::string(root ? root : "testdata");
  std::string folder = base + "/prores_1";
  // The marker is made after the last ffmpeg run of a script under set -e, and the folder gets its
  // final name after that, so a half-built set is not taken for a finished one.
  if (access((folder + "/.made").c_str(), F_OK) == 0) return folder;
  // The process id keeps test processes running side by side out of each other's files. The one
  // that finishes second cannot move its folder over the filled one and deletes its own copy.
  std::string work = base + "/prores.tmp" + std::to_string(getpid());
  std::string ff = "ffmpeg -nostdin -v error -y ";
  // 0.2 s at 25 frames a second gives the 5 frames that ExpectLikeFfmpeg counts.
  std::string src = "-f lavfi -i testsrc2=s=200x120:r=25:d=0.2 ";
  std::string script =
      "set -e; mkdir -p '" + base + "' '" + work + "' && cd '" + work + "'\n" +
      ff + src + "-c:v prores_ks -profile:v 3 -pix_fmt yuv422p10le hq.mov\n" +
      ff + "-i hq.mov -f rawvideo -pix_fmt yuv422p10le hq.yuv\n" +
      ff + src + "-vf \"format=rgba,geq=r='r(X,Y)':g='g(X,Y)':b='b(X,Y)':a='X+Y'\" "
                 "-c:v prores_ks -profile:v 4 -pix_fmt yuva444p10le alpha.mov\n" +
      ff + "-i alpha.mov -f rawvideo -pix_fmt yuva444p10le alpha.yuv\n" +
      ff + src + "-c:v prores_ks -profile:v 3 -flags +ildct -vf setfield=bff -pix_fmt yuv422p10le bff.mov\n" +
      ff + "-i bff.mov -f rawvideo -pix_fmt yuv422p10le bff.yuv\n" +
      "touch .made; cd ..; mv -T '" + work + "' '" + folder + "' 2>/dev/null || rm -rf '" + work + "'\n";
  std::string scriptFile = base + "/prores" + std::to_string(getpid()) + ".sh";
  // The folder must exist before the next line, since an ofstream does not create directories.
  std::system(("mkdir -p '" + base + "'").c_str());
  std::ofstream(scriptFile) << script;
  EXPECT_EQ(std::system(("bash '" + scriptFile + "'").c_str()), 0);
  std::remove(scriptFile.c_str());
  return folder;
}

TEST(ProRes, QuantiserScaleAndSliceCount) {
  struct Case {
    // Up to 128 the scale equals the index, with 0 raised to 1. Above that each step adds 4: 129
    // gives 128 + 4 = 132 and 224 gives 128 + 96 * 4 = 512, where it stays.
    int32_t index, scale;
  } cases[] = {{0, 1}, {1, 1}, {2, 2}, {128, 128}, {129, 132}, {224, 512}, {255, 512}};
  for (const Case& c : cases) EXPECT_EQ(ProResQuantScale(c.index), c.scale) << c.index;
  // 1920 pixels are 120 macroblocks, and slices of 2^3 = 8 macroblocks make 15 of them.
  EXPECT_EQ(ProResSlicesPerRow((1920 + 15) >> 4, 3), 15);
  EXPECT_EQ(ProResSlicesPerRow(13, 3), 3);  // 8 + 4 + 1
}

// Decodes every frame of a fixture and compares each plane with ffmpeg's
// raw 10-bit output.
void ExpectLikeFfmpeg(const std::string& name, int planes, bool fullChroma, int32_t interlace) {
  std::string folder = Fixtures();
  std::ifstream in(folder + "/" + name + ".yuv", std::ios::binary);
  std::vector<char> raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<uint16_t> reference(raw.size() / 2);
  std::memcpy(reference.data(), raw.data(), reference.size() * 2);
  LMp4Reader reader(U16(folder + "/" + name + ".mov").c_str(), kMp4SelectVideo);
  ASSERT_FALSE(reader.IsFailed());
  ASSERT_EQ(reader.GetVideoCodec(), kVideoCodecProRes);
  LProResDecoder decoder;
  LMediaPacket packet;
  size_t at = 0, samples = 0, off = 0;
  int frames = 0;
  while (reader.ReadPacket(packet)) {
    ASSERT_TRUE(decoder.SendPacket(&packet)) << name << " frame " << frames;
    EXPECT_EQ(decoder.InterlaceMode(), interlace);
    int32_t w = decoder.Width(), h = decoder.Height();
    ASSERT_EQ(w, 200);
    ASSERT_EQ(h, 120);
    for (int p = 0; p < planes; ++p) {
      // Luma and alpha have full size, 200 * 120 = 24000 samples. 4:2:2 chroma halves the width
      // only, which leaves 12000.
      size_t n = (p == 0 || p == 3 || fullChroma) ? size_t(w) * h : size_t(w / 2) * h;
      ASSERT_LE(at + n, reference.size());
      const std::vector<uint16_t>& ours = decoder.Plane(p);
      ASSERT_EQ(ours.size(), n) << p;
      for (size_t i = 0; i < n; ++i, ++samples)
        if (std::abs(int(ours[i]) - int(reference[at + i])) > 1) ++off;
      at += n;
    }
    LVideoFrame frame;
    ASSERT_TRUE(decoder.ReceiveFrame(nullptr, &frame));
    EXPECT_EQ(frame.buffer.format, 0);
    ++frames;
  }
  EXPECT_EQ(frames, 5);
  // Together with the bound checked before each plane, this shows that ffmpeg's output holds no
  // samples beyond ours.
  EXPECT_EQ(at, reference.size());
  // At most 1 % may be off: five 4:2:2 frames have 240000 samples, so up to 2400.
  EXPECT_LE(off * 100, samples) << name << ": " << off << " of " << samples << " samples differ by more than 1";
}

TEST(ProRes, Hq422DecodesAsFfmpeg) { ExpectLikeFfmpeg("hq", 3, false, 0); }
TEST(ProRes, Alpha4444DecodesAsFfmpeg) { ExpectLikeFfmpeg("alpha", 4, true, 0); }
TEST(ProRes, BottomFieldFirstDecodesAsFfmpeg) { ExpectLikeFfmpeg("bff", 3, false, 2); }

TEST(ProRes, RefusesDamagedFrames) {
  LProResDecoder decoder;
  LMediaPacket packet;
  uint8_t tiny[10] = {};
  packet.data = tiny;
  packet.size = sizeof tiny;
  EXPECT_FALSE(decoder.SendPacket(&packet));
  // A header claiming a picture of 65535 x 65535.
  std::vector<uint8_t> huge(64, 0);
  huge[1] = 20;
  huge[8] = huge[9] = huge[10] = huge[11] = 0xFF;
  packet.data = huge.data();
  packet.size = int64_t(huge.size());
  EXPECT_FALSE(decoder.SendPacket(&packet));
  EXPECT_TRUE(decoder.HadError());
  // The bytes belong to huge, which is destroyed before packet, so the packet must not keep
  // pointing at them.
  packet.data = nullptr;
}

}  // namespace
