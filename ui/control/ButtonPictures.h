// Buttons that hold a picture (bitmap or icon) free it when they go: the
// picture set last is deleted on WM_DESTROY (earlier ones were deleted as
// they were replaced).
#pragma once

#include "platform/Window.h"

// Once per button; later calls change nothing.
void InstallButtonBitmapCleanup(PlatformWindow button);
