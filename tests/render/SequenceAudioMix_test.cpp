// The track streams and the sequence mix: clip placement, fades, crossfades,
// overlaps, gains, the level ring, solo, output, background sound and ducking.
#include "render/audio/SequenceAudioMix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "audio/AudioStream.h"
#include "base/media/AudioSourceOps.h"
#include "ClipAudioServicesDouble.h"
#include "project/Project.h"
#include "project/clips/SoundClip.h"
#include "project/sequence/Sequence.h"
#include "project/sequence/Track.h"
#include "project/sequence/TrackClip.h"
#include "render/audio/ClipAudioSource.h"
#include "render/audio/TrackAudioSource.h"
#include "audio/WavWriter.h"
#include "base/media/AudioSink.h"
#include "tests/audio/AudioTestSupport.h"
#include "tests/audio/MemoryStreams.h"

namespace {

// Returns a bare new object. Each caller wraps it in an LAudioSourceRef at once.
LFunctionSource* Constant(int64_t frames, float value, uint8_t channels = 1) {
  return new LFunctionSource(44100, channels, frames, [value](int64_t, int) { return value; });
}

// With the fade points collapsed onto the clip's edges, an entry starts out with no fades and no
// silent lead. Tests move single points afterwards. The stream holds just end - start frames, so
// it counts from the clip's start and not from the track's.
LTrackClipEntry* Entry(int64_t start, int64_t end, float value, uint8_t channels = 1) {
  auto* e = new LTrackClipEntry;
  e->stream = LAudioSourceRef(Constant(end - start, value, channels));
  e->startFrame = e->fadeInEnd = e->silentUntil = start;
  e->endFrame = e->fadeOutStart = end;
  return e;
}

// Clips reopened after a seek or when they start play constant 1.0.
class LOnesTrack : public LTrackAudioSource {
 public:
  using LTrackAudioSource::LTrackAudioSource;

 protected:
  // The entry's original value is not kept anywhere, so this fits only tests whose clips all play
  // 1.0.
  LAudioSourceRef OpenEntry(LTrackClipEntry& entry) override {
    return LAudioSourceRef(Constant(entry.endFrame - entry.startFrame, 1.0f));
  }
};

TEST(LTrackAudioSource, FadesCrossfadesAndCuts) {
  // A fades in over 10000 frames and crossfades into B over [30000, 40000);
  // B is cut at 60000 into C, which stays silent until then.
  LTrackClipEntry* a = Entry(0, 40000, 1.0f);
  // The fade is linear: frame 5000 is halfway to 10000 and reads 0.5.
  a->fadeInEnd = 10000;
  a->fadeOutStart = 30000;
  LTrackClipEntry* b = Entry(30000, 60000, 1.0f);
  // B's fade-in covers the same frames as A's fade-out, so the two gains add up to 1 and the sum
  // of two 1.0 clips stays at 1.0.
  b->fadeInEnd = 40000;
  LTrackClipEntry* c = Entry(55000, 80000, 1.0f);
  // B and C overlap over [55000, 60000). Were C audible there, frame 59999 would read 2.0 and not
  // 1.0.
  c->silentUntil = 60000;
  a->next = b;
  b->next = c;
  LOnesTrack track(a, 44100, 1);
  EXPECT_EQ(track.GetLength(), 80000);
  std::vector<float> out = ReadAll(&track, 80000, 4096);
  EXPECT_EQ(out[0], 0.0f);
  EXPECT_NEAR(out[5000], 0.5f, 1e-4);
  EXPECT_EQ(out[20000], 1.0f);
  // The step of 1111 samples ten frames, from 30000 to 39999, and so reaches the last frame of the
  // crossfade.
  for (int i = 30000; i < 40000; i += 1111) EXPECT_NEAR(out[i], 1.0f, 1e-3) << i;
  EXPECT_NEAR(out[59999], 1.0f, 1e-6);
  EXPECT_NEAR(out[60000], 1.0f, 1e-6);
  EXPECT_NEAR(out[79999], 1.0f, 1e-6);

  // A seek back reopens what was played.
  track.Seek(5000);
  out = ReadAll(&track, 1, 1);
  EXPECT_NEAR(out[0], 0.5f, 1e-4);
}

TEST(LTrackAudioSource, GainsAndTheLevelRing) {
  LTrackAudioSource track(Entry(0, 441000, 0.5f, 2), 44100, 2);
  track.trackHandle = 9;
  // The handle comes first, then the left and right gains. A track answers only for its own
  // handle, so the request for track 8 is refused and leaves the gains alone. The source value 0.5
  // becomes 0.25 on the left and 0.5 on the right.
  LGainRequest gains{9, 0.5f, 1.0f};
  EXPECT_TRUE(track.Control(kAudioControlTrackGains, &gains, 0));
  LGainRequest other{8, 0.0f, 0.0f};
  EXPECT_FALSE(track.Control(kAudioControlTrackGains, &other, 0));
  std::vector<float> out;
  // Each pass reads on from the last one, so five blocks cover half a second of the ten-second
  // clip and leave several level records behind.
  for (int i = 0; i < 5; ++i) out = ReadAll(&track, 4410, 4410);  // 100 ms each
  EXPECT_EQ(out[0], 0.25f);
  EXPECT_EQ(out[1], 0.5f);

  // Asking beyond the newest record drains the ring and gives the newest.
  LTrackLevelsRequest ask{};
  ask.track = 9;
  ask.position = 100000;
  EXPECT_TRUE(track.Control(kAudioControlTrackLevels, &ask, 0));
  EXPECT_EQ(ask.count, 2);
  EXPECT_EQ(ask.levels[0], -12);  // 20 log10(0.25)
  EXPECT_EQ(ask.levels[1], -6);
  // With the ring drained, the request still succeeds but carries a single level at the floor,
  // -127.
  EXPECT_TRUE(track.Control(kAudioControlTrackLevels, &ask, 0));
  EXPECT_EQ(ask.count, 1);
  EXPECT_EQ(ask.levels[0], -127);
}

// Clip sound through the services: every media path is a constant stream.
class LPathServices : public LClipAudioServicesDouble {
 public:
  LAudioSourceRef OpenMediaAudioSource(const char16_t* fullPath, int32_t) override {
    // Clips keep absolute paths: the file name chooses the sound.
    const char16_t* path = fullPath;
    // Keeps what follows the last slash. A path without a slash is used whole, and a null path
    // falls through to the 0.5 constant.
    for (const char16_t* p = fullPath; p && *p; ++p)
      if (*p == u'/') path = p + 1;
    if (path && path[0] == u's') {  // "s<digit>": a tone of 110 × (digit + 1) Hz
      // "s1" gives 220 Hz, "s2" 330 Hz and "s3" 440 Hz. The RMS test rebuilds the same tones, so
      // both formulas must change together.
      double hz = 110.0 * (path[1] - u'0' + 1);
      return LAudioSourceRef(new LFunctionSource(44100, 1, 10 * 44100, [hz](int64_t f, int) {
        return static_cast<float>(0.2 * std::sin(2.0 * M_PI * hz * static_cast<double>(f) / 44100.0));
      }));
    }
    float value = path && path[0] == u'a' ? 0.25f : 0.5f;
    // Ten seconds outlast the two-second clips placed below, so the media does not run out inside
    // a clip.
    return LAudioSourceRef(Constant(10 * 44100, value));
  }
  LAudioSourceRef CreateClipAudio(LHandle clip, const LAudioSourceRef& stream, int64_t start, int64_t end,
                                  const LEffectChain& chain) override {
    return CreateClipAudioSourceOver(clip, stream, start, end, chain);
  }
};

// The factory is registered as a plain function address and cannot capture anything, so the
// settings it receives are left in a global for the test to read.
LDuckingSettings seenSettings;
LAudioSourceRef HalveBackground(const LAudioSourceRef& background, const LAudioSourceRef&,
                                const LDuckingSettings& settings) {
  seenSettings = settings;
  // A stand-in that only lowers: 6 dB.
  struct LHalf : LAudioSource {
    explicit LHalf(const LAudioSourceRef& s) : source(s) {
      sampleRate = s->sampleRate;
      channels = s->channels;
    }
    void Read(float* b, int64_t n) override {
      source->Read(b, n);
      // n counts frames and the samples are interleaved, so the loop covers n * channels values.
      for (int64_t i = 0; i < n * channels; ++i) b[i] *= 0.5f;
    }
    int64_t GetPosition() override { return source->GetPosition(); }
    int64_t GetLength() override { return source->GetLength(); }
    void Seek(int64_t f) override { source->Seek(f); }
    LAudioSourceRef source;
  };
  return LAudioSourceRef(new LHalf(background));
}

class SequenceMix : public ::testing::Test {
 protected:
  void SetUp() override {
    SetClipAudioServices(&services);
    for (LTrack* t = sequence.GetTracks(); t; t = t->next)
      if (t->kind == kTrackAudio) t->output = false;  // only the tracks made here sound
    first = AddTrackWithClip(u"a.wav", &clipA);
    second = AddTrackWithClip(u"b.wav", &clipB);
  }
  void TearDown() override {
    // The registered pointer refers to a member of this fixture and must not outlive it. The
    // ducking factory is cleared as well, so that the next test starts without one.
    SetClipAudioServices(nullptr);
    SetDuckingStreamFactory(nullptr);
  }
  LTrack* AddTrackWithClip(const char16_t* path, LSoundClip** made) {
    auto* clip = new LSoundClip;
    clip->SetFilePath(path);
    clip->SetLength(2000);
    project.AddClip(clip);
    *made = clip;
    LHandle handle = sequence.AddTrack(kTrackAudio);
    auto* placed = new LTrackClip(*clip, 0, false);
    placed->SetLength(2000);
    placed->out = 2000;
    EXPECT_TRUE(sequence.InsertTrackClip(&project, placed, handle));
    // AddTrack gives back a handle, while the tests need the track itself to set solo, output and
    // pan.
    for (LTrack* t = sequence.GetTracks(); t; t = t->next)
      if (t->GetHandle() == handle) return t;
    return nullptr;
  }
  // Builds a new mix on every call, so changes to track flags or to the registered factory between
  // calls take effect. Frame 500 lies inside both clips.
  float FirstSample() {
    LAudioSourceRef mix = CreateSequenceAudioMix(sequence, &project, false, 44100, 1);
    std::vector<float> out = ReadAll(mix.get(), 1000, 1000);
    return out[500];
  }

  LPathServices services;
  LProject project;
  LSequence sequence;
  LSoundClip* clipA = nullptr;
  LSoundClip* clipB = nullptr;
  LTrack* first = nullptr;
  LTrack* second = nullptr;
};

TEST_F(SequenceMix, SumsSoloAndOutput) {
  ASSERT_TRUE(first && second);
  // Track one plays "a.wav" at 0.25 and track two "b.wav" at 0.5, so the sum is 0.75. Solo on the
  // second, or output off on the first, leaves 0.5.
  EXPECT_NEAR(FirstSample(), 0.75f, 1e-6);
  second->solo = true;
  EXPECT_NEAR(FirstSample(), 0.5f, 1e-6);
  second->solo = false;
  first->output = false;
  EXPECT_NEAR(FirstSample(), 0.5f, 1e-6);
}

TEST_F(SequenceMix, BackgroundSoundIsDuckedUnderTheOtherTracks) {
  ASSERT_TRUE(first && second);
  clipB->isBackgroundSound = true;
  EXPECT_NEAR(FirstSample(), 0.75f, 1e-6);  // no ducking stream registered: mixed as it is
  SetDuckingStreamFactory(&HalveBackground);
  // The background clip is halved before the sum: 0.25 + 0.5 * 0.5 = 0.5. The test sets no ducking
  // values, so the four settings below are the defaults.
  EXPECT_NEAR(FirstSample(), 0.5f, 1e-6);
  EXPECT_EQ(seenSettings.threshold, -40);
  EXPECT_EQ(seenSettings.attenuation, -24);
  EXPECT_EQ(seenSettings.applyMilliseconds, 100);
  EXPECT_EQ(seenSettings.releaseMilliseconds, 200);
}

TEST_F(SequenceMix, OverlapsCutAtTheirMiddleAndPanLowersOneSide) {
  ASSERT_TRUE(first && second);
  // B placed on A's track 1000 ms before A ends: each loses 500 ms.
  auto* late = new LTrackClip(*clipB, 1000, false);
  late->SetLength(2000);
  late->out = 2000;
  ASSERT_TRUE(sequence.InsertTrackClip(&project, late, first->GetHandle()));
  // The second track also plays clip B from 0 to 2000 ms and would add 0.5 to the samples checked
  // below.
  second->output = false;
  LAudioSourceRef mix = CreateSequenceAudioMix(sequence, &project, false, 44100, 1);
  std::vector<float> out = ReadAll(mix.get(), 3 * 44100, 4096);
  // The clips overlap from 1000 to 2000 ms and the cut falls at 1500. The probes sit 10 ms to
  // either side of it, and the last one 10 ms before the late clip ends at 3000.
  EXPECT_EQ(out[MillisecondsToSamples(1490, 44100)], 0.25f);
  EXPECT_EQ(out[MillisecondsToSamples(1510, 44100)], 0.5f);
  EXPECT_EQ(out[MillisecondsToSamples(2990, 44100)], 0.5f);

  first->pan = 0.5;
  mix = CreateSequenceAudioMix(sequence, &project, false, 44100, 2);
  out = ReadAll(mix.get(), 100, 100);
  // Half pan to the right lowers the left side by 127 dB, since 20 * -6.35 = -127. That is a tiny
  // gain but not zero, which the next check confirms. The right side keeps its full 0.25.
  EXPECT_NEAR(out[0], 0.25 * std::pow(10.0, -6.35), 1e-9);
  EXPECT_GT(out[0], 0.0f);
  EXPECT_EQ(out[1], 0.25f);
}

// ffmpeg's astats judges a three-track mix written as a WAV file.
TEST_F(SequenceMix, ThreeTrackMixHasTheRmsOfTheSum) {
  REQUIRE_TOOL("ffmpeg");
  // Mutes the fixture's two constant tracks so that the three tones alone make up the mix.
  first->output = second->output = false;
  for (const char16_t* path : {u"s1.wav", u"s2.wav", u"s3.wav"}) {
    LSoundClip* clip = nullptr;
    ASSERT_NE(AddTrackWithClip(path, &clip), nullptr);
  }
  LAudioSourceRef mix = CreateSequenceAudioMix(sequence, &project, false, 44100, 1);
  std::string file = FixtureFolder() + "/mix3_" + std::to_string(getpid()) + ".wav";
  std::u16string wide(file.begin(), file.end());
  {
    // The sink lives in its own block so that this reference is released before ffmpeg opens the
    // file.
    LAudioSinkRef sink;
    CreateFloatWavFileWriter(&sink, wide.c_str(), 44100, 1);
    std::vector<float> block = ReadAll(mix.get(), 88200, 4096);
    sink->Write(block.data(), 88200);
  }
  double sum = 0;
  for (int64_t f = 0; f < 88200; ++f) {
    double v = 0;
    // k = 2 to 4 gives 220, 330 and 440 Hz, the tones of s1 to s3.
    for (int k = 2; k <= 4; ++k) v += 0.2 * std::sin(2.0 * M_PI * 110.0 * k * static_cast<double>(f) / 44100.0);
    v = static_cast<float>(v);
    sum += v * v;
  }
  // Ten times the log of the mean square equals twenty times the log of the RMS. Each tone adds
  // 0.2² / 2 = 0.02, and all of them complete whole cycles in two seconds, so the mean is 0.06, or
  // about -12.2 dB.
  double expected = 10.0 * std::log10(sum / 88200.0);
  bool ok = false;
  std::string text = RunCommand("ffmpeg -nostdin -hide_banner -i '" + file + "' -af astats -f null - 2>&1", &ok);
  // Deleted before the assertions, so a failing run leaves no file behind.
  unlink(file.c_str());
  ASSERT_TRUE(ok) << text;
  // astats reports each channel first and the overall figures last, so the last match is the one
  // for the whole file. The label is 13 characters long, hence the offset below.
  size_t at = text.rfind("RMS level dB:");
  ASSERT_NE(at, std::string::npos) << text;
  double measured = std::atof(text.c_str() + at + 13);
  EXPECT_NEAR(measured, expected, 0.1);
}

// Clamping comes first because converting a double outside the integer's range is undefined.
// Halves round away from zero (-23.5 gives -24), -127.6 stops at -127 although int8_t could hold
// -128, and NaN yields the fallback passed as the second argument.
TEST(WholeDecibelSetting, ClampsBeforeRounding) {
  struct Case {
    double value;
    int8_t expected;
  } cases[] = {{-40.4, -40}, {-23.5, -24}, {1e12, 127}, {-1e12, -127}, {-127.6, -127}, {std::nan(""), -40}};
  for (const Case& c : cases) EXPECT_EQ(WholeDecibelSetting(c.value, -40.0), c.expected) << c.value;
}

}  // namespace
