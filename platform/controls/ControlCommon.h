// What the standard controls share: their state block in the window's
// extra bytes, notifications to the parent, colour brushes asked of the
// parent, the font, and a paint scope over a DC.
#pragma once

#include <cstdint>
#include <string>

#include "platform/WindowPaint.h"
#include "platform/controls/StandardControls.h"
#include "platform/gdi/Gdi.h"

namespace controls {

// Every control keeps a pointer to its state at offset 0 of its extra bytes.
inline constexpr int32_t kStateOffset = 0;
inline constexpr int32_t kControlExtra = 8;

template <typename T>
T* StateOf(PlatformWindow w) {
  return reinterpret_cast<T*>(PlatformGetWindowLong(w, kStateOffset));
}

// Makes the state at WM_NCCREATE and frees it at WM_NCDESTROY.
template <typename T>
T* AttachState(PlatformWindow w) {
  T* s = new T();
  PlatformSetWindowLong(w, kStateOffset, reinterpret_cast<int64_t>(s));
  return s;
}
template <typename T>
void DetachState(PlatformWindow w) {
  delete StateOf<T>(w);
  PlatformSetWindowLong(w, kStateOffset, 0);
}

uint32_t StyleOf(PlatformWindow w);
PlatformWindow ParentOf(PlatformWindow w);
// WM_COMMAND to the parent with (id, code) and the control.
void NotifyParent(PlatformWindow w, uint16_t code);
// The brush the parent answers the colour message with, else one of the
// system colour (process-lived). The DC gets the parent's text colour.
PlatformGdiObject ControlBrush(PlatformWindow w, PlatformDc dc, uint32_t message, int32_t sysColor);
// A solid brush that lives for the process: shared by every control that
// draws with that colour, so destroying one control frees nothing another
// still uses.
PlatformGdiObject SharedBrush(uint32_t colour);
PlatformGdiObject SharedPen(uint32_t colour);
// The font set by WM_SETFONT, else the default GUI font.
PlatformGdiObject FontOr(PlatformGdiObject font);
std::u16string WindowTextOf(PlatformWindow w);
int64_t PackPoint(int32_t x, int32_t y);
int32_t PointX(int64_t lparam);
int32_t PointY(int64_t lparam);
bool Inside(const LRect& r, int32_t x, int32_t y);
// Client rectangle with a 1-pixel flat border and, for WS_EX_CLIENTEDGE,
// the 2-pixel edge taken off.
void FrameBorder(PlatformDc dc, LRect* r, uint32_t exStyle, uint32_t colour);

// BeginPaint with a DC over the paint context; EndPaint when it goes.
class LControlPaint {
 public:
  explicit LControlPaint(PlatformWindow w);
  ~LControlPaint();
  LControlPaint(const LControlPaint&) = delete;
  LControlPaint& operator=(const LControlPaint&) = delete;
  PlatformDc dc() const { return dc_; }
  const LRect& client() const { return client_; }

 private:
  PlatformWindow w_;
  LPaintStruct ps_;
  PlatformDc dc_ = 0;
  LRect client_;
};

// The classes' procedures.
int64_t ButtonProc(PlatformWindow w, uint32_t message, uint64_t wparam, int64_t lparam);
int64_t StaticProc(PlatformWindow w, uint32_t message, uint64_t wparam, int64_t lparam);
int64_t EditProc(PlatformWindow w, uint32_t message, uint64_t wparam, int64_t lparam);
int64_t ComboBoxProc(PlatformWindow w, uint32_t message, uint64_t wparam, int64_t lparam);
int64_t ComboListProc(PlatformWindow w, uint32_t message, uint64_t wparam, int64_t lparam);
int64_t ProgressProc(PlatformWindow w, uint32_t message, uint64_t wparam, int64_t lparam);
int64_t TrackbarProc(PlatformWindow w, uint32_t message, uint64_t wparam, int64_t lparam);
int64_t UpDownProc(PlatformWindow w, uint32_t message, uint64_t wparam, int64_t lparam);
int64_t TabControlProc(PlatformWindow w, uint32_t message, uint64_t wparam, int64_t lparam);
int64_t StatusBarProc(PlatformWindow w, uint32_t message, uint64_t wparam, int64_t lparam);
int64_t ToolbarProc(PlatformWindow w, uint32_t message, uint64_t wparam, int64_t lparam);
int64_t TooltipProc(PlatformWindow w, uint32_t message, uint64_t wparam, int64_t lparam);
int64_t ScrollBarProc(PlatformWindow w, uint32_t message, uint64_t wparam, int64_t lparam);
int64_t ListViewProc(PlatformWindow w, uint32_t message, uint64_t wparam, int64_t lparam);
int64_t HeaderProc(PlatformWindow w, uint32_t message, uint64_t wparam, int64_t lparam);
int64_t TreeViewProc(PlatformWindow w, uint32_t message, uint64_t wparam, int64_t lparam);

// Colours of the flat light look.
inline constexpr uint32_t kBorderColour = 0x7A7A7A;
inline constexpr uint32_t kHotBorderColour = 0xD77800;
inline constexpr uint32_t kPressedFace = 0xCCCCCC;
inline constexpr uint32_t kDisabledText = 0x838383;

}  // namespace controls
