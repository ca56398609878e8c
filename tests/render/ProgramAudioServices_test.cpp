// The program's clip audio services end to end: a WAV file made by ffmpeg is
// placed on a sequence's audio track and mixed through the real openers,
// clip streams and sequence mix; the cached road runs over a real cache entry.
#include "render/audio/ProgramAudioServices.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "audio/cache/AudioCacheDecode.h"
#include "base/containers/CheckedAlloc.h"
#include "base/system/Components.h"
#include "media/components/ComponentStore.h"
#include "project/AudioInfo.h"
#include "project/Project.h"
#include "project/clips/EffectChain.h"
#include "project/clips/SoundClip.h"
#include "project/sequence/Sequence.h"
#include "project/sequence/Track.h"
#include "project/sequence/TrackClip.h"
#include "tests/audio/AudioCacheTestSupport.h"

namespace {

// The fixture's sample at frame f is 0.25 · f / 44100: every sample names
// the position it was read from.
float RampAt(int64_t frame) { return static_cast<float>(0.25 * static_cast<double>(frame) / 44100.0); }

std::u16string RampWav() {
  return U16(FfmpegFixture("program-services-ramp.wav", "-f lavfi -i aevalsrc=0.25*t:s=44100:d=2 -c:a pcm_f32le"));
}

int64_t Frames(int64_t ms) { return ms * 44100 / 1000; }

class ProgramAudio : public ::testing::Test {
 protected:
  void SetUp() override {
    SetClipAudioServices(&services);
    for (LTrack* t = sequence.GetTracks(); t; t = t->next)
      if (t->kind == kTrackAudio) t->output = false;  // only the tracks made here sound
  }
  void TearDown() override { SetClipAudioServices(nullptr); }

  // A sound clip of the file on a new audio track at position, playing
  // [in, out) of the file when trimmed, the whole 2000 ms otherwise.
  LSoundClip* Place(const std::u16string& path, int64_t position, int64_t in = 0, int64_t out = 2000) {
    auto* clip = new LSoundClip;
    clip->SetFilePath(path.c_str());
    clip->SetLength(2000);
    project.AddClip(clip);
    LHandle track = sequence.AddTrack(kTrackAudio);
    auto* placed = new LTrackClip(*clip, position, false);
    placed->SetLength(2000);
    placed->in = in;
    placed->out = out;
    placed->trimmed = in != 0 || out != 2000;
    EXPECT_TRUE(sequence.InsertTrackClip(&project, placed, track));
    return clip;
  }
  std::vector<float> Mix(int64_t frames, int32_t rate = 44100, int32_t channels = 1) {
    LAudioSourceRef mix = sequence.CreateAudioSourceWithFormat(&project, 0, rate, channels);
    EXPECT_EQ(mix->sampleRate, rate);
    EXPECT_EQ(mix->channels, channels);
    return ReadAll(mix.get(), frames, 4096);
  }

  LProgramAudioServices services;
  LProject project;
  LSequence sequence;
};

TEST_F(ProgramAudio, AClipOnAnAudioTrackPlaysTheFileSamples) {
  REQUIRE_TOOL("ffmpeg");
  Place(RampWav(), 0);
  // Through the media chain's FFmpeg reader (the component store finds
  // Debian's libraries), and without it through the audio file opener.
  for (bool store : {true, false}) {
    if (store) InstallComponentStore();
    std::vector<float> out = Mix(Frames(2000));
    SetComponentService(nullptr);
    for (int64_t f : {int64_t{0}, int64_t{1}, int64_t{1000}, int64_t{44100}, Frames(2000) - 1})
      EXPECT_NEAR(out[f], RampAt(f), 1e-6) << f << (store ? " media chain" : " file opener");
  }
}

TEST_F(ProgramAudio, ATrimmedClipPlaysItsRangeAtItsPlace) {
  REQUIRE_TOOL("ffmpeg");
  // [250, 1250) ms of the file, from 500 ms on the timeline.
  Place(RampWav(), 500, 250, 1250);
  std::vector<float> out = Mix(Frames(2000));
  const int64_t start = Frames(500), end = Frames(1500), in = Frames(250);
  EXPECT_EQ(out[0], 0.0f);
  EXPECT_EQ(out[start - 1], 0.0f);
  for (int64_t k : {int64_t{0}, int64_t{1}, int64_t{10000}, end - start - 1})
    EXPECT_NEAR(out[start + k], RampAt(in + k), 1e-6) << k;
  EXPECT_EQ(out[end], 0.0f);
  EXPECT_EQ(out[Frames(2000) - 1], 0.0f);
}

TEST_F(ProgramAudio, TheMixIsBroughtToTheAskedFormat) {
  REQUIRE_TOOL("ffmpeg");
  Place(RampWav(), 0);
  std::vector<float> out = Mix(48000, 48000, 2);
  for (int64_t f : {int64_t{12000}, int64_t{24000}, int64_t{36000}}) {
    float expected = static_cast<float>(0.25 * static_cast<double>(f) / 48000.0);
    EXPECT_NEAR(out[2 * f], expected, 1e-3) << f;
    EXPECT_EQ(out[2 * f], out[2 * f + 1]) << f;
  }
}

TEST_F(ProgramAudio, AMissingFileIsSilenceBesideTheOtherTracks) {
  REQUIRE_TOOL("ffmpeg");
  ScratchFolder scratch;
  std::u16string missing = scratch.Path("gone.wav");
  // The service answers plainly that there is nothing to play.
  EXPECT_FALSE(services.OpenMediaAudioSource(missing.c_str(), -1));
  EXPECT_FALSE(services.OpenMediaAudioSource(u"", -1));

  Place(missing, 0);
  std::vector<float> out = Mix(Frames(1000));
  for (float v : out) ASSERT_EQ(v, 0.0f);

  // A clip that can be read still sounds in the same mix.
  Place(RampWav(), 0);
  out = Mix(Frames(1000));
  EXPECT_NEAR(out[30000], RampAt(30000), 1e-6);
}

TEST_F(ProgramAudio, ARebuiltClipTakesItsMediaClipsDecodedAudio) {
  LSoundClip* media = Place(u"x.wav", 0);
  LTrackClip* placed = nullptr;
  for (LTrack* t = sequence.GetTracks(); t; t = t->next)
    if (t->kind == kTrackAudio && t->GetClips()) placed = t->GetClips();
  ASSERT_NE(placed, nullptr);
  // Without decoded audio of its own the media clip has nothing to give.
  services.RebuildClipAudioInfo(&project, *placed);
  EXPECT_EQ(placed->savedAudioInfo.segments, nullptr);

  LAudioCacheEntry entry;
  entry.cacheId = 7;
  entry.frameCount = 1000;
  media->audioInfo.segments = CopyAudioCacheEntryList(&entry);
  media->audioInfo.sampleRate = 22050;
  services.RebuildClipAudioInfo(&project, *placed);
  ASSERT_NE(placed->savedAudioInfo.segments, nullptr);
  EXPECT_EQ(placed->savedAudioInfo.segments->cacheId, 7);
  EXPECT_EQ(placed->savedAudioInfo.sampleRate, 22050);
}

class ProgramAudioCache : public AudioCacheTest {
 protected:
  void SetUp() override {
    AudioCacheTest::SetUp();
    SetClipAudioServices(&services);
  }
  void TearDown() override {
    SetClipAudioServices(nullptr);
    AudioCacheTest::TearDown();
  }
  LProgramAudioServices services;
};

TEST_F(ProgramAudioCache, CachedClipsPlayAndReadTheirLevelsFromTheCache) {
  REQUIRE_TOOL("ffmpeg");
  LAudioSourceRef file = services.OpenMediaAudioSource(RampWav().c_str(), -1);
  ASSERT_TRUE(file);
  uint16_t id = AllocAudioCacheId();
  int64_t frames = 0;
  ASSERT_EQ(ProcessAudioIntoCache(nullptr, file, id, &frames), 0);
  ASSERT_EQ(frames, Frames(2000));
  EXPECT_TRUE(services.HasAudioCacheFiles(id));
  EXPECT_FALSE(services.HasAudioCacheFiles(static_cast<uint16_t>(id + 1)));

  // The saved id with the wrong length is refused; with its own it loads.
  LAudioInfo info;
  EXPECT_FALSE(services.LoadSavedAudioInfo(static_cast<int16_t>(id), frames + 1, &info));
  EXPECT_FALSE(services.LoadSavedAudioInfo(-1, frames, &info));
  ASSERT_TRUE(services.LoadSavedAudioInfo(static_cast<int16_t>(id), frames, &info));
  ASSERT_NE(info.segments, nullptr);
  EXPECT_EQ(info.segments->cacheId, id);
  EXPECT_EQ(info.sampleRate, 44100);
  EXPECT_EQ(info.channels, 1);

  // A clip of the cached audio from 1000 ms in the file: the cached stream
  // plays it through the clip stream.
  LAudioSourceRef clip = CreateClipChainAudioSource(1, info, 1000, 2000, LEffectChain());
  ASSERT_TRUE(clip);
  EXPECT_EQ(clip->GetLength(), Frames(1000));
  std::vector<float> out = ReadAll(clip.get(), 2000, 500);
  EXPECT_NEAR(out[0], RampAt(44100), 1e-6);
  EXPECT_NEAR(out[1999], RampAt(44100 + 1999), 1e-6);

  // One entry per 256 frames, rounded up; levels grow with the ramp.
  uint16_t* entries = nullptr;
  int64_t count = services.ReadLevelEnvelope(info, &entries, 0, frames, LLevelEnvelopeOptions{});
  ASSERT_NE(entries, nullptr);
  EXPECT_EQ(count, (frames + 255) / 256);
  auto level = [&](int64_t i) {
    const uint8_t* pair = reinterpret_cast<const uint8_t*>(entries) + 2 * i;
    return std::max(pair[0], pair[1]);
  };
  EXPECT_LT(level(1), level(count / 2));
  EXPECT_LT(level(count / 2), level(count - 1));
  // Asking again frees the old block and hands a new one.
  count = services.ReadLevelEnvelope(info, &entries, frames / 2, 256, LLevelEnvelopeOptions{});
  EXPECT_EQ(count, 1);
  CheckedFree(entries);
}

}  // namespace
