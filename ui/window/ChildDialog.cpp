/*
 * Runs a child dialog whose content may be larger than its window, with scroll bars that are
 * separate controls in the parent, laid over the child's right and bottom edges. A bar's message
 * arrives at the parent, is passed to the dialog it belongs to, and ends like a wheel turn in
 * ScrollTo, which clamps the position and moves the content. A size change decides which bars are
 * needed, then scrolls, lays out and places the bars, in that order. The scroll position, the
 * virtual size and the two shown flags are shared by all these steps.
 */
#include "ui/window/ChildDialog.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <vector>

#include "platform/Dialog.h"
#include "platform/SystemMetrics.h"
#include "platform/Thread.h"
#include "platform/WindowConstants.h"
#include "platform/WindowInput.h"
#include "platform/WindowPaint.h"
#include "platform/controls/StandardControls.h"
#include "ui/dark/DarkScrollBar.h"
#include "ui/dark/DialogTemplates.h"

namespace {

// Child, visible, clip-siblings, clip-children, tab stop, control, font.
constexpr uint32_t kChildStyle = 0x56010440;
constexpr uint32_t kCornerColour = 0x4B4B4B;
constexpr int32_t kWheelNotch = 120;
// Holds the control's former window procedure, and by its presence marks a control that is already
// subclassed.
constexpr const char16_t* kPrevProcProperty = u"PrevScrollWndProc";

// Control ids of the covers in their parent, one pair per child dialog.
int32_t NextCoverId() {
  // Process-wide and atomic, so dialogs made on different threads get different ids. The first
  // dialog with both bars takes 0x7A00 for the horizontal and 0x7A01 for the vertical one.
  static std::atomic<int32_t> next{0x7A00};
  return next.fetch_add(1);
}

// A cover's scroll notification reaches the child dialog it belongs to.
int64_t CoverScrollNode(LWindowBase*, LMessageArgs* args, LMessageHandlerData* data) {
  // One parent can hold the bars of several child dialogs. The lparam names the sending bar, so a
  // mismatch means the message is meant for another one.
  if (static_cast<uint64_t>(args->lparam) != data->key) return 0;
  auto* child = reinterpret_cast<LChildDialog*>(data->value);
  // The high word would carry a thumb position of only 16 bits; it is dropped, and the handlers
  // ask the bar for the full value.
  const auto code = static_cast<uint32_t>(args->wparam & 0xFFFF);
  if (data->extra) {
    child->OnVScroll(code);
  } else {
    child->OnHScroll(code);
  }
  return 1;
}

// Converts one axis at a time: a non-zero x wins and y is then ignored. With a base unit 6 pixels
// wide, x = 4 gives 6 pixels.
int32_t Dlu(PlatformWindow window, int32_t x, int32_t y) {
  LRect r{0, 0, x, y};
  PlatformMapDialogRect(window, &r);
  return x ? r.right : r.bottom;
}

int64_t ScrolledControlProc(PlatformWindow window, uint32_t message, uint64_t wparam, int64_t lparam) {
  if (message == WM_MOUSEWHEEL) {
    // The dialog scrolls, not the control.
    if (PlatformWindow parent = PlatformGetAncestor(window, GA_PARENT))
      return PlatformSendMessage(parent, message, wparam, lparam);
    return 0;
  }
  // Read from the window on each message, so this one procedure can serve controls of different
  // classes.
  const auto previous = reinterpret_cast<PlatformWindowProc>(PlatformGetProp(window, kPrevProcProperty));
  if (!previous) return 0;
  return PlatformCallWindowProc(previous, window, message, wparam, lparam);
}

}  // namespace

LChildDialog::LChildDialog(bool hScroll, bool vScroll, bool border)
    : hScroll(hScroll ? 1 : 0), vScroll(vScroll ? 1 : 0), border(border ? 1 : 0) {}

// The handlers go first because they hold a raw pointer to this object. The windows are tested
// before being destroyed, since a parent's destruction takes its child windows with it.
LChildDialog::~LChildDialog() {
  if (parent_) {
    parent_->RemoveMessageHandlerWithKey(WM_VSCROLL, &CoverScrollNode, static_cast<uint64_t>(vBarCover));
    parent_->RemoveMessageHandlerWithKey(WM_HSCROLL, &CoverScrollNode, static_cast<uint64_t>(hBarCover));
  }
  if (vBarCover && PlatformIsWindow(vBarCover)) PlatformDestroyWindow(vBarCover);
  if (hBarCover && PlatformIsWindow(hBarCover)) PlatformDestroyWindow(hBarCover);
  if (hwnd && PlatformIsWindow(hwnd)) PlatformDestroyWindow(hwnd);
}

// Builds the dialog from an empty template in memory. A bar that cannot be made is not a failure:
// its handle stays 0, which the scrolling code tests for.
bool LChildDialog::Create(LWindow* parent) {
  if (!parent || !parent->hwnd) return false;
  parent_ = parent;
  // Without WS_CLIPCHILDREN the parent's own painting would draw over the child and its bars.
  const int64_t parentStyle = PlatformGetWindowLong(parent->hwnd, GWL_STYLE);
  if ((parentStyle & WS_POPUP) && (parentStyle & DS_MODALFRAME) && !(parentStyle & WS_CLIPCHILDREN))
    PlatformSetWindowLong(parent->hwnd, GWL_STYLE, parentStyle | WS_CLIPCHILDREN);
  const uint32_t style = kChildStyle | (hScroll ? WS_HSCROLL : 0) | (vScroll ? WS_VSCROLL : 0);
  const uint32_t exStyle = WS_EX_CONTROLPARENT | (border ? WS_EX_STATICEDGE : 0);
  const std::vector<uint8_t> tmpl = BuildDialogTemplate(0, 0, u"", style, exStyle, false);
  if (!PlatformCreateDialogIndirectParam(tmpl.data(), tmpl.size(), parent->hwnd, &WindowDialogProc,
                                         reinterpret_cast<int64_t>(this)))
    return false;
  // The bars are covers in the parent, above the child's edges.
  for (int vertical = 0; vertical < 2; ++vertical) {
    if (!(vertical ? vScroll : hScroll)) continue;
    const int32_t id = NextCoverId();
    const PlatformWindow cover =
        PlatformCreateWindow(0, kScrollBarClassName, u"", WS_CHILD | (vertical ? SBS_VERT : SBS_HORZ), 0, 0, 0, 0,
                             parent->hwnd, static_cast<uint64_t>(id), nullptr);
    if (!cover) continue;
    (vertical ? vBarCover : hBarCover) = cover;
    PlatformSetWindowPos(cover, 0, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);  // above the child
    // The bar's window is the key, which the destructor needs again to remove the handler; the
    // last argument tells CoverScrollNode the direction.
    parent->AddMessageHandler(vertical ? WM_VSCROLL : WM_HSCROLL, &CoverScrollNode, static_cast<uint64_t>(cover),
                              reinterpret_cast<uint64_t>(this), vertical);
    if (parent->darkTheme) DarkThemeScrollBar(parent, id, vertical != 0);
  }
  // The bars were made with no size; this call decides whether they show and where.
  OnSizeChanged();
  return true;
}

// Makes no bar controls, unlike Create.
bool LChildDialog::CreateFromResource(LWindow* parent, int32_t dialogId) {
  if (!parent || !parent->hwnd) return false;
  parent_ = parent;
  DisableDarkTheme();
  if (!PlatformCreateDialogParam(dialogId, parent->hwnd, &WindowDialogProc, reinterpret_cast<int64_t>(this)))
    return false;
  LRect client;
  PlatformGetClientRect(hwnd, &client);
  // The template's own client size becomes the virtual size, so the content exceeds the page once
  // the window is made smaller.
  UpdateScrollInfo(client.Width(), client.Height());
  PlatformShowWindow(hwnd, SW_SHOW);
  return true;
}

void LChildDialog::OnHelp() {
  const PlatformWindow parent = hwnd ? PlatformGetAncestor(hwnd, GA_PARENT) : 0;
  if (!parent) return;
  // Posting can fail while the parent's queue is full, so it is tried again after yielding the
  // processor, until the parent no longer exists.
  while (!PlatformPostWindowMessage(parent, WM_COMMAND, IDHELP, 0)) {
    if (!PlatformIsWindow(parent)) return;
    PlatformSleep(0);
  }
}

// Each bar takes room from the other direction. With a client of 300 x 200, bars of 17 and content
// of 290 x 250, the width fits at first, but the height needs a bar; that leaves 283, less than
// 290, so both show and the page is 283 x 183. No third pass is needed, as a later horizontal bar
// only lowers the height further.
void LChildDialog::NeededBars(bool* needH, bool* needV, int32_t* pageWidth, int32_t* pageHeight) {
  LRect client;
  PlatformGetClientRect(hwnd, &client);
  const int32_t barWidth = PlatformGetSystemMetrics(SM_CXVSCROLL);
  const int32_t barHeight = PlatformGetSystemMetrics(SM_CYHSCROLL);
  // The covers lie over the client area, so the page is what they leave.
  const int32_t widthNoBar = client.Width(), widthWithBar = client.Width() - barWidth;
  const int32_t heightNoBar = client.Height(), heightWithBar = client.Height() - barHeight;
  bool h = hScroll && (hAlwaysShown || widthNoBar < virtualWidth);
  const bool v = vScroll && (vAlwaysShown || (h ? heightWithBar : heightNoBar) < virtualHeight);
  // A vertical bar narrows the page: the horizontal decision again.
  if (v && !hAlwaysShown) h = hScroll && widthWithBar < virtualWidth;
  *needH = h;
  *needV = v;
  *pageWidth = std::max(0, v ? widthWithBar : widthNoBar);
  *pageHeight = std::max(0, h ? heightWithBar : heightNoBar);
}

// Either pointer may be null; without a window both sizes are 0.
void LChildDialog::GetPageSize(int32_t* width, int32_t* height) {
  bool h = false, v = false;
  int32_t w = 0, hh = 0;
  if (hwnd) NeededBars(&h, &v, &w, &hh);
  if (width) *width = w;
  if (height) *height = hh;
}

void LChildDialog::SetBar(PlatformWindow cover, int32_t size, int32_t page, bool always, int32_t pos) {
  if (!cover) return;
  LScrollInfo info;
  // SIF_DISABLENOSCROLL greys a bar with nothing to scroll instead of hiding it.
  info.mask = SIF_RANGE | SIF_PAGE | SIF_POS | (always ? SIF_DISABLENOSCROLL : 0);
  info.min = 0;
  // The maximum is inclusive. Size 500 and page 200 give 499, and the bar then stops at 499 - 200
  // + 1 = 300, the same limit as in ScrollTo.
  info.max = std::max(0, size - 1);
  info.page = static_cast<uint32_t>(std::max(0, page));
  info.pos = pos;
  PlatformSetScrollInfo(cover, SB_CTL, info, true);
}

// The size is stored even before the window exists, so that Create's first layout can use it.
void LChildDialog::UpdateScrollInfo(int32_t width, int32_t height) {
  virtualWidth = width;
  virtualHeight = height;
  if (!hwnd) return;
  bool needH = false, needV = false;
  int32_t pageWidth = 0, pageHeight = 0;
  NeededBars(&needH, &needV, &pageWidth, &pageHeight);
  SetBar(hBarCover, width, pageWidth, hAlwaysShown, scrollX);
  SetBar(vBarCover, height, pageHeight, vAlwaysShown, scrollY);
  // Compared before the flags are overwritten below.
  const bool changed = needH != hShown || needV != vShown;
  hShown = needH;
  vShown = needV;
  // Content that has shrunk may leave the old position out of range; this clamps it.
  ScrollTo(scrollX, scrollY);
  // A bar that appears or goes changes the page, so the layout runs again. When the call came from
  // a layout inside OnSizeChanged, sizing_ makes it return at once.
  if (changed) OnSizeChanged();
}

void LChildDialog::ScrollTo(int32_t x, int32_t y) {
  if (!hwnd) return;
  int32_t pageWidth = 0, pageHeight = 0;
  GetPageSize(&pageWidth, &pageHeight);
  // Callers may pass positions out of range. Content smaller than the page gives a limit of 0, so
  // it stays at the origin.
  x = std::clamp(x, 0, std::max(0, virtualWidth - pageWidth));
  y = std::clamp(y, 0, std::max(0, virtualHeight - pageHeight));
  if (x == scrollX && y == scrollY) {
    if (hBarCover) PlatformInvalidateRect(hBarCover, nullptr, false);
    if (vBarCover) PlatformInvalidateRect(vBarCover, nullptr, false);
    return;
  }
  // Old minus new, taken before the fields change: scrolling down from 0 to 30 gives dy = -30,
  // which moves the content up.
  const int32_t dx = scrollX - x, dy = scrollY - y;
  scrollX = x;
  scrollY = y;
  LScrollInfo pos;
  // Only the position is set; range and page stay as SetBar left them.
  pos.mask = SIF_POS;
  if (hBarCover) pos.pos = x, PlatformSetScrollInfo(hBarCover, SB_CTL, pos, true);
  if (vBarCover) pos.pos = y, PlatformSetScrollInfo(vBarCover, SB_CTL, pos, true);
  PlatformScrollWindow(hwnd, dx, dy, nullptr, true);
}

void LChildDialog::LayoutScrolled() {
  int32_t pageWidth = 0, pageHeight = 0;
  GetPageSize(&pageWidth, &pageHeight);
  // The content's origin lies above and left of the window by the scrolled distance: scrollY = 30
  // lays it out from y = -30.
  Layout(-scrollX, -scrollY, pageWidth, pageHeight);
}

void LChildDialog::OnSizeChanged() {
  if (!hwnd || sizing_) return;
  // Layout may change the virtual size, which comes back here.
  sizing_ = true;
  bool needH = false, needV = false;
  int32_t pageWidth = 0, pageHeight = 0;
  NeededBars(&needH, &needV, &pageWidth, &pageHeight);
  hShown = needH;
  vShown = needV;
  SetBar(hBarCover, virtualWidth, pageWidth, hAlwaysShown, scrollX);
  SetBar(vBarCover, virtualHeight, pageHeight, vAlwaysShown, scrollY);
  // Must come before the layout, which takes its origin from the clamped position. The bars are
  // placed last because the layout may change the shown flags.
  ScrollTo(scrollX, scrollY);
  LayoutScrolled();
  PlaceCovers();
  sizing_ = false;
}

void LChildDialog::PlaceCovers() {
  if (!hwnd) return;
  const PlatformWindow parent = PlatformGetAncestor(hwnd, GA_PARENT);
  LRect client;
  PlatformGetClientRect(hwnd, &client);
  LPoint origin{0, 0};
  PlatformClientToScreen(hwnd, &origin);
  LPoint parentOrigin{0, 0};
  if (parent) PlatformClientToScreen(parent, &parentOrigin);
  // The bars are placed in the parent's client coordinates. Screen origins of (120, 90) for the
  // child and (100, 50) for the parent give (20, 40).
  const int32_t x = origin.x - parentOrigin.x, y = origin.y - parentOrigin.y;
  const int32_t barWidth = PlatformGetSystemMetrics(SM_CXVSCROLL);
  const int32_t barHeight = PlatformGetSystemMetrics(SM_CYHSCROLL);
  // The bars are siblings of the dialog, not its children, so they do not disappear with it and
  // must be hidden explicitly.
  const bool visible = PlatformIsWindowVisible(hwnd);
  // SWP_NOREDRAW suppresses the repaint after a move, which is why each bar is invalidated
  // afterwards.
  const uint32_t flags = SWP_NOCOPYBITS | SWP_NOREDRAW | SWP_NOACTIVATE;
  if (vBarCover) {
    if (vShown && visible) {
      PlatformSetWindowPos(vBarCover, 0, x + client.Width() - barWidth, y, barWidth,
                           client.Height() - (hShown ? barHeight : 0), flags | SWP_SHOWWINDOW);
    } else {
      PlatformSetWindowPos(vBarCover, 1, 0, 0, 0, 0, flags | SWP_HIDEWINDOW);
    }
    PlatformInvalidateRect(vBarCover, nullptr, true);
  }
  if (hBarCover) {
    if (hShown && visible) {
      PlatformSetWindowPos(hBarCover, 0, x, y + client.Height() - barHeight, client.Width() - (vShown ? barWidth : 0),
                           barHeight, flags | SWP_SHOWWINDOW);
    } else {
      PlatformSetWindowPos(hBarCover, 1, 0, 0, 0, 0, flags | SWP_HIDEWINDOW);
    }
    PlatformInvalidateRect(hBarCover, nullptr, true);
  }
}

void LChildDialog::Layout(int32_t x, int32_t y, int32_t width, int32_t height) {
  // Without rows the virtual size stays as UpdateScrollInfo last set it.
  if (!rootBox.HasRows()) return OnLaidOut();
  rootBox.Move(this, x, y, width, height);
  LRect client;
  PlatformGetClientRect(hwnd, &client);
  const int32_t neededWidth = std::max(client.Width(), rootBox.minWidth + (client.Width() - width));
  const int32_t neededHeight = std::max(client.Height(), rootBox.minHeight + (client.Height() - height));
  // Calling only on a difference keeps an unchanged layout from starting another round.
  if (neededWidth != virtualWidth || neededHeight != virtualHeight) UpdateScrollInfo(neededWidth, neededHeight);
  OnLaidOut();
}

// Reaches direct children only; the scroll bars belong to the parent and keep their state.
void LChildDialog::EnableAllChildren(bool enable) {
  for (PlatformWindow child = PlatformGetWindow(hwnd, GW_CHILD); child; child = PlatformGetWindow(child, GW_HWNDNEXT))
    PlatformEnableWindow(child, enable);
}

void LChildDialog::OnHScroll(uint32_t code) {
  int32_t pageWidth = 0;
  GetPageSize(&pageWidth, nullptr);
  int32_t x = scrollX;
  switch (code) {
    case SB_LINEUP: x -= Dlu(hwnd, 4, 0); break;
    case SB_LINEDOWN: x += Dlu(hwnd, 4, 0); break;
    case SB_PAGEUP: x -= pageWidth; break;
    case SB_PAGEDOWN: x += pageWidth; break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: {
      LScrollInfo info;
      info.mask = SIF_TRACKPOS;
      // The bar's own track position follows the thumb during a drag. Without a bar x stays
      // unchanged.
      if (hBarCover && PlatformGetScrollInfo(hBarCover, SB_CTL, &info)) x = info.trackPos;
      break;
    }
    default: break;
  }
  ScrollTo(x, scrollY);
}

void LChildDialog::OnVScroll(uint32_t code) {
  int32_t pageHeight = 0;
  GetPageSize(nullptr, &pageHeight);
  int32_t y = scrollY;
  switch (code) {
    // With a base unit 13 pixels high, 10 units are 16 pixels.
    case SB_LINEUP: y -= Dlu(hwnd, 0, 10); break;
    case SB_LINEDOWN: y += Dlu(hwnd, 0, 10); break;
    case SB_PAGEUP: y -= pageHeight; break;
    case SB_PAGEDOWN: y += pageHeight; break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: {
      LScrollInfo info;
      info.mask = SIF_TRACKPOS;
      if (vBarCover && PlatformGetScrollInfo(vBarCover, SB_CTL, &info)) y = info.trackPos;
      break;
    }
    default: break;
  }
  ScrollTo(scrollX, y);
}

void LChildDialog::OnMouseWheel(int32_t delta) {
  // A change of direction drops the rest, so the first turn back is not used up cancelling it.
  if ((wheelRest < 0 && delta > 0) || (wheelRest > 0 && delta < 0)) wheelRest = 0;
  wheelRest += delta;
  // Fine wheels send parts of a notch: three deltas of 40 scroll once, at the third.
  if (std::abs(wheelRest) < kWheelNotch) return;
  uint32_t lines = 3;
  if (!PlatformSystemParametersInfo(SPI_GETWHEELSCROLLLINES, &lines)) lines = 3;
  // Whole notches only: 150 counts as one, and the remaining 30 are dropped with the reset.
  const int32_t notches = wheelRest / kWheelNotch;
  wheelRest = 0;
  // Positive deltas scroll towards the top.
  ScrollTo(scrollX, scrollY - notches * lineStep * static_cast<int32_t>(lines));
}

// Before the window exists a base unit 6 pixels wide is assumed: 22 units give 33 pixels.
int32_t LChildDialog::GetHorizontalInset() { return hwnd ? Dlu(hwnd, 2 * (7 + 4), 0) : 2 * (7 + 4) * 6 / 4; }

int32_t LChildDialog::DialogProc(uint32_t message, uint64_t wparam, int64_t lparam) {
  switch (message) {
    case WM_SIZE:
      PlaceCovers();
      OnSizeChanged();
      break;
    case WM_ERASEBKGND: {
      if (darkTheme && hShown && vShown) {
        LRect client;
        PlatformGetClientRect(hwnd, &client);
        const int32_t w = PlatformGetSystemMetrics(SM_CXVSCROLL);
        const auto dc = static_cast<PlatformDc>(wparam);
        const PlatformGdiObject brush = PlatformCreateSolidBrush(kCornerColour);
        PlatformFillRect(dc, {client.right - w, client.bottom - w, client.right, client.bottom}, brush);
        PlatformDeleteObject(brush);
      }
      const int32_t erased = LWindow::DialogProc(message, wparam, lparam);
      // In the dark theme the background is reported as erased even if the base class says
      // otherwise, so no default erase follows.
      return erased ? 1 : (darkTheme ? 1 : 0);
    }
    case WM_SHOWWINDOW:
    case WM_WINDOWPOSCHANGING:
    case WM_WINDOWPOSCHANGED:
    case WM_NCPAINT:
    case WM_SIZING:
      // The bars do not move with the dialog by themselves, so they are placed again whenever it
      // is shown, hidden or moved.
      PlaceCovers();
      break;
    case WM_HSCROLL:
    case WM_VSCROLL:
      // An lparam of 0 means the dialog's own window bar; messages from controls inside it go on
      // to the base class.
      if (lparam == 0) {
        const auto code = static_cast<uint32_t>(wparam & 0xFFFF);
        if (message == WM_HSCROLL) {
          OnHScroll(code);
        } else {
          OnVScroll(code);
        }
        return 1;
      }
      break;
    case WM_MOUSEWHEEL:
      // The high word is signed: 0xFF88 has to become -120, not 65416.
      OnMouseWheel(static_cast<int16_t>((wparam >> 16) & 0xFFFF));
      return 0;
    default:
      break;
  }
  return LWindow::DialogProc(message, wparam, lparam);
}

void SubclassForScrolledParent(PlatformWindow control) {
  // A second subclassing would store ScrolledControlProc as its own predecessor, and it would then
  // call itself without end.
  if (!control || PlatformGetProp(control, kPrevProcProperty)) return;
  const int64_t previous = PlatformSetWindowLong(control, GWLP_WNDPROC, reinterpret_cast<int64_t>(&ScrolledControlProc));
  PlatformSetProp(control, kPrevProcProperty, previous);
}
