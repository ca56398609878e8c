// Track clips: construction from originals and other track clips, durations,
// splitting, the record in both modes and the questions about originals.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ProjectDoubles.h"
#include "project/sequence/TrackClip.h"

namespace {

class TrackClipTest : public ProjectTest {
 protected:
  // Takes in, out and length separately, so a test can leave material beyond the out point or give
  // a still a length unrelated to its range.
  static std::unique_ptr<TestClip> Original(int32_t type, int64_t in, int64_t out, int64_t length) {
    auto clip = std::make_unique<TestClip>(type);
    clip->in = in;
    clip->out = out;
    clip->length = length;
    return clip;
  }
  // Writes the complete record with no project, so it contains just what the track clip itself
  // holds.
  static std::string Full(const LTrackClip& clip) {
    LStringA text;
    clip.WriteParams(&text, true, true, nullptr, nullptr);
    return text.c_str();
  }
  // Starts with "untouched" to tell two outcomes apart: when the original is found the text is
  // replaced, and when it is not the buffer is left as it was.
  std::string Description(const LTrackClip& clip, bool rawTimes) {
    LStringA text;
    text.Append("untouched");
    clip.WriteParams(&text, false, rawTimes, TestProjectLookups::Project(), nullptr);
    return text.c_str();
  }
};

TEST_F(TrackClipTest, ConstructionTakesTheOriginalsKindAndPicture) {
  auto video = Original(kClipVideo, 1000, 4000, 9000);
  video->pictureWidth = 1920;
  video->pictureHeight = 1080;
  LTrackClip placed(*video, 500, true);
  EXPECT_EQ(placed.GetType(), kClipTrackClip);
  EXPECT_NE(placed.GetHandle(), video->GetHandle());
  EXPECT_EQ(placed.GetOriginalClipHandle(), video->GetHandle());
  EXPECT_TRUE(placed.trimmed);
  EXPECT_EQ(placed.sourceKind, kClipVideo);
  // The duration is out minus in, 4000 - 1000 = 3000, and the end is the position plus that, 500 +
  // 3000 = 3500.
  EXPECT_EQ(placed.GetDuration(), 3000);
  EXPECT_EQ(placed.GetTimelineEnd(), 3500);
  int32_t w = 0, h = 0;
  placed.GetDimensions(&w, &h);
  // Packs both sizes into one number so that a single comparison checks them; this is unambiguous
  // while the height stays below 10000.
  EXPECT_EQ(w * 10000 + h, 1920 * 10000 + 1080);
  EXPECT_TRUE(placed.showNarrationIcon);

  placed.loopAudio = true;
  placed.loopAudioEnd = 777;
  placed.fadeInDuration = 50;
  // A track clip made from another one points at the underlying original and not at the track
  // clip. The loop settings are carried over, but the fade-in starts at 0 again.
  LTrackClip again(placed, 0, false);  // from a track clip: the same original
  EXPECT_EQ(again.GetOriginalClipHandle(), video->GetHandle());
  EXPECT_TRUE(again.loopAudio);
  EXPECT_EQ(again.loopAudioEnd, 777);
  EXPECT_EQ(again.fadeInDuration, 0);
  EXPECT_EQ(again.sourceKind, kClipVideo);

  // For these kinds the length itself is the duration, so they are not trimmed; the kinds in the
  // second loop play a range between in and out.
  for (int32_t type : {kClipBlank, kClipImage, kClipText, kClipTitle, kClipPlaceholderVideo, kClipPlaceholderAudio}) {
    auto still = Original(type, 0, 5000, 5000);
    LTrackClip c(*still, 0, true);
    EXPECT_FALSE(c.trimmed) << type;
    EXPECT_TRUE(c.IsStillSource()) << type;
  }
  for (int32_t type : {kClipVideo, kClipAudio, kClipSequence, kClipImageSequence, kClipJoinedVideo}) {
    auto media = Original(type, 0, 5000, 5000);
    LTrackClip c(*media, 0, true);
    EXPECT_TRUE(c.trimmed) << type;
    EXPECT_FALSE(c.IsStillSource()) << type;
  }
}

// For trimmed clips the out point becomes in plus the duration, held between in + 1 and the
// length: 1000 + 2000 = 3000, 1000 + 9000 is cut to 6000, and -5 gives 1001. Untrimmed clips
// change their length and keep the out point. The return value says whether anything changed.
TEST_F(TrackClipTest, SetDurationMovesOutOrChangesLength) {
  struct Case {
    int32_t type;
    int64_t duration;
    bool changed;
    int64_t out, length;
  };
  // Every clip starts with in 1000, out 4000, length 6000.
  const Case cases[] = {
      {kClipImage, 3000, true, 4000, 3000},    // untrimmed: the length
      {kClipImage, 6000, false, 4000, 6000},   // the current duration
      {kClipImage, 0, true, 4000, 1},          // at least 1
      {kClipVideo, 2000, true, 3000, 6000},    // trimmed: the out point
      {kClipVideo, 3000, false, 4000, 6000},
      {kClipVideo, 9000, true, 6000, 6000},    // never past the length
      {kClipVideo, -5, true, 1001, 6000},
  };
  for (const Case& c : cases) {
    auto original = Original(c.type, 1000, 4000, 6000);
    LTrackClip placed(*original, 0, true);
    placed.modified = false;
    EXPECT_EQ(placed.SetDuration(c.duration), c.changed) << c.type << " " << c.duration;
    EXPECT_EQ(placed.GetOut(), c.out) << c.type << " " << c.duration;
    EXPECT_EQ(placed.GetLength(), c.length) << c.type << " " << c.duration;
  }
}

TEST_F(TrackClipTest, SplitDividesTimesEffectsAndTheTransition) {
  auto video = Original(kClipVideo, 1000, 5000, 9000);
  LTrackClip left(*video, 10000, true);
  left.transition = 77;
  left.fadeInDuration = 300;
  left.suggestionFlags = 4;
  left.loopAudio = true;
  TestEffect* e = AddEffect(left.chain, 5);
  e->keys = {0.0, 0.5, 1.0};
  // The clip covers 10000 to 14000. A cut at either edge would leave an empty half, so the edges
  // are refused like positions outside.
  for (int64_t at : {10000, 14000, 9000, 20000}) EXPECT_EQ(left.SplitAt(at), nullptr) << at;

  // The left half is the clip itself, shortened in place; the right half is a new clip that the
  // caller owns.
  std::unique_ptr<LTrackClip> right(left.SplitAt(11000));
  ASSERT_NE(right, nullptr);
  // The cut lies 1000 after the clip's start, so in the source it falls at 1000 + 1000 = 2000.
  // That is the left half's out point and the right half's in point, so no frame is lost or played
  // twice.
  EXPECT_EQ(left.GetOut(), 2000);
  EXPECT_EQ(right->GetIn(), 2000);
  EXPECT_EQ(right->GetOut(), 5000);
  EXPECT_EQ(right->GetPosition(), 11000);
  EXPECT_EQ(right->GetTimelineEnd(), 14000);
  // The transition belongs to the end of the clip, so it goes with the right half, and the left
  // one must let go of it. The fade-in stays at the start, with the left half.
  EXPECT_EQ(right->GetTransitionHandle(), 77);
  EXPECT_EQ(left.GetTransitionHandle(), 0);
  EXPECT_EQ(right->fadeInDuration, 0);
  EXPECT_EQ(right->suggestionFlags, 0u);
  EXPECT_TRUE(right->loopAudio);
  EXPECT_EQ(right->GetOriginalClipHandle(), video->GetHandle());
  // The right half has effect objects of its own, so each side can keep a different list of keys.
  auto* rightEffect = static_cast<TestEffect*>(right->chain.effects);
  ASSERT_NE(rightEffect, nullptr);
  EXPECT_EQ(e->keys, (std::vector<double>{0.0, 0.25}));  // a quarter of the clip lies left of the cut
  // Both halves get a key at the cut, 1000 / 4000 = 0.25. The keys at 0.5 and 1.0 go to the right
  // half.
  EXPECT_EQ(rightEffect->keys, (std::vector<double>{0.25, 0.5, 1.0}));

  // An image is divided by its length, not by its in and out points: 8000 at a cut of 3000 becomes
  // 3000 and 5000, although its out point is 5000.
  auto image = Original(kClipImage, 0, 5000, 8000);
  LTrackClip still(*image, 0, true);
  std::unique_ptr<LTrackClip> rest(still.SplitAt(3000));
  ASSERT_NE(rest, nullptr);
  EXPECT_EQ(still.GetLength(), 3000);
  EXPECT_EQ(rest->GetLength(), 5000);
  EXPECT_EQ(rest->GetTimelineEnd(), 8000);
}

TEST_F(TrackClipTest, FullRecordRoundTrips) {
  auto audio = Original(kClipAudio, 0, 8000, 8000);
  LTrackClip clip(*audio, 12345, true);
  // This handle does not fit in 32 bits, so the round trip also shows that handles are written and
  // read at full width.
  clip.linkedClip = 5000000001;
  clip.fadeInDuration = 250;
  clip.tlStart = 1;
  clip.tlEndOff = -4;
  clip.suggestionFlags = 0x24;
  clip.loopAudio = true;
  clip.loopAudioEnd = 3000;
  const std::string record = Full(clip);
  // Searches for one unbroken run of keys, which fixes their order and adjacency as well as their
  // values. The flags 0x24 are written in decimal, as 36.
  const std::string keys = "&horiginalclip=" + std::to_string(audio->GetHandle()) +
                           "&offset=12345&in=0&out=8000&hlinked=5000000001&fadeinduration=250&tlstart=1"
                           "&tlendoff=-4&dsgtf=36&loopaudio=1&loopaudioend=3000";
  EXPECT_NE(record.find(keys), std::string::npos) << record;

  // Reads into a track clip of another original, so the matching text and handle must come from
  // the record and cannot be left over from construction.
  auto other = Original(kClipAudio, 0, 8000, 8000);
  LTrackClip read(*other, 0, true);
  read.ReadRecord(record.c_str());
  EXPECT_EQ(Full(read), record);
  EXPECT_EQ(read.GetHandle(), clip.GetHandle());
}

// A missing key does not always mean "unchanged": flags, loop end and loop switch fall back to 0
// or false, while a missing or negative offset keeps the old position of 100. A loop end is kept
// even when looping is off.
TEST_F(TrackClipTest, RecordReadCases) {
  struct Case {
    const char* record;
    int64_t length, position, loopAudioEnd;
    // A negative value gives 0, and one too large for 32 bits stops at 4294967295. In "%2042" the
    // %20 is an escaped space, so the value is " 42" and reads as 42.
    uint32_t flags;
    bool loop;
  };
  // Each read starts from a clip of length 6000 at 100 with loop end 900 and flags 3.
  const Case cases[] = {
      {"duration=50&offset=200", 6000, 200, 0, 0, false},  // the length never comes from the record
      {"dsgtf=-5&loopaudio=1", 6000, 100, 0, 0, true},
      {"dsgtf=%2042&loopaudioend=", 6000, 100, 0, 42, false},
      {"dsgtf=99999999999&offset=-3", 6000, 100, 0, 4294967295u, false},
      {"loopaudioend=2500&loopaudio=0", 6000, 100, 2500, 0, false},
  };
  for (const Case& c : cases) {
    auto original = Original(kClipAudio, 0, 6000, 6000);
    LTrackClip clip(*original, 100, true);
    clip.loopAudioEnd = 900;
    clip.suggestionFlags = 3;
    clip.ReadRecord(c.record);
    EXPECT_EQ(clip.GetLength(), c.length) << c.record;
    EXPECT_EQ(clip.GetPosition(), c.position) << c.record;
    EXPECT_EQ(clip.loopAudioEnd, c.loopAudioEnd) << c.record;
    EXPECT_EQ(clip.suggestionFlags, c.flags) << c.record;
    EXPECT_EQ(clip.loopAudio, c.loop) << c.record;
  }
}

TEST_F(TrackClipTest, OlderVolumeKeysSetTheGains) {
  auto original = Original(kClipAudio, 0, 6000, 6000);
  LTrackClip clip(*original, 0, true);
  // The left key decides whether the pair is read at all.
  clip.ReadRecord("volr=-2000");  // without "voll" nothing happens
  EXPECT_EQ(clip.chain.rightGain, 0.0f);
  // The older keys hold thousandths of a gain, so -1500 becomes -1.5 and 2500 becomes 2.5.
  clip.ReadRecord("voll=-1500&volr=2500");
  EXPECT_FLOAT_EQ(clip.chain.leftGain, -1.5f);
  EXPECT_FLOAT_EQ(clip.chain.rightGain, 2.5f);
}

TEST_F(TrackClipTest, DescriptionShowsTheOriginalWithThisClipsTimesAndEffects) {
  auto audio = Original(kClipAudio, 0, 9000, 9000);
  LTrackClip clip(*audio, 0, true);
  clip.in = 1000;
  clip.out = 3000;
  EXPECT_EQ(Description(clip, true), "untouched");  // the original is not in the project
  lookups.clips = {audio.get()};
  EXPECT_EQ(Description(clip, true), "type=5&duration=9000&effect=size%3D0");
  // The effect value is a parameter string inside another one, so its own & and = are escaped as
  // %26 and %3D. With raw times, the reverse mark, the fade-in and the in point follow as keys of
  // their own.
  clip.chain.speed = -1.0;
  clip.fadeInDuration = 400;
  EXPECT_EQ(Description(clip, true),
            "type=5&duration=9000&effect=size%3D0%26speedchangef%3D-1.000000&reverse&fadeinduration=400&kqin=1000");
  // The original always describes itself with raw times; only the extras depend on the caller.
  EXPECT_EQ(Description(clip, false), "type=5&duration=9000&effect=size%3D0%26speedchangef%3D-1.000000");

  auto image = Original(kClipImage, 0, 5000, 5000);
  lookups.clips.push_back(image.get());
  LTrackClip still(*image, 0, true);
  // Changes the still's length alone, so the expected text has duration=2500 next to in=0 and
  // out=5000.
  still.SetDuration(2500);
  TestEffect* e = AddEffect(still.chain, 5);
  // Adds an effect to show the nesting: the space in the preset name is escaped once in its own
  // string and again as part of the effect value, which turns %20 into %2520.
  e->keys = {0.5};
  EXPECT_EQ(Description(still, true),
            "type=2&duration=2500&effect=size%3D1%26type0%3D5%26preset0%3DDefault%2520Preset%26data0%3D"
            "&in=0&out=5000&in=0&out=5000&duration=2500");
}

TEST_F(TrackClipTest, FadeInNeedsTheCacheIdWithEffects) {
  auto video = Original(kClipVideo, 0, 5000, 5000);
  LTrackClip clip(*video, 0, true);
  clip.cacheIdNoEffects = 1;
  clip.cacheIdWithEffects = 2;
  // Starts as true so that the first call has to write false; the flag is an output, and its value
  // on entry does not choose the id.
  bool withEffects = true;
  EXPECT_EQ(clip.GetCacheId(&withEffects), 1);
  EXPECT_FALSE(withEffects);
  // A fade-in counts as an effect here even though the effect chain is empty, so the id of the
  // version with effects is needed.
  clip.fadeInDuration = 10;
  EXPECT_EQ(clip.GetCacheId(&withEffects), 2);
  EXPECT_TRUE(withEffects);
}

// Either handle argument may match the original. The last check shows that 0 means "no clip": an
// empty original must not match a search for 0.
TEST_F(TrackClipTest, RefersToTheOriginalAndThroughIt) {
  auto video = Original(kClipVideo, 0, 5000, 5000);
  LTrackClip clip(*video, 0, true);
  const LProject* project = TestProjectLookups::Project();
  EXPECT_TRUE(clip.RefersToClip(project, video->GetHandle(), 0));
  EXPECT_TRUE(clip.RefersToClip(project, 999, video->GetHandle()));
  EXPECT_FALSE(clip.RefersToClip(project, 999, 0));
  clip.originalClip = 0;
  EXPECT_FALSE(clip.RefersToClip(project, 0, 0));
}

TEST_F(TrackClipTest, LinkedAudioSampleRate) {
  auto video = Original(kClipVideo, 0, 5000, 5000);
  video->path = u"/v.mp4";
  auto sound = Original(kClipAudio, 0, 5000, 5000);
  LSequence sequence;
  // The test takes the first track of a new sequence as the audio track and the next one as the
  // video track.
  LHandle videoTrack = sequence.GetTracks()->next->GetHandle();
  LHandle audioTrack = sequence.GetTracks()->GetHandle();
  lookups.clips = {video.get(), sound.get(), &sequence};
  const LProject* project = TestProjectLookups::Project();
  LHandle v = sequence.AddClipToTrack(project, *video, videoTrack, 0);
  LHandle a = sequence.AddClipToTrack(project, *sound, audioTrack, 0);
  LTrackClip* placedVideo = sequence.FindTrackClip(v);
  EXPECT_EQ(placedVideo->GetLinkedAudioSampleRate(project), 0);  // no partner yet
  // The link goes from one placed clip to the other, by the handles AddClipToTrack returned and
  // not by those of the originals.
  placedVideo->SetLinkedClip(a);
  EXPECT_EQ(placedVideo->GetLinkedAudioSampleRate(project), 1000);  // the file's own sound (the double's rate)
  // With a rate and a cache entry set on the original sound, the rate known for the decoded audio
  // replaces the one read from the file.
  sound->audioInfo.sampleRate = 48000;
  sound->audioInfo.segments = new LAudioCacheEntry;
  EXPECT_EQ(placedVideo->GetLinkedAudioSampleRate(project), 48000);
  EXPECT_EQ(sequence.FindTrackClip(a)->GetLinkedAudioSampleRate(project), 0);  // not a video
}

TEST_F(TrackClipTest, SourceSamplesCoverThePlayedRange) {
  auto sound = Original(kClipAudio, 0, 10000, 10000);
  // At 1000 frames a second, times in milliseconds and frame numbers are the same, so the expected
  // ranges can be read directly from in and out.
  sound->audioInfo.sampleRate = 1000;
  sound->audioInfo.segments = new LAudioCacheEntry;
  sound->audioInfo.segments->frameCount = 8000;
  LTrackClip clip(*sound, 0, true);
  clip.in = 1000;
  clip.out = 9000;
  uint16_t* entries = nullptr;
  TestClip stranger(kClipAudio);
  // A clip that is not this track clip's original gives 0 entries.
  EXPECT_EQ(clip.ReadSourceSamples(&stranger, &entries, {}), 0);
  EXPECT_EQ(clip.ReadSourceSamples(sound.get(), &entries, {}), 28);  // frames 1000 to 8000, the held ones
  // The pair is a first frame and a count. The out point 9000 lies beyond the 8000 frames held, so
  // 8000 - 1000 = 7000 are asked for.
  EXPECT_EQ(audio.envelopeAsked, (std::pair<int64_t, int64_t>{1000, 7000}));
  EXPECT_EQ(entries[0], 0);
  clip.chain.speed = -1.0;
  // Mirrored in the length of 10000, the range 1000 to 9000 maps onto itself and is again cut at
  // 8000, so the same frames are asked for. The entries come back in reverse, so the first one is
  // now number 27.
  EXPECT_EQ(clip.ReadSourceSamples(sound.get(), &entries, {}), 28);  // reversed: the range mirrored in the length
  EXPECT_EQ(audio.envelopeAsked, (std::pair<int64_t, int64_t>{1000, 7000}));
  EXPECT_EQ(entries[0], 27);
  // The entry array belongs to the caller, who has to release it with CheckedFree.
  CheckedFree(entries);
}

TEST_F(TrackClipTest, FadeInIsSavedAsTheDefault) {
  auto video = Original(kClipVideo, 0, 5000, 5000);
  LTrackClip clip(*video, 0, true);
  // Larger than 32 bits can hold, so the setting has to be written from the full 64-bit duration.
  clip.fadeInDuration = 5000000000;
  clip.modified = false;
  clip.SaveFadeInAsDefault();
  EXPECT_EQ(TestWrittenSettings()[u"Settings/FadeInDuration"], u"5000000000");
  // Saving the default also marks the clip itself as modified.
  EXPECT_TRUE(clip.modified);
}

}  // namespace
