// Copies of clips, the setters, the effect list operations and the video
// cache questions.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ProjectDoubles.h"
#include "Utf.h"

namespace {

// Exercises the state a clip carries and the rules for changing it: what copies take over, which
// setters mark the clip as modified, who owns effects after a list operation, how keyframes move,
// and which video cache applies. The tests work on TestClip and TestEffect, with the settings
// double feeding construction. Types and Keys flatten the effect list and one effect's keyframes
// into vectors, so that order and content can be compared in one step.
class ClipEdits : public ProjectTest {
 protected:
  static std::vector<int32_t> Types(const LClip& clip) {
    std::vector<int32_t> types;
    for (const LEffect* e = clip.chain.effects; e; e = e->next) types.push_back(e->typeId);
    return types;
  }
  // The cast is unchecked, so e must really be a TestEffect.
  static std::vector<double> Keys(const LEffect* e) { return static_cast<const TestEffect*>(e)->keys; }
};

TEST_F(ClipEdits, ConstructionTakesTheAudioFormatFromTheSettings) {
  TestClip defaults;
  EXPECT_EQ(defaults.GetSampleRate(), 44100);
  EXPECT_EQ(defaults.GetChannels(), 2);
  // Settings are read while a clip is constructed, so they have to be in place before the second
  // clip is made.
  TestSettings()[u"Settings/SampleRate"] = 48000;
  TestSettings()[u"Settings/Channels"] = 6;
  TestClip clip;
  EXPECT_EQ(clip.GetSampleRate(), 48000);
  EXPECT_EQ(clip.GetChannels(), 6);
  EXPECT_EQ(clip.thumbnailPosition, -1);
  EXPECT_EQ(clip.savedAudioCacheId, -2);
  // The audioInfo fields do not follow the settings: they read 44100 and 1 although 48000 and 6
  // are set.
  EXPECT_EQ(clip.audioInfo.sampleRate, 44100);
  EXPECT_EQ(clip.audioInfo.channels, 1);
  EXPECT_TRUE(clip.modified);
}

TEST_F(ClipEdits, CloneCopiesEverythingDeeply) {
  TestClip clip;
  clip.name.Assign(u"n");
  clip.in = 5;
  clip.workMark = 1;
  clip.spareTimes[0] = 77;
  AddEffect(clip.chain, 5);
  clip.AddBookmark(u"first", 100, 1);
  clip.AddBookmark(u"second", 200, 2);
  // Leaves foundBookmarkLink pointing into this clip's own list. The copy must start with null
  // there, or it would refer to bookmarks it does not own.
  ASSERT_TRUE(clip.FindBookmarkAt(100));
  // Cleared so that the copy's flag below cannot simply have been carried over from the source.
  clip.modified = false;
  std::unique_ptr<LClip> copy(clip.Clone());
  EXPECT_TRUE(copy->modified);
  // The mark is reset in the copy instead of taking the source's 1, while spareTimes is carried
  // over.
  EXPECT_EQ(copy->workMark, 0xEEEEEEEEu);
  EXPECT_EQ(copy->spareTimes[0], 77);
  EXPECT_EQ(copy->GetIn(), 5);
  EXPECT_EQ(copy->foundBookmarkLink, nullptr);
  EXPECT_TRUE(copy->chain.Equals(clip.chain));
  // Equal content at different addresses: each clip has its own nodes, so changing or freeing one
  // list leaves the other intact.
  EXPECT_NE(copy->chain.effects, clip.chain.effects);
  ASSERT_NE(copy->bookmarks, nullptr);
  EXPECT_NE(copy->bookmarks, clip.bookmarks);
  // The list starts with the bookmark added last, and the copy has to keep that order.
  EXPECT_EQ(U8(copy->bookmarks->name), "second");
  EXPECT_EQ(U8(copy->bookmarks->next->name), "first");
}

TEST_F(ClipEdits, CopyFromTakesTheEditableStateWithOrWithoutEffects) {
  TestClip source(kClipImage);
  source.name.Assign(u"source");
  source.note.Assign(u"source note");
  source.in = 10;
  source.out = 20;
  source.length = 30;
  source.cacheIdWithEffects = 4;
  source.cacheIdNoEffects = 5;
  source.chain.speed = 2.0;
  source.chain.mute = true;
  AddEffect(source.chain, 9);
  InsertFadePoint(source.chain.fadePoints, NewFadePoint(3, 0.5, 1));
  source.AddBookmark(u"b", 1, 2);
  source.linkedClip = 99;

  TestClip target;
  const LHandle handle = target.GetHandle();
  // This effect has to vanish even though the first copy brings no effects along.
  AddEffect(target.chain, 3);
  target.CopyFrom(source, false);
  // Type, handle and note are not taken over: the target stays a video clip with its own handle
  // and an empty note.
  EXPECT_EQ(target.GetType(), kClipVideo);
  EXPECT_EQ(target.GetHandle(), handle);
  EXPECT_EQ(std::u16string(target.name.c_str()), u"source");
  EXPECT_TRUE(target.note.IsEmpty());
  EXPECT_EQ(target.GetLength(), 30);
  // The cache with effects shows a picture the target does not have after a copy without them, so
  // its id becomes 0. The id without effects remains valid and is taken.
  EXPECT_EQ(target.cacheIdWithEffects, 0);
  EXPECT_EQ(target.cacheIdNoEffects, 5);
  EXPECT_EQ(target.chain.effects, nullptr);
  // Speed, mute and fade points come along even when the effects themselves are left out.
  EXPECT_EQ(target.chain.speed, 2.0);
  EXPECT_TRUE(target.chain.mute);
  ASSERT_NE(target.chain.fadePoints, nullptr);
  EXPECT_EQ(target.chain.fadePoints->position, 3);
  EXPECT_EQ(target.linkedClip, 99);
  ASSERT_NE(target.bookmarks, nullptr);

  target.CopyFrom(source, true);
  EXPECT_EQ(target.cacheIdWithEffects, 4);
  EXPECT_TRUE(target.chain.Equals(source.chain));
  target.CopyFrom(target, true);  // itself: nothing lost
  EXPECT_TRUE(target.chain.Equals(source.chain));
  ASSERT_NE(target.bookmarks, nullptr);
}

TEST_F(ClipEdits, SettersMarkOnlyRealChanges) {
  TestClip clip;
  struct Step {
    const char* what;
    void (*apply)(LClip&);
    bool marks;
  };
  // One clip runs through the steps in this order, so each starts from the values the former ones
  // left; only the flag is reset in between. 1.0000000000000002 is the next double above 1.0, and
  // such a difference counts as no change.
  const Step steps[] = {
      {"same in", [](LClip& c) { c.SetIn(0); }, false},
      {"in", [](LClip& c) { c.SetIn(1); }, true},
      {"same out", [](LClip& c) { c.SetOut(0); }, false},
      {"speed within 2^-52", [](LClip& c) { c.SetSpeed(1.0000000000000002); }, false},
      {"speed", [](LClip& c) { c.SetSpeed(1.5); }, true},
      {"same mute", [](LClip& c) { c.SetMute(false); }, false},
      {"pitch", [](LClip& c) { c.SetAudioPitchChange(true); }, true},
      {"same volume", [](LClip& c) { c.SetVolume(0, 0); }, false},
      {"right volume", [](LClip& c) { c.SetVolume(0, -1); }, true},
      {"clear without effects", [](LClip& c) { c.ClearEffects(); }, false},
      {"append nothing", [](LClip& c) { c.AppendEffectCopies(nullptr); }, false},
      {"insert nothing still marks", [](LClip& c) { c.InsertEffect(nullptr); }, true},
  };
  for (const Step& s : steps) {
    clip.modified = false;
    s.apply(clip);
    EXPECT_EQ(clip.modified, s.marks) << s.what;
  }
}

TEST_F(ClipEdits, LengthMakesAPassedThumbnailAutomatic) {
  TestClip clip;
  clip.thumbnailPosition = 5000;
  // The new length is still below the thumbnail's position, so the position stays. The step from
  // 3000 to 10000 passes 5000, and the position falls back to -1, the automatic choice.
  clip.SetLength(3000);
  EXPECT_EQ(clip.thumbnailPosition, 5000);
  clip.SetLength(10000);
  EXPECT_EQ(clip.thumbnailPosition, -1);
}

TEST_F(ClipEdits, EffectListOperations) {
  TestClip clip;
  clip.AppendEffect(new TestEffect(2));
  clip.InsertEffect(new TestEffect(1));
  EXPECT_EQ(Types(clip), (std::vector<int32_t>{1, 2}));
  // The source is the list being extended, so the copying has to stop at its former end, or it
  // would go on over its own copies.
  clip.AppendEffectCopies(clip.chain.effects);  // its own list
  EXPECT_EQ(Types(clip), (std::vector<int32_t>{1, 2, 1, 2}));
  // The argument lies inside the list that gets replaced, so it must be copied before the old
  // effects are freed.
  clip.ReplaceEffects(clip.chain.effects->next->next);  // a tail of its own list
  EXPECT_EQ(Types(clip), (std::vector<int32_t>{1, 2}));
  LEffect* list = new TestEffect(3);
  list->next = new TestEffect(4);
  // The clip takes over the nodes themselves and sets the caller's pointer to null, so they have a
  // single owner.
  clip.AppendEffectList(list);
  EXPECT_EQ(list, nullptr);
  EXPECT_EQ(Types(clip), (std::vector<int32_t>{1, 2, 3, 4}));
  // The text replaces the whole list and the speed instead of adding to them.
  clip.SetEffectChainText("size=1&type0=7&speedchangef=3");
  EXPECT_EQ(Types(clip), (std::vector<int32_t>{7}));
  EXPECT_EQ(clip.chain.speed, 3.0);

  LEffectChain built;
  AddEffect(built, 8);
  // Moves the effects instead of copying them, which leaves built empty.
  clip.TakeEffectChain(built);
  EXPECT_EQ(Types(clip), (std::vector<int32_t>{8}));
  EXPECT_EQ(built.effects, nullptr);
  clip.SetEffectChain(clip.chain);  // its own chain
  EXPECT_EQ(Types(clip), (std::vector<int32_t>{8}));
}

TEST_F(ClipEdits, KeyframesAreRetimedAndSplit) {
  TestClip clip;
  TestEffect* keyed = AddEffect(clip.chain, 5);
  keyed->keys = {0.2, 0.6};
  AddEffect(clip.chain, 6);
  // Each key is scaled by the first number and shifted by the second: 0.2 × 0.5 + 0.1 stays 0.2,
  // and 0.6 × 0.5 + 0.1 becomes 0.4.
  clip.RetimeKeyframes(0.5, 0.1);
  EXPECT_EQ(Keys(keyed), (std::vector<double>{0.2, 0.4}));

  TestClip other;
  AddEffect(other.chain, 99);  // replaced by the copies
  // The split time becomes a key on both sides, so {0.2, 0.4} cut at 0.3 gives {0.2, 0.3} here and
  // {0.3, 0.4} in other.
  clip.SplitEffectsInto(0.3, &other);
  EXPECT_EQ(Types(other), (std::vector<int32_t>{5, 6}));
  EXPECT_EQ(Keys(clip.chain.effects), (std::vector<double>{0.2, 0.3}));
  EXPECT_EQ(Keys(other.chain.effects), (std::vector<double>{0.3, 0.4}));

  TestClip third;
  // Unlike the 99 above, this effect matches the first one of other in type, and it receives the
  // later keys.
  AddEffect(third.chain, 5);
  other.SplitEffectKeyframesInto(0.35, &third);
  EXPECT_EQ(Keys(other.chain.effects), (std::vector<double>{0.3, 0.35}));
  EXPECT_EQ(Keys(third.chain.effects), (std::vector<double>{0.35, 0.4}));
}

TEST_F(ClipEdits, CacheIdFollowsEffectsAndSpeed) {
  TestClip clip;
  clip.cacheIdWithEffects = 7;
  clip.cacheIdNoEffects = 8;
  // Starts as true so that the false below shows the call wrote it.
  bool withEffects = true;
  EXPECT_EQ(clip.GetCacheId(&withEffects), 8);
  EXPECT_FALSE(withEffects);
  clip.SetSpeed(2.0);
  EXPECT_EQ(clip.GetCacheId(&withEffects), 7);
  EXPECT_TRUE(withEffects);
  clip.SetSpeed(1.0);
  // Even an inactive effect makes the clip use the id with effects. The null argument shows that
  // the flag is optional.
  AddEffect(clip.chain, 5)->active = false;
  EXPECT_EQ(clip.GetCacheId(nullptr), 7);

  const uint16_t oldIds[] = {3, 7, 20};
  const uint16_t newIds[] = {30, 70, 200};
  // The arrays run in parallel: 7 is found at index 1 and becomes 70, while 8 is not listed and
  // stays as it is.
  clip.RemapCacheIds(oldIds, 3, newIds);
  EXPECT_EQ(clip.cacheIdWithEffects, 70);
  EXPECT_EQ(clip.cacheIdNoEffects, 8);
}

TEST_F(ClipEdits, WhichClipsNeedTheVideoCache) {
  struct Case {
    const char* what;
    int32_t type;
    int32_t originalType;  // 0: no original clip
    bool holdsClips;
    int32_t videoTracks;
    int64_t fadeIn;
    int effect;  // 0 none, 1 inactive, 2 active
    bool expected;
  };
  // An inactive effect is enough for a sequence that holds clips but not for a blank clip. A track
  // clip is judged by its original: audio needs no cache, text needs one once it has an effect,
  // and video needs one even without. A fade-in is enough even with no original.
  const Case cases[] = {
      {"empty sequence", kClipSequence, 0, false, 3, 0, 2, false},
      {"sequence of one video track", kClipSequence, 0, true, 1, 0, 0, false},
      {"sequence of two video tracks", kClipSequence, 0, true, 2, 0, 0, true},
      {"sequence with an effect", kClipSequence, 0, true, 1, 0, 1, true},
      {"track clip fading in", kClipTrackClip, 0, false, 0, 500, 0, true},
      {"track clip without original", kClipTrackClip, 0, false, 0, 0, 2, false},
      {"track clip of audio", kClipTrackClip, kClipAudio, false, 0, 0, 2, false},
      {"track clip of text", kClipTrackClip, kClipText, false, 0, 0, 0, false},
      {"track clip of text with effect", kClipTrackClip, kClipText, false, 0, 0, 2, true},
      {"track clip of video", kClipTrackClip, kClipVideo, false, 0, 0, 0, true},
      {"audio with effect", kClipAudio, 0, false, 0, 0, 2, false},
      {"blank", kClipBlank, 0, false, 0, 0, 1, false},
      {"blank with effect", kClipBlank, 0, false, 0, 0, 2, true},
      {"joined video", kClipJoinedVideo, 0, false, 0, 0, 0, false},
      {"image", kClipImage, 0, false, 0, 0, 0, true},
  };
  for (const Case& c : cases) {
    TestClip clip(c.type);
    clip.tracksHoldClips = c.holdsClips;
    clip.videoTrackCount = c.videoTracks;
    clip.fadeIn = c.fadeIn;
    if (c.effect) AddEffect(clip.chain, 5)->active = c.effect == 2;
    // Type 0 falls back to video just to build the object; the call below then passes null instead
    // of it.
    TestClip original(c.originalType ? c.originalType : kClipVideo);
    EXPECT_EQ(clip.NeedsVideoCache(c.originalType ? &original : nullptr), c.expected) << c.what;
  }
}

TEST_F(ClipEdits, TypePredicates) {
  EXPECT_TRUE(ClipTypeHasPicture(kClipJoinedVideo));
  EXPECT_FALSE(ClipTypeHasPicture(kClipAudio));
  EXPECT_FALSE(ClipTypeHasPicture(kClipPlaceholderAudio));
  // A track clip has no picture by type alone, since that depends on the clip it was made from.
  EXPECT_FALSE(ClipTypeHasPicture(kClipTrackClip));
  EXPECT_TRUE(ClipTypeFitsFolderKind(0, kClipAudio));
  EXPECT_TRUE(ClipTypeFitsFolderKind(2, kClipText));
  EXPECT_FALSE(ClipTypeFitsFolderKind(2, kClipVideo));
  EXPECT_TRUE(ClipTypeFitsFolderKind(3, kClipJoinedVideo));
  EXPECT_FALSE(ClipTypeFitsFolderKind(3, kClipImage));
  EXPECT_TRUE(ClipTypeFitsFolderKind(5, kClipAudio));
  EXPECT_FALSE(ClipTypeFitsFolderKind(5, kClipVideo));
  EXPECT_TRUE(TestClip(kClipImageSequence).IsMediaFileType());
  EXPECT_FALSE(TestClip(kClipText).IsMediaFileType());
  EXPECT_TRUE(TestClip(kClipPlaceholderAudio).HasFreeLength());
  EXPECT_FALSE(TestClip(kClipVideo).HasFreeLength());
}

}  // namespace
