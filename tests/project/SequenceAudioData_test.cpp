// Questions a sequence answers before rendering and playing: plug-in
// effects anywhere in the picture, decoded sound of every audio clip, and
// reloading the audio data clips saved.
#include <gtest/gtest.h>

#include "ProjectDoubles.h"
#include "project/Project.h"
#include "project/sequence/Sequence.h"
#include "project/sequence/TrackClip.h"

namespace {

class SequenceAudioDataTest : public OpenProjectTest {};

TEST_F(SequenceAudioDataTest, PluginEffectsOnVideoTracksAndInNestedSequences) {
  LProject p;
  LSequence& s = *p.GetCurrentSequence();
  EXPECT_FALSE(s.HasEffectOfTypes500To999(&p));
  const LHandle sound = PlaceNewClip(p, s, kTrackAudio, 0, 1000);
  AddEffect(s.FindTrackClip(sound)->GetEffectChain(), 600);
  EXPECT_FALSE(s.HasEffectOfTypes500To999(&p));  // only the picture counts
  const LHandle picture = PlaceNewClip(p, s, kTrackVideo, 0, 1000);
  AddEffect(s.FindTrackClip(picture)->GetEffectChain(), 1000);
  EXPECT_FALSE(s.HasEffectOfTypes500To999(&p));  // 1000 is past the range

  // A sequence placed on the sequence is searched through.
  auto* inner = new LSequence();
  p.ResolveClipFolder(&inner->folder, kClipSequence);
  p.AddClip(inner);
  const LHandle deep = PlaceNewClip(p, *inner, kTrackVideo, 0, 1000);
  AddEffect(inner->FindTrackClip(deep)->GetEffectChain(), 500);
  inner->UpdateLength(true);
  ASSERT_NE(Place(p, s, *inner, kTrackVideo, 2000), 0);
  EXPECT_TRUE(s.HasEffectOfTypes500To999(&p));
}

TEST_F(SequenceAudioDataTest, AudioReadyWhenEverySoundIsDecoded) {
  LProject p;
  LSequence& s = *p.GetCurrentSequence();
  EXPECT_TRUE(s.IsAudioDataReady(&p));
  TestClip* media = AddMedia(p, kClipAudio, u"sound", 5000);
  Place(p, s, *media, kTrackAudio, 0);
  EXPECT_FALSE(s.IsAudioDataReady(&p));  // nothing decoded yet
  LAudioCacheEntry* segment = new LAudioCacheEntry();
  media->audioInfo.segments = segment;
  EXPECT_TRUE(s.IsAudioDataReady(&p));
  media->sampleRate = 0;
  EXPECT_FALSE(s.IsAudioDataReady(&p));
}

TEST_F(SequenceAudioDataTest, SavedAudioDataReloadsOrIsRebuilt) {
  LProject p;
  LSequence& s = *p.GetCurrentSequence();
  const LHandle a = PlaceNewClip(p, s, kTrackAudio, 0, 1000);
  const LHandle b = PlaceNewClip(p, s, kTrackAudio, 1000, 1000);
  PlaceNewClip(p, s, kTrackAudio, 2000, 1000);  // nothing saved: not asked
  s.FindTrackClip(a)->savedAudioCacheId = 4;
  s.FindTrackClip(b)->savedAudioCacheId = 5;
  audio.loadableId = 4;

  SetClipSwitchesForTesting(0, 0);
  s.ReloadSavedAudioData(&p);
  EXPECT_TRUE(audio.loadsAsked.empty());  // the switch is off

  SetClipSwitchesForTesting(1, 0);
  s.ReloadSavedAudioData(&p);
  EXPECT_EQ(audio.loadsAsked, (std::vector<int16_t>{4, 5}));
  EXPECT_EQ(s.FindTrackClip(a)->savedAudioInfo.sampleRate, 22050);
  EXPECT_EQ(audio.rebuilt, std::vector<LHandle>{b});
}

}  // namespace
