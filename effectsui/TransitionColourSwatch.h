// The colour swatch of the colour-bearing transition dialogs: a square of
// the fill colour inside two one-pixel frames, grey while disabled; a click
// asks the registered colour picker for a new colour.
#pragma once

#include <cstdint>

#include "platform/Window.h"
#include "ui/control/Control.h"

// Opens the colour picker over owner on *colour (COLORREF); true with a
// confirmed colour. The picker lives with the custom controls and is
// registered at start-up; until then a click picks nothing.
using LTransitionColourPick = bool (*)(PlatformWindow owner, uint32_t* colour);
void SetTransitionColourPick(LTransitionColourPick pick);
bool HasTransitionColourPick();

class LCurtainColorSwatch : public LBufferedControl {
 public:
  void SetColours(uint32_t fill, uint32_t frame);
  void Draw(LDrawContext& context) override;
  void OnLButtonUp(int32_t x, int32_t y) override;

  uint32_t fill = 0;
  uint32_t frame = 0;
  // Set when a click confirmed a different colour.
  bool picked = false;
};
