/*
 * Paints a status bar dark by replacing its window procedure, and equips it with part texts, a
 * volume host and a sound button. SubclassDarkStatusBar must come first: it stores the LStatusBar
 * and the earlier procedure on the window, and records the window that the host and the button
 * take as parent. A part's text is a heap copy whose pointer the control keeps as owner-draw data;
 * SetStatusPartText makes and replaces it, painting reads it, and WM_DESTROY frees what is left.
 */
#include "ui/window/DarkStatusBar.h"

#include <algorithm>
#include <atomic>
#include <string>

#include "platform/Menu.h"
#include "platform/WindowPaint.h"
#include "platform/controls/StatusBar.h"
#include "platform/controls/Tooltip.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/PngBitmap.h"
#include "ui/control/LpcWindowClass.h"

namespace {

// Goes up in SetStatusPartText and down in FreeText; a value above zero after the bar is gone
// means a copy was lost.
std::atomic<int64_t> g_liveTexts{0};
// One brush for the process's bar, made on the first erase.
PlatformGdiObject g_face = 0;

LStatusBar* ObjectOf(PlatformWindow w) { return reinterpret_cast<LStatusBar*>(PlatformGetWindowLong(w, GWLP_USERDATA)); }

// The owner-drawn text of a part, null for a part that has none.
const char16_t* PartText(PlatformWindow bar, int32_t part) {
  // The reply has the drawing type in its high word. Only an owner-drawn part answers SB_GETTEXTW
  // with its stored pointer; a plain one would write to the buffer, and none is given.
  const int64_t facts = PlatformSendMessage(bar, SB_GETTEXTLENGTHW, static_cast<uint64_t>(part), 0);
  if (!((facts >> 16) & SBT_OWNERDRAW)) return nullptr;
  return reinterpret_cast<const char16_t*>(PlatformSendMessage(bar, SB_GETTEXTW, static_cast<uint64_t>(part), 0));
}

// Takes only pointers made by new[] in SetStatusPartText, so an owner-drawn part must not be given
// other data.
void FreeText(const char16_t* text) {
  if (!text) return;
  delete[] text;
  --g_liveTexts;
}

void DrawPartText(PlatformDc dc, LRect r, const char16_t* text) {
  std::u16string shown(text);
  if (shown.empty()) return;
  // Longer texts are cut to 259 characters in this copy only; the stored text stays whole.
  if (shown.size() > 259) shown.resize(259);
  PlatformSetBkMode(dc, TRANSPARENT);
  PlatformSetTextColor(dc, kDarkStatusText);
  PlatformDrawText(dc, shown.data(), static_cast<int32_t>(shown.size()), &r,
                   DT_LEFT | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
}

void Paint(PlatformWindow w) {
  LPaintStruct ps;
  PlatformBeginPaint(w, &ps);
  if (PlatformDc dc = ps.cairo ? PlatformCreateDcOverCairo(ps.cairo) : 0) {
    // The bar's class erases nothing itself: the dark face goes down first.
    PlatformSendMessage(w, WM_ERASEBKGND, dc, 0);
    PlatformGdiObject font = static_cast<PlatformGdiObject>(PlatformSendMessage(w, WM_GETFONT, 0, 0));
    PlatformGdiObject old = PlatformSelectObject(dc, font ? font : PlatformGetStockObject(DEFAULT_GUI_FONT));
    const int64_t parts = PlatformSendMessage(w, SB_GETPARTS, 0, 0);
    for (int32_t i = 0; i < parts; ++i) {
      const char16_t* text = PartText(w, i);
      if (!text) continue;
      LRect r;
      PlatformSendMessage(w, SB_GETRECT, static_cast<uint64_t>(i), reinterpret_cast<int64_t>(&r));
      r.left += 1;
      DrawPartText(dc, r, text);
    }
    PlatformSelectObject(dc, old);
    PlatformDeleteDc(dc);
  }
  PlatformEndPaint(w, &ps);
}

int64_t DarkStatusProc(PlatformWindow w, uint32_t message, uint64_t wparam, int64_t lparam) {
  LStatusBar* bar = ObjectOf(w);
  // Read before the switch because WM_DESTROY removes the property and still has to pass the
  // message on through this copy.
  auto old = reinterpret_cast<PlatformWindowProc>(PlatformGetProp(w, kStatusOldProcProp));
  auto pass = [&] {
    return old ? PlatformCallWindowProc(old, w, message, wparam, lparam) : PlatformDefWindowProc(w, message, wparam, lparam);
  };
  if (bar && bar->hooks) {
    LMessageArgs args{wparam, lparam};
    // A hook that answers 1 ends the message here, so none of the handling below runs, cleanup
    // included.
    if (CallMessageHooks(bar->hooks, nullptr, message, &args) == 1) return 1;
  }
  switch (message) {
    case WM_DESTROY: {
      // These messages come back through this same procedure, so the property must still be in
      // place. Each freed part is set to null, so no later read finds a dead pointer.
      const int64_t parts = PlatformSendMessage(w, SB_GETPARTS, 0, 0);
      for (int32_t i = 0; i < parts; ++i) {
        FreeText(PartText(w, i));
        PlatformSendMessage(w, SB_SETTEXTW, static_cast<uint64_t>(i) | SBT_OWNERDRAW, 0);
      }
      if (g_face) PlatformDeleteObject(g_face);
      g_face = 0;
      PlatformRemoveProp(w, kStatusOldProcProp);
      PlatformSetWindowLong(w, GWLP_WNDPROC, reinterpret_cast<int64_t>(old));
      PlatformSetWindowLong(w, GWLP_USERDATA, 0);
      if (bar) bar->window = 0;
      return pass();
    }
    case WM_MOVE:
    case WM_SIZE:
      if (bar && bar->balloon && bar->balloon->tip && bar->soundButton) {
        LToolInfo info;
        if (PlatformSendMessage(bar->balloon->tip, TTM_GETCURRENTTOOLW, 0, reinterpret_cast<int64_t>(&info))) {
          LRect b;
          PlatformGetWindowRect(bar->soundButton, &b);
          // The point lies 20 pixels in from the button's left edge at half its height, packed as
          // y above x: left 500, top 700 and bottom 720 give 520 and 710. The mask keeps a
          // negative x out of the y half.
          PlatformSendMessage(bar->balloon->tip, TTM_TRACKPOSITION, 0,
                              (static_cast<int64_t>((b.top + b.bottom) / 2) << 16) | ((b.left + 20) & 0xFFFF));
        }
      }
      return pass();
    case WM_PAINT:
      Paint(w);
      return 0;
    case WM_ERASEBKGND: {
      if (!g_face) g_face = PlatformCreateSolidBrush(kDarkStatusFace);
      LRect c;
      PlatformGetClientRect(w, &c);
      PlatformFillRect(static_cast<PlatformDc>(wparam), c, g_face);
      return 1;
    }
    case WM_DRAWITEM:
      if (wparam == kSoundButtonId && lparam) {
        const auto* d = reinterpret_cast<const LDrawItemStruct*>(lparam);
        PlatformGdiObject brush = PlatformCreateSolidBrush(kDarkStatusFace);
        PlatformFillRect(d->dc, d->rcItem, brush);
        PlatformDeleteObject(brush);
        // For a control the menu field carries its window, here the button. The 16 pixel icon is
        // centred: in an item 24 wide it starts 4 from the left.
        auto icon = static_cast<PlatformGdiObject>(PlatformSendMessage(d->menu, BM_GETIMAGE, IMAGE_ICON, 0));
        if (icon) {
          const int32_t x = d->rcItem.left + (d->rcItem.Width() - 16) / 2, y = d->rcItem.top + (d->rcItem.Height() - 16) / 2;
          PlatformDrawState(d->dc, icon, x, y, 16, 16, DST_ICON | ((d->itemState & ODS_DISABLED) ? DSS_DISABLED : 0));
        }
      }
      return pass();
    case WM_COMMAND:
      // The button is a child of the bar, so its clicks arrive here and are sent on to the owner
      // given to CreateSoundButton.
      if (bar && bar->soundOwner) PlatformSendMessage(bar->soundOwner, WM_COMMAND, wparam, lparam);
      return pass();
    default:
      return pass();
  }
}

int64_t ClickHandler(LWindowBase* window, LMessageArgs* args, LMessageHandlerData* data) {
  const auto* n = reinterpret_cast<const LNotifyMouse*>(args->lparam);
  auto* bar = reinterpret_cast<LStatusBar*>(data->value);
  // The sender and the code are tested before the part is read, since another control's
  // notification may have a different layout.
  if (!n || !bar || n->header.from != bar->window) return 0;
  if ((n->header.code != NM_CLICK && n->header.code != NM_RCLICK) || n->itemSpec != kExportQueuePart) return 0;
  PlatformSendMessage(window->hwnd, WM_COMMAND, kOpenExportQueueCommand, 0);
  return 1;
}

}  // namespace

int64_t LiveStatusPartTexts() { return g_liveTexts.load(); }

bool SubclassDarkStatusBar(LStatusBar* bar, PlatformWindow window) {
  if (!bar || !PlatformIsWindow(window) || PlatformGetProp(window, kStatusOldProcProp)) return false;
  bar->window = window;
  // The window keeps a bare pointer, so the object must live until WM_DESTROY. It is stored first
  // so that the new procedure finds it.
  PlatformSetWindowLong(window, GWLP_USERDATA, reinterpret_cast<int64_t>(bar));
  const int64_t old = PlatformSetWindowLong(window, GWLP_WNDPROC, reinterpret_cast<int64_t>(&DarkStatusProc));
  PlatformSetProp(window, kStatusOldProcProp, old);
  PlatformInvalidateRect(window, nullptr, true);
  return true;
}

bool SetStatusPartText(PlatformWindow bar, int32_t part, const char16_t* text) {
  if (part < 0 || part >= PlatformSendMessage(bar, SB_GETPARTS, 0, 0)) return false;
  char16_t* copy = nullptr;
  // The copy includes the terminator: "Ready" takes six units. It is made before the previous text
  // is freed, so text may point to the part's present one.
  if (text) {
    const size_t n = std::char_traits<char16_t>::length(text);
    copy = new char16_t[n + 1];
    std::copy(text, text + n + 1, copy);
    ++g_liveTexts;
  }
  // Read before the pointer is replaced and freed after, so the part never holds freed memory.
  const char16_t* previous = PartText(bar, part);
  PlatformSendMessage(bar, SB_SETTEXTW, static_cast<uint64_t>(part) | SBT_OWNERDRAW, reinterpret_cast<int64_t>(copy));
  FreeText(previous);
  return true;
}

void CreateVolumeHost(LStatusBar* bar, void* control) {
  bar->volumeControl = control;
  bar->volumePart = kVolumeHostPart;
  RegisterLpcWindowClass();
  bar->volumeHost = PlatformCreateWindow(0, kLpcClassName, u"", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, 0, 0, 0,
                                         bar->window, kVolumeHostId, nullptr);
}

void CreateSoundButton(LStatusBar* bar, PlatformWindow owner) {
  bar->soundOwner = owner;
  bar->soundButtonId = kSoundButtonId;
  bar->soundButton = PlatformCreateWindow(0, kButtonClassName, u"", WS_CHILD | WS_VISIBLE | BS_FLAT | BS_ICON | BS_OWNERDRAW,
                                          0, 0, 0, 0, bar->window, kSoundButtonId, nullptr);
  if (!bar->soundButton) return;
  PlatformGdiObject bitmap = PlatformLoadBitmapResource(kSoundButtonIcon);
  if (!bitmap) return;  // no icon: the button stays without an image
  PlatformGdiObject icon = PlatformCreateIconFromBitmap(bitmap);
  PlatformDeleteObject(bitmap);
  auto replaced = static_cast<PlatformGdiObject>(
      PlatformSendMessage(bar->soundButton, BM_SETIMAGE, IMAGE_ICON, static_cast<int64_t>(icon)));
  if (replaced && replaced != icon) PlatformDeleteObject(replaced);
}

void CreateSoundButtonTip(LStatusBar* bar) {
  if (!bar->soundButton) return;
  bar->soundTip = PlatformCreateWindow(WS_EX_TOPMOST, kTooltipClassName, u"", WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP,
                                       0, 0, 0, 0, bar->soundButton, 0, nullptr);
  if (!bar->soundTip) return;
  LToolInfo info;
  // The id is a window handle, and the tooltip watches that window's mouse messages itself, so
  // nothing has to relay them.
  info.flags = TTF_IDISHWND | TTF_SUBCLASS;
  info.window = bar->soundButton;
  info.id = static_cast<uint64_t>(bar->soundButton);
  info.text = u"Open Windows Sound Settings";
  PlatformSendMessage(bar->soundTip, TTM_ADDTOOLW, 0, reinterpret_cast<int64_t>(&info));
}

bool AddStatusBarClickCommand(LStatusBar* bar, LWindowBase* window) {
  return window->AddMessageHandler(WM_NOTIFY, &ClickHandler, 0, reinterpret_cast<uint64_t>(bar), 0);
}

int64_t StatusBarPartDrawHandler(LWindowBase*, LMessageArgs* args, LMessageHandlerData* data) {
  auto* d = reinterpret_cast<LDrawItemStruct*>(args->lparam);
  auto* bar = reinterpret_cast<LStatusBar*>(data->value);
  if (!d || !bar || !bar->window || d->menu != bar->window) return 0;
  const char16_t* text = PartText(bar->window, static_cast<int32_t>(d->itemId));
  // Answers 1 even with no text, since the request was for this bar; 0 is kept for other controls
  // and menus.
  if (!text || !*text) return 1;
  LRect r = d->rcItem;
  r.left += 1;
  DrawPartText(d->dc, r, text);
  return 1;
}

bool AddStatusBarPartDrawing(LStatusBar* bar, LWindowBase* window) {
  return window->AddMessageHandler(WM_DRAWITEM, &StatusBarPartDrawHandler, 0, reinterpret_cast<uint64_t>(bar), 0);
}
