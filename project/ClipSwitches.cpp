/*
 * Answers each feature switch from two sources: a value fixed through the testing setters, which
 * wins, or else the cached split test. Setters and questions share one atomic per switch, so a
 * change takes effect at the next question.
 */
#include "project/ClipSwitches.h"

#include <atomic>
#include <cstdint>

#include "app/SplitTests.h"

namespace {

LCachedSplitTest savedAudioKeys{u"Xs1c"};
LCachedSplitTest anyTransparency{u"BJyb"};
LCachedSplitTest shadowKeys{u"GD9d"};
LCachedSplitTest roundedBackground{u"Orcg"};
LCachedSplitTest textWrap{u"UBLf"};

// Answers fixed by tests: -1 none.
std::atomic<int8_t> fixedSavedAudioKeys{-1};
std::atomic<int8_t> fixedAnyTransparency{-1};
std::atomic<int8_t> fixedShadowKeys{-1};
std::atomic<int8_t> fixedRoundedBackground{-1};
std::atomic<int8_t> fixedTextWrap{-1};

bool Answer(const std::atomic<int8_t>& fixed, LCachedSplitTest& test) {
  int8_t answer = fixed.load();
  return answer >= 0 ? answer == 1 : test.Get();
}

// Reduces to -1, 0 or 1 before narrowing; a bare cast would turn 256 into 0 (off), while this
// gives 1.
int8_t Fixed(int answer) { return static_cast<int8_t>(answer < 0 ? -1 : answer ? 1 : 0); }

}  // namespace

bool IsSavedAudioKeysSwitchOn() { return Answer(fixedSavedAudioKeys, savedAudioKeys); }

bool IsAnyTransparencySwitchOn() { return Answer(fixedAnyTransparency, anyTransparency); }

void SetClipSwitchesForTesting(int keys, int transparency) {
  // Both answers are replaced on every call, so -1 for one of them also drops a value fixed
  // earlier.
  fixedSavedAudioKeys.store(Fixed(keys));
  fixedAnyTransparency.store(Fixed(transparency));
}

bool IsShadowKeysSwitchOn() { return Answer(fixedShadowKeys, shadowKeys); }

bool IsRoundedBackgroundSwitchOn() { return Answer(fixedRoundedBackground, roundedBackground); }

void SetTextSwitchesForTesting(int shadow, int rounding) {
  fixedShadowKeys.store(Fixed(shadow));
  fixedRoundedBackground.store(Fixed(rounding));
}

bool IsTextWrapSwitchOn() { return Answer(fixedTextWrap, textWrap); }

void SetTextWrapSwitchForTesting(int wrap) { fixedTextWrap.store(Fixed(wrap)); }
