// Dark up-downs: the "msctls_updown32" keeps working hidden while an
// owner-drawn "Button" in its place paints two dark halves and hands the
// mouse to it, so spinning and acceleration stay the up-down's own. Its
// buddy edit (id + 1) gets the dark edit colours and meets the halves.
#pragma once

#include <cstdint>

#include "platform/Window.h"

class LWindowBase;

class LDarkUpDown {
 public:
  explicit LDarkUpDown(PlatformWindow upDown);
  ~LDarkUpDown();
  LDarkUpDown(const LDarkUpDown&) = delete;
  LDarkUpDown& operator=(const LDarkUpDown&) = delete;

  void PlaceOverlay();
  void PlaceOverlayAndBuddy();

  PlatformWindow upDown = 0;
  PlatformWindow replacement = 0;
  uint8_t upPressed = 0, downPressed = 0, upHot = 0, downHot = 0;
};

// Nothing on a light window. Theming twice adds no second pair of colour
// nodes for the buddy.
void DarkThemeUpDown(LWindowBase* window, int32_t id);
// The state of a themed up-down ("UpDownPointer"), or null.
LDarkUpDown* DarkUpDownOf(PlatformWindow upDown);
// The up-down's buddy (id + 1) and range, its step accelerated to 10 and
// 100 steps after 3 and 5 seconds, then both themed.
void InitSpinControl(LWindowBase* window, int32_t id, int32_t minimum, int32_t maximum, int32_t step);

int64_t DarkUpDownProc(PlatformWindow upDown, uint32_t message, uint64_t wparam, int64_t lparam);
int64_t DarkUpDownButtonProc(PlatformWindow button, uint32_t message, uint64_t wparam, int64_t lparam);
