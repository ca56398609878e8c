// Clickable areas of a window: the hand cursor over them, a hover command
// posted once per entry into an area and a click command on a press.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/Window.h"

// System cursor ids.
inline constexpr uint32_t kCursorArrow = 32512;
inline constexpr uint32_t kCursorHand = 32649;
inline constexpr uint32_t kCursorHelp = 32651;

struct LHotArea {
  int32_t id = 0;
  int32_t x = 0, y = 0, width = 0, height = 0;
  int32_t clickCommand = 0;
  int32_t hoverCommand = 0;  // 0: none

  bool Contains(int32_t px, int32_t py) const { return x <= px && px < x + width && y <= py && py < y + height; }
};

class LHotAreas {
 public:
  explicit LHotAreas(PlatformWindow targetWindow = 0);
  // Sets the saved cursor back.
  ~LHotAreas();
  LHotAreas(const LHotAreas&) = delete;
  LHotAreas& operator=(const LHotAreas&) = delete;

  void Add(const LHotArea& area) { areas.push_back(area); }
  // True when an area took the click: its command is posted to the target.
  bool OnClick(int32_t x, int32_t y);
  // True when the point entered an area whose hover command was posted.
  bool OnMouseMove(int32_t x, int32_t y);

  std::vector<LHotArea> areas;
  PlatformWindow target = 0;
  int32_t hoveredId = 0;
  bool hovering = false;

 private:
  uint32_t savedCursor_ = 0;
};
