// The application window over the window layer: the main dialog made from
// dialog resource 1, whose procedure hands every message to the
// application window before the framework's default; screens, dialog units
// and placements from the layer. The info bar, key tips, modeless windows
// and the splash stay as the headless host has them.
#pragma once

#include "app/AppWindowHost.h"
#include "project/EditKeys.h"

// The host (one for the process).
LAppWindowHost* DesktopWindowHost();

// The edit-key query answered from the layer's key state.
bool LayerEditKeyDown(LEditKey key);
