/*
 * Checks which decoders a file is offered to, in what order, and what the caller gets when one
 * succeeds, fails, cancels or never ends. Test doubles take the place of the decoder services and
 * record their calls in gCalls; on code 0 the program and job doubles also write gProgramWav as
 * their output. A test sets the result codes, opens a file through the fixture's Open and compares
 * the recorded calls and the resulting stream. The services, the component finder and the
 * temporary folder are process-wide, so SetUp installs them for each test and TearDown takes them
 * out again.
 */
#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "AudioTestSupport.h"
#include "MemoryStreams.h"
#include "audio/AudioStream.h"
#include "audio/files/AudioFileOpener.h"
#include "audio/files/AudioOpenerServices.h"
#include "audio/files/TempWavPath.h"
#include "base/system/Components.h"
#include "platform/File.h"
#include "tests/base/RecordingSink.h"

namespace {

// What the doubles saw, in order: "program:<ext>", "job:<name>", "mf",
// "wm", "ffmpeg"; and the temporary path each was given.
std::vector<std::string> gCalls;
std::vector<std::u16string> gTempPaths;
// 0 means decoded and 1 cancelled. 2 says that this decoder could not do it, and the opener
// normally goes on to the next one.
int32_t gProgramCode = 2;
int32_t gJobCode = 2;
bool gProtected = false;
std::u16string gProgramOutput;  // a program that picks its own output writes this path
std::string gProgramWav;        // bytes the program writes

// Keeps the low byte of each character, which is right only for ASCII text such as these names and
// paths. Null gives an empty string.
std::string Narrow(const char16_t* s) {
  std::string out;
  for (; s && *s; ++s) out += static_cast<char>(*s);
  return out;
}

int32_t ProgramDouble(const char16_t* program, const char16_t* extension, const char16_t* path,
                      const char16_t* tempPath, char16_t* own, LAudioOpenContext*) {
  // A program without a name of its own is recorded by the file's extension: "program:.ogg" beside
  // "program:soxdec".
  gCalls.push_back("program:" + (program ? Narrow(program) : Narrow(extension)));
  gTempPaths.emplace_back(tempPath);
  if (gProgramCode == 0) {
    std::u16string target = gProgramOutput.empty() ? std::u16string(tempPath) : gProgramOutput;
    // A program that chooses its own output reports the path through own, and the bytes go there
    // instead of to tempPath.
    if (!gProgramOutput.empty()) std::copy(gProgramOutput.begin(), gProgramOutput.end(), own);
    WriteBytes(Narrow(target.c_str()), gProgramWav);
  }
  return gProgramCode;
}
int32_t JobDouble(const char16_t* job, const void* block, uint32_t size, LAudioOpenContext*) {
  gCalls.push_back("job:" + Narrow(job));
  // The block is read as two equal fields of 16-bit characters, each size / 2 bytes or size / 4
  // characters long. Two fields of 780 characters make 3120 bytes, and the second, the output
  // path, starts at character 3120 / 4 = 780.
  uint32_t field = size / 4;
  gTempPaths.emplace_back(static_cast<const char16_t*>(block) + field);
  if (gJobCode == 0) WriteBytes(Narrow(static_cast<const char16_t*>(block) + field), gProgramWav);
  return gJobCode;
}
bool ProtectedDouble(const char16_t*) {
  gCalls.push_back("wm");
  return gProtected;
}
void MfDouble(LAudioSourceRef* out, const char16_t*) {
  gCalls.push_back("mf");
  *out = LAudioSourceRef::CreateSilence(kAudioStateNoDecoder);
}
int64_t gFfmpegFrames = 3000;
bool gFfmpegLive = false;
void FfmpegDouble(LAudioSourceRef* out, const char16_t*, int32_t index, char16_t*) {
  gCalls.push_back("ffmpeg:" + std::to_string(index));
  auto* source = new LFunctionSource(22050, 2, gFfmpegFrames, [](int64_t f, int c) { return (f % 100) / 200.0f; });
  source->live = gFfmpegLive;
  *out = LAudioSourceRef(source);
}
// Reports each component as found under a made-up path, so the routing does not depend on what is
// installed on the machine.
bool FindDouble(const char16_t* name, char16_t* path) {
  path[0] = u'x';
  path[1] = 0;
  return true;
}
// Returns the code for a cancel and leaves the output stream alone.
int32_t CancelReader(LAudioSourceRef* out, const char16_t*, LAudioOpenContext*) {
  gCalls.push_back("rawdialog");
  return 1;
}

class AudioFileOpener : public ::testing::Test {
 protected:
  void SetUp() override {
    gCalls.clear();
    gTempPaths.clear();
    // With both codes at 2 a file falls through the whole chain unless a test says otherwise.
    gProgramCode = gJobCode = 2;
    gProtected = false;
    gProgramOutput.clear();
    gFfmpegFrames = 3000;
    gFfmpegLive = false;
    // 800 frames, against the 3000 of the FFmpeg double, so the length of an opened stream tells
    // which of them made it.
    gProgramWav = PcmWav(1, 8000, std::vector<int16_t>(800, 1000));
    LAudioOpenerServices s;
    s.openMfAudio = MfDouble;
    s.decodeWithProgram = ProgramDouble;
    s.runHelperJob = JobDouble;
    s.isProtectedWindowsMedia = ProtectedDouble;
    s.openFfmpegAudio = FfmpegDouble;
    SetAudioOpenerServices(&s);
    // Static so that the address handed over stays valid after SetUp returns.
    static const LComponentService components{FindDouble, nullptr};
    SetComponentService(&components);
    LTempWavPath::SetFolderForTesting(U16(temp.Native()).c_str());
    context.progress = &progress;
  }
  void TearDown() override {
    SetAudioOpenerServices(nullptr);
    SetComponentService(nullptr);
    LTempWavPath::SetFolderForTesting(nullptr);
    SetAudioDecodeTimeLimitForTesting(0);
  }
  // Empty bytes write no file, so the opener is given a name that does not exist, as in the
  // missing.voc case.
  int32_t Open(const std::string& name, const std::string& bytes) {
    if (!bytes.empty()) WriteBytes(folder.Native(name), bytes);
    return OpenAudioFileSource(&stream, folder.Path(name).c_str(), &context);
  }

  ScratchFolder folder, temp;
  RecordingSink progress;
  LAudioOpenContext context;
  LAudioSourceRef stream;
};

TEST_F(AudioFileOpener, ExtensionsAreLowerCasedAfterTheLastSeparator) {
  // Only the last dot after the last separator counts, so the dot in "old.tracks" is ignored and
  // "c.Tar.GZ" gives ".gz". A name that begins with a dot is extension as a whole.
  struct {
    const char16_t* path;
    const char16_t* extension;
  } cases[] = {{u"C:\\old.tracks\\song", u""}, {u"/music/SONG.WAV", u".wav"}, {u"/a.b/c.Tar.GZ", u".gz"},
               {u"noext", u""}, {u"/x/.Hidden", u".hidden"}};
  for (auto& c : cases) {
    char16_t out[260];
    AudioFileExtension(c.path, out);
    EXPECT_EQ(std::u16string(out), std::u16string(c.extension));
  }
  EXPECT_EQ(Open("SONG.WAV", PcmWav(1, 8000, {1, 2, 3})), 0);
  EXPECT_EQ(stream->GetLength(), 3);
  // No double was asked: the upper-case extension still led to the program's own WAV reader.
  EXPECT_TRUE(gCalls.empty());
  // A folder's dot is no extension: straight to the fallbacks, the child decode first.
  EXPECT_EQ(Open("song", "junk"), 0);
  EXPECT_EQ(gCalls, (std::vector<std::string>{"job:DirectXAudioDecoding", "ffmpeg:-1"}));
}

TEST_F(AudioFileOpener, RoutingOfTheFallbacks) {
  // The lists are compared as a whole, so order counts as much as content. The program and job
  // doubles return 2 throughout, so each row shows the full chain down to the FFmpeg double, which
  // opens anything and makes the result 0.
  struct LCase {
    const char* name;
    std::string bytes;
    std::vector<std::string> calls;
  } cases[] = {
      // The other maker's VOC goes to its program; an unopenable one does not.
      {"a.voc", std::string("RCAvox") + "_VOC_File" + std::string(20, '\0'),
       {"program:devoc", "program:soxdec", "job:DirectXAudioDecoding", "ffmpeg:-1"}},
      {"missing.voc", "", {"program:soxdec", "job:DirectXAudioDecoding", "ffmpeg:-1"}},
      {"a.opus", "x", {"ffmpeg:-1"}},
      {"a.ogg", "x", {"program:.ogg", "job:DirectXAudioDecoding", "ffmpeg:-1"}},
      {"riff.act", "RIFFxxxx", {"job:DirectXAudioDecoding", "ffmpeg:-1"}},
      {"other.act", "ABCDxxxx", {"program:.act", "job:DirectXAudioDecoding", "ffmpeg:-1"}},
      {"a.mp2", "x", {"mf", "program:soxdec", "job:DirectXAudioDecoding", "ffmpeg:-1"}},
      // Layer II saved as ".mp3": our reader refuses it, the platform role
      // is asked; other ".mp3" and ".flac" files our readers refuse go on.
      {"layer2.mp3", std::string("\xFF\xFD\xA0\xC4", 4) + std::string(400, '\0'),
       {"mf", "program:soxdec", "job:DirectXAudioDecoding", "ffmpeg:-1"}},
      {"junk.mp3", "x", {"program:soxdec", "job:DirectXAudioDecoding", "ffmpeg:-1"}},
      {"junk.flac", "x", {"program:soxdec", "job:DirectXAudioDecoding", "ffmpeg:-1"}},
      {"a.wv", "x", {"program:wavpackdec", "ffmpeg:-1"}},
      {"a.wma", "x", {"job:DirectXAudioDecoding", "wm", "ffmpeg:-1"}},
  };
  for (const LCase& c : cases) {
    SCOPED_TRACE(c.name);
    gCalls.clear();
    EXPECT_EQ(Open(c.name, c.bytes), 0);
    EXPECT_EQ(gCalls, c.calls);
    // The FFmpeg stream went through a temporary WAV file at 16 bits.
    EXPECT_EQ(stream->GetLength(), 3000);
    EXPECT_EQ(stream->sampleRate, 22050);
  }
  gCalls.clear();
  // Protected media ends the chain: the check answers yes after the job has failed, FFmpeg is not
  // asked, and the result is 2.
  gProtected = true;
  EXPECT_EQ(Open("p.wma", "x"), 2);
  EXPECT_EQ(gCalls, (std::vector<std::string>{"job:DirectXAudioDecoding", "wm"}));
  EXPECT_NE(stream->state, kAudioStateUsable);
  gCalls.clear();
  EXPECT_EQ(Open("a.mpdp", "x"), 2);
}

TEST_F(AudioFileOpener, DecodedFilesAndCancels) {
  gProgramCode = 0;
  EXPECT_EQ(Open("a.ogg", "x"), 0);
  EXPECT_EQ(stream->GetLength(), 800);
  // The first recorded path is the one given to the program whose output became the stream.
  std::string decoded = Narrow(gTempPaths[0].c_str());
  EXPECT_EQ(access(decoded.c_str(), F_OK), 0);
  stream.Reset();  // the temporary file goes with its stream
  EXPECT_NE(access(decoded.c_str(), F_OK), 0);

  // A program that picks its own output (the QCP decoder).
  gProgramOutput = U16(temp.Native("own.wav"));
  EXPECT_EQ(Open("a.qcp", "x"), 0);
  EXPECT_EQ(stream->GetLength(), 800);

  // A cancel becomes the result of the whole opening, where a 2 would have let the opener try
  // further decoders.
  gProgramCode = 1;
  EXPECT_EQ(Open("b.qcp", "x"), 1);
  EXPECT_NE(stream->state, kAudioStateUsable);

  // A cancelled options dialog opens nothing and goes no further.
  RegisterAudioExtensionReader(u".raw", CancelReader);
  gCalls.clear();
  EXPECT_EQ(Open("a.raw", "x"), 1);
  EXPECT_EQ(gCalls, std::vector<std::string>{"rawdialog"});
  // The table of readers is process-wide and TearDown does not touch it, so the entry is taken out
  // here.
  RegisterAudioExtensionReader(u".raw", nullptr);

  gCalls.clear();
  // Set before the opening starts, so not even the first decoder may be called.
  progress.cancelled = true;
  EXPECT_EQ(Open("c.m4a", "x"), 1);
  EXPECT_TRUE(gCalls.empty());
}

TEST_F(AudioFileOpener, AmrOutputIsReadAsRawSpeechWithoutTouchingSettings) {
  gProgramCode = 0;
  // There is no WAV header in these bytes, so the rate of 8000 and the sample format must come
  // from the opener. 1600 bytes at 2 bytes a frame give the 800 frames.
  gProgramWav = std::string(1600, '\x10');  // 800 frames of 16-bit mono
  EXPECT_EQ(Open("a.amr", "x"), 0);
  EXPECT_EQ(stream->sampleRate, 8000);
  EXPECT_EQ(stream->GetLength(), 800);
  // The result 2 shows that a failed AMR decode does not go on to FFmpeg, whose double would have
  // opened the file and returned 0.
  gProgramCode = 5;
  EXPECT_EQ(Open("b.amr", "x"), 2);
}

TEST_F(AudioFileOpener, TemporaryNamesSkipHeldFilesAndLongPathsAreRefused) {
  std::string held = temp.Native("Temp1.wav");
  WriteBytes(held, "old");
  // Opened without sharing, so the name cannot be taken over and the next number is used.
  LFileHandle holder = PlatformCreateFile(U16(held).c_str(), kFileAccessRead, kFileShareNone, kFileOpenExisting);
  ASSERT_NE(holder, kInvalidFileHandle);
  EXPECT_EQ(Open("a.xyz", "x"), 0);
  ASSERT_FALSE(gTempPaths.empty());
  EXPECT_EQ(gTempPaths[0], U16(temp.Native("Temp2.wav")));
  PlatformCloseFile(holder);
  // A file left over and not held is replaced.
  {
    LTempWavPath path;
    ASSERT_TRUE(path.Reserve());
    EXPECT_EQ(std::u16string(path.Path()), U16(temp.Native("Temp1.wav")));
    LTempWavPath second;  // while the first holds its lock
    ASSERT_TRUE(second.Reserve());
    EXPECT_NE(std::u16string(second.Path()), std::u16string(path.Path()));
  }

  // A path too long for the child's 780-character field is not cut: the job is not run.
  gCalls.clear();
  std::string deep = folder.Native("");
  // Four such folders add 4 * 201 = 804 characters, past the 780 on their own, while each name
  // stays below the usual limit of 255 for one path component.
  std::string name(200, 'n');
  for (int i = 0; i < 4; ++i) {
    deep += name + "/";
    mkdir(deep.c_str(), 0755);
  }
  WriteBytes(deep + "a.xyz", "x");
  EXPECT_EQ(OpenAudioFileSource(&stream, U16(deep + "a.xyz").c_str(), &context), 0);
  // The overlong path costs only the job; the chain goes on and FFmpeg still opens the file.
  EXPECT_EQ(gCalls, std::vector<std::string>{"ffmpeg:-1"});
}

TEST_F(AudioFileOpener, FfmpegDecodeHasATimeLimit) {
  // With no frames and live set, the source neither delivers nor ends, so only the time limit can
  // stop the copy into the temporary WAV file.
  gFfmpegFrames = 0;
  gFfmpegLive = true;  // never ends
  SetAudioDecodeTimeLimitForTesting(300);
  EXPECT_EQ(Open("a.opus", "x"), 2);
  EXPECT_NE(stream->state, kAudioStateUsable);
}

}  // namespace
