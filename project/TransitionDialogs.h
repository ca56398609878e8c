// The transition dialogs the project model opens: the duration dialog of the
// transitions subsystem and the property dialogs of the effect parameter
// editors. Both live above the project model and register here at start-up;
// until they do, no dialog opens and nothing counts as confirmed. Tests
// register doubles.
#pragma once

#include <cstdint>

class LTransition;

// owner is the window the dialog belongs to, opaque to the project model.
// A modal dialog that starts at *duration and limits entries to
// maxDuration; on OK it stores the confirmed value and answers true.
using LTransitionDurationDialog = bool (*)(void* owner, int64_t* duration, int64_t maxDuration);
// The properties dialog of the transition's type; on OK the data text and
// the durations may have changed and the answer is true.
using LTransitionPropertiesDialog = bool (*)(void* owner, LTransition& transition, int64_t maxDuration);

// Null removes a registration.
void SetTransitionDurationDialog(LTransitionDurationDialog dialog);
void SetTransitionPropertiesDialog(LTransitionPropertiesDialog dialog);

// Forwarders; false without a registered dialog.
bool EditTransitionDuration(void* owner, int64_t* duration, int64_t maxDuration);
bool EditTransitionProperties(void* owner, LTransition& transition, int64_t maxDuration);
