// What the lists and trees whose native bars give way to dark companion
// "ScrollBar" controls share: making a companion, laying it over the
// control's edge or parking it (bottom of the z-order, no size), copying
// scroll information into it, and the small glyph icons drawn from masks
// that live for the process.
#pragma once

#include <cstdint>

#include "platform/Window.h"
#include "platform/controls/StandardControls.h"
#include "platform/gdi/Gdi.h"

class LWindowBase;

inline constexpr int32_t kVerticalCompanionOffset = 10000;
inline constexpr int32_t kHorizontalCompanionOffset = 20000;
inline constexpr const char16_t* kShowScrollProp = u"ShowScroll";

// A "ScrollBar" of the id, dark-themed, range 0..100, "ShowScroll" 1; 0
// when it cannot be made.
PlatformWindow CreateCompanionBar(LWindowBase* window, int32_t id, bool vertical);
// The control's rectangle in its parent's client coordinates.
LRect RectInParent(PlatformWindow control);
// Puts the bar (and its dark overlay) just above the control at r, or parks
// it.
void LayCompanionBar(PlatformWindow bar, PlatformWindow control, const LRect& r);
void ParkCompanionBar(PlatformWindow bar);
bool CompanionShown(PlatformWindow bar);
// Stores show in "ShowScroll"; true when it changed.
bool SetCompanionShown(PlatformWindow bar, bool show);
// The range, page and position into the bar, which repaints what moved.
void CopyScrollInfo(PlatformWindow bar, const LScrollInfo& info);
// An icon of the mask's size: '#' pixels in the colour (0xRRGGBB), the
// rest transparent. Rows are equally long.
PlatformGdiObject MakeMaskIcon(const char* const* rows, int32_t height, uint32_t rgb);
