/*
 * Lets a transition's editor open a corner dialog for types 32 and 56. The dialog works on a copy
 * of the data string and duration, which goes back into the transition only once the dialog is
 * accepted.
 */
#include "main/TransitionDialogServices.h"

#include <cstdint>

#include "project/TransitionDialogs.h"
#include "project/sequence/Transition.h"
#include "ui/window/CornerTransitionDialog.h"

namespace {

constexpr int32_t kPageCurlType = 32;
constexpr int32_t kPageFlipType = 56;

// owner carries the owner window's handle.
bool EditCornerTransition(void* owner, LTransition& transition, int64_t maxDuration) {
  const int32_t type = transition.GetType();
  if (type != kPageCurlType && type != kPageFlipType) return false;
  LCornerTransition corner{transition.GetData(), transition.duration};
  const auto window = static_cast<PlatformWindow>(reinterpret_cast<uintptr_t>(owner));
  const bool ok = type == kPageCurlType ? RunPageCurlDialog(&corner, window, maxDuration)
                                        : RunPageFlipDialog(&corner, window, maxDuration);
  // A dialog that returns false leaves the transition untouched, since the edits so far live in
  // corner.
  if (!ok) return false;
  transition.SetData(corner.flags.c_str());
  transition.duration = corner.durationMs;
  return true;
}

}  // namespace

void RegisterTransitionDialogs() { SetTransitionPropertiesDialog(&EditCornerTransition); }
