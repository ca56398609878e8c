/*
 * Lets the project model open dialogs that live above it: the setters store function pointers, and
 * the Edit functions load one and call it. A null pointer answers false, just as an unconfirmed
 * dialog does, so callers need no separate case.
 */
#include "project/TransitionDialogs.h"

#include <atomic>

namespace {
std::atomic<LTransitionDurationDialog> durationDialog{nullptr};
std::atomic<LTransitionPropertiesDialog> propertiesDialog{nullptr};
}  // namespace

void SetTransitionDurationDialog(LTransitionDurationDialog dialog) { durationDialog.store(dialog); }

void SetTransitionPropertiesDialog(LTransitionPropertiesDialog dialog) { propertiesDialog.store(dialog); }

bool EditTransitionDuration(void* owner, int64_t* duration, int64_t maxDuration) {
  LTransitionDurationDialog d = durationDialog.load();
  return d && d(owner, duration, maxDuration);
}

bool EditTransitionProperties(void* owner, LTransition& transition, int64_t maxDuration) {
  LTransitionPropertiesDialog d = propertiesDialog.load();
  return d && d(owner, transition, maxDuration);
}
