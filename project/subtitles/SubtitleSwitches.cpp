/*
 * Decides two of the switches in two steps: an answer fixed by a test wins, and otherwise the
 * cached split test is asked. The fixed answers are process-wide atomics that start at -1, so the
 * split tests decide until a test sets them.
 */
#include "project/subtitles/SubtitleSwitches.h"

#include <atomic>
#include <cstdint>

#include "app/SplitTests.h"
#include "project/ClipSwitches.h"

namespace {

LCachedSplitTest roundedCorners{u"Q1kl"};
LCachedSplitTest shadowOpacityControls{u"XDae"};
std::atomic<int8_t> fixedRounded{-1};
std::atomic<int8_t> fixedShadowOpacity{-1};

bool AnswerOf(const std::atomic<int8_t>& fixed, LCachedSplitTest& test) {
  const int8_t answer = fixed.load();
  return answer >= 0 ? answer == 1 : test.Get();
}

// Folds an int into the three stored states: -3 gives -1, 0 stays 0, 7 gives 1.
int8_t FixedAnswer(int answer) { return static_cast<int8_t>(answer < 0 ? -1 : answer ? 1 : 0); }

}  // namespace

LSubtitleRecordSwitches GetSubtitleRecordSwitches() {
  LSubtitleRecordSwitches s;
  s.roundedBackground = AnswerOf(fixedRounded, roundedCorners);
  s.shadowKeys = IsShadowKeysSwitchOn();
  s.shadowOpacity = AnswerOf(fixedShadowOpacity, shadowOpacityControls);
  return s;
}

void SetSubtitleSwitchesForTesting(int rounded, int shadowOpacity) {
  fixedRounded.store(FixedAnswer(rounded));
  fixedShadowOpacity.store(FixedAnswer(shadowOpacity));
}
