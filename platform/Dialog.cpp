// Dialogs made from templates, their default processing, the modal loop
// and the item calls. The keyboard interface is in DialogKeys.cpp.
#include "platform/Dialog.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>

#include "platform/Menu.h"
#include "platform/Monitors.h"
#include "platform/Resources.h"
#include "platform/SystemMetrics.h"
#include "platform/WindowInput.h"
#include "platform/WindowInternal.h"
#include "platform/controls/StandardControls.h"

namespace {

// What the dialog manager keeps per dialog beside the window's own longs.
struct LDialogState {
  // The font WM_GETFONT reports. WM_SETFONT may replace it; the font to delete is remembered
  // separately in a window property.
  PlatformGdiObject font = 0;
  LSize baseUnits{6, 13};
  int32_t defId = 0;  // 0: the first button that says it is the default, else IDOK
  PlatformWindow savedFocus = 0;
  // Set by PlatformEndDialog and polled by the modal loop, which then returns the result field.
  bool ended = false;
  bool modal = false;
  int64_t result = 0;
};

// The map is shared by all threads that own dialogs, so each access to it takes the lock.
struct LDialogStates {
  std::mutex lock;
  std::map<PlatformWindow, LDialogState> states;
};

LDialogStates& States() {
  static LDialogStates states;
  return states;
}

// Runs f over the dialog's state under the lock; false for a non-dialog.
template <typename F>
bool WithState(PlatformWindow dialog, F f) {
  // The mutex is not recursive, so f must not call WithState again or send messages that could
  // lead back here. Callers copy values out and act on them after the lock is released.
  LDialogStates& s = States();
  std::lock_guard<std::mutex> hold(s.lock);
  auto found = s.states.find(dialog);
  if (found == s.states.end()) return false;
  f(found->second);
  return true;
}

void EnsureDialogClass() {
  static std::once_flag once;
  std::call_once(once, [] {
    PlatformRegisterDialogClass(kDialogClassName, 0);
    // Templates name the standard controls by class.
    PlatformRegisterStandardControls();
  });
}

// Computes value * numerator / denominator, rounded to nearest with halves away from zero; the
// denominator must be positive. 5 * 6 / 4 becomes (30 + 2) / 4 = 8, and -5 gives (-30 - 2) / 4 =
// -8. The 64-bit product keeps the multiplication from overflowing.
int32_t MulDivRound(int32_t value, int32_t numerator, int32_t denominator) {
  int64_t product = static_cast<int64_t>(value) * numerator;
  int64_t half = denominator / 2;
  return static_cast<int32_t>(product >= 0 ? (product + half) / denominator : (product - half) / denominator);
}

LSize BaseUnitsOf(PlatformGdiObject font) {
  PlatformDc dc = PlatformCreateDisplayDc();
  if (!dc) return {6, 13};
  PlatformGdiObject old = PlatformSelectObject(dc, font);
  LSize units = PlatformGetDcBaseUnits(dc);
  // The previous font goes back before the device context is deleted, so the caller's font is not
  // left selected and can be deleted later.
  PlatformSelectObject(dc, old);
  PlatformDeleteDc(dc);
  if (units.cx <= 0 || units.cy <= 0) return {6, 13};
  return units;
}

PlatformGdiObject CreateDialogFont(const std::u16string& face, uint16_t pointSize, uint16_t weight, uint8_t italic) {
  LLogFont lf;
  // A point is 1/72 inch: at 96 dpi, 8 points give 768 / 72, rounded to 11. The negative sign
  // follows the LOGFONT convention of asking for character height rather than cell height.
  lf.height = -MulDivRound(pointSize, kScreenDpi, 72);
  lf.weight = weight ? weight : FW_NORMAL;
  lf.italic = italic;
  size_t n = std::min<size_t>(face.size(), 31);
  std::copy_n(face.data(), n, lf.faceName);
  return PlatformCreateFontIndirect(lf);
}

// A horizontal dialog unit is a quarter of the base width and a vertical one an eighth of the base
// height. The size is rounded on its own instead of rounding the far edge, so items of equal size
// stay equal wherever they stand. With units of 6 by 13, x = 7 and cx = 50 give left 11, width 75
// and right 86.
LRect MapWithUnits(const LSize& units, int32_t x, int32_t y, int32_t cx, int32_t cy) {
  int32_t left = MulDivRound(x, units.cx, 4);
  int32_t top = MulDivRound(y, units.cy, 8);
  return {left, top, left + MulDivRound(cx, units.cx, 4), top + MulDivRound(cy, units.cy, 8)};
}

// For these messages the dialog procedure's return value is itself the answer. For others a
// nonzero return only means "handled", and the answer is read from DWLP_MSGRESULT.
bool ReturnsResultItself(uint32_t message) {
  return message == WM_INITDIALOG || message == WM_COMPAREITEM || message == WM_VKEYTOITEM ||
         message == WM_CHARTOITEM || message == WM_QUERYDRAGICON ||
         (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC);
}

// An id stored by DM_SETDEFID wins. Without one, the direct children are asked in window order,
// with the lock already released because each question is a message to a control.
int64_t DefaultId(PlatformWindow dialog) {
  int32_t id = 0;
  WithState(dialog, [&](LDialogState& s) { id = s.defId; });
  if (id) return id;
  for (PlatformWindow c = PlatformGetWindow(dialog, GW_CHILD); c; c = PlatformGetWindow(c, GW_HWNDNEXT)) {
    if (PlatformSendMessage(c, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON) return PlatformGetDlgCtrlID(c);
  }
  return IDOK;
}

void SetDefaultId(PlatformWindow dialog, int32_t id) {
  // Read before the new id is stored, since DefaultId would otherwise return the new one and the
  // old button would keep its default look.
  int32_t old = static_cast<int32_t>(DefaultId(dialog));
  WithState(dialog, [&](LDialogState& s) { s.defId = id; });
  // The buttons show which of them Enter presses.
  if (PlatformWindow was = PlatformGetDlgItem(dialog, old); was && old != id) {
    // Asking the control first keeps a control that is not a push button from receiving a button
    // style.
    if (PlatformSendMessage(was, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON)
      PlatformSendMessage(was, BM_SETSTYLE, BS_PUSHBUTTON, 1);
  }
  if (PlatformWindow now = PlatformGetDlgItem(dialog, id)) {
    if (PlatformSendMessage(now, WM_GETDLGCODE, 0, 0) & DLGC_UNDEFPUSHBUTTON)
      PlatformSendMessage(now, BM_SETSTYLE, BS_DEFPUSHBUTTON, 1);
  }
}

void FocusControl(PlatformWindow dialog, PlatformWindow control) {
  if (!control) return;
  PlatformSetFocus(control);
  // Remembered so that the dialog returns to this control when it is activated again.
  WithState(dialog, [&](LDialogState& s) { s.savedFocus = control; });
}

void RestoreFocus(PlatformWindow dialog) {
  PlatformWindow saved = 0;
  WithState(dialog, [&](LDialogState& s) { saved = s.savedFocus; });
  // The remembered control may have been destroyed, moved to another parent or disabled since; the
  // first tab stop then takes its place.
  if (!saved || !PlatformIsWindow(saved) || !PlatformIsChild(dialog, saved) || !PlatformIsWindowEnabled(saved))
    saved = PlatformGetNextDlgTabItem(dialog, 0, false);
  if (saved) PlatformSetFocus(saved);
}

// Runs when the dialog procedure is absent or has returned 0 for the message.
int64_t DefaultDialogProcessing(PlatformWindow dialog, uint32_t message, uint64_t wparam, int64_t lparam) {
  switch (message) {
    case WM_CLOSE: {
      // Closing is cancelling, unless Cancel is there and disabled.
      PlatformWindow cancel = PlatformGetDlgItem(dialog, IDCANCEL);
      // Posted rather than sent, so WM_CLOSE has returned before the dialog procedure sees the
      // command. Without a Cancel control the command still goes out, with 0 as the control
      // handle.
      if (!cancel || PlatformIsWindowEnabled(cancel))
        PlatformPostWindowMessage(dialog, WM_COMMAND, (uint64_t{BN_CLICKED} << 16) | IDCANCEL,
                                  static_cast<int64_t>(cancel));
      return 0;
    }
    case WM_ACTIVATE:
      // A low word of 0 means the dialog is being deactivated: the focus is noted now and given
      // back on the next activation. Focus outside the dialog leaves the earlier note alone.
      if ((wparam & 0xFFFF) == 0) {
        PlatformWindow focus = PlatformGetFocus();
        if (focus && PlatformIsChild(dialog, focus))
          WithState(dialog, [&](LDialogState& s) { s.savedFocus = focus; });
      } else {
        RestoreFocus(dialog);
      }
      return 0;
    case WM_SETFOCUS:
      RestoreFocus(dialog);
      return 0;
    case WM_NEXTDLGCTL: {
      // With a nonzero low word in lparam, wparam is the control to focus. Otherwise wparam is a
      // direction: 0 moves to the next tab stop, anything else to the previous one.
      PlatformWindow to = lparam & 0xFFFF ? static_cast<PlatformWindow>(wparam)
                                          : PlatformGetNextDlgTabItem(dialog, PlatformGetFocus(), wparam != 0);
      FocusControl(dialog, to);
      // Tabbing into an edit selects its text.
      if (to && !(lparam & 0xFFFF) && (PlatformSendMessage(to, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL))
        PlatformSendMessage(to, EM_SETSEL, 0, -1);
      return 0;
    }
    case DM_GETDEFID:
      return (DC_HASDEFID << 16) | (DefaultId(dialog) & 0xFFFF);
    case DM_SETDEFID:
      SetDefaultId(dialog, static_cast<int32_t>(wparam));
      return 1;
    case WM_SETFONT:
      WithState(dialog, [&](LDialogState& s) { s.font = static_cast<PlatformGdiObject>(wparam); });
      return 0;
    case WM_GETFONT: {
      PlatformGdiObject font = 0;
      WithState(dialog, [&](LDialogState& s) { font = s.font; });
      return static_cast<int64_t>(font);
    }
    case WM_NCDESTROY: {
      LDialogStates& s = States();
      std::lock_guard<std::mutex> hold(s.lock);
      // From here on WithState returns false for this handle, which is also how the modal loop
      // notices a destroyed dialog.
      s.states.erase(dialog);
      return PlatformDefWindowProc(dialog, message, wparam, lparam);
    }
    default:
      return PlatformDefWindowProc(dialog, message, wparam, lparam);
  }
}

// The dialog font of the template (the 8-point dialog font without one).
PlatformGdiObject TemplateFont(const LDialogTemplateInfo& info) {
  if (info.style & DS_SETFONT) return CreateDialogFont(info.face, info.pointSize, info.weight, info.italic);
  return CreateDialogFont(kDialogFace, kDialogPointSize, 0, 0);
}

// Where the dialog's window goes: the template's place in dialog units from
// the owner's client origin (the screen's with DS_ABSALIGN or no owner),
// or centred over the owner or the work area with DS_CENTER.
LRect PlaceDialog(const LDialogTemplateInfo& info, const LSize& units, PlatformWindow owner, bool child,
                  bool menu) {
  LRect client = MapWithUnits(units, info.x, info.y, info.cx, info.cy);
  LRect frame = {0, 0, client.Width(), client.Height()};
  // The adjusted frame grows outward from a client area at (0, 0), so its left and top are usually
  // negative. A frame of {-3, -23, 303, 203} with its origin at (100, 100) gives a window of {97,
  // 77, 403, 303}, which puts the client area at the template's place.
  PlatformAdjustWindowRectEx(&frame, info.style, menu, info.exStyle);
  LPoint origin{client.left, client.top};
  // A child's position is already relative to its parent, so the owner's origin is not added.
  if (!child && owner && !(info.style & DS_ABSALIGN)) {
    LPoint o{0, 0};
    PlatformClientToScreen(owner, &o);
    origin.x += o.x;
    origin.y += o.y;
  }
  if (!child && (info.style & DS_CENTER)) {
    LRect area;
    if (!owner || !PlatformGetWindowRect(owner, &area)) {
      LMonitorInfo monitor;
      PlatformGetMonitorInfo(PlatformPrimaryMonitor(), &monitor);
      area = monitor.work;
    }
    // Centring uses the whole frame and ignores the template's position. In an area from 0 to
    // 1000, a frame 306 wide starts at (1000 - 306) / 2 = 347.
    origin = {area.left + (area.Width() - frame.Width()) / 2, area.top + (area.Height() - frame.Height()) / 2};
    return {origin.x, origin.y, origin.x + frame.Width(), origin.y + frame.Height()};
  }
  return {origin.x + frame.left, origin.y + frame.top, origin.x + frame.right, origin.y + frame.bottom};
}

// Builds the window first, then its state, then the items, and sends WM_INITDIALOG when all items
// exist. Returns 0 if the window or a required item cannot be made, or if the dialog is destroyed
// during WM_INITDIALOG.
PlatformWindow CreateDialogFromInfo(const LDialogTemplateInfo& info, PlatformWindow owner, PlatformDialogProc proc,
                                    int64_t param) {
  EnsureDialogClass();
  PlatformGdiObject font = TemplateFont(info);
  LSize units = BaseUnitsOf(font);
  bool child = (info.style & WS_CHILD) != 0;
  // A top-level dialog wears the template's menu as its bar.
  PlatformMenu menu = !child && info.menuOrdinal ? PlatformLoadMenu(info.menuOrdinal) : 0;
  LRect at = PlaceDialog(info, units, owner, child, menu != 0);
  std::u16string className = info.className.empty() ? std::u16string(kDialogClassName) : info.className;
  // Created without WS_VISIBLE, so the dialog is not shown half built; the template's visible bit
  // is honoured at the end.
  PlatformWindow dialog = PlatformCreateWindow(info.exStyle, className.c_str(), info.title.c_str(),
                                               info.style & ~WS_VISIBLE, at.left, at.top, at.Width(), at.Height(),
                                               owner, 0, nullptr);
  // No window property holds the font yet, so it must be deleted here. Later failures only destroy
  // the window, whose WM_NCDESTROY handling deletes it.
  if (!dialog) {
    PlatformDestroyMenu(menu);
    PlatformDeleteObject(font);
    return 0;
  }
  if (menu) PlatformSetMenu(dialog, menu);
  // The procedure sees the dialog from WM_SETFONT and WM_INITDIALOG on.
  PlatformSetWindowLong(dialog, DWLP_DLGPROC, reinterpret_cast<int64_t>(proc));
  {
    // Messages sent during window creation arrive before this entry exists, so WithState finds
    // nothing for them.
    LDialogStates& s = States();
    std::lock_guard<std::mutex> hold(s.lock);
    LDialogState& state = s.states[dialog];
    state.font = font;
    state.baseUnits = units;
  }
  // The font lives as long as the dialog.
  PlatformSetProp(dialog, u"RoduvidoDialogFont", static_cast<int64_t>(font));
  PlatformSendMessage(dialog, WM_SETFONT, static_cast<uint64_t>(font), 0);
  for (const LDialogItemTemplate& item : info.items) {
    LRect r = MapWithUnits(units, item.x, item.y, item.cx, item.cy);
    const void* data = item.creationData.empty() ? nullptr : item.creationData.data();
    PlatformWindow control = PlatformCreateWindow(
        item.exStyle, item.className.c_str(), item.title.c_str(), (item.style | WS_CHILD) & ~WS_POPUP, r.left,
        r.top, r.Width(), r.Height(), dialog, item.id, const_cast<void*>(data));
    if (!control) {
      // With DS_NOFAILCREATE a control that cannot be made is left out; otherwise one failure
      // takes down the whole dialog.
      if (info.style & DS_NOFAILCREATE) continue;
      PlatformDestroyWindow(dialog);
      return 0;
    }
    // Items keep the template's order, which is the tab order.
    PlatformSetWindowPos(control, kWindowBottom, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    // The items borrow the dialog's font and do not own it.
    PlatformSendMessage(control, WM_SETFONT, static_cast<uint64_t>(font), 0);
  }
  PlatformWindow first = PlatformGetNextDlgTabItem(dialog, 0, false);
  // A nonzero answer asks for the focus to go to the first tab stop; 0 means the procedure has
  // placed the focus itself.
  int64_t focusFirst = PlatformSendMessage(dialog, WM_INITDIALOG, static_cast<uint64_t>(first), param);
  if (!PlatformIsWindow(dialog)) return 0;
  // Stored before the window is shown, because activation restores the focus from this field.
  if (focusFirst && first) WithState(dialog, [&](LDialogState& s) { s.savedFocus = first; });
  if (info.style & WS_VISIBLE) {
    PlatformShowWindow(dialog, SW_SHOWNORMAL);
    if (focusFirst && first) PlatformSetFocus(first);
  }
  return dialog;
}

}  // namespace

bool PlatformRegisterDialogClass(const char16_t* name, uint32_t classStyle) {
  LWindowClass c;
  c.name = name;
  c.proc = &PlatformDefDlgProc;
  c.style = classStyle;
  // Reserves the per-window space that holds DWLP_MSGRESULT and DWLP_DLGPROC.
  c.windowExtra = DLGWINDOWEXTRA;
  c.background = PlatformGetSysColor(COLOR_BTNFACE);
  return PlatformRegisterClass(c) != 0;
}

// The window procedure of dialog classes: the dialog procedure gets each message first, and
// default processing follows only if it returns 0.
int64_t PlatformDefDlgProc(PlatformWindow dialog, uint32_t message, uint64_t wparam, int64_t lparam) {
  if (message == WM_NCDESTROY) {
    // Removing the property as it is read means the font is deleted once, even if WM_SETFONT has
    // since put another font in the state.
    if (int64_t font = PlatformRemoveProp(dialog, u"RoduvidoDialogFont"))
      PlatformDeleteObject(static_cast<PlatformGdiObject>(font));
  }
  auto proc = reinterpret_cast<PlatformDialogProc>(PlatformGetWindowLong(dialog, DWLP_DLGPROC));
  if (proc) {
    int64_t answer = proc(dialog, message, wparam, lparam);
    if (answer) {
      if (ReturnsResultItself(message)) return answer;
      // The procedure may have destroyed the dialog while handling the message, so the result slot
      // is read only if the window still exists.
      return PlatformIsWindow(dialog) ? PlatformGetWindowLong(dialog, DWLP_MSGRESULT) : 0;
    }
    // WM_NCDESTROY must still reach default processing, which erases the dialog's state.
    if (!PlatformIsWindow(dialog) && message != WM_NCDESTROY) return 0;
  }
  return DefaultDialogProcessing(dialog, message, wparam, lparam);
}

PlatformWindow PlatformCreateDialogIndirectParam(const uint8_t* tmpl, size_t size, PlatformWindow owner,
                                                 PlatformDialogProc proc, int64_t param) {
  LDialogTemplateInfo info;
  if (!PlatformParseDialogTemplate(tmpl, size, &info)) return 0;
  return CreateDialogFromInfo(info, owner, proc, param);
}

PlatformWindow PlatformCreateDialogParam(int32_t resourceId, PlatformWindow owner, PlatformDialogProc proc,
                                         int64_t param) {
  const uint8_t* data = nullptr;
  size_t size = 0;
  if (!PlatformFindResource(RT_DIALOG, resourceId, &data, &size)) return 0;
  return PlatformCreateDialogIndirectParam(data, size, owner, proc, param);
}

int64_t PlatformDialogBoxIndirectParam(const uint8_t* tmpl, size_t size, PlatformWindow owner,
                                       PlatformDialogProc proc, int64_t param) {
  LDialogTemplateInfo info;
  if (!PlatformParseDialogTemplate(tmpl, size, &info)) return -1;
  // A modal dialog is shown even if its template lacks the visible style, since its owner is about
  // to be disabled.
  info.style |= WS_VISIBLE;
  // The owner may be a control inside a window; the top-level window around it is the one
  // disabled.
  PlatformWindow root = owner ? PlatformGetAncestor(owner, GA_ROOT) : 0;
  PlatformWindow dialog = CreateDialogFromInfo(info, owner, proc, param);
  if (!dialog) return -1;
  WithState(dialog, [](LDialogState& s) { s.modal = true; });
  // A root that was already disabled, for instance by an outer modal dialog, is left so and is not
  // enabled on the way out.
  bool disabled = root && PlatformIsWindowEnabled(root);
  if (disabled) PlatformEnableWindow(root, false);
  bool quit = false;
  int32_t quitCode = 0;
  for (;;) {
    // Starts as true because a destroyed dialog has no state to overwrite it, and the loop must
    // then stop. A dialog ended during WM_INITDIALOG leaves on this first check, before waiting
    // for a message.
    bool ended = true;
    WithState(dialog, [&](LDialogState& s) { ended = s.ended; });
    if (ended || !PlatformIsWindow(dialog)) break;
    LWindowMessage m;
    // A false return means a quit message. Its code is kept and posted again after clean-up, so
    // that the outer message loop ends too.
    if (!PlatformGetWindowMessage(&m)) {
      quit = true;
      quitCode = static_cast<int32_t>(m.wparam);
      break;
    }
    // Dialog keys such as Tab and Enter are handled here first; a message taken this way must not
    // be dispatched again.
    if (!PlatformIsDialogMessage(dialog, m)) {
      PlatformTranslateMessage(m);
      PlatformDispatchWindowMessage(m);
    }
  }
  int64_t result = 0;
  // Stays 0 if the dialog was destroyed without leaving a state.
  WithState(dialog, [&](LDialogState& s) { result = s.result; });
  // The owner comes back before the dialog goes, so activation returns to it.
  if (disabled) PlatformEnableWindow(root, true);
  if (PlatformIsWindow(dialog)) {
    PlatformWindow active = PlatformGetActiveWindow();
    // Activation moves only if this dialog, or no window, holds it, so another window the user has
    // gone to is not disturbed.
    if (root && (active == dialog || active == 0)) PlatformSetActiveWindow(root);
    PlatformDestroyWindow(dialog);
  }
  if (quit) PlatformPostQuitMessage(quitCode);
  return result;
}

int64_t PlatformDialogBoxParam(int32_t resourceId, PlatformWindow owner, PlatformDialogProc proc, int64_t param) {
  const uint8_t* data = nullptr;
  size_t size = 0;
  if (!PlatformFindResource(RT_DIALOG, resourceId, &data, &size)) return -1;
  return PlatformDialogBoxIndirectParam(data, size, owner, proc, param);
}

// Only marks the dialog as ended; the modal loop destroys it, while a modeless dialog is hidden
// and stays for its creator to destroy. False means the handle has no dialog state.
bool PlatformEndDialog(PlatformWindow dialog, int64_t result) {
  bool modal = false;
  bool known = WithState(dialog, [&](LDialogState& s) {
    s.ended = true;
    s.result = result;
    modal = s.modal;
  });
  if (!known) return false;
  // A modal dialog stays up until its loop has given the owner back.
  if (!modal) PlatformShowWindow(dialog, SW_HIDE);
  // Wakes a modal loop that waits for its next message.
  PlatformPostWindowMessage(dialog, WM_NULL, 0, 0);
  return true;
}

// Converts a rectangle in dialog units to pixels in place. With units of 6 by 13, {4, 8, 54, 22}
// has size 50 by 14 and becomes {6, 13, 81, 36}. For a window without dialog state the rectangle
// is left unchanged.
bool PlatformMapDialogRect(PlatformWindow dialog, LRect* rect) {
  if (!rect) return false;
  LSize units{};
  if (!WithState(dialog, [&](LDialogState& s) { units = s.baseUnits; })) return false;
  *rect = MapWithUnits(units, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top);
  return true;
}

LSize PlatformGetDialogBaseUnits() {
  // Measured once, on the first call; the font is needed only for the measurement.
  static const LSize units = [] {
    PlatformGdiObject font = CreateDialogFont(kDialogFace, kDialogPointSize, 0, 0);
    LSize u = BaseUnitsOf(font);
    PlatformDeleteObject(font);
    return u;
  }();
  return units;
}

int32_t PlatformGetDlgCtrlID(PlatformWindow item) {
  return static_cast<int32_t>(PlatformGetWindowLong(item, GWLP_ID));
}

int64_t PlatformSendDlgItemMessage(PlatformWindow dialog, int32_t id, uint32_t message, uint64_t wparam,
                                   int64_t lparam) {
  PlatformWindow item = PlatformGetDlgItem(dialog, id);
  // A missing item also answers 0, so callers cannot tell it from a control that returned 0.
  return item ? PlatformSendMessage(item, message, wparam, lparam) : 0;
}

bool PlatformSetDlgItemText(PlatformWindow dialog, int32_t id, const char16_t* text) {
  PlatformWindow item = PlatformGetDlgItem(dialog, id);
  return item && PlatformSetWindowText(item, text);
}

int32_t PlatformGetDlgItemText(PlatformWindow dialog, int32_t id, char16_t* buffer, int32_t size) {
  PlatformWindow item = PlatformGetDlgItem(dialog, id);
  if (!item) {
    if (buffer && size > 0) buffer[0] = 0;
    return 0;
  }
  return PlatformGetWindowText(item, buffer, size);
}

bool PlatformSetDlgItemInt(PlatformWindow dialog, int32_t id, uint32_t value, bool isSigned) {
  // The same bits are read either way: 0xFFFFFFFF becomes "-1" when signed and "4294967295" when
  // not.
  std::string digits = isSigned ? std::to_string(static_cast<int32_t>(value)) : std::to_string(value);
  std::u16string text(digits.begin(), digits.end());
  return PlatformSetDlgItemText(dialog, id, text.c_str());
}

// Accepts digits with spaces around them and, when signed, a leading minus. Any failure returns 0,
// so only ok tells it from a real zero.
uint32_t PlatformGetDlgItemInt(PlatformWindow dialog, int32_t id, bool* ok, bool isSigned) {
  if (ok) *ok = false;
  char16_t buffer[64];
  int32_t n = PlatformGetDlgItemText(dialog, id, buffer, 64);
  int32_t at = 0;
  while (at < n && buffer[at] == u' ') ++at;
  bool negative = false;
  // In unsigned mode the minus is left in place and then refused as a non-digit.
  if (at < n && buffer[at] == u'-' && isSigned) {
    negative = true;
    ++at;
  }
  if (at >= n) return 0;
  int64_t value = 0;
  for (; at < n && buffer[at] != u' '; ++at) {
    if (buffer[at] < u'0' || buffer[at] > u'9') return 0;
    value = value * 10 + (buffer[at] - u'0');
    // Checking after each digit keeps the 64-bit value from overflowing on long input. The signed
    // limit is 2147483648, one above the largest positive value, so that -2147483648 can be read.
    if (value > (isSigned ? int64_t{0x80000000} : int64_t{0xFFFFFFFF})) return 0;
  }
  for (; at < n; ++at) {
    // Only spaces may follow the number: "12  " is read as 12, while "12 3" fails.
    if (buffer[at] != u' ') return 0;
  }
  if (negative) value = -value;
  // Refuses 2147483648 without a minus, which the limit in the loop lets through.
  if (isSigned && value > 0x7FFFFFFF) return 0;
  if (ok) *ok = true;
  // Negative values come back as their 32-bit pattern: -5 is 0xFFFFFFFB, and the caller casts it
  // to a signed type.
  return static_cast<uint32_t>(value);
}

bool PlatformCheckDlgButton(PlatformWindow dialog, int32_t id, uint32_t check) {
  PlatformWindow item = PlatformGetDlgItem(dialog, id);
  if (!item) return false;
  PlatformSendMessage(item, BM_SETCHECK, check, 0);
  return true;
}

uint32_t PlatformIsDlgButtonChecked(PlatformWindow dialog, int32_t id) {
  // A missing button answers 0, the same as an unchecked one.
  return static_cast<uint32_t>(PlatformSendDlgItemMessage(dialog, id, BM_GETCHECK, 0, 0));
}

bool PlatformCheckRadioButton(PlatformWindow dialog, int32_t first, int32_t last, int32_t check) {
  bool any = false;
  // Ids without a control are skipped. If check lies outside first to last, each button in the
  // range is cleared. The result is true when at least one id in the range exists.
  for (int32_t id = first; id <= last; ++id) any |= PlatformCheckDlgButton(dialog, id, id == check ? BST_CHECKED : BST_UNCHECKED);
  return any;
}
