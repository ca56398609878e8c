// Shared pieces of the standard controls and their class registration.
#include "platform/controls/ControlCommon.h"

#include <cairo.h>

#include <map>
#include <mutex>

#include "platform/SystemMetrics.h"
#include "platform/WindowInput.h"
#include "platform/controls/Header.h"
#include "platform/controls/ListView.h"
#include "platform/controls/ProgressBar.h"
#include "platform/controls/StatusBar.h"
#include "platform/controls/TabControl.h"
#include "platform/controls/Toolbar.h"
#include "platform/controls/Tooltip.h"
#include "platform/controls/Trackbar.h"
#include "platform/controls/TreeView.h"
#include "platform/controls/UpDown.h"

namespace controls {

// Helpers that the standard controls' window procedures call for style and parent lookup,
// notifications, drawing objects, text and mouse points, plus the function that registers the
// control classes. Brushes and pens come from process-wide caches guarded by mutexes, so callers
// borrow the handles and must not delete them. Painting runs through a scope object that pairs
// begin and end. Registration runs once and gives each class room for the state pointer its
// procedure keeps.
uint32_t StyleOf(PlatformWindow w) { return static_cast<uint32_t>(PlatformGetWindowLong(w, GWL_STYLE)); }

PlatformWindow ParentOf(PlatformWindow w) { return PlatformGetAncestor(w, GA_PARENT); }

void NotifyParent(PlatformWindow w, uint16_t code) {
  PlatformWindow parent = ParentOf(w);
  if (!parent) return;
  uint16_t id = static_cast<uint16_t>(PlatformGetWindowLong(w, GWLP_ID));
  // The code goes in the high word and the id in the low one: code 0x0300 with id 5 gives
  // 0x03000005. The send returns only after the parent has handled it.
  PlatformSendMessage(parent, WM_COMMAND, (uint64_t{code} << 16) | id, static_cast<int64_t>(w));
}

PlatformGdiObject SharedBrush(uint32_t colour) {
  static std::mutex lock;
  static std::map<uint32_t, PlatformGdiObject> brushes;
  std::lock_guard<std::mutex> hold(lock);
  PlatformGdiObject& b = brushes[colour];
  // A new map slot starts at 0, which means not made yet, so a failed creation is tried again on
  // the next call.
  if (!b) b = PlatformCreateSolidBrush(colour);
  return b;
}

PlatformGdiObject SharedPen(uint32_t colour) {
  static std::mutex lock;
  static std::map<uint32_t, PlatformGdiObject> pens;
  std::lock_guard<std::mutex> hold(lock);
  PlatformGdiObject& p = pens[colour];
  if (!p) p = PlatformCreatePen(PS_SOLID, 1, colour);
  return p;
}

PlatformGdiObject ControlBrush(PlatformWindow w, PlatformDc dc, uint32_t message, int32_t sysColor) {
  // The default colours go in before the parent is asked, so whatever the parent sets on the DC
  // while answering wins.
  PlatformSetTextColor(dc, PlatformGetSysColor(COLOR_WINDOWTEXT));
  PlatformSetBkColor(dc, PlatformGetSysColor(sysColor));
  PlatformWindow parent = ParentOf(w);
  int64_t answer = parent ? PlatformSendMessage(parent, message, dc, static_cast<int64_t>(w)) : 0;
  auto brush = static_cast<PlatformGdiObject>(answer);
  // A parent may answer with 0 or some other value, so the type is checked before the answer is
  // used as a brush.
  if (brush && PlatformGdiObjectType(brush) == kGdiObjectBrush) return brush;
  return SharedBrush(PlatformGetSysColor(sysColor));
}

PlatformGdiObject FontOr(PlatformGdiObject font) {
  if (font && PlatformGdiObjectType(font) == kGdiObjectFont) return font;
  return PlatformGetStockObject(DEFAULT_GUI_FONT);
}

std::u16string WindowTextOf(PlatformWindow w) {
  auto n = PlatformSendMessage(w, WM_GETTEXTLENGTH, 0, 0);
  // One more unit for the terminator: "hello" needs a buffer of 6 and is then cut to the 5 units
  // reported as copied.
  std::u16string text(static_cast<size_t>(n) + 1, u'\0');
  auto got = PlatformSendMessage(w, WM_GETTEXT, text.size(), reinterpret_cast<int64_t>(text.data()));
  text.resize(static_cast<size_t>(got));
  return text;
}

// Each coordinate keeps 16 bits, so (-1, 2) packs to 0x0002FFFF and PointX sign-extends it back to
// -1. Values outside -32768..32767 do not survive.
int64_t PackPoint(int32_t x, int32_t y) {
  return (static_cast<int64_t>(static_cast<uint16_t>(y)) << 16) | static_cast<uint16_t>(x);
}
int32_t PointX(int64_t lparam) { return static_cast<int16_t>(lparam & 0xFFFF); }
int32_t PointY(int64_t lparam) { return static_cast<int16_t>((lparam >> 16) & 0xFFFF); }

// Right and bottom are exclusive: a rectangle from 0 to 10 holds 9 but not 10.
bool Inside(const LRect& r, int32_t x, int32_t y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

void FrameBorder(PlatformDc dc, LRect* r, uint32_t exStyle, uint32_t colour) {
  if (exStyle & WS_EX_CLIENTEDGE) {
    PlatformDrawEdge(dc, r, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
    return;
  }
  PlatformFrameRect(dc, *r, SharedBrush(colour));
  *r = {r->left + 1, r->top + 1, r->right - 1, r->bottom - 1};
}

LControlPaint::LControlPaint(PlatformWindow w) : w_(w) {
  PlatformBeginPaint(w, &ps_);
  PlatformGetClientRect(w, &client_);
  // Without a cairo context dc() stays 0, so painters must test it before drawing.
  if (ps_.cairo) dc_ = PlatformCreateDcOverCairo(ps_.cairo);
}

LControlPaint::~LControlPaint() {
  // The DC draws over the paint's cairo context, so it goes before EndPaint ends that paint.
  if (dc_) PlatformDeleteDc(dc_);
  PlatformEndPaint(w_, &ps_);
}

}  // namespace controls

void PlatformRegisterStandardControls() {
  static std::once_flag once;
  std::call_once(once, [] {
    const struct {
      const char16_t* name;
      PlatformWindowProc proc;
      uint32_t style;
    } classes[] = {
        {kButtonClassName, &controls::ButtonProc, CS_DBLCLKS},
        {kStaticClassName, &controls::StaticProc, 0},
        {kEditClassName, &controls::EditProc, CS_DBLCLKS},
        {kComboBoxClassName, &controls::ComboBoxProc, CS_DBLCLKS},
        {kComboBoxExClassName, &controls::ComboBoxProc, CS_DBLCLKS},
        {kComboListClassName, &controls::ComboListProc, 0},
        {kScrollBarClassName, &controls::ScrollBarProc, CS_DBLCLKS},
        {kTooltipClassName, &controls::TooltipProc, 0},
        {kProgressClassName, &controls::ProgressProc, 0},
        {kTrackbarClassName, &controls::TrackbarProc, 0},
        {kUpDownClassName, &controls::UpDownProc, 0},
        {kTabControlClassName, &controls::TabControlProc, 0},
        {kStatusBarClassName, &controls::StatusBarProc, 0},
        {kListViewClassName, &controls::ListViewProc, CS_DBLCLKS},
        {kHeaderClassName, &controls::HeaderProc, CS_DBLCLKS},
        {kTreeViewClassName, &controls::TreeViewProc, CS_DBLCLKS},
        {kToolbarClassName, &controls::ToolbarProc, CS_DBLCLKS},
    };
    for (const auto& c : classes) {
      LWindowClass wc;
      wc.name = c.name;
      wc.proc = c.proc;
      wc.style = c.style;
      // StateOf and AttachState use these extra bytes; a class registered without them would have
      // nowhere to keep its state pointer.
      wc.windowExtra = controls::kControlExtra;
      PlatformRegisterClass(wc);
    }
  });
}
