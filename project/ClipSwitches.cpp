#include "project/ClipSwitches.h"

#include <cstdint>

namespace {

// Until the application's switches are merged in, every switch reads off.
bool AskSplitTest(const char16_t*) { return false; }

// -1 not asked yet; 0 off; 1 on. Asked and read on the interface thread only.
int8_t savedAudioKeys = -1;
int8_t anyTransparency = -1;

bool Remembered(int8_t& answer, const char16_t* code) {
  if (answer < 0) answer = AskSplitTest(code) ? 1 : 0;
  return answer == 1;
}

}  // namespace

bool IsSavedAudioKeysSwitchOn() { return Remembered(savedAudioKeys, u"Xs1c"); }

bool IsAnyTransparencySwitchOn() { return Remembered(anyTransparency, u"BJyb"); }

void SetClipSwitchesForTesting(int keys, int transparency) {
  savedAudioKeys = static_cast<int8_t>(keys < 0 ? -1 : keys ? 1 : 0);
  anyTransparency = static_cast<int8_t>(transparency < 0 ? -1 : transparency ? 1 : 0);
}
