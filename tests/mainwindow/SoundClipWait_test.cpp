/*
 * Checks the waits for sound clips that are still being processed, using a scripted progress sink
 * and a fake table of clip states. The wait functions ask the states what is pending, then block
 * through the sink, which records the timeout and returns the scripted answer. A test steers the
 * loop by changing the states from the sink's hook or by having the sink cancel. The result is 0
 * when nothing is left to wait for and 1 after a cancel.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "mainwindow/SoundClipWait.h"

namespace {

// A sink whose waits come from a script; each wait is counted.
class ScriptedSink final : public LProgressSink {
 public:
  bool IsCancelled() override { return cancelled; }
  LWaitResult WaitMs(uint32_t) override { return LWaitResult::kSignalled; }
  // Records the wait before running the hook, so the hook sees the current wait in the count. The
  // cancel check comes last and compares the count with cancelAt: 0 cancels the first wait, 1 lets
  // one pass and cancels the second, and -1 never cancels.
  LWaitResult WaitForHandle(LWaitHandle, uint32_t ms) override {
    waits.push_back(ms);
    if (onWait) onWait();
    if (cancelAt >= 0 && static_cast<int>(waits.size()) > cancelAt) {
      cancelled = true;
      return LWaitResult::kCancelled;
    }
    return answer;
  }
  LWaitResult WaitForHandles(LHandleSet*, uint32_t) override { return LWaitResult::kSignalled; }
  void SetText(const char16_t* text, int32_t line) override { texts[line] = text; }

  std::vector<uint32_t> waits;
  std::map<int32_t, std::u16string> texts;
  std::function<void()> onWait;
  LWaitResult answer = LWaitResult::kSignalled;
  int cancelAt = -1;
  bool cancelled = false;
};

// Clips 1..9 are sound clips; 50 is a video whose linked audio is 5; 60
// is a sequence clip (nothing to wait for); pending ones are listed.
class States final : public LSoundClipStates {
 public:
  // On false the output is left untouched, so callers may use it only after true.
  bool ResolveSoundClip(int64_t handle, int64_t* sound) override {
    if (handle >= 1 && handle <= 9) *sound = handle;
    else if (handle == 50) *sound = 5;
    else return false;
    return true;
  }
  // Presence of the key alone counts as pending; the mapped bool is not looked at. Tests therefore
  // end a wait by erasing entries, not by storing false.
  bool IsSoundClipPending(int64_t clip) override { return pending.count(clip) > 0; }
  bool IsSequenceAudioPending(int64_t) override { return !pending.empty(); }
  std::map<int64_t, bool> pending;
};

TEST(SoundClipWait, ReadyOrEmptyListsEndAtOnceWithoutWaiting) {
  struct Case {
    std::vector<int64_t> handles;
  };
  // The second list mixes ready clips with 60 and 77, which resolve to no sound. Those must be
  // dropped as well, since the list has to end up empty.
  for (const Case& c : {Case{{}}, Case{{1, 2, 60, 77, 50}}}) {
    States states;
    ScriptedSink sink;
    LPendingSoundList list{c.handles, LWaitHandle(), &states};
    int32_t result = -1;
    EXPECT_EQ(*WaitForSoundClipsInList(&result, &sink, &list), 0);
    EXPECT_TRUE(sink.waits.empty());
    EXPECT_TRUE(list.handles.empty());
    EXPECT_EQ(sink.texts[0], u"Processing Sound Clips...");
    EXPECT_EQ(sink.texts[1], u"Please wait...");
  }
}

TEST(SoundClipWait, WaitsInSlicesAndLooksAgainWhenASignalIsLost) {
  States states;
  states.pending[5] = true;
  ScriptedSink sink;
  sink.answer = LWaitResult::kTimedOut;  // the processing never signals
  // Clears the pending state during the third wait. The sink reports timeouts throughout, so the
  // loop can end only by asking the states again after a timeout. Handle 50 waits on its linked
  // clip 5.
  sink.onWait = [&] {
    if (sink.waits.size() == 3) states.pending.clear();
  };
  LPendingSoundList list{{2, 50}, LWaitHandle(), &states};
  int32_t result = -1;
  EXPECT_EQ(*WaitForSoundClipsInList(&result, &sink, &list), 0);
  EXPECT_EQ(sink.waits, (std::vector<uint32_t>{500, 500, 500}));
}

TEST(SoundClipWait, ACancelEndsTheWaitWithOne) {
  States states;
  states.pending[3] = true;
  ScriptedSink sink;
  sink.cancelAt = 1;
  LPendingSoundList list{{3}, LWaitHandle(), &states};
  int32_t result = -1;
  EXPECT_EQ(*WaitForSoundClipsInList(&result, &sink, &list), 1);
  EXPECT_EQ(list.handles.size(), 1u);  // the waiting entry stays
  int32_t sequenceResult = -1;
  ScriptedSink sequenceSink;
  sequenceSink.cancelAt = 0;
  // Clip 3 is still pending in the shared states, so the sequence has something to wait for and
  // its first wait is cancelled.
  EXPECT_EQ(*WaitForSoundClipsOfSequence(&sequenceResult, &sequenceSink, &states, 7, LWaitHandle()), 1);
}

TEST(SoundClipWait, ASequenceWithoutPendingAudioEndsAtOnce) {
  States states;
  ScriptedSink sink;
  int32_t result = -1;
  EXPECT_EQ(*WaitForSoundClipsOfSequence(&result, &sink, &states, 7, LWaitHandle()), 0);
  EXPECT_TRUE(sink.waits.empty());
}

}  // namespace
