// The feature search box of the main window's caption band. Its typing,
// results and suggestions belong to the main window above this folder,
// which registers the factory; the caption toolbar only places it, paints
// it and offers it the mouse first.
#pragma once

#include <cstdint>

#include "platform/Window.h"

class LWindowBase;
struct _cairo;

class LFeatureSearchBox {
 public:
  virtual ~LFeatureSearchBox() = default;
  // Binds to the window: its private messages are 0x80C8 + messageCode.
  virtual void Attach(LWindowBase* window, int32_t firstId, int32_t messageCode, int32_t thirdId) = 0;
  // Coordinates are the caption band's (those Paint places rect in).
  // True when the point lies in the box (its last SM_CXSMICON / 2 pixels
  // excluded).
  virtual bool HitTest(int32_t x, int32_t y) const = 0;
  // True when the box took the event.
  virtual bool HandleMouseDown(int32_t x, int32_t y) = 0;
  virtual bool HandleMouseMove(int32_t x, int32_t y) = 0;
  // Draws the box at the right of the band, rightMargin short of its end,
  // and records where in rect.
  virtual void Paint(_cairo* cr, const LRect& band, int32_t rightMargin) = 0;

  LRect rect{};
  bool hidden = false;
  bool active = false;  // typing in progress
  bool armed = false;   // a press began in it; the toolbar clears it on release
};

using LFeatureSearchBoxFactory = LFeatureSearchBox* (*)();
// Registers the maker of the box (null removes it).
void SetFeatureSearchBoxFactory(LFeatureSearchBoxFactory factory);
// A new box (the caller owns it), or null without a factory.
LFeatureSearchBox* CreateFeatureSearchBox();
