// The H.264/H.265 encoder clients: the open blocks they send, and how they
// stand a scripted fake encoder program that answers short, with a wrong
// marker, with sizes past the shared memory, or dies: each fails the call
// without hanging. The real encoder program delivers its delayed frames one
// per call after the drain.
#include <sys/stat.h>

#include <chrono>
#include <cstring>

#include <gtest/gtest.h>

#include "EncoderTestSupport.h"
#include "ScratchFolder.h"
#include "export/encoders/EncoderProtocol.h"
#include "export/encoders/ProcessVideoEncoder.h"

namespace {

// Tests the encoder clients from the bytes they send to the packets they give back. The first test
// reads fields straight out of the open blocks. The next ones write a small Python program under
// the encoder's name and let the client start it, so each kind of bad answer can be produced at
// will and timed. The last ones check the shared picture memory on disk and run the real x264
// program, where each frame put in must come out once.
LVideoEncoderQuality Quality(int32_t step) {
  LVideoEncoderQuality q;
  q.useQualityScale = true;
  q.quality = step;
  return q;
}

double CrfOf(const uint8_t* block) {
  double crf;
  // Copied byte by byte because the field may lie at an address not aligned for a double.
  memcpy(&crf, block + kX264OpenCrf, sizeof(crf));
  return crf;
}

TEST(VideoEncoderBlocks, QualityBitrateAndProfileFields) {
  LImageFormat picture(kPixelI420, 640, 360);
  uint8_t x264[kX264OpenBlockSize];
  uint8_t x265[kX265OpenBlockSize];
  struct Case {
    int32_t step;
    double x264Crf, x265Crf;
  };
  // The same step gives different CRF values in the two encoders: step 2 is 28 for x264 and 35 for
  // x265. Steps do not run evenly either, so each one listed is checked by its number.
  for (Case c : {Case{2, 28, 35}, Case{7, 23, 28}, Case{0, 50, 50}, Case{4, 17, 24}}) {
    BuildX264OpenBlock(picture, Quality(c.step), LX264Options(), "/m", x264);
    BuildX265OpenBlock(picture, Quality(c.step), 25.0, "/m", x265);
    EXPECT_EQ(CrfOf(x264), c.x264Crf) << c.step;
    EXPECT_EQ(CrfOf(x265), c.x265Crf) << c.step;
    // In quality mode the maximum bitrate is -1, read back through a signed cast because the block
    // stores plain 32-bit words.
    EXPECT_EQ(static_cast<int32_t>(GetLe32(x264 + kX264OpenMaxBitrate)), -1);
  }
  LVideoEncoderQuality rate;
  rate.useQualityScale = false;
  rate.bitrate = 5000;
  rate.lastValue = 5;
  BuildX265OpenBlock(picture, rate, 25.0, "/m", x265);
  // 5000 kbps at 25 pictures a second is 5000000 / 25 = 200000 bits for each picture. The CRF
  // stays 0 in this mode.
  EXPECT_EQ(GetLe32(x265 + kX265OpenBitsPerFrame), 200000u);
  EXPECT_EQ(CrfOf(x265), 0.0);
  EXPECT_STREQ(reinterpret_cast<const char*>(x265 + kX265OpenPreset), "medium");
  EXPECT_EQ(GetLe32(x265 + kX265OpenMarker), kEncoderProtocolMarker);

  LX264Options options;
  options.profileIdc = 88;  // extended: not a name the encoder takes
  BuildX264OpenBlock(picture, Quality(3), options, "/m", x264);
  // A profile without a name leaves an empty string in the field, so its first byte is zero.
  EXPECT_EQ(x264[kX264OpenProfile], 0);
  options.profileIdc = 100;
  BuildX264OpenBlock(picture, Quality(3), options, "/m", x264);
  EXPECT_STREQ(reinterpret_cast<const char*>(x264 + kX264OpenProfile), "high");
  // The last byte of the name field must stay zero, so that the reader finds an end however long
  // the name is.
  EXPECT_EQ(x264[kX264OpenMemoryName + kEncoderMemoryNameBytes - 1], 0);
  EXPECT_EQ(GetLe32(x264 + kX264OpenMarker), kEncoderProtocolMarker);
}

// A fake "x264enc7x64" in Python that follows the protocol until its mode
// tells it to misbehave.
constexpr const char* kFakeEncoder = R"(#!/usr/bin/python3
import mmap, os, struct, sys, time
MODE = '%MODE%'
MARK = 0x51565845
inp, out = sys.stdin.buffer, sys.stdout.buffer
def read(n):
    b = inp.read(n)
    if len(b) != n: sys.exit(0)
    return b
def send(b):
    out.write(b); out.flush()
cmd = read(4); block = read(335)
if MODE == 'dead': sys.exit(3)
if MODE == 'short':
    send(b'\0\0\0'); sys.exit(0)
if MODE == 'stall':
    time.sleep(30); sys.exit(0)
if MODE == 'oversize':
    send(struct.pack('<II', 0x7FFFFFFF, MARK)); send(b'\0' * 64); time.sleep(30); sys.exit(0)
if MODE == 'private':
    send(struct.pack('<II', 5, MARK) + b'\0\0\0\1\x67')
else:
    send(struct.pack('<II', 0, MARK))
name = block[37:293].split(b'\0')[0]
fd = os.open(name, os.O_RDWR); shm = mmap.mmap(fd, 0)
frames = 0
while True:
    cmd = struct.unpack('<I', read(4))[0]
    if cmd == 2:
        f = read(57); frames += 1
        total, room = struct.unpack('<II', f[36:44]); t = struct.unpack('<q', f[44:52])[0]
        if MODE == 'die': sys.exit(0)
        if MODE == 'marker': send(struct.pack('<QqqB', 4, t, t, 1) + struct.pack('<I', MARK ^ 1)); continue
        if MODE == 'room': send(struct.pack('<QqqB', room + 1, t, t, 1) + struct.pack('<I', MARK)); continue
        send(struct.pack('<QqqB', 0, 0, 0, 0) + struct.pack('<I', MARK))
    elif cmd == 3:
        f = read(20)
        if frames > 0:
            shm[0:4] = struct.pack('<I', frames)
            send(struct.pack('<QqqB', 4, frames, frames, 1) + struct.pack('<I', MARK)); frames -= 1
        else:
            send(struct.pack('<QqqB', 0, 0, 0, 0) + struct.pack('<I', MARK))
    elif cmd == 4:
        read(4); send(struct.pack('<I', MARK)); sys.exit(0)
)";

// Puts the fake program in a scratch folder and opens clients against it. The script reads a
// 4-byte command and the 335-byte open block, then obeys 2 (frame), 3 (drain) and 4 (close). It
// takes the shared memory's name from bytes 37 to 292 of the block, so a change to the block's
// layout has to be made in the script as well.
class FakeEncoderTest : public ::testing::Test {
 protected:
  void UseFake(const std::string& mode) {
    std::string script = kFakeEncoder;
    // 6 is the length of the %MODE% placeholder.
    script.replace(script.find("%MODE%"), 6, mode);
    WriteBytes(folder_.Native("x264enc7x64"), script);
    // The client starts the script as a program, so it needs the execute bit.
    chmod(folder_.Native("x264enc7x64").c_str(), 0755);
    // The old object has to go first. Assigning alone would build the new one before destroying
    // the old, whose clean-up would then run after the new set-up.
    programs_.reset();
    programs_ = std::make_unique<EncoderProgramsHere>(folder_.Native());
  }
  std::unique_ptr<LX264Encoder> Open() {
    LX264Options options;
    options.globalHeader = true;
    return std::make_unique<LX264Encoder>(LImageFormat(kPixelI420, 64, 48), Quality(3), options);
  }
  static bool Encode(LX264Encoder* encoder, int64_t time) {
    LVideoFrame frame;
    MakeTestFrame(&frame, 64, 48, time, 0);
    return encoder->EncodeFrame(frame);
  }

  ScratchFolder folder_;
  std::unique_ptr<EncoderProgramsHere> programs_;
};

TEST_F(FakeEncoderTest, BrokenOpenAnswersLeaveTheEncoderFailed) {
  // "dead" exits before answering and "short" sends 3 of the 8 answer bytes. "oversize" announces
  // 0x7FFFFFFF bytes, sends 64 and sleeps for 30 s.
  for (const char* mode : {"dead", "short", "oversize"}) {
    UseFake(mode);
    auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(Open()->Failed()) << mode;
    // The limit is what catches a client that waits for the announced bytes. The encoder is a
    // temporary, so the time measured includes its destruction.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5)) << mode;
  }
}

TEST_F(FakeEncoderTest, AStalledEncoderTimesOut) {
  UseFake("stall");  // answers nothing for 30 s
  SetEncoderReadTimeoutForTesting(300);
  auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(Open()->Failed());
  // Put back to 0, or later tests in this process would run with the short limit.
  SetEncoderReadTimeoutForTesting(0);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
}

TEST_F(FakeEncoderTest, WrongAnswersToAFrameFailTheCall) {
  // All three open normally and go wrong at the first frame: "marker" flips one bit of the closing
  // marker, "room" claims one byte more than the frame message allows, and "die" exits without an
  // answer.
  for (const char* mode : {"marker", "room", "die"}) {
    UseFake(mode);
    auto encoder = Open();
    ASSERT_FALSE(encoder->Failed()) << mode;
    EXPECT_FALSE(Encode(encoder.get(), 0)) << mode;
    LStreamPacket packet;
    // After a failed frame no packet may come out, not even the one the bad answer announced.
    EXPECT_FALSE(encoder->ReceivePacket(&packet)) << mode;
  }
}

TEST_F(FakeEncoderTest, OpenAnswerPrivateDataAndDelayedPackets) {
  UseFake("private");
  auto encoder = Open();
  ASSERT_FALSE(encoder->Failed());
  uint32_t length = 0;
  const uint8_t* data = encoder->CodecPrivate(&length);
  // The fake sends a 4-byte start code and 0x67, five bytes in all.
  ASSERT_EQ(length, 5u);
  EXPECT_EQ(data[4], 0x67);

  // The script has no case for "zero", so it behaves well throughout and announces no private
  // data.
  UseFake("zero");
  encoder = Open();
  ASSERT_FALSE(encoder->Failed());
  encoder->CodecPrivate(&length);
  EXPECT_EQ(length, 0u);
  EXPECT_TRUE(Encode(encoder.get(), 0));
  EXPECT_TRUE(Encode(encoder.get(), 0));  // the same time: skipped, nothing sent
  EXPECT_TRUE(Encode(encoder.get(), 40));
  EXPECT_TRUE(Encode(encoder.get(), 80));
  LStreamPacket packet;
  // The fake answers each frame with size 0, as an encoder does that still holds its pictures
  // back.
  EXPECT_FALSE(encoder->ReceivePacket(&packet));
  EXPECT_TRUE(encoder->Drain());
  std::vector<int64_t> times;
  while (encoder->ReceivePacket(&packet)) {
    EXPECT_EQ(packet.size, 4);
    times.push_back(packet.pts);
  }
  // On each drain request the fake returns its count of frames left as the time, then counts down.
  // Three frames give 3, 2, 1; had the repeated time been sent, the list would start with 4.
  EXPECT_EQ(times, (std::vector<int64_t>{3, 2, 1}));
}

TEST(SharedPictureMemory, PrivateFolderAndNothingLeftBehind) {
  std::string folder, file;
  {
    LSharedPictureMemory memory;
    ASSERT_TRUE(memory.Create(4096));
    folder = U8(memory.folder);
    file = U8(memory.path);
    struct stat facts;
    ASSERT_EQ(stat(folder.c_str(), &facts), 0);
    // Only the owner may enter the folder, and the file check below allows no rights to group or
    // others.
    EXPECT_EQ(facts.st_mode & 0777, 0700u);
    ASSERT_EQ(stat(file.c_str(), &facts), 0);
    EXPECT_EQ(facts.st_mode & 0077, 0u);
    // rfind from position 0 finds only a match at the very start, so this checks that the file
    // lies inside the folder.
    EXPECT_EQ(file.rfind(folder + "/", 0), 0u);
  }
  // The destructor at the end of the block has to remove both the file and the folder.
  EXPECT_FALSE(Exists(file));
  EXPECT_FALSE(Exists(folder));
}

TEST(X264Program, DelayedFramesComeOutOnePerCallAfterTheDrain) {
  EncoderProgramsHere programs;
  LX264Options options;
  options.globalHeader = true;
  LImageFormat picture(kPixelI420, 160, 96);
  LX264Encoder encoder(picture, Quality(3), options);
  ASSERT_FALSE(encoder.Failed());
  uint32_t length = 0;
  const uint8_t* sets = encoder.CodecPrivate(&length);
  ASSERT_GT(length, 8u);
  // The first four bytes come before the NAL unit, whose type is in the low five bits of the next
  // byte; 7 is a sequence parameter set.
  EXPECT_EQ(sets[4] & 0x1F, 7);  // the SPS first
  int32_t packets = 0;
  LStreamPacket packet;
  for (int32_t i = 0; i < 12; ++i) {
    LVideoFrame frame;
    MakeTestFrame(&frame, 160, 96, i * 40, i);
    ASSERT_TRUE(encoder.EncodeFrame(frame));
    while (encoder.ReceivePacket(&packet)) ++packets;
  }
  EXPECT_LT(packets, 12);  // the look-ahead holds frames back
  encoder.Drain();
  int32_t drained = 0;
  while (encoder.ReceivePacket(&packet)) {
    EXPECT_GT(packet.size, 0);
    ++drained;
  }
  // Packets fetched between frames and those after the drain must add up to the 12 pictures, with
  // none lost or repeated.
  EXPECT_EQ(packets + drained, 12);
  // Once empty, the encoder has to keep saying so when it is asked again.
  EXPECT_FALSE(encoder.ReceivePacket(&packet));
}

}  // namespace
