// The audio corpus (tests/audio/make_corpus.sh: ffmpeg and sox files of
// every sample format and codec) read through the program's registrations,
// sample for sample against ffmpeg's own decode (-f f32le): the clip source
// the import opens, the clip's sound through the audio cache, and the audio
// file opener. Exact for PCM, G.711 and the lossless codecs, at least 90 dB
// SNR where decoders may round differently; the same sample count and start
// (after the delay ffmpeg also drops); channel order; and seeks that land on
// the sample a linear read gives there.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ScratchFolder.h"
#include "Utf.h"
#include "app/Settings.h"
#include "audio/cache/AudioCacheStore.h"
#include "audio/files/AudioFileOpener.h"
#include "audio/files/TempWavPath.h"
#include "base/threads/SilentProgressSink.h"
#include "main/ProgramServices.h"
#include "media/open/MediaOpen.h"
#include "project/Project.h"
#include "project/clips/Clip.h"
#include "project/file/ProjectLoadServices.h"
#include "render/audio/AudioInfoCache.h"

namespace {

std::string CorpusFile(const std::string& name) {
  const char* root = std::getenv("RODUVIDO_TEST_DATA");
  return std::string(root ? root : "testdata") + "/audio_corpus/" + name;
}

// ffmpeg's decode of the file, interleaved.
std::vector<float> Reference(const std::string& name) {
  std::vector<float> values;
  FILE* file = std::fopen((CorpusFile(name) + ".f32").c_str(), "rb");
  if (!file) return values;
  float block[4096];
  for (size_t n; (n = std::fread(block, sizeof(float), 4096, file)) > 0;) values.insert(values.end(), block, block + n);
  std::fclose(file);
  return values;
}

// The program's registrations, once per test process, with its user
// folders in a scratch folder.
struct ProgramWorld {
  ScratchFolder folder;  // NOLINT
  ProgramWorld() {
    for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME"})
      setenv(name, folder.Native().c_str(), 1);
    RegisterProgramServices();
    RegisterSettingsStore();
  }
};

ProgramWorld& World() {
  static ProgramWorld world;
  return world;
}

constexpr double kLossySnr = 90.0;

struct Corpus {
  const char* name;
  int32_t rate;
  int32_t channels;
  bool exact;  // else kLossySnr
  // The audio opener's floor where it is not exact; MPEG layer 2 goes
  // through the platform role's float decoder, ffmpeg's own decode through
  // the integer one, whose 16-bit output bounds the agreement.
  double openerSnr = kLossySnr;
  // 16-bit FLAC: our own reader's full scale is 32767 (ffmpeg divides the
  // same integers by 32768), so the reference is rescaled, exactly.
  bool fullScale32767 = false;
};

// Every sample read, in blocks of the size playback and the cache use; a
// length past twice the expected one is read only that far.
std::vector<float> ReadAll(LAudioSource& source, int64_t block, int64_t expected) {
  std::vector<float> values;
  int64_t length = std::min(source.GetLength(), 2 * expected);
  std::vector<float> buffer(static_cast<size_t>(block * source.channels));
  for (int64_t done = 0; done < length; length = std::min(source.GetLength(), 2 * expected)) {
    int64_t n = std::min(block, length - done);
    source.Read(buffer.data(), n);
    values.insert(values.end(), buffer.begin(), buffer.begin() + n * source.channels);
    done += n;
  }
  return values;
}

// Signal to difference, in dB; 1000 for no difference at all.
double Snr(const float* got, const float* want, size_t n) {
  double signal = 0, noise = 0;
  for (size_t i = 0; i < n; ++i) {
    signal += double(want[i]) * want[i];
    noise += (double(got[i]) - want[i]) * (double(got[i]) - want[i]);
  }
  return noise == 0 ? 1000.0 : 10.0 * std::log10(signal / noise);
}

void ExpectSame(const std::vector<float>& got, const std::vector<float>& want, bool exact, const char* what,
                double snr) {
  SCOPED_TRACE(what);
  ASSERT_EQ(got.size(), want.size()) << "sample count";
  if (exact) {
    size_t wrong = 0, first = got.size();
    for (size_t i = 0; i < got.size(); ++i)
      if (got[i] != want[i]) {
        ++wrong;
        if (first == got.size()) first = i;
      }
    EXPECT_EQ(wrong, 0u) << "first differing value " << first << ": " << got[first] << " for " << want[first];
  } else {
    EXPECT_GE(Snr(got.data(), want.data(), got.size()), snr);
  }
}

// Seeks back and forth: each lands where the linear read has that sample,
// and gives exactly the linear read's samples from there.
void ExpectSeeksExact(LAudioSource& source, const std::vector<float>& linear) {
  const int64_t channels = source.channels;
  const int64_t length = static_cast<int64_t>(linear.size()) / channels;
  const int64_t table[] = {length / 2, 1, 4095, 12345, 0, length - 1000, 4096, 1105, length / 3, 2, length - 1};
  std::vector<float> got(2048 * channels);
  for (int64_t at : table) {
    if (at < 0 || at >= length) continue;
    SCOPED_TRACE("seek to " + std::to_string(at));
    source.Seek(at);
    EXPECT_EQ(source.GetPosition(), at);
    int64_t n = std::min<int64_t>(2048, length - at);
    source.Read(got.data(), n);
    const float* want = linear.data() + at * channels;
    size_t wrong = 0;
    for (int64_t i = 0; i < n * channels; ++i) wrong += got[i] != want[i];
    EXPECT_EQ(wrong, 0u);
  }
}

class AudioCorpusTest : public ::testing::TestWithParam<Corpus> {
 protected:
  void SetUp() override {
    World();
    SetAudioCacheFolder(cache_.Path().c_str());
    LTempWavPath::SetFolderForTesting(temp_.Path().c_str());
    reference_ = Reference(GetParam().name);
    if (GetParam().fullScale32767)
      for (float& v : reference_) v = std::nearbyint(v * 32768.0f) * (1.0f / 32767.0f);
    ASSERT_FALSE(reference_.empty()) << "no reference decode for " << GetParam().name;
    path_ = U16(CorpusFile(GetParam().name));
  }
  void TearDown() override {
    SetAudioCacheFolder(u"");
    LTempWavPath::SetFolderForTesting(nullptr);
  }

  int64_t Frames() const { return static_cast<int64_t>(reference_.size()) / GetParam().channels; }

  void ExpectFormat(const LAudioSource& source) {
    EXPECT_EQ(source.sampleRate, GetParam().rate);
    EXPECT_EQ(source.channels, GetParam().channels);
  }

  ScratchFolder cache_, temp_;
  std::vector<float> reference_;
  std::u16string path_;
};

// The source the import opens: read in the cache's blocks and in small
// ones, then sought.
TEST_P(AudioCorpusTest, ClipSourceMatchesFfmpeg) {
  LSilentProgressSink sink;
  // A read delivers all it asks for: in the cache's blocks, in small ones,
  // and the whole file in one.
  for (int64_t block : {int64_t{8192}, int64_t{1000}, int64_t{1} << 40}) {
    SCOPED_TRACE("reads of " + std::to_string(block) + " frames");
    LAudioSourceRef source = OpenMediaAudioSource(sink, path_.c_str(), -1);
    ASSERT_TRUE(source && source->state == kAudioStateUsable);
    ExpectFormat(*source);
    const int64_t frames = Frames();
    std::vector<float> linear = ReadAll(*source, std::min(block, frames), frames);
    ExpectSame(linear, reference_, GetParam().exact, "linear read", kLossySnr);
    if (block == 1000) ExpectSeeksExact(*source, linear);
  }
}

// The import's clip: its sound decoded into the audio cache and read back
// from there.
TEST_P(AudioCorpusTest, ImportedClipSoundMatchesFfmpeg) {
  LProject project;
  LMediaImportRequest request;
  request.project = &project;
  for (size_t i = 0; i < path_.size() && i + 1 < kMaxPath; ++i) request.filePath[i] = path_[i];
  LSilentProgressSink sink;
  ASSERT_EQ(GetProjectLoadServices().ImportMediaFile(sink, request), 0);
  LClip* clip = project.FindMediaClip(request.createdClip);
  ASSERT_NE(clip, nullptr);
  ASSERT_EQ(clip->GetType(), kClipAudio);
  LAudioSourceRef sound = OpenAudioInfoSource(clip->audioInfo);
  ASSERT_TRUE(sound && sound->state == kAudioStateUsable);
  ExpectFormat(*sound);
  ExpectSame(ReadAll(*sound, 4096, Frames()), reference_, GetParam().exact, "cached sound", kLossySnr);
  EXPECT_EQ(clip->length, Frames() * 1000 / GetParam().rate);
}

// The audio file opener, by the file's extension and its fallbacks.
TEST_P(AudioCorpusTest, AudioOpenerMatchesFfmpeg) {
  LSilentProgressSink sink;
  LAudioOpenContext context;
  context.progress = &sink;
  LAudioSourceRef stream;
  ASSERT_EQ(OpenAudioFileSource(&stream, path_.c_str(), &context), 0);
  ExpectFormat(*stream);
  std::vector<float> linear = ReadAll(*stream, 4096, Frames());
  ExpectSame(linear, reference_, GetParam().exact, "opened stream", GetParam().openerSnr);
  ExpectSeeksExact(*stream, linear);
}

const Corpus kCorpus[] = {
    {"pcm_u8_8k.wav", 8000, 1, true},          {"pcm_s16_8k.wav", 8000, 2, true},
    {"pcm_s16_8k_51.wav", 8000, 6, true},      {"pcm_s16_22k.wav", 22050, 2, true},
    {"pcm_s24_44k.wav", 44100, 2, true},       {"pcm_s32_48k.wav", 48000, 2, true},
    {"pcm_s16_48k_51.wav", 48000, 6, true},    {"pcm_f32_96k.wav", 96000, 2, true},
    {"pcm_f64_48k.wav", 48000, 2, true},       {"alaw_8k.wav", 8000, 1, true},
    {"mulaw_8k.wav", 8000, 1, true},           {"gsm_8k.wav", 8000, 1, true},
    {"gsm_8k.gsm", 8000, 1, true},             {"adpcm_ima_22k.wav", 22050, 2, true},
    {"adpcm_ms_44k.wav", 44100, 2, true},      {"pcm_s16_44k.aiff", 44100, 2, true},
    {"float_44k.aifc", 44100, 2, true},        {"pcm_s16_22k.voc", 22050, 2, true},
    {"flac16_44k.flac", 44100, 2, true, kLossySnr, true},
    {"flac24_96k.flac", 96000, 2, true},
    {"flac_stream_44k.flac", 44100, 2, true, kLossySnr, true},
    {"mp3_cbr_44k.mp3", 44100, 2, false},
    {"mp3_vbr_44k.mp3", 44100, 2, false},      {"vorbis_44k.ogg", 44100, 2, false},
    {"opus_48k.opus", 48000, 2, false},        {"aac_48k.m4a", 48000, 2, false},
    {"aac_44k.aac", 44100, 2, false},          {"ac3_48k_51.ac3", 48000, 6, false},
    {"mp2_44k.mp2", 44100, 2, false, 84.0},          {"wma_44k.wma", 44100, 2, false},
};

std::string CaseName(const ::testing::TestParamInfo<Corpus>& info) {
  std::string name = info.param.name;
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(Corpus, AudioCorpusTest, ::testing::ValuesIn(kCorpus), CaseName);

}  // namespace
