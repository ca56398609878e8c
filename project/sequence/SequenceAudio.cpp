// The sound of a sequence: its mix in a given format or in the format most
// of its sound clips have.
#include <cstdlib>

#include "base/containers/PairArray.h"
#include "base/system/SettingsAccess.h"
#include "project/ClipAudioServices.h"
#include "project/sequence/Sequence.h"

namespace {

// Playing time per value (a sample rate or a channel count): {value, time}.
class LTimeByValue {
 public:
  // Finds the pair by a linear search, so a value never gets two pairs and its times gather in one
  // place. Values are stored unsigned and cast back for the comparison.
  void Add(int64_t value, int64_t time) {
    for (uint64_t i = 0; i < pairs_.used; ++i) {
      if (static_cast<int64_t>(pairs_[i].first) != value) continue;
      pairs_[i].second += static_cast<uint64_t>(time);
      return;
    }
    // Capacity goes 8, 16, 32 and so on. The pairs are copied into the new array before it
    // replaces the old one, so a failed allocation leaves the earlier pairs as they were.
    if (pairs_.used == pairs_.capacity) {
      LPairArray grown;
      grown.SetCapacity(pairs_.capacity ? pairs_.capacity * 2 : 8);
      if (!grown.items) return;  // reported; this clip's time is left out
      for (uint64_t i = 0; i < pairs_.used; ++i) grown[i] = pairs_[i];
      grown.used = pairs_.used;
      pairs_ = std::move(grown);
    }
    pairs_[pairs_.used++] = LPair64{static_cast<uint64_t>(value), static_cast<uint64_t>(time)};
  }

  // A value holding more than 80 % of the total; else, going up through the
  // values, the first at which the running sum passes 80 %. false: none.
  bool Choose(int64_t total, int64_t* value) {
    for (uint64_t i = 0; i < pairs_.used; ++i) {
      // The share is a whole number with its fraction dropped: 809 of 1000 gives 80 and does not
      // pass, 810 gives 81 and does.
      if (Share(pairs_[i].second, total) > 80) {
        *value = static_cast<int64_t>(pairs_[i].first);
        return true;
      }
    }
    // The running sum needs the pairs in rising order. With times of 500 at 44100, 400 at 48000
    // and 100 at 96000, no value passes alone; the sums are 50, then 90, so 48000 is chosen.
    std::qsort(pairs_.items, pairs_.used, sizeof(LPair64), [](const void* a, const void* b) {
      auto x = static_cast<int64_t>(static_cast<const LPair64*>(a)->first);
      auto y = static_cast<int64_t>(static_cast<const LPair64*>(b)->first);
      return x < y ? -1 : x > y ? 1 : 0;
    });
    uint64_t sum = 0;
    for (uint64_t i = 0; i < pairs_.used; ++i) {
      sum += pairs_[i].second;
      if (Share(sum, total) > 80) {
        *value = static_cast<int64_t>(pairs_[i].first);
        return true;
      }
    }
    // Happens when time that Add had to leave out still counts in the total and keeps the sum from
    // passing; the caller then keeps its default.
    return false;
  }

 private:
  // The total must not be zero. Multiplying before dividing keeps the percentage from being cut to
  // 0.
  static int64_t Share(uint64_t time, int64_t total) { return static_cast<int64_t>(time) * 100 / total; }
  LPairArray pairs_;
};

}  // namespace

LAudioSourceRef LSequence::CreateAudioSource(LProject* project) {
  int32_t rate = 0;
  uint8_t channels = 0, largest = 0;
  // The third result is not needed for the mix, but the method writes through all three pointers,
  // so each must be valid.
  GetPredominantAudioFormat(&rate, &channels, &largest);
  return CreateAudioSourceWithFormat(project, 0, rate, channels);
}

LAudioSourceRef LSequence::CreateAudioSourceWithFormat(LProject* project, int32_t mode, int32_t sampleRate,
                                                       int32_t channelCount) {
  LAudioSourceRef mix = BuildSequenceAudioSource(*this, project, mode, sampleRate, channelCount);
  // When no mix could be built, the silent source stands in for it.
  return mix ? mix : LAudioSourceRef(GetSilentAudioSource());
}

// The outputs are filled from the settings first, so a sequence without countable sound, or a
// choice that fails, still leaves a complete format.
void LSequence::GetPredominantAudioFormat(int32_t* sampleRate, uint8_t* channelCount, uint8_t* largest) const {
  *sampleRate = ReadSettingInt(u"Settings", u"SampleRate", 44100);
  *channelCount = static_cast<uint8_t>(ReadSettingInt(u"Settings", u"Channels", 2));
  *largest = 1;
  bool anySolo = false;
  for (const LTrack* t = tracks; t; t = t->next)
    if (t->kind == kTrackAudio && t->solo) anySolo = true;

  LTimeByValue rates, channelCounts;
  int64_t total = 0;
  for (const LTrack* t = tracks; t; t = t->next) {
    // Only tracks that count towards the sound take part: one soloed audio track shuts out those
    // without solo, and a track whose last clip ends before 1 has nothing to add.
    if (t->kind != kTrackAudio || !t->output || (anySolo && !t->solo) || t->GetLastClipEnd() < 1) continue;
    for (const LTrackClip* c = t->GetClips(); c; c = c->NextClip()) {
      if (c->sourceKind != kClipAudio) continue;
      // The largest count is a plain maximum, not weighted by time, so one short clip is enough to
      // raise it.
      if (c->GetChannels() > *largest) *largest = c->GetChannels();
      const int64_t time = c->GetDuration();
      total += time;
      rates.Add(c->GetSampleRate(), time);
      channelCounts.Add(c->GetChannels(), time);
    }
  }
  // Also keeps Share from dividing by zero.
  if (total <= 0) return;
  int64_t value = 0;
  // Rate and channel count are chosen separately, so the pair may be one that no single clip has.
  if (rates.Choose(total, &value)) *sampleRate = static_cast<int32_t>(value);
  if (channelCounts.Choose(total, &value)) *channelCount = static_cast<uint8_t>(value);
}
