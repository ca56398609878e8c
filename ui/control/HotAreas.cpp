/*
 * Turns mouse positions over a list of rectangles into cursor changes and posted WM_COMMAND
 * messages. A move compares the area under the point with the id remembered from earlier moves, so
 * a hover command goes out on entry; a click posts the command of the first area that contains the
 * point.
 */
#include "ui/control/HotAreas.h"

#include "platform/WindowConstants.h"
#include "platform/WindowInput.h"

LHotAreas::LHotAreas(PlatformWindow targetWindow) : target(targetWindow), savedCursor_(PlatformGetCursor()) {}

LHotAreas::~LHotAreas() {
  if (savedCursor_ && PlatformGetCursor() != savedCursor_) PlatformSetCursor(savedCursor_);
}

bool LHotAreas::OnClick(int32_t x, int32_t y) {
  for (const LHotArea& area : areas) {
    if (!area.Contains(x, y)) continue;
    if (!target) return false;
    PlatformPostWindowMessage(target, WM_COMMAND, static_cast<uint16_t>(area.clickCommand), 0);
    return true;
  }
  return false;
}

bool LHotAreas::OnMouseMove(int32_t x, int32_t y) {
  // While the help cursor is up the areas neither change it nor post.
  if (PlatformGetCursor() == kCursorHelp) return false;
  bool posted = false;
  bool inside = false;
  for (const LHotArea& area : areas) {
    if (!area.Contains(x, y)) continue;
    inside = true;
    PlatformSetCursor(kCursorHand);
    hovering = true;
    if (area.id != hoveredId) {
      hoveredId = area.id;
      if (area.hoverCommand && target) {
        PlatformPostWindowMessage(target, WM_COMMAND, static_cast<uint16_t>(area.hoverCommand), 0);
        posted = true;
      }
    }
  }
  if (!inside) {
    PlatformSetCursor(kCursorArrow);
    // Forgetting the id lets the same area post its hover command again on the next entry.
    hoveredId = 0;
    hovering = false;
  }
  return posted;
}
