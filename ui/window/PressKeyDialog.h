// "Press Key": asks the user for one key or key combination (the key map's
// editor uses it).
#pragma once

#include <cstdint>

#include "platform/Window.h"

// *key: the key with its modifier bits (ui/KeyInput.h), 0 first. True when
// a key was stored; Cancel or Esc give false. Modifiers alone keep the
// dialog open; Enter is ignored.
bool RunPressKeyDialog(PlatformWindow parent, uint32_t* key);
