/*
 * Subclasses a static control so that it acts as a link, with its state kept on the control
 * itself: the underlined font and the link text are window properties, and the replaced window
 * procedure sits in GWLP_USERDATA. Messages not consumed here go on to that procedure. The owning
 * window gets two handlers keyed by the control, one filtering its notifications and one setting
 * its text colour.
 */
#include "ui/control/Hyperlink.h"

#include <algorithm>
#include <cstring>

#include "platform/Dialog.h"
#include "platform/WindowConstants.h"
#include "platform/WindowInput.h"
#include "platform/controls/StandardControls.h"
#include "platform/gdi/Gdi.h"
#include "ui/window/WindowBase.h"

namespace {

constexpr const char16_t* kFontProp = u"HLFont";
constexpr const char16_t* kLinkProp = u"HLLink";
constexpr const char16_t* kColourProp = u"HLColour";
constexpr uint32_t kCursorHand = 32649;

LLinkOpener g_opener = nullptr;

bool OpenLink(const char16_t* link) { return g_opener && g_opener(link); }

char16_t* LinkBlock(PlatformWindow w) { return reinterpret_cast<char16_t*>(PlatformGetProp(w, kLinkProp)); }

// Removing the property hands back the block, so the control no longer points at it when it is
// deleted.
void FreeLink(PlatformWindow w) { delete[] reinterpret_cast<char16_t*>(PlatformRemoveProp(w, kLinkProp)); }

// Replaces the control's link with a private copy. A null link only clears the old one, after
// which a click goes to the parent as a command.
void StoreLink(PlatformWindow w, const char16_t* link) {
  FreeLink(w);
  if (!link) return;
  const size_t n = std::min(std::char_traits<char16_t>::length(link), static_cast<size_t>(kHyperlinkMax));
  // One longer than the limit and zero-filled, so a link cut at 8193 characters still ends in a
  // zero.
  auto* block = new char16_t[kHyperlinkMax + 1]();
  std::copy(link, link + n, block);
  PlatformSetProp(w, kLinkProp, reinterpret_cast<int64_t>(block));
}

PlatformWindowProc Previous(PlatformWindow w) {
  return reinterpret_cast<PlatformWindowProc>(PlatformGetWindowLong(w, GWLP_USERDATA));
}

int64_t CallPrevious(PlatformWindow w, uint32_t message, uint64_t wparam, int64_t lparam) {
  PlatformWindowProc previous = Previous(w);
  return previous ? PlatformCallWindowProc(previous, w, message, wparam, lparam) : PlatformDefWindowProc(w, message, wparam, lparam);
}

int64_t HyperlinkWndProc(PlatformWindow w, uint32_t message, uint64_t wparam, int64_t lparam) {
  switch (message) {
    case WM_SETCURSOR:
      // Returning 1 ends the cursor handling; passing the message on would let the class cursor
      // replace the hand.
      PlatformSetCursor(kCursorHand);
      return 1;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
      // The capture brings the release here even when the pointer has left the control.
      PlatformSetCapture(w);
      return 0;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP: {
      if (PlatformGetCapture() != w) break;
      PlatformReleaseCapture();
      LPoint cursor;
      LRect r;
      if (PlatformGetCursorPos(&cursor) && PlatformGetWindowRect(w, &r) &&
          !(cursor.x >= r.left && cursor.x < r.right && cursor.y >= r.top && cursor.y < r.bottom))
        return 0;  // released outside: the click is cancelled
      if (const char16_t* block = LinkBlock(w)) {
        // Being a copy, the text stays valid even if the stored block is replaced while the opener
        // runs.
        const std::u16string link(block);
        if (IsOpenableLink(link)) OpenLink(link.c_str());
        break;
      }
      PlatformSendMessage(PlatformGetParent(w), WM_COMMAND, static_cast<uint16_t>(PlatformGetDlgCtrlID(w)),
                          static_cast<int64_t>(w));
      return 0;
    }
    case WM_DESTROY:
      // The font made by MakeHyperlink and the link block belong to the control and are freed
      // while its properties still exist.
      if (auto font = static_cast<PlatformGdiObject>(PlatformRemoveProp(w, kFontProp))) PlatformDeleteObject(font);
      FreeLink(w);
      PlatformRemoveProp(w, kColourProp);
      break;
    default:
      break;
  }
  return CallPrevious(w, message, wparam, lparam);
}

// Only the click (notification 0) reaches the window's commands.
int64_t HyperlinkCommandHandler(LWindowBase*, LMessageArgs* args, LMessageHandlerData* data) {
  // lparam names the sending control, so commands of other controls pass by untouched. A wparam of
  // 0x00010064 has code 1 and ends here.
  if (static_cast<uint64_t>(args->lparam) != data->key) return 0;
  const auto code = static_cast<uint16_t>(args->wparam >> 16);
  return code >= 1 && code <= 3 ? 1 : 0;
}

int64_t HyperlinkColourHandler(LWindowBase*, LMessageArgs* args, LMessageHandlerData* data) {
  if (static_cast<uint64_t>(args->lparam) != data->key) return 0;
  const auto dc = static_cast<PlatformDc>(args->wparam);
  PlatformSetBkMode(dc, TRANSPARENT);
  PlatformSetTextColor(dc, static_cast<uint32_t>(data->value));
  return 0;  // the dialog's own background brush
}

// Only the capitals A to Z of s are folded, so the prefix must be given in lower case.
bool StartsWith(const std::u16string& s, const char16_t* prefix) {
  const size_t n = std::char_traits<char16_t>::length(prefix);
  if (s.size() < n) return false;
  for (size_t i = 0; i < n; ++i) {
    char16_t c = s[i];
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

}  // namespace

bool IsOpenableLink(const std::u16string& link) {
  return (StartsWith(link, u"https://") || StartsWith(link, u"http://") || StartsWith(link, u"mailto:")) &&
         link.find_first_of(u"\r\n") == std::u16string::npos;
}

void SetLinkOpenerHook(LLinkOpener opener) { g_opener = opener; }
LLinkOpener GetLinkOpenerHook() { return g_opener; }

std::u16string HyperlinkTarget(PlatformWindow control) {
  const char16_t* block = control ? LinkBlock(control) : nullptr;
  return block ? block : u"";
}

void MakeHyperlink(LWindow* window, int32_t id, const char16_t* link) {
  if (!window) return;
  const PlatformWindow control = PlatformGetDlgItem(window->hwnd, id);
  if (!control) return;
  // The property marks a control that is already underlined, so a repeated call creates no second
  // font.
  if (!PlatformGetProp(control, kFontProp)) {
    LLogFont font;
    const auto current = static_cast<PlatformGdiObject>(PlatformSendMessage(control, WM_GETFONT, 0, 0));
    if (!current || !PlatformGetLogFont(current, &font)) font = LLogFont{};
    font.underline = 1;
    if (PlatformGdiObject underlined = PlatformCreateFontIndirect(font)) {
      PlatformSetProp(control, kFontProp, static_cast<int64_t>(underlined));
      PlatformSendMessage(control, WM_SETFONT, static_cast<uint64_t>(underlined), 0);
    }
  }
  // Null leaves an earlier link in place here, while in SetHyperlinkTarget it clears it.
  if (link) StoreLink(control, link);
  const int64_t previous = PlatformSetWindowLong(control, GWLP_WNDPROC, reinterpret_cast<int64_t>(&HyperlinkWndProc));
  // On a repeated call the procedure just replaced is this one; saving it would make CallPrevious
  // call itself without end.
  if (previous != reinterpret_cast<int64_t>(&HyperlinkWndProc)) PlatformSetWindowLong(control, GWLP_USERDATA, previous);
  window->AddMessageHandler(WM_COMMAND, &HyperlinkCommandHandler, control, 0, 0);
  const uint32_t colour = window->darkTheme ? kDarkHyperlinkColour : kHyperlinkColour;
  window->AddMessageHandler(WM_CTLCOLORSTATIC, &HyperlinkColourHandler, control, colour, 0);
}

void SetHyperlinkTarget(LWindow* window, int32_t id, const char16_t* link) {
  if (!window) return;
  if (const PlatformWindow control = PlatformGetDlgItem(window->hwnd, id)) StoreLink(control, link);
}
