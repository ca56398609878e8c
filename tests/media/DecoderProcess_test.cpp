// The decoder programs over pipes: their PCM against libavcodec's own decode
// of the same streams (ffmpeg's, made with the fixtures), the AMR framing,
// and the faults that must fail a call without a hang: a program that
// announces more than the buffer, stalls, dies or speaks before any input.
#include "media/pipes/DecoderProcess.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "MediaFixtures.h"
#include "ScratchFolder.h"
#include "Utf.h"
#include "base/system/Components.h"
#include "media/components/ComponentStore.h"
#include "media/mp4/Mp4Reader.h"
#include "platform/Clock.h"

namespace {

class DecoderPrograms : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallComponentStore();
    SetComponentProgramFolder(U16(RODUVIDO_PROGRAM_FOLDER).c_str());
  }
  void TearDown() override {
    SetComponentProgramFolder(nullptr);
    SetComponentService(nullptr);
    LDecoderProcess::SetReadTimeoutForTesting(0);
  }
};

// Every packet through the process, answers joined: the audio packets of
// an MP4 file, or a raw file in chunks that cut frames anywhere.
std::string DecodeFile(LDecoderProcess* process, const std::string& file) {
  std::string pcm;
  std::vector<uint8_t> buffer(1 << 20);
  auto exchange = [&](const uint8_t* data, int64_t size) {
    EXPECT_TRUE(process->Write(data, size));
    int64_t n = process->Read(buffer.data(), static_cast<int64_t>(buffer.size()));
    pcm.append(reinterpret_cast<const char*>(buffer.data()), static_cast<size_t>(n));
  };
  if (file.ends_with(".mp4")) {
    LMp4Reader reader(U16(MediaFixture(file)).c_str(), kMp4SelectAudio);
    EXPECT_FALSE(reader.IsFailed()) << file;
    LMediaPacket packet;
    while (reader.ReadPacket(packet)) exchange(packet.data, packet.size);
  } else {
    std::string bytes = ReadBytes(MediaFixture(file));
    for (size_t at = 0; at < bytes.size(); at += 1500)
      exchange(reinterpret_cast<const uint8_t*>(bytes.data()) + at, static_cast<int64_t>(std::min<size_t>(1500, bytes.size() - at)));
  }
  return pcm;
}

// The offset (in bytes, a whole number of stereo frames) at which ours runs
// on as the reference: the reference leaves out the encoder's priming
// samples, which the container trims and a packet decoder hands out.
// skipFrames leading frames of the overlap are left out of the comparison
// (a resampler's start-up). -1 when no offset fits.
int64_t AlignedOffset(const std::string& ours, const std::string& reference, int64_t frameBytes,
                      int64_t skipFrames = 0) {
  for (int64_t offset = 0; offset <= 8192 * frameBytes && offset < static_cast<int64_t>(ours.size());
       offset += frameBytes) {
    int64_t overlap = std::min<int64_t>(static_cast<int64_t>(ours.size()) - offset, reference.size());
    int64_t skip = skipFrames * frameBytes;
    if (overlap < static_cast<int64_t>(reference.size()) / 2 || overlap <= skip) continue;
    if (std::memcmp(ours.data() + offset + skip, reference.data() + skip, static_cast<size_t>(overlap - skip)) == 0)
      return offset;
  }
  return -1;
}

TEST_F(DecoderPrograms, AacAndAc3EqualLibavcodecsDecode) {
  struct Case {
    const char* file;
    bool ac3;
    int32_t rate;
    int32_t outputRate;
    int64_t skipFrames;
  };
  const Case cases[] = {
      {"aac_stereo.mp4", false, 48000, 48000, 0},
      {"aac_mono_22050.mp4", false, 22050, 44100, 64},  // doubled rate: the resampler's start differs
      {"ac3_stereo.ac3", true, 48000, 48000, 0},
  };
  for (const Case& c : cases) {
    std::unique_ptr<LDecoderProcess> process;
    if (c.ac3) {
      process.reset(new LAc3DecoderProcess(c.rate));
    } else {
      process.reset(new LAacDecoderProcess(c.rate, 2));
    }
    ASSERT_TRUE(process->Start()) << c.file;
    EXPECT_EQ(process->OutputRate(), c.outputRate);
    EXPECT_EQ(process->Channels(), 2);
    std::string ours = DecodeFile(process.get(), c.file);
    std::string reference = ReadBytes(MediaFixture(std::string(c.file).substr(0, std::strlen(c.file) - 4) + ".s16"));
    ASSERT_GT(reference.size(), 10000u) << c.file;
    int64_t offset = AlignedOffset(ours, reference, 4, c.skipFrames);
    EXPECT_GE(offset, 0) << c.file << ": ours " << ours.size() << " bytes, reference " << reference.size();
  }
}

TEST_F(DecoderPrograms, AmrFramesAnswerThreeHundredTwentyBytesEach) {
  std::string file = ReadBytes(MediaFixture("speech.amr"));
  ASSERT_GT(file.size(), 6u);
  ASSERT_EQ(file.substr(0, 6), "#!AMR\n");
  auto* frames = reinterpret_cast<const uint8_t*>(file.data() + 6);
  int64_t size = static_cast<int64_t>(file.size() - 6);
  int64_t count = LAmrDecoderProcess::CountFrames(frames, size);
  ASSERT_EQ(count, 25);  // half a second of 20 ms frames
  EXPECT_EQ(LAmrDecoderProcess::CountFrames(frames, size - 1), -1);
  // Three 12.2 kbit/s frames (first byte 0x3C, 32 bytes each).
  std::vector<uint8_t> three(96, 0);
  three[0] = three[32] = three[64] = 0x3C;
  EXPECT_EQ(LAmrDecoderProcess::CountFrames(three.data(), 96), 3);

  LAmrDecoderProcess process;
  ASSERT_TRUE(process.Start());
  EXPECT_EQ(process.OutputRate(), 8000);
  // Packets of uneven frame counts; the header goes once, before the first.
  std::string pcm;
  std::vector<uint8_t> buffer(25 * 320);
  int64_t at = 0;
  for (int64_t take : {1, 5, 7, 12}) {
    int64_t bytes = 0;
    static constexpr int64_t kSizes[16] = {12, 13, 15, 17, 19, 20, 26, 31, 5, 0, 0, 0, 0, 0, 0, 0};
    for (int64_t k = 0; k < take; ++k) bytes += 1 + kSizes[(frames[at + bytes] >> 3) & 15];
    ASSERT_TRUE(process.Write(frames + at, bytes));
    EXPECT_EQ(process.PendingBytes(), take * 320);
    // A buffer sized below the frame count is refused, not overrun.
    if (take == 7) {
      EXPECT_EQ(process.Read(buffer.data(), 6 * 320), 0);
      break;
    }
    ASSERT_EQ(process.Read(buffer.data(), static_cast<int64_t>(buffer.size())), take * 320);
    pcm.append(reinterpret_cast<const char*>(buffer.data()), static_cast<size_t>(take * 320));
    at += bytes;
  }
  std::string reference = ReadBytes(MediaFixture("speech_amr.s16"));
  ASSERT_GE(reference.size(), pcm.size());
  EXPECT_EQ(pcm, reference.substr(0, pcm.size()));

  // A restart writes the header again: the program answers the first packet.
  ASSERT_TRUE(process.Start());
  ASSERT_TRUE(process.Write(frames, 13));  // first frame: mode 0, 13 bytes
  ASSERT_EQ(process.Read(buffer.data(), 320), 320);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer.data()), 320), reference.substr(0, 320));
}

// Stand-in programs that misbehave, in a folder of their own.
void Script(const ScratchFolder& folder, const char* name, const std::string& body) {
  WriteBytes(folder.Native(name), "#!/bin/sh\n" + body + "\n");
  chmod(folder.Native(name).c_str(), 0755);
}

TEST_F(DecoderPrograms, MisbehavingProgramsFailWithoutHanging) {
  ScratchFolder folder;
  // Reads the 8-byte length and announces 2 GB; keeps running.
  Script(folder, "a52dec3", "head -c 9 >/dev/null; printf '\\377\\377\\377\\177'; exec sleep 30");
  // Takes a packet and answers nothing (a child in its group sleeps too).
  Script(folder, "aacdec3", "sleep 30 & head -c 9 >/dev/null; exec sleep 30");
  // Dies after the first packet.
  Script(folder, "amrdec2", "head -c 19 >/dev/null; exit 3");
  SetComponentProgramFolder(folder.Path().c_str());
  LDecoderProcess::SetReadTimeoutForTesting(300);
  std::vector<uint8_t> buffer(4096);
  const uint8_t packet[1] = {0x0B};

  uint64_t start = PlatformTickCount64();
  LAc3DecoderProcess tooLong(48000);
  ASSERT_TRUE(tooLong.Start());
  ASSERT_TRUE(tooLong.Write(packet, 1));
  EXPECT_EQ(tooLong.Read(buffer.data(), static_cast<int64_t>(buffer.size())), 0);
  EXPECT_FALSE(tooLong.Write(packet, 1));  // the program was stopped

  LAacDecoderProcess stalls(48000, 2);
  ASSERT_TRUE(stalls.Start());
  ASSERT_TRUE(stalls.Write(packet, 1));
  EXPECT_EQ(stalls.Read(buffer.data(), static_cast<int64_t>(buffer.size())), 0);

  // A program that dies may be gone before the whole packet is in the pipe
  // (the write fails) or after (the read fails); the program is stopped in
  // both cases, and neither waits for the time-out.
  LAmrDecoderProcess dies;
  ASSERT_TRUE(dies.Start());
  const uint8_t frame[13] = {0x04};  // one 4.75 kbit/s frame
  if (dies.Write(frame, 13)) EXPECT_EQ(dies.Read(buffer.data(), static_cast<int64_t>(buffer.size())), 0);
  EXPECT_FALSE(dies.Write(frame, 13));

  EXPECT_LT(PlatformTickCount64() - start, 3000u);

  // Cancel from outside ends a read at once, before the time-out.
  LDecoderProcess::SetReadTimeoutForTesting(20000);
  LAacDecoderProcess cancelled(48000, 2);
  ASSERT_TRUE(cancelled.Start());
  ASSERT_TRUE(cancelled.Write(packet, 1));
  cancelled.Cancel();
  start = PlatformTickCount64();
  EXPECT_EQ(cancelled.Read(buffer.data(), static_cast<int64_t>(buffer.size())), 0);
  EXPECT_LT(PlatformTickCount64() - start, 2000u);

  // A program that never reads its input: a packet larger than the pipe
  // holds fails at the time-out instead of blocking the writer.
  LDecoderProcess::SetReadTimeoutForTesting(300);
  ScratchFolder deaf;
  Script(deaf, "a52dec3", "exec sleep 30");
  SetComponentProgramFolder(deaf.Path().c_str());
  LAc3DecoderProcess neverReads(48000);
  ASSERT_TRUE(neverReads.Start());
  std::vector<uint8_t> large(1 << 21, 0x0B);
  start = PlatformTickCount64();
  EXPECT_FALSE(neverReads.Write(large.data(), static_cast<int64_t>(large.size())));
  EXPECT_LT(PlatformTickCount64() - start, 2000u);

  // A program that shuts its input and runs on: a packet larger than the
  // pipe fails once the input is seen broken, and the program is stopped
  // then, not waited for when the process is closed.
  LDecoderProcess::SetReadTimeoutForTesting(20000);
  Script(deaf, "amrdec2", "exec 0<&-; exec sleep 30");
  std::vector<uint8_t> frames(400 * 13, 0);
  for (size_t at = 0; at < frames.size(); at += 13) frames[at] = 0x04;
  start = PlatformTickCount64();
  {
    LAmrDecoderProcess brokenInput;
    ASSERT_TRUE(brokenInput.Start());
    EXPECT_FALSE(brokenInput.Write(frames.data(), static_cast<int64_t>(frames.size())));
    EXPECT_FALSE(brokenInput.Write(frames.data(), 13));
  }
  EXPECT_LT(PlatformTickCount64() - start, 2000u);
}

TEST_F(DecoderPrograms, StartNeedsTheProgramInTheInstallFolder) {
  ScratchFolder folder;
  SetComponentProgramFolder(folder.Path().c_str());
  LAc3DecoderProcess missing(48000);
  EXPECT_FALSE(missing.Start());
  EXPECT_FALSE(missing.Write(reinterpret_cast<const uint8_t*>("x"), 1));
  LPipedProcess none;
  EXPECT_TRUE(IsPipedProcessFinished(none));
}

}  // namespace
