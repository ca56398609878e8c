// The sound of a track clip by the kind of its original, and the looping
// stream.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ProjectDoubles.h"
#include "project/sequence/LoopingAudioSource.h"
#include "project/sequence/Sequence.h"

namespace {

// A clip with a sound of its own.
class SoundingClip : public TestClip {
 public:
  explicit SoundingClip(int32_t type) : TestClip(type) {}
  LAudioSourceRef CreateAudioSource(LProject*) override { return LAudioSourceRef(new TestAudioSource("own", 5000)); }
};

// A stream of 1000 frames whose position never passes its end.
class StoppingSource : public TestAudioSource {
 public:
  StoppingSource() : TestAudioSource("stopping", 1000) {}
  void Read(float* buffer, int64_t n) override {
    // The base class fills the whole buffer and advances first; just the reported position is then
    // drawn back to 1000. A caller that waits for the position to reach a later frame would wait
    // forever.
    TestAudioSource::Read(buffer, n);
    if (position > length) position = length;
  }
};

class TrackClipAudio : public ProjectTest {
 protected:
  // Sets the in and out points directly, past any checks of the setters, and returns the label of
  // the resulting stream. The label names the kind of source and the range it was asked for, which
  // is what the cases compare.
  std::string SoundOf(LClip& original, int64_t in, int64_t out) {
    LTrackClip clip(original, 0, true);
    clip.in = in;
    clip.out = out;
    return TestClipAudioServices::Label(clip.CreateAudioSource(TestProjectLookups::Project()));
  }
  // Asks for all frames in a single Read, so a loop point inside the range has to be handled
  // within that one call. One float is stored per frame.
  static std::vector<float> ReadAll(const LAudioSourceRef& s, int64_t frames) {
    std::vector<float> samples(static_cast<size_t>(frames));
    s->Read(samples.data(), frames);
    return samples;
  }
};

TEST_F(TrackClipAudio, EachKindOfOriginalGivesItsSound) {
  SoundingClip sound(kClipAudio), joined(kClipJoinedVideo), image(kClipImage);
  sound.length = 8000;
  sound.path = u"/a.wav";
  TestClip video(kClipVideo), lonelyVideo(kClipVideo), missingFile(kClipAudio);
  missingFile.path = u"none";
  video.SetLinkedClip(sound.GetHandle());
  LSequence nested;
  SoundingClip notInProject(kClipAudio);
  // This list is what the project can find. The clip left out of it gives plain silence, even
  // though it has a sound of its own.
  lookups.clips = {&sound, &joined, &image, &video, &lonelyVideo, &missingFile, &nested};

  EXPECT_EQ(SoundOf(notInProject, 0, 1000), "silent");
  EXPECT_EQ(SoundOf(sound, 1000, 3000), "file 1000-3000");
  // A file that gives no sound is replaced by silence of the same range, so the timing of the
  // track clip is kept.
  EXPECT_EQ(SoundOf(missingFile, 1000, 3000), "silent 1000-3000");
  // Decoded audio is preferred to the file once the entry's id matches the one the audio services
  // hold, here 12. The requested out point 9000 is cut to the clip's length of 8000.
  sound.audioInfo.segments = new LAudioCacheEntry;
  sound.audioInfo.segments->cacheId = 12;
  audio.cachedId = 12;
  EXPECT_EQ(SoundOf(sound, 1000, 9000), "cache 1000-8000");  // the decoded audio ends with the clip
  // The video has no sound itself; "own" comes from the audio clip linked to it. The video without
  // a link is silent.
  EXPECT_EQ(SoundOf(video, 0, 1000), "own");
  EXPECT_EQ(SoundOf(lonelyVideo, 0, 1000), "silent");
  EXPECT_EQ(SoundOf(joined, 500, 1500), "own range 500-1500");
  EXPECT_EQ(SoundOf(nested, 0, 2000), "mix 44100/2 range 0-2000");
  // This original could create a source, but the kind decides: an image stays silent.
  EXPECT_EQ(SoundOf(image, 0, 1000), "silent");
  SetClipAudioServices(nullptr);  // nothing can be built: silence
  EXPECT_EQ(SoundOf(sound, 1000, 3000), "silent");
}

TEST_F(TrackClipAudio, ShortSoundLoopsUntilTheOutPoint) {
  SoundingClip sound(kClipAudio);
  sound.path = u"/a.wav";
  sound.length = 4000;
  lookups.clips = {&sound};
  LTrackClip clip(sound, 0, true);
  clip.in = 0;
  clip.out = 10000;
  clip.loopAudio = true;
  clip.loopAudioEnd = 4000;
  LAudioSourceRef s = clip.CreateAudioSource(TestProjectLookups::Project());
  ASSERT_NE(dynamic_cast<LLoopingAudioSource*>(s.get()), nullptr);
  EXPECT_EQ(s->GetLength(), 10000);
  // One read that spans two and a half loops keeps looping.
  std::vector<float> samples = ReadAll(s, 10000);
  // The test stream's samples count its frames, so each value tells which source frame was played:
  // frame 8000 is source frame 0 again, and 9999 is 1999.
  for (int64_t i : {0, 3999, 4000, 7999, 8000, 9999}) EXPECT_EQ(samples[i], static_cast<float>(i % 4000)) << i;
  EXPECT_EQ(s->GetPosition(), 10000);
  // Positions are counted on the looped timeline and not in the source. Frame 9000 lies 1000
  // frames into the third pass, so the next sample read is 1000.
  s->Seek(9000);
  EXPECT_EQ(s->GetPosition(), 9000);
  EXPECT_EQ(ReadAll(s, 2)[0], 1000.0f);
}

// Looping needs a loop end above zero and a sound shorter than the 10000 the clip plays; the sound
// of 12000 is played straight. The stream's length is 10000 in all cases, looped or not.
TEST_F(TrackClipAudio, LoopOnlyWhenItHasALengthAndTheSoundIsShort) {
  SoundingClip sound(kClipAudio);
  sound.path = u"/a.wav";
  lookups.clips = {&sound};
  struct Case {
    int64_t length, loopEnd;
    bool loops;
  };
  for (const Case& c : {Case{4000, 0, false}, Case{4000, -20, false}, Case{12000, 4000, false}, Case{4000, 4000, true}}) {
    sound.length = c.length;
    LTrackClip clip(sound, 0, true);
    clip.out = 10000;
    clip.loopAudio = true;
    clip.loopAudioEnd = c.loopEnd;
    LAudioSourceRef s = clip.CreateAudioSource(TestProjectLookups::Project());
    EXPECT_EQ(dynamic_cast<LLoopingAudioSource*>(s.get()) != nullptr, c.loops) << c.length << " " << c.loopEnd;
    EXPECT_EQ(s->GetLength(), 10000) << c.length << " " << c.loopEnd;
  }
}

TEST_F(TrackClipAudio, LoopingStreamWithoutALoopPlaysStraightThrough) {
  auto* inner = new TestAudioSource("inner", 3000);
  // The second argument is the loop's end and the third the total length. A loop end of 0 turns
  // looping off, so reads and seeks map directly onto the inner stream.
  LAudioSourceRef s(new LLoopingAudioSource(LAudioSourceRef(inner), 0, 3000));
  std::vector<float> samples = ReadAll(s, 2500);
  EXPECT_EQ(samples[2499], 2499.0f);
  s->Seek(2600);
  EXPECT_EQ(s->GetPosition(), 2600);
}

TEST_F(TrackClipAudio, LoopingStreamGoesOnWhenTheInnerStreamStops) {
  // A loop longer than the inner stream, whose position stops at its end:
  // the loop still rewinds it at the loop's end instead of waiting for it.
  auto* inner = new StoppingSource;
  LAudioSourceRef s(new LLoopingAudioSource(LAudioSourceRef(inner), 1500, 4000));
  std::vector<float> samples = ReadAll(s, 3100);
  // The inner stream gives 1000 frames, then silence follows up to the loop's end at 1500. Frame
  // 1500 alone would not tell a rewind from more silence, since both give 0; frame 1501 must be 1.
  // The third pass starts at 3000, so frame 3001 is 1 again.
  EXPECT_EQ(samples[999], 999.0f);
  EXPECT_EQ(samples[1200], 0.0f);
  EXPECT_EQ(samples[1500], 0.0f);
  EXPECT_EQ(samples[1501], 1.0f);
  EXPECT_EQ(samples[3001], 1.0f);
}

}  // namespace
