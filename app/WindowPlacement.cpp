#include "app/WindowPlacement.h"

#include "app/Settings.h"

namespace {

int32_t HalfDown(int32_t v) { return v >= 0 ? v / 2 : -((-v + 1) / 2); }

// Stored values come from a file the user can edit: keep them where the
// sums below cannot overflow.
int32_t Clamp(int32_t v, int32_t low, int32_t high) { return v < low ? low : v > high ? high : v; }
constexpr int32_t kFarthest = 1000000;
constexpr int32_t kWidest = 100000;

// Enough of the window shows on the screen to take hold of it: 32 x 32
// pixels, or all of a smaller window.
bool ShowsOn(const LScreenRect& rect, const LScreenRect& screen) {
  int32_t left = rect.left > screen.left ? rect.left : screen.left;
  int32_t right = rect.right < screen.right ? rect.right : screen.right;
  int32_t top = rect.top > screen.top ? rect.top : screen.top;
  int32_t bottom = rect.bottom < screen.bottom ? rect.bottom : screen.bottom;
  int32_t needWidth = rect.right - rect.left < 32 ? rect.right - rect.left : 32;
  int32_t needHeight = rect.bottom - rect.top < 32 ? rect.bottom - rect.top : 32;
  return right - left >= needWidth && bottom - top >= needHeight && right > left && bottom > top;
}

}  // namespace

LStoredPlacement ReadStoredPlacement(const char16_t* section) {
  LStoredPlacement stored;
  stored.maximized = ReadSettingBool(section, u"Maximized", true);
  stored.width = ReadSettingInt(section, u"Width", 0);
  stored.height = ReadSettingInt(section, u"Height", 0);
  stored.heightStored = SettingExists(section, u"Height");
  char16_t text[260];
  stored.hasX = ReadSettingString(section, u"X", u"", text) && text[0];
  if (stored.hasX) stored.x = ReadSettingInt(section, u"X", 0);
  stored.hasY = ReadSettingString(section, u"Y", u"", text) && text[0];
  if (stored.hasY) stored.y = ReadSettingInt(section, u"Y", 0);
  return stored;
}

void FitRectInto(LScreenRect* rect, const LScreenRect& area) {
  int32_t width = rect->right - rect->left;
  int32_t height = rect->bottom - rect->top;
  if (width > area.right - area.left) width = area.right - area.left;
  if (height > area.bottom - area.top) height = area.bottom - area.top;
  rect->right = rect->left + width;
  rect->bottom = rect->top + height;
  auto shift = [rect](int32_t dx, int32_t dy) {
    rect->left += dx;
    rect->right += dx;
    rect->top += dy;
    rect->bottom += dy;
  };
  if (rect->left < area.left) shift(area.left - rect->left, 0);
  if (rect->top < area.top) shift(0, area.top - rect->top);
  if (rect->right > area.right) shift(area.right - rect->right, 0);
  if (rect->bottom > area.bottom) shift(0, area.bottom - rect->bottom);
}

LWindowPlacement PlaceMainWindow(const LStoredPlacement& stored, const LPlacementLimits& limits,
                                 const LScreenRect& desktop, const LScreenRect* screens, int32_t screenCount) {
  LWindowPlacement placement;
  placement.maximized = stored.maximized;
  int32_t width = Clamp(stored.width ? stored.width : limits.defaultWidth, 0, kWidest);
  int32_t height = Clamp(stored.height ? stored.height : limits.defaultHeight, 0, kWidest);
  if (width < limits.minimumWidth) width = limits.minimumWidth;
  if (height < limits.minimumHeight) height = limits.minimumHeight;
  int32_t x = stored.hasX ? Clamp(stored.x, -kFarthest, kFarthest) : HalfDown(desktop.right) - HalfDown(width);
  int32_t y = stored.hasY ? Clamp(stored.y, -kFarthest, kFarthest) : HalfDown(desktop.bottom) - HalfDown(height);
  placement.normal = LScreenRect{x, y, x + width, y + height};
  if (!stored.heightStored) {
    FitRectInto(&placement.normal, desktop);
    return placement;
  }
  // A stored placement stays as it was unless no screen shows enough of it
  // to take hold of (the screen it was on is gone): then it opens on the
  // desktop.
  for (int32_t i = 0; i < screenCount; ++i) {
    if (ShowsOn(placement.normal, screens[i])) return placement;
  }
  FitRectInto(&placement.normal, desktop);
  return placement;
}
