// Animated PNG: the reader's checks, frame list and seeking, the decoder's
// blend and dispose rules, and whole files against ffmpeg's own decode.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "Utf.h"
#include "base/files/BufferedFile.h"
#include "base/threads/SilentProgressSink.h"
#include "frame/VideoFrame.h"
#include "media/apng/ApngDecoder.h"
#include "media/apng/ApngFramePng.h"
#include "media/apng/ApngPlayer.h"
#include "media/apng/ApngReader.h"
#include "media/components/ComponentStore.h"
#include "media/open/ContainerOpen.h"
#include "media/open/MediaOpen.h"

namespace {

void PutBe32(std::vector<uint8_t>& out, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) out.push_back(uint8_t(v >> s));
}

// Writes one PNG chunk. The CRC starts at the type, after the length, so the offset is taken
// between the two.
void Chunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
  PutBe32(out, uint32_t(data.size()));
  size_t at = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  PutBe32(out, PngCrc32(&out[at], 4 + data.size()));
}

// A zlib stream of stored blocks: no compressor needed.
std::vector<uint8_t> StoredZlib(const std::vector<uint8_t>& raw) {
  // The two bytes are the zlib header for deflate with a 32K window and no preset dictionary.
  std::vector<uint8_t> z = {0x78, 0x01};
  size_t at = 0;
  // Runs at least once, so empty input still yields the final block a valid stream needs.
  do {
    // A stored block has a 16-bit length, so longer input is split: 70000 bytes become blocks of
    // 65535 and 4465. The first byte marks the last block; the length follows low byte first, then
    // its complement.
    size_t n = std::min<size_t>(65535, raw.size() - at);
    bool last = at + n == raw.size();
    z.push_back(last ? 1 : 0);
    z.push_back(uint8_t(n));
    z.push_back(uint8_t(n >> 8));
    z.push_back(uint8_t(~n));
    z.push_back(uint8_t(~n >> 8));
    z.insert(z.end(), raw.begin() + at, raw.begin() + at + n);
    at += n;
  } while (at < raw.size());
  // Adler-32 over the uncompressed bytes, which zlib expects after the last block with the high
  // byte first.
  uint32_t a = 1, b = 0;
  for (uint8_t c : raw) {
    a = (a + c) % 65521;
    b = (b + a) % 65521;
  }
  PutBe32(z, (b << 16) | a);
  return z;
}

// One animation frame of a single colour. The dispose values are 0 keep, 1 clear to transparent
// black and 2 restore the picture before the frame; blend is 0 for replacing pixels and 1 for
// composing over them. The default delay of 1/10 s makes frame times multiples of 100 ms.
struct Frame {
  uint32_t w, h, x, y;
  uint8_t dispose, blend;
  uint32_t rgba;  // one colour for the whole frame, 0xRRGGBBAA
  uint16_t delayNum = 1, delayDen = 10;
};

// Builds a complete animated PNG in memory with 8-bit RGBA pixels. The frame count written to acTL
// is the real one unless numFrames is given, which lets a test make a file that contradicts
// itself. Frame rectangles are not checked, so frames that leave the canvas can be written too.
std::vector<uint8_t> MakeApng(uint32_t width, uint32_t height, const std::vector<Frame>& frames,
                              int32_t numFrames = -1) {
  std::vector<uint8_t> out = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
  std::vector<uint8_t> ihdr;
  PutBe32(ihdr, width);
  PutBe32(ihdr, height);
  ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});
  Chunk(out, "IHDR", ihdr);
  std::vector<uint8_t> actl;
  PutBe32(actl, numFrames < 0 ? uint32_t(frames.size()) : uint32_t(numFrames));
  PutBe32(actl, 0);
  Chunk(out, "acTL", actl);
  // One counter serves both fcTL and fdAT chunks, as the format requires: three frames are
  // numbered fcTL 0, fcTL 1, fdAT 2, fcTL 3, fdAT 4.
  uint32_t sequence = 0;
  for (size_t i = 0; i < frames.size(); ++i) {
    const Frame& f = frames[i];
    std::vector<uint8_t> fctl;
    PutBe32(fctl, sequence++);
    PutBe32(fctl, f.w);
    PutBe32(fctl, f.h);
    PutBe32(fctl, f.x);
    PutBe32(fctl, f.y);
    fctl.insert(fctl.end(), {uint8_t(f.delayNum >> 8), uint8_t(f.delayNum), uint8_t(f.delayDen >> 8),
                             uint8_t(f.delayDen), f.dispose, f.blend});
    Chunk(out, "fcTL", fctl);
    std::vector<uint8_t> raw;
    for (uint32_t y = 0; y < f.h; ++y) {
      // Each row starts with its filter type; 0 means the pixels follow unfiltered.
      raw.push_back(0);
      for (uint32_t x = 0; x < f.w; ++x) PutBe32(raw, f.rgba);
    }
    std::vector<uint8_t> z = StoredZlib(raw);
    // The first frame goes into IDAT without a sequence number, so a plain PNG reader can show it.
    // Later frames use fdAT, whose data starts with the number.
    if (i == 0) {
      Chunk(out, "IDAT", z);
    } else {
      std::vector<uint8_t> fdat;
      PutBe32(fdat, sequence++);
      fdat.insert(fdat.end(), z.begin(), z.end());
      Chunk(out, "fdAT", fdat);
    }
  }
  Chunk(out, "IEND", {});
  return out;
}

// Returns the path of the written file. A name used twice in one process overwrites the earlier
// file, so files needed at the same time must have different names.
std::string WriteFile(const std::string& name, const std::vector<uint8_t>& bytes) {
  std::string path = testing::TempDir() + "/apng" + std::to_string(getpid()) + "_" + name;
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  return path;
}

// Blue, green, red, alpha of a BGRA frame's pixel.
const uint8_t* At(LVideoFrame& frame, int x, int y) {
  // Rows are found through the stride, and a pixel takes 4 bytes; index 2 is red and index 3
  // alpha.
  return frame.buffer.GetBits() + y * frame.buffer.stride0 + 4 * x;
}

// A denominator of 0 counts as 100, so 1/0 is 1/100 s = 10 ms. A zero delay is raised to 1 ms, and
// fractions are rounded to the nearest: 2/3 s gives 667.
TEST(Apng, DelaysFollowTheFormat) {
  struct Case {
    uint32_t num, den;
    int64_t ms;
  } cases[] = {{1, 0, 10}, {0, 100, 1}, {1, 3, 333}, {2, 3, 667}, {100, 1000, 100}};
  for (const Case& c : cases) EXPECT_EQ(ApngDelayMs(c.num, c.den), c.ms) << c.num << "/" << c.den;
}

TEST(Apng, ReaderRefusesBrokenFiles) {
  std::vector<Frame> four(4, Frame{8, 8, 0, 0, 0, 0, 0xff0000ff});
  EXPECT_FALSE(LApngReader(U16(WriteFile("ok.apng", MakeApng(8, 8, four))).c_str()).IsFailed());
  // acTL announces five frames, but the file holds four.
  EXPECT_TRUE(LApngReader(U16(WriteFile("count.apng", MakeApng(8, 8, four, 5))).c_str()).IsFailed());
  std::vector<Frame> outside = four;
  // 4 + 6 = 10 goes past the 8-pixel canvas on both axes.
  outside[2] = Frame{6, 6, 4, 4, 0, 0, 0xff0000ff};
  EXPECT_TRUE(LApngReader(U16(WriteFile("outside.apng", MakeApng(8, 8, outside))).c_str()).IsFailed());
  // A chunk claiming more bytes than the file holds.
  std::vector<uint8_t> cut = MakeApng(8, 8, four);
  // The 30 bytes are the 12 of IEND and the last 18 of the final fdAT chunk, whose stated length
  // then reaches past the end of the file.
  cut.resize(cut.size() - 30);
  EXPECT_TRUE(LApngReader(U16(WriteFile("cut.apng", cut)).c_str()).IsFailed());
  // A non-APNG opens as the null source.
  std::string text = WriteFile("text.apng", {'h', 'e', 'l', 'l', 'o'});
  LSilentProgressSink sink;
  // Failure is reported by a null source object, not by a null pointer, so the result can be used
  // without a pointer check.
  EXPECT_TRUE(OpenContainerVideoSource(U16(text).c_str(), false)->IsNull());
  EXPECT_TRUE(OpenMediaVideoSource(sink, U16(text).c_str(), false)->IsNull());
}

TEST(Apng, SeekIntoFrameSevenStartsAtItsKeyFrame) {
  std::vector<Frame> frames;
  for (int i = 0; i < 9; ++i) frames.push_back(Frame{4, 4, 2, 2, 0, 1, 0x00ff00ff});
  frames[0] = Frame{8, 8, 0, 0, 0, 0, 0x0000ffff};
  frames[4] = Frame{8, 8, 0, 0, 0, 0, 0xff0000ff};  // whole canvas, SOURCE: a key frame
  LApngReader reader(U16(WriteFile("seek.apng", MakeApng(8, 8, frames))).c_str());
  ASSERT_FALSE(reader.IsFailed());
  EXPECT_EQ(reader.GetDurationMs(), 900);
  EXPECT_DOUBLE_EQ(reader.GetFrameRate(), 10.0);
  // Frame 7 covers 700 to 800 ms. Its picture builds on the frames before it, so reading restarts
  // at frame 4, which fills the canvas without blending.
  ASSERT_TRUE(reader.Seek(750));
  LMediaPacket packet;
  std::vector<int64_t> pts;
  for (int i = 0; i < 4; ++i) {
    ASSERT_TRUE(reader.ReadPacket(packet));
    pts.push_back(packet.pts);
    // While catching up, pts is the packet's own time but dts stays at 700, the time of the frame
    // that was sought. From frame 8 on the two agree again.
    EXPECT_EQ(packet.dts, 700);
  }
  EXPECT_EQ(pts, (std::vector<int64_t>{400, 500, 600, 700}));
  ASSERT_TRUE(reader.ReadPacket(packet));
  EXPECT_EQ(packet.pts, 800);
  EXPECT_EQ(packet.dts, 800);
}

// Frame 3 lies at (4, 4) 4 x 4 on a 12 x 8 canvas; frame 4 covers (2, 2) to (10, 6).
std::vector<LVideoFrame> DecodeAll(uint8_t dispose3) {
  // The last frame is fully transparent and blended over, so it changes nothing itself. What its
  // picture shows is therefore exactly the canvas left by frame 3's dispose rule, which the
  // parameter sets.
  std::vector<Frame> frames = {
      Frame{12, 8, 0, 0, 0, 0, 0x0000ffff},   // blue
      Frame{4, 4, 0, 0, 0, 0, 0x00ff00ff},    // green at the top left
      Frame{4, 4, 8, 0, 0, 0, 0xffff00ff},    // yellow at the top right
      Frame{4, 4, 4, 4, dispose3, 0, 0xff0000ff},  // red
      Frame{8, 4, 2, 2, 0, 1, 0xffffff00},    // fully transparent, blended OVER
  };
  // The dispose value is part of the file name, so the three variants do not overwrite each other.
  LApngReader reader(U16(WriteFile("dispose" + std::to_string(dispose3) + ".apng", MakeApng(12, 8, frames))).c_str());
  EXPECT_FALSE(reader.IsFailed());
  LApngDecoder decoder;
  std::vector<LVideoFrame> out(5);
  LMediaPacket packet;
  // Each packet gives its frame at once; the decoder must not hold frames back.
  for (int i = 0; i < 5; ++i) {
    EXPECT_TRUE(reader.ReadPacket(packet));
    EXPECT_TRUE(decoder.SendPacket(&packet));
    EXPECT_TRUE(decoder.ReceiveFrame(nullptr, &out[i]));
  }
  return out;
}

TEST(Apng, DisposeBackgroundAndPrevious) {
  // The run without disposal is the reference: outside frame 3's region the BACKGROUND result must
  // match it byte for byte.
  std::vector<LVideoFrame> none = DecodeAll(0);
  std::vector<LVideoFrame> background = DecodeAll(1);
  std::vector<LVideoFrame> previous = DecodeAll(2);
  // Frame 3 shows red in all three.
  for (auto* frames : {&none, &background, &previous}) EXPECT_EQ(At((*frames)[3], 5, 5)[2], 255);
  // After BACKGROUND exactly frame 3's region is transparent black.
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 12; ++x) {
      // No lower limit for y is needed, since the region ends at 4 + 4 = 8, the canvas height.
      bool inside = x >= 4 && x < 8 && y >= 4;
      const uint8_t* p = At(background[4], x, y);
      const uint8_t* q = At(none[4], x, y);
      if (inside) {
        EXPECT_EQ(p[3], 0) << x << "," << y;
      } else {
        EXPECT_EQ(std::memcmp(p, q, 4), 0) << x << "," << y;
      }
    }
  // After PREVIOUS frame 4 composes on the picture after frame 2.
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 12; ++x) EXPECT_EQ(std::memcmp(At(previous[4], x, y), At(previous[2], x, y), 4), 0);
}

// Returns the folder with the ffmpeg-made files, building it on first use. The work is done in a
// folder named after the process and then renamed, so a reader never finds a half-written set. If
// another process finished first, the rename onto its filled folder fails and this copy is
// removed. Later runs need neither ffmpeg nor the shell.
std::string Fixtures() {
  const char* root = std::getenv("RODUVIDO_TEST_DATA");
  std::string base = std::string(root ? root : "testdata");
  std::string folder = base + "/apng_1";
  // The marker is written after the files and before the rename, so its presence means the set is
  // complete.
  if (access((folder + "/.made").c_str(), F_OK) == 0) return folder;
  std::string work = base + "/apng.tmp" + std::to_string(getpid());
  std::string ff = "ffmpeg -nostdin -v error -y ";
  std::string script =
      "set -e; mkdir -p '" + base + "' '" + work + "' && cd '" + work + "'\n" +
      // A still backdrop with half-transparent columns and a moving box: the
      // encoder writes sub-rectangles with its choice of blend and dispose.
      ff + "-f lavfi -i color=c=0x3060a0:s=48x32:r=10:d=1.2 -f lavfi -i color=c=0xffcc00:s=8x8:r=10:d=1.2 "
           "-filter_complex \"[0]format=rgba,geq=r='r(X,Y)':g='g(X,Y)':b='b(X,Y)':a='if(lt(X,12),128,255)'[bg];"
           "[1]format=rgba,colorchannelmixer=aa=0.6[box];[bg][box]overlay=x='4*n':y='2*n':format=auto\" "
           "-plays 0 -f apng moving.apng\n" +
      ff + "-i moving.apng -f rawvideo -pix_fmt bgra moving.bgra\n" +
      "touch .made; cd ..; mv -T '" + work + "' '" + folder + "' 2>/dev/null || rm -rf '" + work + "'\n";
  std::string scriptFile = base + "/apng" + std::to_string(getpid()) + ".sh";
  std::system(("mkdir -p '" + base + "'").c_str());
  std::ofstream(scriptFile) << script;
  // The script stops at the first failing command, so a missing or failing ffmpeg shows up here.
  EXPECT_EQ(std::system(("bash '" + scriptFile + "'").c_str()), 0);
  std::remove(scriptFile.c_str());
  return folder;
}

// ffmpeg's APNG files open through the open chain's container step and compose as ffmpeg's
// own decode does (within 1 where alpha is partial).
TEST(Apng, FfmpegFilesComposeAsFfmpegDecodesThem) {
  // The container step is tested with the component store in place; the player test further down
  // opens the same file without it.
  InstallComponentStore();
  std::string folder = Fixtures();
  std::ifstream in(folder + "/moving.bgra", std::ios::binary);
  std::vector<uint8_t> reference((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // One BGRA picture of 48 x 32 pixels is 6144 bytes; the reference is such pictures back to back.
  const size_t frameBytes = 48 * 32 * 4;
  ASSERT_EQ(reference.size() % frameBytes, 0u);
  LSilentProgressSink sink;
  LFrameSourcePtr source = OpenContainerVideoSource(U16(folder + "/moving.apng").c_str(), false);
  ASSERT_FALSE(source->IsNull());
  ASSERT_TRUE(source->Seek(0));
  LVideoFrame frame;
  size_t n = 0, off = 0;
  while (source->ReadFrame(sink, frame, 0)) {
    // Written without subtraction on unsigned sizes, this means that picture n must lie wholly
    // inside the reference. It stops a source with too many frames before the comparison reads
    // past the end.
    ASSERT_LT((n + 1) * frameBytes, reference.size() + 1);
    // Pixels are read as 4-byte BGRA below, which holds only for this format.
    ASSERT_EQ(frame.buffer.format, 0);
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 48; ++x) {
        const uint8_t* ours = At(frame, x, y);
        const uint8_t* theirs = &reference[n * frameBytes + (y * 48 + x) * 4];
        for (int c = 0; c < 4; ++c)
          if (std::abs(int(ours[c]) - int(theirs[c])) > 1) ++off;
      }
    ++n;
  }
  // Catches a source that ends early, which the loop alone would accept.
  EXPECT_EQ(n * frameBytes, reference.size());
  EXPECT_EQ(off, 0u);
}

// The player: the same files, read by the self-contained reader that
// template media use.
TEST(ApngPlayer, PlaysFfmpegFilesAsFfmpegDecodesThem) {
  std::string folder = Fixtures();
  std::ifstream in(folder + "/moving.bgra", std::ios::binary);
  std::vector<uint8_t> reference((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const size_t frameBytes = 48 * 32 * 4;
  LFrameSourcePtr source = OpenApngFrameSource(U16(folder + "/moving.apng").c_str());
  ASSERT_FALSE(source->IsNull());
  EXPECT_EQ(source->format.image.width, 48);
  LSilentProgressSink sink;
  LVideoFrame frame;
  size_t n = 0, off = 0;
  while (source->ReadFrame(sink, frame, 0)) {
    ASSERT_LT((n + 1) * frameBytes, reference.size() + 1);
    // The file runs at 10 frames a second, so frame n starts at n x 100 ms.
    EXPECT_EQ(frame.time, int64_t(n) * 100);
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 48; ++x)
        for (int c = 0; c < 4; ++c)
          if (std::abs(int(At(frame, x, y)[c]) - int(reference[n * frameBytes + (y * 48 + x) * 4 + c])) > 1) ++off;
    ++n;
  }
  EXPECT_EQ(n * frameBytes, reference.size());
  EXPECT_EQ(off, 0u);
}

TEST(ApngPlayer, SeekComposesFromTheKeyFrameAndReadsOn) {
  std::vector<Frame> frames;
  // The index is added to the red byte, so frame 7 is 0x07ff00ff. With equal colours a seek that
  // stopped one frame early would still compare equal.
  for (int i = 0; i < 9; ++i) frames.push_back(Frame{4, 4, 2, 2, 0, 1, uint32_t(0x00ff00ff + (i << 24))});
  frames[0] = Frame{8, 8, 0, 0, 0, 0, 0x0000ffff};
  frames[4] = Frame{8, 8, 0, 0, 0, 0, 0xff0000ff};
  std::u16string path = U16(WriteFile("playerseek.apng", MakeApng(8, 8, frames)));
  // The pictures of a straight read.
  LFrameSourcePtr straight = OpenApngFrameSource(path.c_str());
  ASSERT_FALSE(straight->IsNull());
  EXPECT_EQ(straight->length, 900);
  LSilentProgressSink sink;
  std::vector<LVideoFrame> all(9);
  for (auto& f : all) ASSERT_TRUE(straight->ReadFrame(sink, f, 0));
  // The end of the file is a plain false. The failing read must also leave the frame as it was,
  // because all[0] is compared again at the end of the test.
  EXPECT_FALSE(straight->ReadFrame(sink, all[0], 0));

  LBufferedFile file;
  ASSERT_TRUE(file.Open(path.c_str(), 3000));
  // The player works on a file it is given by pointer. The file is declared first and so is
  // destroyed after the player.
  LApngPlayer player(&file);
  // Open reports success as 0, unlike the calls around it that return true.
  ASSERT_EQ(player.Open(sink), 0);
  EXPECT_EQ(player.FindKeyFrame(750), 4);
  ASSERT_TRUE(player.Seek(750));
  LVideoFrame frame;
  // The player composes frames 4 to 6 internally and hands out frame 7 at once, whereas the reader
  // above delivers the catch-up packets to its caller.
  ASSERT_TRUE(player.ReadFrame(frame));
  EXPECT_EQ(frame.time, 700);
  // Compares the picture as one block of 256 bytes, which relies on rows of 8 x 4 = 32 bytes
  // without padding.
  EXPECT_EQ(std::memcmp(frame.buffer.GetBits(), all[7].buffer.GetBits(), 8 * 8 * 4), 0);
  ASSERT_TRUE(player.ReadFrame(frame));
  EXPECT_EQ(frame.time, 800);
  EXPECT_EQ(std::memcmp(frame.buffer.GetBits(), all[8].buffer.GetBits(), 8 * 8 * 4), 0);
  EXPECT_FALSE(player.ReadFrame(frame));
  // Back to the start: frame 0 again.
  ASSERT_TRUE(player.Seek(0));
  ASSERT_TRUE(player.ReadFrame(frame));
  EXPECT_EQ(frame.time, 0);
  EXPECT_EQ(std::memcmp(frame.buffer.GetBits(), all[0].buffer.GetBits(), 8 * 8 * 4), 0);
}

TEST(ApngPlayer, DisposeRulesMatchTheDecoder) {
  for (uint8_t dispose : {0, 1, 2}) {
    std::vector<LVideoFrame> decoded = DecodeAll(dispose);
    // The same five frames as in DecodeAll; the two lists must be changed together, or the
    // pictures no longer correspond.
    std::vector<Frame> frames = {
        Frame{12, 8, 0, 0, 0, 0, 0x0000ffff},     Frame{4, 4, 0, 0, 0, 0, 0x00ff00ff},
        Frame{4, 4, 8, 0, 0, 0, 0xffff00ff},      Frame{4, 4, 4, 4, dispose, 0, 0xff0000ff},
        Frame{8, 4, 2, 2, 0, 1, 0xffffff00},
    };
    LFrameSourcePtr source =
        OpenApngFrameSource(U16(WriteFile("playerdispose.apng", MakeApng(12, 8, frames))).c_str());
    ASSERT_FALSE(source->IsNull());
    LSilentProgressSink sink;
    LVideoFrame frame;
    for (int i = 0; i < 5; ++i) {
      ASSERT_TRUE(source->ReadFrame(sink, frame, 0));
      // Compares whole pictures after each frame, so a wrong dispose shows at the frame where it
      // first has an effect.
      EXPECT_EQ(std::memcmp(frame.buffer.GetBits(), decoded[i].buffer.GetBits(), 12 * 8 * 4), 0)
          << "dispose " << int(dispose) << " frame " << i;
    }
  }
}

TEST(ApngPlayer, RefusesWhatIsNoAnimationAndCountsDelays) {
  std::vector<Frame> four(4, Frame{4, 4, 0, 0, 0, 0, 0x123456ff});
  // The announced count of five does not match the four frames present, and the player refuses it
  // as the reader does.
  EXPECT_TRUE(OpenApngFrameSource(U16(WriteFile("count.apng", MakeApng(4, 4, four, 5))).c_str())->IsNull());
  std::vector<uint8_t> still = MakeApng(4, 4, {Frame{4, 4, 0, 0, 0, 0, 0x123456ff}});
  // Drop acTL and fcTL: a plain PNG.
  std::vector<uint8_t> plain(still.begin(), still.begin() + 33);
  // Skips acTL with 12 + 8 = 20 bytes and fcTL with 12 + 26 = 38, which puts IDAT at 91.
  size_t idat = 33 + 20 + 38;
  plain.insert(plain.end(), still.begin() + idat, still.end());
  EXPECT_TRUE(OpenApngFrameSource(U16(WriteFile("still.png", plain)).c_str())->IsNull());
  EXPECT_TRUE(OpenApngFrameSource(U16(WriteFile("garbage.apng", {1, 2, 3})).c_str())->IsNull());

  // The third frame is 8 x 8 at (2, 2) on a 4 x 4 canvas. The start times run 0, 10, 20 (left out)
  // and 120, and the last 100 ms bring the total to 220.
  std::vector<Frame> timed = {Frame{4, 4, 0, 0, 0, 0, 0x123456ff, 0, 0}, Frame{4, 4, 0, 0, 0, 0, 0x654321ff, 1, 0},
                              Frame{8, 8, 2, 2, 0, 0, 0x111111ff, 1, 10}, Frame{2, 2, 1, 1, 0, 0, 0x222222ff, 1, 10}};
  LBufferedFile file;
  ASSERT_TRUE(file.Open(U16(WriteFile("delays.apng", MakeApng(4, 4, timed))).c_str(), 3000));
  LApngPlayer player(&file);
  LSilentProgressSink sink;
  ASSERT_EQ(player.Open(sink), 0);
  // 0/0 and 1/0 are 10 ms each; the frame that leaves the canvas is not in
  // the index but its 100 ms still count.
  ASSERT_EQ(player.Index().size(), 3u);
  EXPECT_EQ(player.Index()[1].startMs, 10);
  EXPECT_EQ(player.Index()[2].startMs, 120);
  EXPECT_EQ(player.DurationMs(), 220);
  LVideoFrame frame;
  ASSERT_TRUE(player.ReadFrame(frame));
  EXPECT_EQ(frame.time, 0);
  // The first frame's colour is 0x123456ff, so red is 0x12.
  EXPECT_EQ(At(frame, 0, 0)[2], 0x12);
}

TEST(ApngPlayer, FramePngCarriesTheFramesOwnSizeAndOneIdat) {
  uint8_t iend[12];
  // A chunk without data is 12 bytes: a zero length, the type and the CRC over the type alone. A
  // null data pointer is accepted together with size 0.
  WritePngChunk(0x49454E44, iend, nullptr, 0);
  const uint8_t expected[12] = {0, 0, 0, 0, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};
  EXPECT_EQ(std::memcmp(iend, expected, 12), 0);
  std::vector<Frame> frames = {Frame{6, 4, 0, 0, 0, 0, 0x0000ffff}, Frame{3, 2, 1, 1, 0, 0, 0xff0000ff}};
  LBufferedFile file;
  ASSERT_TRUE(file.Open(U16(WriteFile("framepng.apng", MakeApng(6, 4, frames))).c_str(), 3000));
  LApngPlayer player(&file);
  LSilentProgressSink sink;
  ASSERT_EQ(player.Open(sink), 0);
  LVideoFrame frame;
  ASSERT_TRUE(player.ReadFrame(frame));
  // FramePng belongs to the frame read last, so a second read is needed to get the PNG of the 3 x
  // 2 frame and not of the 6 x 4 one.
  ASSERT_TRUE(player.ReadFrame(frame));
  const std::vector<uint8_t>& png = player.FramePng();
  ASSERT_GT(png.size(), 33u);
  // The width takes bytes 16 to 19, after the signature (8) and IHDR's length and type (8); the
  // height follows in 20 to 23.
  EXPECT_EQ(png[19], 3);  // IHDR width, low byte
  EXPECT_EQ(png[23], 2);
  LImageBuffer image;
  // Decoding the bytes as an ordinary PNG shows that the frame stands on its own, without the
  // animation around it.
  ASSERT_TRUE(DecodePngToBgra(png.data(), png.size(), image));
  EXPECT_EQ(image.width, 3);
}

}  // namespace
