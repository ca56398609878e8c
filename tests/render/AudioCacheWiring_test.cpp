// The audio cache as the program wires it: a WAV file analysed through the
// registered opener lands in the cache folder as ".aud", ".audinfo" and
// ".grf" files, reads back through the audio file opener and through a
// project audio record as ffmpeg's own samples, is found again instead of
// decoded twice, and damaged or missing cache files lead to a fresh
// analysis rather than to a crash.
#include "render/audio/AudioCacheWiring.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "CacheFolderSettings.h"
#include "ScratchFolder.h"
#include "audio/cache/AudioAnalysisJob.h"
#include "audio/cache/AudioCacheStore.h"
#include "audio/files/AudioFileOpener.h"
#include "audio/files/AudioOpenerServices.h"
#include "base/text/CharsetConversion.h"
#include "base/system/SettingsAccess.h"
#include "base/threads/SilentProgressSink.h"
#include "media/components/ComponentStore.h"
#include "project/AudioInfo.h"
#include "project/SoundCacheFolder.h"
#include "render/audio/AudioInfoCache.h"

namespace {

using render_test::CacheRoot;

std::vector<float> ReadFloats(const std::string& path) {
  std::string bytes = ReadBytes(path);
  std::vector<float> values(bytes.size() / sizeof(float));
  std::memcpy(values.data(), bytes.data(), values.size() * sizeof(float));
  return values;
}

std::vector<float> ReadAll(LAudioSource* source) {
  int64_t frames = source->GetLength();
  std::vector<float> values(static_cast<size_t>(frames) * source->channels);
  source->Seek(0);
  source->Read(values.data(), frames);
  return values;
}

void ExpectSameSamples(const std::vector<float>& got, const std::vector<float>& want) {
  ASSERT_EQ(got.size(), want.size());
  size_t differing = 0;
  for (size_t i = 0; i < got.size(); ++i) {
    if (std::abs(got[i] - want[i]) > 1e-6f && differing++ < 3) ADD_FAILURE() << i << ": " << got[i] << " vs " << want[i];
  }
  EXPECT_EQ(differing, 0u);
}

class AudioCacheWiring : public testing::Test {
 protected:
  void SetUp() override {
    // A 48 kHz stereo float WAV and ffmpeg's own decode of it, the judge
    // (float samples, so no integer scaling convention stands between them).
    wav_ = scratch_.Native("tone.wav");
    reference_ = scratch_.Native("tone.f32");
    std::string make = "ffmpeg -hide_banner -loglevel error -y -f lavfi -i "
                       "'aevalsrc=0.5*sin(440*2*PI*t)|0.25*sin(660*2*PI*t):s=48000:d=0.5' -c:a pcm_f32le '" +
                       wav_ + "' && ffmpeg -hide_banner -loglevel error -y -i '" + wav_ +
                       "' -f f32le -c:a pcm_f32le '" + reference_ + "'";
    ASSERT_EQ(std::system(make.c_str()), 0);
    CacheRoot() = scratch_.Path("root");
    SetSettingsFunctions(&render_test::kCacheFolderSettings);
    InstallComponentStore();  // the media readers find Debian's FFmpeg through it, as in the program
    RegisterAudioCacheServices();
    ASSERT_TRUE(SetUpAudioCacheFolder());
    char16_t folder[260];
    GetAudioCacheFolder(folder);
    folder_ = LUtf8Buf(folder).text;
  }
  void TearDown() override {
    SetAudioCacheFolder(u"");
    RegisterAudioExtensionReader(u".aud", nullptr);
    SetAnalysisSourceOpener(nullptr);
    SetAudioCacheHolders(nullptr);
    SetSoundAnalysisCache(nullptr);
    SetSettingsFunctions(nullptr);
  }

  // Runs an analysis job for the WAV; its segments, rate and channels. Media
  // files are asked for their default stream (-1), as media bins do.
  int32_t Analyse(bool mediaFile, std::vector<LAudioSegment>* segments, int32_t* rate, int32_t* channels) {
    std::u16string path = U16(wav_);
    int clip = 0;
    LAudioAnalysisJob job({}, nullptr, path.c_str(), &clip, 0, mediaFile ? -1 : 0, false);
    job.mediaFile = mediaFile;
    LJobRun run{nullptr, &job, nullptr, nullptr};
    int32_t status = static_cast<int32_t>(RunAudioAnalysisTask(run));
    *segments = job.segments;
    *rate = job.sampleRate;
    *channels = job.channels;
    return status;
  }

  std::string EntryFile(uint16_t id, const char* extension) { return folder_ + "/" + std::to_string(id) + extension; }

  size_t CountEntries() {
    size_t n = 0;
    for (const std::string& name : FolderNames(folder_)) n += name.size() > 4 && name.ends_with(".aud");
    return n;
  }

  ScratchFolder scratch_;
  ScopedEnv data_{"XDG_DATA_HOME", scratch_.Native("")};
  ScopedEnv temp_{"TMPDIR", scratch_.Native("")};
  std::string wav_, reference_, folder_;
};

TEST_F(AudioCacheWiring, TheCacheFolderIsPrivateInsideTheProgramsCacheFolder) {
  EXPECT_EQ(folder_, scratch_.Native("root/RoduvidoCache/RoduvidoSoundCache"));
  struct stat st {};
  ASSERT_EQ(stat(folder_.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(AudioCacheWiring, AnalysedWavReadsBackAsFfmpegsSamplesAndIsFoundAgain) {
  const std::vector<float> want = ReadFloats(reference_);
  ASSERT_EQ(want.size(), 48000u);  // 24000 stereo frames
  for (bool mediaFile : {false, true}) {
    SCOPED_TRACE(mediaFile ? "through the media readers" : "through the audio file opener");
    std::vector<LAudioSegment> segments;
    int32_t rate = 0, channels = 0;
    ASSERT_EQ(Analyse(mediaFile, &segments, &rate, &channels), 0);
    ASSERT_EQ(segments.size(), 1u);
    const uint16_t id = segments[0].id;
    EXPECT_EQ(segments[0].frameCount, 24000);
    EXPECT_EQ(rate, 48000);
    EXPECT_EQ(channels, 2);
    for (const char* extension : {".aud", ".audinfo", ".grf"}) EXPECT_TRUE(Exists(EntryFile(id, extension))) << extension;
    std::vector<LAudioSegment> again;
    ASSERT_EQ(Analyse(mediaFile, &again, &rate, &channels), 0);
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0].id, id);  // found, not decoded twice
    EXPECT_EQ(CountEntries(), mediaFile ? 2u : 1u);  // the default stream is a request of its own

    // The ".aud" file through the audio file opener's registered reader.
    LAudioSourceRef aud;
    std::u16string audPath = U16(EntryFile(id, ".aud"));
    LSilentProgressSink sink;
    LAudioOpenContext context;
    context.progress = &sink;
    ASSERT_EQ(OpenAudioFileSource(&aud, audPath.c_str(), &context), 0);
    EXPECT_EQ(aud->sampleRate, 48000);
    EXPECT_EQ(aud->channels, 2);
    ExpectSameSamples(ReadAll(aud.get()), want);

    // A project audio record over the entry holds the id while it lives.
    const uint16_t before = GetAudioCacheUseCount(id);
    {
      LAudioInfo info;
      SetAudioInfoSegments(&info, segments, rate, channels);
      EXPECT_EQ(GetAudioCacheUseCount(id), before + 1);
      LAudioInfo copy(info);
      EXPECT_EQ(GetAudioCacheUseCount(id), before + 2);
      LAudioSourceRef played = OpenAudioInfoSource(copy);
      ExpectSameSamples(ReadAll(played.get()), want);
      LAudioInfo loaded;
      EXPECT_FALSE(LoadAudioInfoFromCacheId(&loaded, id, 23999));  // one frame off
      EXPECT_EQ(loaded.segments, nullptr);
      ASSERT_TRUE(LoadAudioInfoFromCacheId(&loaded, id, 24000));
      EXPECT_EQ(loaded.sampleRate, 48000);
      EXPECT_EQ(loaded.channels, 2);
    }
    EXPECT_EQ(GetAudioCacheUseCount(id), before);
    EXPECT_TRUE(Exists(EntryFile(id, ".aud")));  // an entry of a source file outlives its holders
  }
}

TEST_F(AudioCacheWiring, DamagedOrMissingCacheFilesAreRefusedAndAnalysedAfresh) {
  const std::vector<float> want = ReadFloats(reference_);
  struct Damage {
    const char* what;
    void (*apply)(const std::string& aud, const std::string& info);
  };
  const Damage damages[] = {
      {"garbage info", [](const std::string&, const std::string& info) { WriteBytes(info, "lsdf\xff\xff\xff\xff"); }},
      {"empty info", [](const std::string&, const std::string& info) { WriteBytes(info, ""); }},
      {"missing info", [](const std::string&, const std::string& info) { unlink(info.c_str()); }},
      {"missing samples", [](const std::string& aud, const std::string&) { unlink(aud.c_str()); }},
  };
  for (const Damage& damage : damages) {
    SCOPED_TRACE(damage.what);
    std::vector<LAudioSegment> segments;
    int32_t rate = 0, channels = 0;
    ASSERT_EQ(Analyse(false, &segments, &rate, &channels), 0);
    ASSERT_EQ(segments.size(), 1u);
    const std::string aud = EntryFile(segments[0].id, ".aud");
    const std::string info = EntryFile(segments[0].id, ".audinfo");
    damage.apply(aud, info);

    // Opening the damaged entry fails plainly: no usable stream.
    LAudioSourceRef stream;
    std::u16string audPath = U16(aud);
    LSilentProgressSink sink;
    LAudioOpenContext context;
    context.progress = &sink;
    EXPECT_NE(OpenAudioFileSource(&stream, audPath.c_str(), &context), 0);
    EXPECT_NE(stream->state, kAudioStateUsable);
    LAudioInfo loaded;
    EXPECT_FALSE(LoadAudioInfoFromCacheId(&loaded, segments[0].id, 24000));

    // The next analysis decodes the source again into a sound entry.
    std::vector<LAudioSegment> again;
    ASSERT_EQ(Analyse(false, &again, &rate, &channels), 0);
    ASSERT_EQ(again.size(), 1u);
    LAudioInfo fresh;
    SetAudioInfoSegments(&fresh, again, rate, channels);
    LAudioSourceRef played = OpenAudioInfoSource(fresh);
    ExpectSameSamples(ReadAll(played.get()), want);
    for (const char* extension : {".aud", ".audinfo", ".grf"})
      EXPECT_TRUE(Exists(EntryFile(again[0].id, extension))) << extension;
  }
}

TEST_F(AudioCacheWiring, ASourceThatCannotBeOpenedFailsTheJob) {
  WriteBytes(wav_, "RIFF\x04\0\0\0WAVE");  // a header and nothing else
  for (bool mediaFile : {false, true}) {
    std::vector<LAudioSegment> segments;
    int32_t rate = 0, channels = 0;
    EXPECT_EQ(Analyse(mediaFile, &segments, &rate, &channels), 2);
    EXPECT_TRUE(segments.empty());
  }
  EXPECT_EQ(CountEntries(), 0u);
  EXPECT_NE(OpenAnalysisSource(u"/nonexistent/x.wav", 0, false)->state, kAudioStateUsable);
}

TEST_F(AudioCacheWiring, RenderedRecordsHoldTheirEntryUntilTheLastCopyGoes) {
  const std::vector<float> want = ReadFloats(reference_);
  std::string firstAud;
  {
    LAudioInfo info;
    info.blocks = new LAudioInfoBlock();  // a data block travels with the record through every change
    info.blocks->kind = 7;
    ASSERT_EQ(RenderAudioInfoToCache(nullptr, &info, OpenAnalysisSource(U16(wav_).c_str(), 0, false)), 0);
    ASSERT_NE(info.segments, nullptr);
    EXPECT_EQ(info.segments->next, nullptr);
    EXPECT_EQ(info.sampleRate, 48000);
    EXPECT_EQ(info.channels, 2);
    const uint16_t first = info.segments->cacheId;
    EXPECT_EQ(GetAudioCacheUseCount(first), 1u);  // the record's own holder, nothing left over
    firstAud = EntryFile(first, ".aud");
    ExpectSameSamples(ReadAll(OpenAudioInfoSource(info).get()), want);

    LAudioInfo copy(info);
    ASSERT_EQ(ConvertAudioInfoFormat(nullptr, &copy, 24000, 1), 0);
    EXPECT_EQ(copy.sampleRate, 24000);
    EXPECT_EQ(copy.channels, 1);
    ASSERT_NE(copy.segments, nullptr);
    EXPECT_NE(copy.segments->cacheId, first);
    EXPECT_NEAR(static_cast<double>(AudioInfoLength(copy)), 12000.0, 2.0);
    EXPECT_EQ(GetAudioCacheUseCount(first), 1u);  // the copy gave its holder back
    EXPECT_EQ(GetAudioCacheUseCount(copy.segments->cacheId), 1u);
    EXPECT_EQ(ConvertAudioInfoFormat(nullptr, &copy, 24000, 1), 0);  // already there: nothing rendered
    EXPECT_EQ(CountEntries(), 2u);
    ASSERT_NE(info.blocks, nullptr);
    EXPECT_EQ(info.blocks->kind, 7);
  }
  // Rendered entries have no source file to be found by, so they go with
  // their last holder.
  EXPECT_FALSE(Exists(firstAud));
  EXPECT_EQ(CountEntries(), 0u);
}

}  // namespace
