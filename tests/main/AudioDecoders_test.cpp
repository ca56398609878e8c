// The audio opener's decoder programs and child-process decodes as the
// program runs them: the one decoder program standing for the decoder
// components, judged by Debian's oggdec and opusdec, and the program's own
// child role ("-exe DSSDecode", "-exe DirectXAudioDecoding").
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ScratchFolder.h"
#include "Utf.h"
#include "audio/AudioStream.h"
#include "audio/decoders/ChildDecodeJobs.h"
#include "audio/decoders/DecoderPrograms.h"
#include "audio/files/AudioFileOpener.h"
#include "audio/files/TempWavPath.h"
#include "base/system/HelperProcess.h"
#include "base/system/HelperProtocol.h"
#include "base/system/ProcessPipes.h"
#include "base/threads/ProgressSink.h"
#include "platform/Pipe.h"
#include "platform/Process.h"
#include "base/threads/SilentProgressSink.h"
#include "main/ProgramServices.h"
#include "media/components/ComponentStore.h"

// Every child copy of the program these tests start (the audio opener's
// child decodes included) is the program itself, never the test program.
const bool kChildIsTheProgram = [] {
  SetChildDecodeProgramForTesting(U16(RODUVIDO_PROGRAM_FOLDER "/roduvido").c_str());
  return true;
}();

namespace {

bool Shell(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

std::string ReadFile(const std::string& path) {
  std::string out;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return out;
  char buffer[65536];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) out.append(buffer, n);
  std::fclose(f);
  return out;
}

struct WavFacts {
  uint16_t tag = 0, channels = 0, bits = 0;
  uint32_t rate = 0;
  std::string data;
};

// The format and the first "data" chunk of a WAV file.
WavFacts ReadWav(const std::string& path) {
  WavFacts facts;
  std::string bytes = ReadFile(path);
  auto u32 = [&](size_t at) {
    uint32_t v;
    std::memcpy(&v, bytes.data() + at, 4);
    return v;
  };
  for (size_t at = 12; at + 8 <= bytes.size();) {
    uint32_t size = u32(at + 4);
    std::string id = bytes.substr(at, 4);
    if (id == "fmt " && at + 24 <= bytes.size()) {
      std::memcpy(&facts.tag, bytes.data() + at + 8, 2);
      std::memcpy(&facts.channels, bytes.data() + at + 10, 2);
      facts.rate = u32(at + 12);
      std::memcpy(&facts.bits, bytes.data() + at + 22, 2);
    } else if (id == "data") {
      facts.data = bytes.substr(at + 8, std::min<size_t>(size, bytes.size() - at - 8));
      break;
    }
    at += 8 + size + (size & 1);
  }
  return facts;
}

std::vector<int16_t> Samples16(const WavFacts& wav) {
  std::vector<int16_t> out(wav.data.size() / 2);
  std::memcpy(out.data(), wav.data.data(), out.size() * 2);
  return out;
}

// A sink whose waits really wait, cancelling once asked to.
class CountingSink : public LSilentProgressSink {
 public:
  bool IsCancelled() override { return cancelAfterProgress && reports > 0; }
  void SetProgress(double) override { ++reports; }
  void SetText(const char16_t*, int32_t) override { ++reports; }
  bool cancelAfterProgress = false;
  int reports = 0;
};

class AudioDecodersTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { RegisterProgramServices(); }
  void SetUp() override {
    SetComponentProgramFolder(U16(RODUVIDO_PROGRAM_FOLDER).c_str());
    LTempWavPath::SetFolderForTesting(U16(temp.Native()).c_str());
    context.progress = &quiet;
  }
  void TearDown() override {
    SetComponentProgramFolder(nullptr);
    LTempWavPath::SetFolderForTesting(nullptr);
  }

  // The audio file opener as the program runs it.
  int32_t Open(const std::string& path, LAudioSourceRef* stream) {
    return OpenAudioFileSource(stream, U16(path).c_str(), &context);
  }
  std::string WriteFile(const std::string& name, const std::string& bytes) {
    std::string path = folder.Native(name);
    FILE* f = std::fopen(path.c_str(), "wb");
    EXPECT_TRUE(f);
    if (f) {
      std::fwrite(bytes.data(), 1, bytes.size(), f);
      std::fclose(f);
    }
    return path;
  }

  std::string Make(const std::string& name, const std::string& ffmpegArguments) {
    std::string path = folder.Native(name);
    EXPECT_TRUE(Shell("ffmpeg -nostdin -v error -y " + ffmpegArguments + " '" + path + "'")) << name;
    return path;
  }

  // The child role of the program on a block of two path fields.
  int32_t RunJob(const char16_t* job, const std::string& source, const std::string& output, uint32_t field,
                 LProgressSink* sink) {
    std::vector<char16_t> block(2 * field, 0);
    std::u16string a = U16(source), b = U16(output);
    std::copy(a.begin(), a.end(), block.begin());
    std::copy(b.begin(), b.end(), block.begin() + field);
    int32_t result = -1;
    RunSelfAsHelper(&result, sink, block.data(), static_cast<uint32_t>(block.size() * 2), job, true,
                    U16(RODUVIDO_PROGRAM_FOLDER "/roduvido").c_str());
    return result;
  }

  ScratchFolder folder, temp;  // temp: the opener's temporary WAV files
  LSilentProgressSink quiet;
  LAudioOpenContext context;
};

// The decoder program standing for "oggdec" and "opusdecoder" writes what
// Debian's oggdec and opusdec write, within one step of 16 bits.
TEST_F(AudioDecodersTest, PluginDecoderMatchesOggdecAndOpusdec) {
  ASSERT_TRUE(Shell("command -v oggdec") && Shell("command -v opusdec"))
      << "oggdec and opusdec judge this test: install vorbis-tools and opus-tools (scripts/packages.txt)";
  const std::string tone = "-f lavfi -i 'aevalsrc=0.5*sin(2*PI*440*t)|0.3*sin(2*PI*660*t):s=48000:d=3'";
  struct Case {
    const char* name;
    const char* codec;
    std::string judge;  // writes "$REF"
  };
  std::string ogg = Make("tone.ogg", tone + " -c:a libvorbis");
  std::string opus = Make("tone.opus", tone + " -c:a libopus");
  const Case cases[] = {{"tone.ogg", "vorbis", "oggdec -Q -o '" + folder.Native("ref_ogg.wav") + "' '" + ogg + "'"},
                        {"tone.opus", "opus",
                         "opusdec --quiet --no-dither '" + opus + "' '" + folder.Native("ref_opus.wav") + "'"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(Shell(c.judge));
    std::string ours = folder.Native(std::string("ours_") + c.codec + ".wav");
    LSilentProgressSink sink;
    ASSERT_EQ(DecodeWithPlugin(&sink, folder.Path(c.name).c_str(), U16(ours).c_str()), 0);
    WavFacts got = ReadWav(ours);
    WavFacts expected = ReadWav(folder.Native(std::string("ref_") + (c.codec[0] == 'v' ? "ogg" : "opus") + ".wav"));
    EXPECT_EQ(got.tag, 1);
    EXPECT_EQ(got.channels, expected.channels);
    EXPECT_EQ(got.rate, expected.rate);
    std::vector<int16_t> a = Samples16(got), b = Samples16(expected);
    ASSERT_EQ(a.size(), b.size());
    int worst = 0;
    for (size_t i = 0; i < a.size(); ++i) worst = std::max(worst, std::abs(a[i] - b[i]));
    EXPECT_LE(worst, 1);
  }
}

// The opener's whole road for an ".ogg": the decoder program's WAV read
// back through the temporary-file stream, which deletes it.
TEST_F(AudioDecodersTest, OggOpensThroughTheDecoderProgram) {
  std::string ogg = Make("road.ogg", "-f lavfi -i 'sine=frequency=440:sample_rate=44100:duration=1' -c:a libvorbis");
  LAudioSourceRef stream;
  ASSERT_EQ(Open(ogg, &stream), 0);
  EXPECT_EQ(stream->sampleRate, 44100);
  EXPECT_EQ(stream->GetLength(), 44100);
  struct stat st;
  EXPECT_EQ(stat(temp.Native("Temp1.wav").c_str(), &st), 0);
  stream.Reset();
  EXPECT_NE(stat(temp.Native("Temp1.wav").c_str(), &st), 0);
}

TEST_F(AudioDecodersTest, ChildJobsRefuseShortInputAndUnknownNames) {
  CountingSink sink;
  int32_t result = -1;
  const std::u16string program = U16(RODUVIDO_PROGRAM_FOLDER "/roduvido");
  {
    // The job reads 1040 bytes; 1000 arrive and the input ends: failed,
    // with no decoding (nothing is said before the final message).
    LStrList arguments;
    arguments.Add(program.c_str());
    arguments.Add(u"-exe");
    arguments.Add(u"DSSDecode");
    LProcessPipes pipes;
    ASSERT_TRUE(StartProcessWithPipes(arguments, 4096, 65536, &pipes));
    uint8_t bytes[1000] = {};
    PlatformWritePipe(pipes.input, bytes, sizeof bytes, nullptr);
    PlatformCloseFile(pipes.input);
    pipes.input = kInvalidFileHandle;
    std::string answer;
    uint8_t piece[4096];
    for (uint64_t got = 0; PlatformReadPipe(pipes.output, piece, sizeof piece, &got) && got > 0;)
      answer.append(reinterpret_cast<char*>(piece), got);
    ASSERT_EQ(answer.size(), 1u + 1040u);
    EXPECT_EQ(answer[0], static_cast<char>(kHelperFailed));
    ASSERT_EQ(PlatformWaitForHandle(pipes.process, kWaitInfinite), kPlatformWaitObject0);
    uint32_t exitCode = 0;
    EXPECT_TRUE(PlatformGetExitCodeProcess(pipes.process, &exitCode));
    EXPECT_EQ(exitCode, 1u);
    pipes.Close();
  }
  uint8_t block[1040] = {};
  RunSelfAsHelper(&result, &sink, block, sizeof block, u"NoSuchJob", true, program.c_str());
  EXPECT_EQ(result, 2);
  // Paths that do not end inside their fields are refused, not read past.
  std::vector<char16_t> unterminated(1040 / 2, u'a');
  RunSelfAsHelper(&result, &sink, unterminated.data(), 1040, u"DSSDecode", true, program.c_str());
  EXPECT_EQ(result, 2);
  // A file that is no DSS recording.
  std::string wav = Make("not.dss", "-f lavfi -i sine=duration=0.1 -f wav");
  EXPECT_EQ(RunJob(u"DSSDecode", wav, folder.Native("out.wav"), kDssDecodeField, &sink), 2);
  struct stat st;
  EXPECT_NE(stat(folder.Native("out.wav").c_str(), &st), 0);
}

// Of a video file the child decodes the audio alone, as ffmpeg decodes it.
TEST_F(AudioDecodersTest, ChildDecodeOfAVideoFileGivesItsAudio) {
  std::string movie = Make("movie.mp4",
                           "-f lavfi -i testsrc=size=160x120:rate=25:duration=2 -f lavfi -i "
                           "'sine=frequency=550:sample_rate=48000:duration=2' -ac 2 -c:v libx264 -preset ultrafast "
                           "-pix_fmt yuv420p -c:a pcm_s16le -f mov");
  CountingSink sink;
  std::string output = folder.Native("movie.wav");
  ASSERT_EQ(RunJob(u"DirectXAudioDecoding", movie, output, kDirectXDecodeField, &sink), 0);
  WavFacts wav = ReadWav(output);
  EXPECT_EQ(wav.channels, 2);
  EXPECT_EQ(wav.rate, 48000u);
  ASSERT_TRUE(Shell("ffmpeg -nostdin -v error -y -i '" + movie + "' -vn -f f32le '" + folder.Native("ref.f32") + "'"));
  std::string ref = ReadFile(folder.Native("ref.f32"));
  ASSERT_EQ(wav.bits, 32);
  ASSERT_EQ(wav.data.size(), ref.size());
  EXPECT_EQ(wav.data, ref);
}

// A cancelled child decode ends at once with 1; the child goes away.
TEST_F(AudioDecodersTest, CancelledChildDecodeEnds) {
  std::string longTone =
      Make("long.mka", "-f lavfi -i 'sine=frequency=300:sample_rate=48000:duration=200' -c:a flac -f matroska");
  CountingSink sink;
  sink.cancelAfterProgress = true;
  EXPECT_EQ(RunJob(u"DirectXAudioDecoding", longTone, folder.Native("long.wav"), kDirectXDecodeField, &sink), 1);
  EXPECT_GT(sink.reports, 0);
}

// A DSS recording made here (a header that FFmpeg's dss demuxer reads, the
// standard-play codec, frames of arbitrary bits) opens through the opener's
// "DSSDecode" child as ffmpeg's dss_sp decodes it.
TEST_F(AudioDecodersTest, DssOpensThroughTheChildAsFfmpegDecodesIt) {
  std::string dss(1024, '1');  // the header's text and date fields
  dss[0] = 2;
  dss.replace(1, 3, "dss");
  dss[0x2A4] = 0;  // the codec: standard play
  uint32_t seed = 5;
  for (int block = 0; block < 40; ++block) {
    std::string b(512, 0);
    for (size_t i = 6; i < b.size(); ++i) b[i] = static_cast<char>((seed = seed * 1103515245u + 12345u) >> 24);
    b[3] = static_cast<char>(0xFF);
    dss += b;
  }
  std::string path = WriteFile("memo.dss", dss);
  ASSERT_TRUE(Shell("ffmpeg -nostdin -v error -y -i '" + path + "' -f f32le '" + folder.Native("memo.f32") + "'"));
  std::string ref = ReadFile(folder.Native("memo.f32"));
  ASSERT_GT(ref.size(), 0u);

  LAudioSourceRef stream;
  ASSERT_EQ(Open(path, &stream), 0);
  EXPECT_EQ(stream->sampleRate, 11025);
  EXPECT_EQ(stream->channels, 1);
  ASSERT_EQ(stream->GetLength() * 4, static_cast<int64_t>(ref.size()));
  std::vector<float> got(static_cast<size_t>(stream->GetLength()));
  stream->Read(got.data(), stream->GetLength());
  std::vector<float> expected(got.size());
  std::memcpy(expected.data(), ref.data(), ref.size());
  // The same decoder on both sides; the sample conversions on the way out
  // may differ in the last bits of a 16-bit sample.
  double worst = 0;
  for (size_t i = 0; i < got.size(); ++i) worst = std::max(worst, std::fabs(double(got[i]) - expected[i]));
  EXPECT_LE(worst, 2.0 / 32768);
}

// Dictation formats without a decoder here fail cleanly: DVS (its decoder
// library is not available) and DS2 (the speech codec's tables are not).
TEST_F(AudioDecodersTest, DictationFilesWithoutADecoderFailCleanly) {
  std::string ds2(512, '\0');
  ds2[0] = 1;
  ds2.replace(1, 3, "ds2");
  ds2 += std::string(512, '\x11');
  for (const auto& [name, bytes] : {std::pair<std::string, std::string>{"memo.dvs", std::string(4096, '\x5A')},
                                    std::pair<std::string, std::string>{"memo.ds2", ds2}}) {
    SCOPED_TRACE(name);
    LAudioSourceRef stream;
    EXPECT_EQ(Open(WriteFile(name, bytes), &stream), 2);
    EXPECT_NE(stream->state, kAudioStateUsable);
  }
}

// The opener's child decodes run under the decode time limit.
TEST_F(AudioDecodersTest, ChildDecodeHasATimeLimit) {
  std::string longTone =
      Make("limit.mka", "-f lavfi -i 'sine=frequency=300:sample_rate=48000:duration=200' -c:a flac -f matroska");
  std::vector<char16_t> block(2 * kDirectXDecodeField, 0);
  std::u16string a = U16(longTone), b = folder.Path("limit.wav");
  std::copy(a.begin(), a.end(), block.begin());
  std::copy(b.begin(), b.end(), block.begin() + kDirectXDecodeField);
  SetAudioDecodeTimeLimitForTesting(1);
  EXPECT_EQ(RunHelperJobForOpener(u"DirectXAudioDecoding", block.data(), static_cast<uint32_t>(block.size() * 2),
                                  &context),
            2);
  SetAudioDecodeTimeLimitForTesting(0);
}

}  // namespace
