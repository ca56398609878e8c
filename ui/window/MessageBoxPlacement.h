// Where the program's task-dialog message boxes appear: a box without an
// owner comes to the front, and every box moves so that the mouse lies on
// its buttons (between the first two), when it then stays wholly inside the
// window it belongs to.
#pragma once

#include <cstdint>

#include "platform/Window.h"

// The task dialog callback of the message boxes (acts on TDN_CREATED).
int64_t MessageBoxPlacementCallback(PlatformWindow dialog, uint32_t notification, uint64_t wparam, int64_t lparam,
                                    int64_t data);
// Moves the dialog under the mouse as above; true when it moved.
bool PlaceDialogUnderMouse(PlatformWindow dialog);
