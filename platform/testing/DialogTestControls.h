// Small control classes for dialog tests, standing in for the real
// controls: each answers WM_GETDLGCODE as its kind does, buttons and radio
// buttons report clicks (BM_CLICK, or a left click) to the dialog with
// WM_COMMAND, and each paints a frame and its text in the dialog font.
#pragma once

#include <cairo.h>

#include "platform/Dialog.h"
#include "platform/WindowPaint.h"

namespace dialog_test {

inline constexpr const char16_t* kButton = u"TestButton";
inline constexpr const char16_t* kRadio = u"TestRadio";
inline constexpr const char16_t* kEdit = u"TestEdit";
inline constexpr const char16_t* kLabel = u"TestLabel";
// The two slots at 0 and 8 hold 8-byte values and fill the 16 extra bytes that EnsureTestControls
// asks for; a third slot needs a larger windowExtra there.
inline constexpr int32_t kCheckOffset = 0;  // extra bytes: the check state
inline constexpr int32_t kFontOffset = 8;   // and the font

inline int64_t ReportClick(PlatformWindow w) {
  PlatformWindow parent = PlatformGetAncestor(w, GA_PARENT);
  int32_t id = PlatformGetDlgCtrlID(w);
  // The notification code sits above bit 16 and the id in the low 16 bits. The cast to uint16_t
  // keeps a negative id from spreading over the code: -1 becomes 0xFFFF.
  return PlatformSendMessage(parent, WM_COMMAND, (uint64_t{BN_CLICKED} << 16) | static_cast<uint16_t>(id),
                             static_cast<int64_t>(w));
}

inline void PaintControl(PlatformWindow w, bool framed) {
  LPaintStruct ps;
  PlatformBeginPaint(w, &ps);
  // Without a cairo context nothing is drawn, but PlatformEndPaint below still runs to close the
  // paint.
  if (ps.cairo) {
    LRect client;
    PlatformGetClientRect(w, &client);
    PlatformDc dc = PlatformCreateDcOverCairo(ps.cairo);
    PlatformGdiObject white = PlatformCreateSolidBrush(0xFFFFFF);
    PlatformGdiObject dark = PlatformCreateSolidBrush(0x404040);
    if (framed) {
      PlatformFillRect(dc, client, white);
      PlatformFrameRect(dc, client, dark);
    }
    // The font belongs to whoever sent WM_SETFONT, so it is swapped out again before the DC goes
    // and only the two brushes made here are deleted.
    PlatformGdiObject old = PlatformSelectObject(dc, static_cast<PlatformGdiObject>(PlatformGetWindowLong(w, kFontOffset)));
    PlatformSetBkMode(dc, TRANSPARENT);
    char16_t text[128];
    int32_t n = PlatformGetWindowText(w, text, 128);
    LRect r = client;
    uint32_t style = static_cast<uint32_t>(PlatformGetWindowLong(w, GWL_STYLE));
    // Text is centred in a framed control whose low four style bits are 0 or 1, the plain and
    // default push buttons; otherwise it starts at the left.
    PlatformDrawText(dc, text, n, &r, DT_SINGLELINE | DT_VCENTER | (framed && (style & 0xF) < 2 ? DT_CENTER : 0));
    PlatformSelectObject(dc, old);
    PlatformDeleteObject(white);
    PlatformDeleteObject(dark);
    PlatformDeleteDc(dc);
  }
  PlatformEndPaint(w, &ps);
}

inline int64_t ControlProc(PlatformWindow w, uint32_t message, uint64_t wparam, int64_t lparam, int64_t code,
                           bool clickable, bool framed) {
  switch (message) {
    case WM_GETDLGCODE:
      return code;
    case WM_SETFONT:
      // Keeps just the handle and ignores the redraw flag in lparam, so no repaint is asked for
      // here.
      PlatformSetWindowLong(w, kFontOffset, static_cast<int64_t>(wparam));
      return 0;
    case WM_GETFONT:
      return PlatformGetWindowLong(w, kFontOffset);
    case BM_CLICK:
      // The click is sent, not posted, so the dialog has handled WM_COMMAND before this returns,
      // and its answer is the result.
      return clickable ? ReportClick(w) : 0;
    case BM_SETCHECK:
      // Stores the value as given; other radio buttons of the group are not cleared and nothing is
      // repainted.
      PlatformSetWindowLong(w, kCheckOffset, static_cast<int64_t>(wparam));
      return 0;
    case BM_GETCHECK:
      return PlatformGetWindowLong(w, kCheckOffset);
    case WM_LBUTTONUP:
      // The release alone counts as a click; no earlier press is checked.
      if (clickable) ReportClick(w);
      return 0;
    case WM_PAINT:
      PaintControl(w, framed);
      return 0;
    default:
      return PlatformDefWindowProc(w, message, wparam, lparam);
  }
}

inline int64_t ButtonProc(PlatformWindow w, uint32_t m, uint64_t wp, int64_t lp) {
  // Read from the style on each message, so WM_GETDLGCODE follows a default button moved by
  // BM_SETSTYLE.
  bool isDefault = (PlatformGetWindowLong(w, GWL_STYLE) & 0xF) == BS_DEFPUSHBUTTON;
  if (m == BM_SETSTYLE) {
    uint32_t style = static_cast<uint32_t>(PlatformGetWindowLong(w, GWL_STYLE));
    // Swaps the button type and keeps the other style bits: 0x50010001 with wp 0 becomes
    // 0x50010000.
    PlatformSetWindowLong(w, GWL_STYLE, (style & ~0xFu) | (wp & 0xF));
    return 0;
  }
  return ControlProc(w, m, wp, lp, DLGC_BUTTON | (isDefault ? DLGC_DEFPUSHBUTTON : DLGC_UNDEFPUSHBUTTON), true,
                     true);
}
inline int64_t RadioProc(PlatformWindow w, uint32_t m, uint64_t wp, int64_t lp) {
  return ControlProc(w, m, wp, lp, DLGC_BUTTON | DLGC_RADIOBUTTON, true, false);
}
// Not clickable, so BM_CLICK gives 0 and a left release is consumed without a WM_COMMAND.
inline int64_t EditProc(PlatformWindow w, uint32_t m, uint64_t wp, int64_t lp) {
  return ControlProc(w, m, wp, lp, DLGC_WANTCHARS | DLGC_WANTARROWS | DLGC_HASSETSEL, false, true);
}
inline int64_t LabelProc(PlatformWindow w, uint32_t m, uint64_t wp, int64_t lp) {
  return ControlProc(w, m, wp, lp, DLGC_STATIC, false, false);
}

// Registers the classes once for the process.
inline void EnsureTestControls() {
  // The initializer of a local static runs once even when threads race here; later calls skip the
  // registration.
  static const bool once = [] {
    const struct {
      const char16_t* name;
      PlatformWindowProc proc;
    } classes[] = {{kButton, &ButtonProc}, {kRadio, &RadioProc}, {kEdit, &EditProc}, {kLabel, &LabelProc}};
    for (const auto& c : classes) {
      LWindowClass wc;
      wc.name = c.name;
      wc.proc = c.proc;
      wc.windowExtra = 16;
      PlatformRegisterClass(wc);
    }
    return true;
  }();
  (void)once;
}

}  // namespace dialog_test
