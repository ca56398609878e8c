// The audio encoder programs' clients: their command lines and frame sizes,
// the AAC configuration numbers, the framing they read (empty frames
// skipped, lengths past the buffer refused), and real AAC and AMR-NB output.
#include <sys/stat.h>

#include <chrono>

#include <gtest/gtest.h>

#include "EncoderTestSupport.h"
#include "Ffprobe.h"
#include "ScratchFolder.h"
#include "export/encoders/AacConfig.h"
#include "export/encoders/AudioEncoderProcess.h"
#include "export/encoders/ProcessAudioEncoder.h"

namespace {

// Joins the arguments with single spaces so that a whole command line can be compared as one
// string.
std::string Joined(LAudioProcessKind kind, int32_t rate, int32_t channels, int32_t bitrate, bool raw) {
  LStrList arguments;
  AudioEncoderArguments(kind, rate, channels, bitrate, raw, &arguments);
  std::string out;
  for (uint64_t i = 0; i < arguments.count; ++i) out += (i ? " " : "") + U8(arguments.items[i]);
  return out;
}

TEST(AudioEncoderProcess, CommandLinesFrameSizesAndModes) {
  using K = LAudioProcessKind;
  // AAC limits what it is asked for: 7 channels become 6 and a bitrate of 384 becomes 320. The raw
  // flag adds -r. For MP3 the rate is written in kHz with three decimals, and for AMR the bitrate
  // selects a mode, 9000 falling to MR74.
  EXPECT_EQ(Joined(K::kAac, 48000, 7, 384, true), "-C 6 -R 48000 -b 320 -r -X -Z -o - -");
  EXPECT_EQ(Joined(K::kAac, 44100, 2, 128, false), "-C 2 -R 44100 -b 128 -X -Z -o - -");
  EXPECT_EQ(Joined(K::kMp3, 22050, 1, 64, false), "-r -x -s 22.050 -m m -S -b 64 --cbr --nores --qvxvideo - -");
  EXPECT_EQ(Joined(K::kMp3, 48000, 2, 192, false), "-r -x -s 48.000 -m j -S -b 192 --cbr --nores --qvxvideo - -");
  EXPECT_EQ(Joined(K::kAmr, 8000, 1, 12200, false), "MR122 - -");
  EXPECT_EQ(Joined(K::kAmr, 8000, 1, 9000, false), "MR74 - -");
  int32_t bytes = 0;
  AmrModeName(12200, &bytes);
  // The size counts one header byte plus the speech bits rounded up to bytes: 244 bits for MR122
  // make 31 + 1, and 148 bits for MR74 make 19 + 1.
  EXPECT_EQ(bytes, 32);
  AmrModeName(9000, &bytes);
  EXPECT_EQ(bytes, 20);

  EncoderProgramsHere programs;
  EXPECT_EQ(LAudioEncoderProcess(K::kMp3, 22050, 1, 64, false).FrameSize(), 576);
  EXPECT_EQ(LAudioEncoderProcess(K::kMp3, 48000, 2, 192, false).FrameSize(), 1152);
  EXPECT_EQ(LAudioEncoderProcess(K::kAac, 48000, 2, 128, false).FrameSize(), 1024);
}

TEST(AacConfig, IndicesSnapsAndAudioSpecificConfig) {
  // The object type 2 sits at bit 11, the rate index at bit 7 and the channels at bit 3. For 48000
  // Hz stereo that is 0x1000 + (3 << 7) + (2 << 3) = 0x1190.
  EXPECT_EQ(AacAudioSpecificConfig(48000, 2), 0x1190);
  EXPECT_EQ(AacAudioSpecificConfig(44100, 1), 0x1208);
  // The mask 0x78 picks out the four channel bits. They are not always the plain count: 8 channels
  // are written as 7, and 7 as 8.
  EXPECT_EQ(AacAudioSpecificConfig(48000, 8) & 0x78, 7 << 3);
  EXPECT_EQ(AacAudioSpecificConfig(48000, 7) & 0x78, 8 << 3);
  struct Case {
    int32_t rate, index;
  };
  // The pairs stand on both sides of a limit: 92017 still has index 0 and 92016 has 1. The index
  // grows as the rate falls and stays at 11 for rates as low as 7000.
  for (Case c : {Case{96000, 0}, Case{92017, 0}, Case{92016, 1}, Case{46009, 3}, Case{46008, 4}, Case{11502, 9},
                 Case{11501, 10}, Case{9391, 10}, Case{9390, 11}, Case{7000, 11}})
    EXPECT_EQ(AacSampleRateIndex(c.rate), c.index) << c.rate;
  // Here the second member of Case holds the expected rate, not an index. The nearest rate wins,
  // and values outside the table go to its ends: 100000 to 96000 and 7000 to 8000.
  for (Case c : {Case{44100, 44100}, Case{46049, 44100}, Case{46050, 48000}, Case{100000, 96000}, Case{7000, 8000},
                 Case{11512, 11025}})
    EXPECT_EQ(SnapAacSampleRate(c.rate), c.index) << c.rate;  // 46050: the tie keeps the higher rate
}

// A fake "aacenc3": a zero length word, a 3-byte frame, then a length word
// past any buffer.
constexpr const char* kFakeAac = R"(#!/usr/bin/python3
import struct, sys
out = sys.stdout.buffer
out.write(struct.pack('<I', 0) + struct.pack('<I', 3) + b'abc' + struct.pack('<I', 0x7FFFFFF0) + b'x' * 16)
out.flush()
sys.stdin.buffer.read()
)";

TEST(AudioEncoderProcess, EmptyFramesAreSkippedAndOversizeLengthsRefused) {
  ScratchFolder folder;
  WriteBytes(folder.Native("aacenc3"), kFakeAac);
  // The script is started as a program, so it needs the execute permission.
  chmod(folder.Native("aacenc3").c_str(), 0755);
  EncoderProgramsHere programs(folder.Native());
  LAudioEncoderProcess process(LAudioProcessKind::kAac, 48000, 2, 128, true);
  ASSERT_FALSE(process.Failed());
  uint8_t buffer[kMostAudioFrameBytes];
  // The script waits for the end of its input before it exits, so closing the input lets it
  // finish.
  process.CloseInput();
  // The zero length is passed over within this one call, so the first result is already the 3-byte
  // frame. The next length, 0x7FFFFFF0, does not fit the buffer and gives 0, and the call after
  // that must give 0 as well.
  EXPECT_EQ(process.ReadFrame(buffer, sizeof(buffer)), 3u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 3), "abc");
  EXPECT_EQ(process.ReadFrame(buffer, sizeof(buffer)), 0u);
  EXPECT_EQ(process.ReadFrame(buffer, sizeof(buffer)), 0u);
}

TEST(AudioEncoderProcess, AProgramThatStopsReadingFailsTheWrite) {
  ScratchFolder folder;
  WriteBytes(folder.Native("aacenc3"), "#!/usr/bin/python3\nimport time\ntime.sleep(30)\n");
  chmod(folder.Native("aacenc3").c_str(), 0755);
  EncoderProgramsHere programs(folder.Native());
  // The 300 ms limit is put back right after the constructor, yet the later Write depends on it,
  // so the process has to take the value while it is being built.
  SetEncoderReadTimeoutForTesting(300);
  LAudioEncoderProcess process(LAudioProcessKind::kAac, 48000, 2, 128, true);
  SetEncoderReadTimeoutForTesting(0);
  ASSERT_FALSE(process.Failed());
  // 2 MiB is more than a pipe holds by default, so the write cannot complete while the program
  // sleeps without reading.
  std::vector<uint8_t> pcm(2 << 20);
  auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(process.Write(pcm.data(), pcm.size()));
  // The bound is far below the program's 30 second sleep, so passing it shows that the time limit
  // ended the write and not the program's exit.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
}

TEST(AudioEncoderProcess, AmrNbFromTheEncoderProgramReadsAsAmr) {
  EncoderProgramsHere programs;
  ScratchFolder folder;
  auto* process = new LAudioEncoderProcess(LAudioProcessKind::kAmr, 8000, 1, 12200, false);
  ASSERT_FALSE(process->Failed());
  EXPECT_EQ(process->FrameSize(), 160);
  auto encoder = std::make_unique<LProcessAudioEncoder>(process, 8000, 1);
  std::vector<float> tone = MakeSine(8000, 1, 8000);
  tone[100] = std::nanf("");  // becomes silence, not undefined behaviour
  tone[101] = 7.0f;           // clipped
  ASSERT_TRUE(encoder->EncodeSamples(tone.data(), 8000));
  ASSERT_TRUE(encoder->Drain());
  // An AMR file begins with this marker and the frames follow directly, which lets ffprobe
  // recognise the packets once they are joined.
  std::string file = "#!AMR\n";
  LStreamPacket packet;
  int32_t frames = 0;
  while (encoder->ReceivePacket(&packet)) {
    EXPECT_EQ(packet.size, 32);
    file.append(reinterpret_cast<const char*>(packet.data), static_cast<size_t>(packet.size));
    ++frames;
  }
  // 8000 samples in frames of 160 make exactly 50, so neither a lost nor an added frame goes
  // unnoticed.
  EXPECT_EQ(frames, 50);
  WriteBytes(folder.Native("tone.amr"), file);
  std::string probe = RunFfprobe("-show_entries stream=codec_name,sample_rate,channels -of default=nw=1",
                                 folder.Native("tone.amr"));
  EXPECT_EQ(probe, "codec_name=amr_nb\nsample_rate=8000\nchannels=1\n");
}

}  // namespace
