// Headerless audio: the stored options of ".raw", ".snd" and ".vox" files,
// the readers they make (judged by sox's decode of the same bytes), the
// extension tables and the once-per-import question.
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "AudioTestSupport.h"
#include "audio/AudioStream.h"
#include "audio/decoders/AudioExtensionTables.h"
#include "audio/decoders/HeadlessReaders.h"
#include "audio/decoders/RawAudioOptions.h"
#include "audio/files/AudioFileOpener.h"
#include "audio/files/AudioOpenerServices.h"
#include "base/system/SettingsAccess.h"
#include "tests/base/RecordingSink.h"

namespace {

// Settings in memory, keyed "section/name".
std::map<std::u16string, std::u16string> gSettings;
std::u16string Key(const char16_t* section, const char16_t* name) { return std::u16string(section) + u"/" + name; }
// Null means that nothing is stored under the key. Otherwise the pointer leads into the map's own
// string and holds only until that entry is changed or cleared.
const char16_t* Stored(const char16_t* section, const char16_t* name) {
  auto it = gSettings.find(Key(section, name));
  return it == gSettings.end() ? nullptr : it->second.c_str();
}
// The stored text is narrowed character by character for std::stoi, which is enough for the
// decimal digits the tests store.
int32_t StoredInt(const char16_t* section, const char16_t* name, int32_t defaultValue) {
  const char16_t* v = Stored(section, name);
  return v ? std::stoi(std::string(v, v + std::char_traits<char16_t>::length(v))) : defaultValue;
}
// The entries are matched to the struct's members by position: read text, read integer, read flag,
// write text, write integer. Their order must stay that of the struct.
const LSettingsFunctions kMemorySettings = {
    [](const char16_t* section, const char16_t* name, const char16_t* defaultText, char16_t* out) {
      const char16_t* v = Stored(section, name);
      std::u16string text = v ? v : defaultText;
      std::copy(text.begin(), text.end(), out);
      out[text.size()] = 0;
      // The result tells a stored value from the default, although out is filled in both cases.
      return v != nullptr;
    },
    StoredInt,
    [](const char16_t* section, const char16_t* name, bool defaultValue) {
      // Flags share the integer form, so any stored number other than 0 reads as true.
      return StoredInt(section, name, defaultValue ? 1 : 0) != 0;
    },
    [](const char16_t* section, const char16_t* name, const char16_t* text) {
      gSettings[Key(section, name)] = text;
      return 0;
    },
    [](const char16_t* section, const char16_t* name, int32_t value) {
      // Integers are kept as decimal text, which lets a test compare an entry with u"1" or plant
      // one by hand.
      std::string digits = std::to_string(value);
      gSettings[Key(section, name)] = std::u16string(digits.begin(), digits.end());
      return 0;
    },
};

// The dialog double: counts its calls and answers as told.
int gDialogCalls = 0;
bool gDialogAnswer = true;
std::u16string gDialogSection;
// The options are left as they came, so an accepted dialog means the stored or default options are
// used. Returning false plays the part of a cancelled dialog.
bool DialogDouble(LRawAudioOptions* options, const char16_t* section, void*) {
  ++gDialogCalls;
  gDialogSection = section;
  return gDialogAnswer;
}

// Reads a headerless file of 32 bit floats in the machine's byte order, the form of sox's "-t f32"
// output. Bytes left over after the last whole float are dropped.
std::vector<float> ReadF32(const std::string& path) {
  std::string bytes = ReadWholeFile(path);
  std::vector<float> out(bytes.size() / 4);
  std::memcpy(out.data(), bytes.data(), out.size() * 4);
  return out;
}

// Each test starts with empty settings and the raw readers registered, and opens files through the
// same opener, context and stream. The settings functions, the dialog hook and the extension
// readers are global, so they have to be set again for each test and put back after it.
class RawAudioOptionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gSettings.clear();
    gDialogCalls = 0;
    gDialogAnswer = true;
    SetSettingsFunctions(&kMemorySettings);
    SetAudioOpenerServices(nullptr);
    RegisterDictationAndRawReaders();
    context.progress = &progress;
  }
  void TearDown() override {
    SetSettingsFunctions(nullptr);
    // SetUp does not touch the hook, so without this line a double set by one test would still
    // answer in the next.
    SetRawAudioOptionsDialogHook(nullptr);
    for (const char16_t* e : {u".raw", u".snd", u".vox"}) RegisterAudioExtensionReader(e, nullptr);
  }
  // Returns the opener's code: the tests expect 0 for an opened file and 1 for a cancelled dialog.
  // The stream member is replaced by each call.
  int32_t Open(const std::string& name) { return OpenAudioFileSource(&stream, U16(name).c_str(), &context); }

  ScratchFolder folder;
  RecordingSink progress;
  LAudioOpenContext context;
  LAudioSourceRef stream;
};

TEST_F(RawAudioOptionsTest, StoredOptionsAndTheirDefaults) {
  // Nothing is stored yet, so these are the defaults, and they differ by section: 44100 Hz with
  // codec 3 for raw files, 8000 Hz with codec 0 for VOX.
  LRawAudioOptions raw = ReadRawAudioOptions(kRawAudioSection);
  EXPECT_EQ(raw.sampleRate, 44100);
  EXPECT_EQ(raw.channels, 1);
  EXPECT_EQ(raw.codec, 3);
  LRawAudioOptions vox = ReadRawAudioOptions(kVoxAudioSection);
  EXPECT_EQ(vox.sampleRate, 8000);
  EXPECT_EQ(vox.codec, 0);
  EXPECT_EQ(vox.matchSourceChannels + vox.matchSourceSampleRate, 0);

  // The initialiser runs sample rate, channels, codec, match channels, match sample rate. The two
  // flags are given different values so that a swap while saving would show.
  LRawAudioOptions chosen{22050, 6, 7, 1, 0};
  SaveRawAudioOptions(chosen, kRawAudioSection);
  EXPECT_EQ(gSettings[u"RawAudio/MatchSourceChannels"], u"1");
  EXPECT_EQ(gSettings[u"RawAudio/MatchSourceSampleRate"], u"0");
  LRawAudioOptions back = ReadRawAudioOptions(kRawAudioSection);
  EXPECT_EQ(back.sampleRate, 22050);
  EXPECT_EQ(back.channels, 6);
  EXPECT_EQ(back.codec, 7);
  EXPECT_EQ(back.matchSourceChannels, 1);
  gSettings[u"RawAudio/Channels"] = u"0";  // a stored 0 is read as 1
  EXPECT_EQ(ReadRawAudioOptions(kRawAudioSection).channels, 1);
  EXPECT_EQ(std::u16string(RawAudioCodecName(0)), u"Dialogic ADPCM");
  EXPECT_EQ(std::u16string(RawAudioCodecName(8)), u"32 bit float (Big Endian)");
}

// The upper case extension must find the reader registered for ".raw". The 12 bytes written make
// six mono frames, and the samples include both ends of the 16 bit range.
TEST_F(RawAudioOptionsTest, RawFileWithoutSettingsIs16BitLittleEndianMono44100) {
  std::vector<int16_t> samples = {0, 1000, -1000, 32767, -32768, 5};
  WriteBytes(folder.Native("a.RAW"), Int16Bytes(samples));
  ASSERT_EQ(Open(folder.Native("a.RAW")), 0);
  EXPECT_EQ(stream->sampleRate, 44100);
  EXPECT_EQ(stream->channels, 1);
  ASSERT_EQ(stream->GetLength(), 6);
  std::vector<float> got = ReadFrames(stream.get(), 6);
  for (size_t i = 0; i < samples.size(); ++i) EXPECT_FLOAT_EQ(got[i], samples[i] * kInt16Factor) << i;
}

// Every codec of the list against sox reading the same headerless bytes.
TEST_F(RawAudioOptionsTest, EveryCodecReadsAsSoxReadsIt) {
  REQUIRE_TOOL("sox");
  REQUIRE_TOOL("ffmpeg");
  std::string master = FfmpegFixture(
      "raw_master.wav", "-f lavfi -i 'aevalsrc=0.6*sin(2*PI*440*t)|0.4*sin(2*PI*300*t):s=22050:d=0.5' -c:a pcm_f32le");
  // Pairs a codec number with the sox arguments for the same encoding. Codec 0, the Dialogic one,
  // is missing here because it is compared by shape in the VOX test.
  struct Case {
    int32_t codec;
    const char* soxType;  // encoding and size as sox names them
    const char* file;
  };
  const Case cases[] = {
      {1, "-e mu-law -b 8", "mulaw"},          {2, "-e a-law -b 8", "alaw"},
      {3, "-e signed -b 16 -L", "s16le"},      {4, "-e unsigned -b 8", "u8"},
      {5, "-e signed -b 8", "s8"},             {6, "-e signed -b 16 -B", "s16be"},
      {7, "-e floating-point -b 32 -L", "f32le"}, {8, "-e floating-point -b 32 -B", "f32be"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    // The encoded bytes are made once and then decoded by both sides. Whatever rounding the
    // encoding adds is in both results, so the tolerance only has to cover decoding.
    std::string raw = ShellFixture(std::string("raw_") + c.file + ".raw",
                                   "sox -V1 '" + master + "' -t raw " + c.soxType + " \"$OUT\"");
    // Headerless bytes carry no format, so sox has to be told the rate and channel count. They
    // must equal the options passed to CreateRawAudioSource below.
    std::string ref = ShellFixture(std::string("raw_") + c.file + ".f32",
                                   "sox -V1 -t raw -r 22050 -c 2 " + std::string(c.soxType) + " '" + raw +
                                       "' -t f32 \"$OUT\"");
    std::vector<float> expected = ReadF32(ref);
    LAudioSourceRef s = CreateRawAudioSource(U16(raw).c_str(), LRawAudioOptions{22050, 2, c.codec, 0, 0});
    ASSERT_EQ(s->state, kAudioStateUsable);
    // GetLength counts frames while the reference holds single samples, hence the factor of two
    // channels.
    ASSERT_EQ(s->GetLength() * 2, static_cast<int64_t>(expected.size()));
    std::vector<float> got = ReadToEnd(s.get());
    double worst = 0;
    for (size_t i = 0; i < expected.size(); ++i) worst = std::max(worst, std::fabs(double(got[i]) - expected[i]));
    EXPECT_LT(worst, 1e-6);
  }
  // Codecs run from 0 to 8, so 9 is the first number outside the list. It yields the shared silent
  // source itself, which is why pointers are compared.
  EXPECT_EQ(CreateRawAudioSource(U16(master).c_str(), LRawAudioOptions{22050, 2, 9, 0, 0}).get(),
            GetSilentAudioSource());
  // A file that cannot be opened still gives a source that can be asked for its state, not a null
  // reference.
  EXPECT_EQ(CreateRawAudioSource(folder.Path("missing.raw").c_str(), LRawAudioOptions{})->state,
            kAudioStateFileNotOpened);
}

// A ".vox" file opens with the stored VOX options: Dialogic ADPCM at 8000 Hz.
TEST_F(RawAudioOptionsTest, VoxFileDecodesAsSoxDecodesIt) {
  REQUIRE_TOOL("sox");
  std::string master = FfmpegFixture("vox_master.wav",
                                     "-f lavfi -i 'aevalsrc=0.5*sin(2*PI*440*t):s=8000:d=0.5' -c:a pcm_s16le");
  std::string vox = ShellFixture("dialogic.vox", "sox -V1 '" + master + "' -t vox \"$OUT\"");
  std::string ref = ShellFixture("dialogic_vox.f32", "sox -V1 -t vox -r 8000 -c 1 '" + vox + "' -t f32 \"$OUT\"");
  std::vector<float> expected = ReadF32(ref);
  // No settings are stored and the context does not allow asking, so the VOX defaults of 8000 Hz
  // and Dialogic ADPCM are used.
  ASSERT_EQ(Open(vox), 0);
  EXPECT_EQ(stream->sampleRate, 8000);
  // The sample count must match exactly even though the values need not.
  ASSERT_EQ(stream->GetLength(), static_cast<int64_t>(expected.size()));
  std::vector<float> got = ReadToEnd(stream.get());
  // The program's Dialogic step leaks its predictor (a 1/64 decay), which
  // sox's OKI decoder does not: the two agree in shape, not sample for
  // sample, so the judge is their normalised correlation.
  double dot = 0, a2 = 0, b2 = 0;
  // Dividing the summed products by the root of both energies gives 1 for equal shapes at any
  // positive scale, and about 0 for unrelated signals.
  for (size_t i = 0; i < expected.size(); ++i) {
    dot += double(got[i]) * expected[i];
    a2 += double(got[i]) * got[i];
    b2 += double(expected[i]) * expected[i];
  }
  // A silent decode would make the quotient below 0 / 0, so it is caught here first.
  ASSERT_GT(a2, 0);
  EXPECT_GT(dot / std::sqrt(a2 * b2), 0.98);
}

TEST_F(RawAudioOptionsTest, TheDialogAsksWhenAllowedAndItsCancelEndsTheOpener) {
  WriteBytes(folder.Native("a.vox"), std::string(100, '\x11'));
  SetRawAudioOptionsDialogHook(DialogDouble);
  EXPECT_EQ(Open(folder.Native("a.vox")), 0);  // the caller may not ask
  EXPECT_EQ(gDialogCalls, 0);
  // The hook was set before the first open, so this flag alone makes the difference between no
  // call and one call.
  context.mayAsk = true;
  EXPECT_EQ(Open(folder.Native("a.vox")), 0);
  EXPECT_EQ(gDialogCalls, 1);
  EXPECT_EQ(gDialogSection, u"VoxAudio");
  gDialogAnswer = false;
  EXPECT_EQ(Open(folder.Native("a.vox")), 1);
  // The stream was usable after the open before this one, so the cancelled open must have replaced
  // it.
  EXPECT_NE(stream->state, kAudioStateUsable);
}

TEST_F(RawAudioOptionsTest, ThreeRawFilesOfOneImportAskOnce) {
  SetRawAudioOptionsDialogHook(DialogDouble);
  bool ask = true;
  // The flag is shared by all calls of one import. A path with another extension neither asks nor
  // uses the question up.
  EXPECT_EQ(AskRawAudioImportOptions(u"/m/clip.wav", &ask, nullptr), 0);
  EXPECT_TRUE(ask);  // other extensions leave the question for later
  for (const char16_t* path : {u"/m/a.raw", u"/m/b.RAW", u"/m/c.raw"})
    EXPECT_EQ(AskRawAudioImportOptions(path, &ask, nullptr), 0);
  // The loop's first path asked and the other two, one of them in upper case, went by that answer.
  EXPECT_EQ(gDialogCalls, 1);
  EXPECT_EQ(gDialogSection, u"RawAudio");
  gDialogAnswer = false;
  // Setting the flag again stands for a new import. The cancel is reported as 1 for the first file
  // only: the second returns 0 without a dialog, so the total is two calls.
  ask = true;
  EXPECT_EQ(AskRawAudioImportOptions(u"/m/a.snd", &ask, nullptr), 1);
  EXPECT_EQ(AskRawAudioImportOptions(u"/m/b.snd", &ask, nullptr), 0);
  EXPECT_EQ(gDialogCalls, 2);
}

// The two lookups are independent: ".aud" counts as audio but has no decoder component. Mixed case
// entries such as ".Opus" check that case is ignored, and the empty and unknown extensions must
// give false and an empty name.
TEST(AudioExtensionTables, AudioExtensionsAndDecoderComponents) {
  struct Case {
    const char16_t* extension;
    bool audio;
    const char16_t* component;
  };
  const Case cases[] = {
      {u".FLAC", true, u"soxdec"}, {u".webm", false, u""},      {u".M4B", true, u"aacdec7"},
      {u".ogg", true, u"oggdec"},  {u".Opus", true, u"opusdecoder"}, {u".rec", true, u"actdec"},
      {u".mp3", true, u"mp3el"},   {u".mkv", true, u"ffmpeg"},  {u".dss", true, u"dss322"},
      {u".aud", true, u""},        {u".vox", true, u"soxdec"},  {u".xyz", false, u""},
      {u".au", true, u"soxdec"},   {u".wv", true, u"wavpackdec"}, {u"", false, u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.extension, c.extension + std::char_traits<char16_t>::length(c.extension)));
    EXPECT_EQ(IsAudioFileExtension(c.extension), c.audio);
    // The buffer is not cleared, so the function has to write the terminator even when there is no
    // component to name.
    char16_t component[260];
    GetDecoderComponentName(component, c.extension);
    EXPECT_EQ(std::u16string(component), c.component);
  }
}

}  // namespace
