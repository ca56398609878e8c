// The import readers: Sun ".au" files against sox's own decode, Audacity
// block files, the header's failure states, ".dart" rewrapping judged by
// ffprobe, and both reached through the audio file opener.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "AudioTestSupport.h"
#include "Ffprobe.h"
#include "audio/AudioStream.h"
#include "audio/files/AudioFileOpener.h"
#include "audio/files/AudioOpenerServices.h"
#include "audio/files/DartFile.h"
#include "audio/files/ImportReaders.h"
#include "audio/files/SndFileSource.h"
#include "audio/files/TempWavPath.h"
#include "base/threads/SilentProgressSink.h"

namespace {

// The most significant byte goes first, whatever the host's own order: 8000 (0x1F40) is appended
// as 00 00 1F 40.
void PutBE(std::string& s, uint32_t v) {
  for (int i = 3; i >= 0; --i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// A ".snd" header: big-endian words unless the block-file tag follows.
std::string SndHeader(uint32_t offset, uint32_t size, uint32_t encoding, uint32_t rate, uint32_t channels,
                      bool block = false) {
  // The offset is written as given and not derived from the header's length, so a caller can leave
  // room for an annotation before the samples.
  std::string h = block ? "dns." : ".snd";
  for (uint32_t w : {offset, size, encoding, rate, channels}) {
    if (block)
      PutLE(h, w, 4);
    else
      PutBE(h, w);
  }
  // The tag is 20 bytes long, so a block file's header grows from 24 to 44 bytes and its caller
  // passes 44 as the offset.
  if (block) h += "AudacityBlockFile112";
  return h;
}

// Failed opens are judged through the returned stream as well: callers read its state without
// testing the reference first.
LAudioSourceRef OpenSnd(const std::string& path) {
  LAudioSourceRef s;
  OpenSndFileSource(&s, U16(path).c_str());
  return s;
}

// A failed ASSERT returns from this helper only, and gtest allows it only in functions returning
// void; the calling test runs on. Mode "wb" empties an existing file, which lets the case tables
// reuse one name.
void Write(const std::string& path, const std::string& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

// Both sides decode the same file, so whatever sox lost while encoding does not count; only the
// two decoders are compared.
TEST(SndFileSource, SoxFilesDecodeWithinOneStepOfSoxsOwnDecode) {
  REQUIRE_TOOL("sox");
  struct Case {
    const char* name;
    const char* encoding;
  };
  for (const Case& c : {Case{"au_ulaw.au", "-e mu-law"}, Case{"au_alaw.au", "-e a-law"},
                        Case{"au_s8.au", "-e signed -b 8"}, Case{"au_s16.au", "-e signed -b 16"}}) {
    SCOPED_TRACE(c.name);
    const std::string path = ShellFixture(
        c.name, std::string("sox -n -r 8000 -c 2 ") + c.encoding + " -t au \"$OUT\" synth 0.5 sine 440 sine 1234 vol 0.8");
    bool ok = false;
    std::string raw = RunCommand("sox -t au '" + path + "' -t f32 -e floating-point -b 32 -", &ok);
    ASSERT_TRUE(ok);
    // The f32 output has no header, so every four bytes are one float: 0.5 s of stereo at 8000 Hz
    // gives 4000 frames, 8000 floats.
    std::vector<float> reference(raw.size() / 4);
    std::memcpy(reference.data(), raw.data(), reference.size() * 4);
    LAudioSourceRef stream = OpenSnd(path);
    ASSERT_EQ(stream->state, kAudioStateUsable);
    EXPECT_EQ(stream->sampleRate, 8000);
    EXPECT_EQ(stream->channels, 2);
    std::vector<float> ours = ReadToEnd(stream.get());
    ASSERT_EQ(ours.size(), reference.size());
    float worst = 0;
    for (size_t i = 0; i < ours.size(); ++i) worst = std::max(worst, std::fabs(ours[i] - reference[i]));
    EXPECT_LE(worst, 1.0f / 32768.0f);
  }
}

TEST(SndFileSource, HeadersThatAreNotSndEncodingsWithoutReaderAndTheDataOffset) {
  ScratchFolder folder;
  struct Case {
    std::string bytes;
    uint8_t state;
  };
  // The explicit length keeps the zero bytes; without it the string would end at the first one.
  const std::string samples = std::string("\x01\x00\x02\x00", 4);
  // The first case has a foreign magic and the second ends before the header's words; both fall
  // back to a default format. The last three have a complete header, so there the encoding decides
  // the state.
  for (const Case& c : {Case{"RIFF" + std::string(40, '\0'), kAudioStateFormatDefaulted},
                        Case{".snd\0\0\0", kAudioStateFormatDefaulted},
                        Case{SndHeader(24, 4, 5, 8000, 1) + samples, kAudioStateNoDecoder},
                        Case{SndHeader(24, 4, 6, 8000, 1) + samples, kAudioStateNoDecoder},
                        Case{SndHeader(24, 4, 27, 8000, 1) + samples, kAudioStateUsable}}) {
    Write(folder.Native("x.au"), c.bytes);
    EXPECT_EQ(OpenSnd(folder.Native("x.au"))->state, c.state);
  }
  EXPECT_EQ(OpenSnd(folder.Native("missing.au"))->state, kAudioStateFileNotOpened);
  // An 8-byte annotation: the samples start at byte 32.
  Write(folder.Native("note.au"), SndHeader(32, 4, 3, 8000, 1) + "notes..." + std::string("\x40\x00\xC0\x00", 4));
  // Big-endian 40 00 is 16384, and 16384 / 32768 = 0.5; C0 00 is -16384, so -0.5. A reader that
  // ignored the offset would return the annotation's bytes as samples.
  LAudioSourceRef noted = OpenSnd(folder.Native("note.au"));
  ASSERT_EQ(noted->GetLength(), 2);
  std::vector<float> v = ReadToEnd(noted.get());
  EXPECT_FLOAT_EQ(v[0], 0.5f);
  EXPECT_FLOAT_EQ(v[1], -0.5f);
  // A block file is little-endian throughout, whatever its magic.
  Write(folder.Native("b.au"), SndHeader(44, 4, 3, 44100, 1, true) + std::string("\x00\x40\x00\xC0", 4));
  // The same two values with their bytes swapped. The rate is checked too, because the header's
  // words are little-endian here as well as the samples.
  LAudioSourceRef block = OpenSnd(folder.Native("b.au"));
  ASSERT_EQ(block->state, kAudioStateUsable);
  EXPECT_EQ(block->sampleRate, 44100);
  v = ReadToEnd(block.get());
  ASSERT_EQ(v.size(), 2u);
  EXPECT_FLOAT_EQ(v[0], 0.5f);
  EXPECT_FLOAT_EQ(v[1], -0.5f);
}

// Cancels after a set number of refusals: with asks = 2 the first two calls return false and the
// third returns true; with 0 the first call already cancels.
class LCancelAfter : public LSilentProgressSink {
 public:
  explicit LCancelAfter(int asks) : asks(asks) {}
  bool IsCancelled() override { return --asks < 0; }
  int asks;
};

// Byte i depends on i alone, so a test can rebuild the expected contents instead of keeping the
// input.
std::string DartBytes(size_t size) {
  std::string b(size, '\0');
  for (size_t i = 0; i < size; ++i) b[i] = static_cast<char>((i * 7 + 3) & 0xFF);
  return b;
}

TEST(DartFile, RewrapsTheDataWithTrueSizesAndRefusesWhatItCannotWrite) {
  ScratchFolder folder;
  LSilentProgressSink progress;
  struct Case {
    size_t size;
    uint64_t data;
  };
  // The first 1024 bytes of the source are skipped. A file no longer than that gives an empty data
  // part, not an error; 100000 bytes leave 98976, more than one copy chunk of 32768.
  for (const Case& c : {Case{1000, 0}, Case{1024, 0}, Case{1024 + 32 * 300, 32 * 300}, Case{100000, 100000 - 1024}}) {
    SCOPED_TRACE(c.size);
    Write(folder.Native("in.dart"), DartBytes(c.size));
    ASSERT_EQ(LoadDartFile(&progress, folder.Path("in.dart").c_str(), folder.Path("out.wav").c_str()), 0);
    const std::string out = ReadWholeFile(folder.Native("out.wav"));
    ASSERT_EQ(out.size(), kDartWavHeaderSize + c.data);
    uint32_t riff, data;
    std::memcpy(&riff, out.data() + 4, 4);
    std::memcpy(&data, out.data() + 74, 4);
    // The RIFF size leaves out its own tag and size field, the first 8 bytes of the file.
    EXPECT_EQ(riff, out.size() - 8);
    EXPECT_EQ(data, c.data);
    // The start is capped at the string's size because substr throws beyond it: for the 1000-byte
    // case it is 1000, which gives an empty string.
    EXPECT_EQ(out.substr(kDartWavHeaderSize), DartBytes(c.size).substr(c.size > 1024 ? 1024 : c.size));
  }
  // A source that is not there, a temporary file that cannot be made.
  EXPECT_EQ(LoadDartFile(&progress, folder.Path("none.dart").c_str(), folder.Path("out.wav").c_str()), 2);
  // in.dart still holds the last case of the loop, so only the output's folder is at fault here.
  EXPECT_EQ(LoadDartFile(&progress, folder.Path("in.dart").c_str(), folder.Path("no/such/folder/out.wav").c_str()), 2);
  // Cancelled before the first chunk: the header only; during the copy: a part.
  Write(folder.Native("big.dart"), DartBytes(1024 + 5 * 32768));
  // Status 1 means cancelled, apart from 2 for files that cannot be opened. What was written
  // before the cancel stays on disk.
  LCancelAfter atOnce(0);
  EXPECT_EQ(LoadDartFile(&atOnce, folder.Path("big.dart").c_str(), folder.Path("c.wav").c_str()), 1);
  EXPECT_EQ(ReadWholeFile(folder.Native("c.wav")).size(), kDartWavHeaderSize);
  // Cancellation is asked once before each chunk, so two refusals let exactly two chunks of 32768
  // bytes through.
  LCancelAfter later(2);
  EXPECT_EQ(LoadDartFile(&later, folder.Path("big.dart").c_str(), folder.Path("c.wav").c_str()), 1);
  EXPECT_EQ(ReadWholeFile(folder.Native("c.wav")).size(), kDartWavHeaderSize + 2 * 32768);
}

// The payload is the byte pattern, not real speech; only the codec, rate and channel count that
// ffprobe reports are judged.
TEST(DartFile, FfprobeReadsTheRewrapAsTrueSpeech) {
  ScratchFolder folder;
  LSilentProgressSink progress;
  Write(folder.Native("in.dart"), DartBytes(1024 + 32 * 250));
  ASSERT_EQ(LoadDartFile(&progress, folder.Path("in.dart").c_str(), folder.Path("out.wav").c_str()), 0);
  const std::string probe =
      RunFfprobe("-show_entries stream=codec_name,sample_rate,channels -of default=nw=1", folder.Native("out.wav"));
  EXPECT_NE(probe.find("codec_name=truespeech"), std::string::npos) << probe;
  EXPECT_NE(probe.find("sample_rate=8000"), std::string::npos) << probe;
  EXPECT_NE(probe.find("channels=1"), std::string::npos) << probe;
}

// The temporary folder and the registered readers outlive this test's objects, so the end passes
// nullptr for each of them to keep later tests unaffected.
TEST(ImportReaders, TheOpenerReadsAuAndDartThroughThem) {
  ScratchFolder folder;
  LTempWavPath::SetFolderForTesting(folder.Path().c_str());
  RegisterAudioImportReaders();
  Write(folder.Native("tone.au"), SndHeader(24, 8, 3, 8000, 1) + std::string("\x40\x00\xC0\x00\x40\x00\xC0\x00", 8));
  LSilentProgressSink progress;
  LAudioOpenContext context;
  context.progress = &progress;
  LAudioSourceRef stream;
  EXPECT_EQ(OpenAudioFileSource(&stream, folder.Path("tone.au").c_str(), &context), 0);
  EXPECT_EQ(stream->GetLength(), 4);
  // A ".dart" opens as its rewrapping; nothing is left behind once the
  // stream goes.
  Write(folder.Native("note.dart"), DartBytes(1024 + 32 * 10));
  LAudioSourceRef dart;
  OpenAudioFileSource(&dart, folder.Path("note.dart").c_str(), &context);
  // The stream must be released before the check, since the temporary file is kept for as long as
  // the stream lives.
  dart.Reset();
  EXPECT_EQ(ReadWholeFile(folder.Native("Temp1.wav")), "");
  RegisterAudioExtensionReader(u".au", nullptr);
  RegisterAudioExtensionReader(u".dart", nullptr);
  LTempWavPath::SetFolderForTesting(nullptr);
}

}  // namespace
