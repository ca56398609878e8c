// "msctls_updown32". The minimum and maximum may come in either order: the
// up arrow always moves toward the maximum.
#include <algorithm>
#include <string>
#include <vector>

#include "platform/Timer.h"
#include "platform/WindowInput.h"
#include "platform/controls/ControlCommon.h"
#include "platform/controls/UpDown.h"

namespace controls {
namespace {

constexpr uint64_t kRepeatTimer = 1;
constexpr uint32_t kFirstRepeatMs = 400;
constexpr uint32_t kRepeatMs = 100;
constexpr uint32_t kFace = 0xE1E1E1;
constexpr uint32_t kHotFace = 0xFBF1E5;
constexpr uint32_t kPressed = 0xF7E4CC;
constexpr uint32_t kArrow = 0x444444;

enum class LPart { kNone, kUp, kDown };

struct LUpDownState {
  int32_t min = 100;  // as a fresh control has it: up counts down
  int32_t max = 0;
  int32_t pos = 0;
  PlatformWindow buddy = 0;
  // Increment takes the last row whose time has passed, so rows are expected in ascending seconds.
  // With these, a step moves 1 at first, 5 from 2 s held and 20 from 5 s.
  std::vector<LUpDownAccel> accel{{0, 1}, {2, 5}, {5, 20}};
  LPart pressed = LPart::kNone;
  LPart hot = LPart::kNone;
  uint64_t pressedAt = 0;  // timer ticks, ms
  // Counted up from timer ticks, not read from a clock. Each press and each buddy key sets it back
  // to zero, which restarts the acceleration.
  uint64_t heldMs = 0;
};

// Either end may be the larger, so clamping goes through Low and High; std::clamp with its bounds
// reversed is undefined.
int32_t Low(const LUpDownState& s) { return std::min(s.min, s.max); }
int32_t High(const LUpDownState& s) { return std::max(s.min, s.max); }

// Builds the text from the last digit forward, putting a comma in before every fourth digit:
// -1234567 gives "-1,234,567". The do loop runs once for zero, so 0 gives "0".
std::u16string NumberText(int32_t value, bool thousands) {
  std::u16string digits;
  // Widened first, because negating INT32_MIN does not fit in 32 bits.
  int64_t v = value;
  const bool negative = v < 0;
  if (negative) v = -v;
  int32_t count = 0;
  do {
    if (thousands && count > 0 && count % 3 == 0) digits.insert(digits.begin(), u',');
    digits.insert(digits.begin(), static_cast<char16_t>(u'0' + v % 10));
    v /= 10;
    ++count;
  } while (v > 0);
  if (negative) digits.insert(digits.begin(), u'-');
  return digits;
}

// The buddy's number, ignoring group separators; false for other text.
bool ReadBuddy(const LUpDownState& s, int32_t* value) {
  // The buddy is a window with its own lifetime, so the stored handle is checked before each use.
  if (!s.buddy || !PlatformIsWindow(s.buddy)) return false;
  std::u16string text = WindowTextOf(s.buddy);
  int64_t v = 0;
  bool negative = false, any = false;
  for (size_t i = 0; i < text.size(); ++i) {
    char16_t c = text[i];
    if (c == u'-' && i == 0) negative = true;
    else if (c == u',' || c == u' ') continue;
    else if (c >= u'0' && c <= u'9') {
      // The cap keeps a long run of digits from overflowing 64 bits, and it lies far enough above
      // INT32_MAX that the clamp below still ends at the 32-bit limit.
      v = std::min<int64_t>(v * 10 + (c - u'0'), int64_t{1} << 40);
      any = true;
    } else {
      return false;
    }
  }
  // Empty text or a lone minus has no digit and counts as no number. On a false return *value
  // keeps what the caller put there, which Step and UDM_GETPOS rely on.
  if (!any) return false;
  *value = static_cast<int32_t>(std::clamp<int64_t>(negative ? -v : v, INT32_MIN, INT32_MAX));
  return true;
}

// Does nothing without UDS_SETBUDDYINT, so callers may call it after any change of position.
void ShowInBuddy(PlatformWindow w, const LUpDownState& s) {
  if (!(StyleOf(w) & UDS_SETBUDDYINT) || !s.buddy || !PlatformIsWindow(s.buddy)) return;
  std::u16string text = NumberText(s.pos, !(StyleOf(w) & UDS_NOTHOUSANDS));
  PlatformSetWindowText(s.buddy, text.c_str());
}

// Tells the parent in the form of a scroll bar message: code in the low word, position in the high
// word. The position is cut to 16 bits, so -1 arrives as 0xFFFF.
void Scroll(PlatformWindow w, uint16_t code, int32_t pos) {
  PlatformWindow parent = ParentOf(w);
  if (!parent) return;
  const uint64_t wparam = (static_cast<uint64_t>(static_cast<uint16_t>(pos)) << 16) | code;
  PlatformSendMessage(parent, (StyleOf(w) & UDS_HORZ) ? WM_HSCROLL : WM_VSCROLL, wparam, static_cast<int64_t>(w));
}

uint32_t Increment(const LUpDownState& s) {
  uint32_t inc = 1;
  for (const LUpDownAccel& a : s.accel)
    if (s.heldMs >= uint64_t{a.seconds} * 1000) inc = a.increment;
  return inc;
}

// One step up (toward the maximum) or down; the parent may refuse it.
void Step(PlatformWindow w, LUpDownState* s, bool up) {
  int32_t current = s->pos;
  // Text the user has typed into the buddy counts as the current position, brought into range; if
  // it is no number the stored position stands.
  if (ReadBuddy(*s, &current)) s->pos = std::clamp(current, Low(*s), High(*s));
  // Up means toward max, whichever end is larger. With the fresh range of min 100 and max 0, up
  // gives -1 and down gives +1.
  const int64_t sign = (s->max >= s->min) == up ? 1 : -1;
  const int32_t delta = static_cast<int32_t>(sign * Increment(*s));
  LNotifyUpDown n;
  n.header = {w, static_cast<uint64_t>(PlatformGetWindowLong(w, GWLP_ID)), UDN_DELTAPOS};
  n.pos = s->pos;
  n.delta = delta;
  if (PlatformWindow parent = ParentOf(w))
    if (PlatformSendMessage(parent, WM_NOTIFY, n.header.id, reinterpret_cast<int64_t>(&n)) != 0) return;
  // The delta is read back from the notification, so the parent may change the step as well as
  // refuse it. The sum is 64-bit, so a step near the 32-bit limits cannot overflow.
  int64_t next = int64_t{s->pos} + n.delta;
  // In a range of 0 to 100, a step of 5 from 98 reaches 103: with UDS_WRAP the position becomes 0,
  // otherwise it stops at 100.
  if (next > High(*s)) next = (StyleOf(w) & UDS_WRAP) ? Low(*s) : High(*s);
  if (next < Low(*s)) next = (StyleOf(w) & UDS_WRAP) ? High(*s) : Low(*s);
  // At the end of the range without wrapping nothing moved, so neither the buddy nor the parent
  // hears of it.
  if (next == s->pos) return;
  s->pos = static_cast<int32_t>(next);
  ShowInBuddy(w, *s);
  Scroll(w, SB_THUMBPOSITION, s->pos);
}

// Splits the client area as Paint does, so a click lands on the button drawn there. At a height of
// 21, rows 0 to 9 are up and 10 to 20 are down.
LPart PartAt(PlatformWindow w, int32_t x, int32_t y) {
  LRect r;
  PlatformGetClientRect(w, &r);
  if (!Inside(r, x, y)) return LPart::kNone;
  if (StyleOf(w) & UDS_HORZ) return x >= r.Width() / 2 ? LPart::kUp : LPart::kDown;
  return y < r.Height() / 2 ? LPart::kUp : LPart::kDown;
}

void Arrow(PlatformDc dc, const LRect& r, bool up, bool horizontal) {
  const int32_t cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
  for (int32_t i = 0; i < 4; ++i) {
    // Rows (columns) of a small triangle, widest at the base.
    const int32_t half = i;
    if (horizontal) {
      const int32_t x = up ? cx - 1 + i : cx + 1 - i;
      PlatformFillRect(dc, {x, cy - half, x + 1, cy + half + 1}, SharedBrush(kArrow));
    } else {
      // With cy at 10, the up arrow fills rows 9 to 12 and the down arrow rows 11 back to 8, each
      // 1, 3, 5 and 7 pixels wide from the tip.
      const int32_t y = up ? cy - 1 + i : cy + 1 - i;
      PlatformFillRect(dc, {cx - half, y, cx + half + 1, y + 1}, SharedBrush(kArrow));
    }
  }
}

void Paint(PlatformWindow w, const LUpDownState& s) {
  LControlPaint paint(w);
  PlatformDc dc = paint.dc();
  if (!dc) return;
  const LRect c = paint.client();
  const bool horizontal = (StyleOf(w) & UDS_HORZ) != 0;
  const LRect first = horizontal ? LRect{c.left, c.top, c.Width() / 2, c.bottom} : LRect{c.left, c.top, c.right, c.Height() / 2};
  const LRect second = horizontal ? LRect{c.Width() / 2, c.top, c.right, c.bottom} : LRect{c.left, c.Height() / 2, c.right, c.bottom};
  const LRect& upRect = horizontal ? second : first;
  const LRect& downRect = horizontal ? first : second;
  // Pressed wins over hot. The hot part is tracked whatever the style, so the style is tested
  // here.
  auto face = [&](LPart part) {
    if (s.pressed == part) return kPressed;
    if ((StyleOf(w) & UDS_HOTTRACK) && s.hot == part) return kHotFace;
    return kFace;
  };
  for (const auto& [rect, part] : {std::pair{upRect, LPart::kUp}, std::pair{downRect, LPart::kDown}}) {
    PlatformFillRect(dc, rect, SharedBrush(face(part)));
    PlatformFrameRect(dc, rect, SharedBrush(kBorderColour));
    Arrow(dc, rect, part == LPart::kUp, horizontal);
  }
}

// The buddy's arrow keys step the up-down.
int64_t BuddyKeys(PlatformWindow buddy, uint32_t message, uint64_t wparam, int64_t lparam, uint64_t, uint64_t ref) {
  const auto w = static_cast<PlatformWindow>(ref);
  if (message == WM_KEYDOWN && (wparam == VK_UP || wparam == VK_DOWN) && PlatformIsWindow(w)) {
    if (LUpDownState* s = StateOf<LUpDownState>(w)) {
      // Key repeat arrives as further WM_KEYDOWN messages, and each starts from zero held time, so
      // the keys do not accelerate.
      s->heldMs = 0;
      Step(w, s, wparam == VK_UP);
      return 0;
    }
  }
  if (message == WM_KEYUP && (wparam == VK_UP || wparam == VK_DOWN) && PlatformIsWindow(w)) {
    Scroll(w, SB_ENDSCROLL, StateOf<LUpDownState>(w) ? StateOf<LUpDownState>(w)->pos : 0);
    return 0;
  }
  return PlatformDefSubclassProc(buddy, message, wparam, lparam);
}

// Returns the previous buddy. The old one loses its key handler before the new one is stored; a
// buddy of 0 just detaches, and no window is moved.
PlatformWindow SetBuddy(PlatformWindow w, LUpDownState* s, PlatformWindow buddy) {
  const PlatformWindow old = s->buddy;
  if (old && PlatformIsWindow(old)) PlatformRemoveWindowSubclass(old, &BuddyKeys, w);
  s->buddy = buddy;
  if (!buddy) return old;
  // The up-down's handle is both the subclass id and the ref. Removal here and in WM_DESTROY must
  // name the same id.
  if (StyleOf(w) & UDS_ARROWKEYS) PlatformSetWindowSubclass(buddy, &BuddyKeys, w, w);
  const uint32_t align = StyleOf(w) & (UDS_ALIGNRIGHT | UDS_ALIGNLEFT);
  if (align) {
    // Beside the buddy, as tall as it; the buddy gives up the room.
    LRect r;
    PlatformGetWindowRect(buddy, &r);
    // The buddy's rectangle comes in screen coordinates, while PlatformMoveWindow places a child
    // relative to its parent.
    PlatformMapWindowPoints(0, ParentOf(w), reinterpret_cast<LPoint*>(&r), 2);
    LRect mine;
    PlatformGetWindowRect(w, &mine);
    // Takes at most half of the buddy. A buddy from 10 to 110 with a 17-pixel up-down aligned
    // right ends at 93, and the up-down fills 93 to 110.
    const int32_t width = std::min(mine.Width() > 0 ? mine.Width() : kUpDownWidth, r.Width() / 2);
    if (align & UDS_ALIGNRIGHT) {
      PlatformMoveWindow(buddy, r.left, r.top, r.Width() - width, r.Height(), true);
      PlatformMoveWindow(w, r.right - width, r.top, width, r.Height(), true);
    } else {
      PlatformMoveWindow(buddy, r.left + width, r.top, r.Width() - width, r.Height(), true);
      PlatformMoveWindow(w, r.left, r.top, width, r.Height(), true);
    }
  }
  ShowInBuddy(w, *s);
  return old;
}

}  // namespace

int64_t UpDownProc(PlatformWindow w, uint32_t message, uint64_t wparam, int64_t lparam) {
  // Null until WM_NCCREATE has attached the state, so the creation and destruction cases test it
  // themselves and other messages fall back to default handling.
  LUpDownState* s = StateOf<LUpDownState>(w);
  switch (message) {
    case WM_NCCREATE:
      AttachState<LUpDownState>(w);
      return PlatformDefWindowProc(w, message, wparam, lparam);
    case WM_CREATE:
      if (s && (StyleOf(w) & UDS_AUTOBUDDY)) SetBuddy(w, s, PlatformGetWindow(w, GW_HWNDPREV));
      return 0;
    case WM_DESTROY:
      // The buddy may outlive this window, so the key handler comes off while the state still
      // knows the buddy; WM_NCDESTROY then drops the state.
      if (s && s->buddy && PlatformIsWindow(s->buddy)) PlatformRemoveWindowSubclass(s->buddy, &BuddyKeys, w);
      PlatformKillTimer(PlatformTargetOfWindow(w), kRepeatTimer);
      return 0;
    case WM_NCDESTROY:
      DetachState<LUpDownState>(w);
      return PlatformDefWindowProc(w, message, wparam, lparam);
    default:
      break;
  }
  if (!s) return PlatformDefWindowProc(w, message, wparam, lparam);
  switch (message) {
    case WM_ERASEBKGND:
      // The two faces drawn by Paint cover the client area, so erasing first would only flicker.
      return 1;
    case WM_PAINT:
      Paint(w, *s);
      return 0;
    case WM_LBUTTONDOWN: {
      const LPart part = PartAt(w, PointX(lparam), PointY(lparam));
      if (part == LPart::kNone || !PlatformIsWindowEnabled(w)) return 0;
      s->pressed = part;
      s->heldMs = 0;
      PlatformSetCapture(w);
      if (s->buddy && PlatformIsWindow(s->buddy)) PlatformSetFocus(s->buddy);
      // The first step comes at once; the timer brings the second after 400 ms and later ones
      // every 100 ms.
      Step(w, s, part == LPart::kUp);
      PlatformSetTimer(PlatformTargetOfWindow(w), kRepeatTimer, kFirstRepeatMs, nullptr);
      PlatformInvalidateRect(w, nullptr, false);
      return 0;
    }
    case WM_TIMER:
      if (wparam == kRepeatTimer && s->pressed != LPart::kNone) {
        // The first tick stands for the 400 ms wait, later ones for 100 ms each. The 17th tick
        // therefore reaches 2000 ms and, with the default table, steps by 5.
        s->heldMs += s->heldMs == 0 ? kFirstRepeatMs : kRepeatMs;
        PlatformSetTimer(PlatformTargetOfWindow(w), kRepeatTimer, kRepeatMs, nullptr);
        Step(w, s, s->pressed == LPart::kUp);
      }
      return 0;
    case WM_LBUTTONUP:
    case WM_CAPTURECHANGED:
      if (s->pressed != LPart::kNone) {
        // Cleared before the capture is released, because the release brings WM_CAPTURECHANGED
        // back into this case. That second pass finds nothing pressed, so the parent gets one
        // SB_ENDSCROLL.
        s->pressed = LPart::kNone;
        PlatformKillTimer(PlatformTargetOfWindow(w), kRepeatTimer);
        if (message == WM_LBUTTONUP) PlatformReleaseCapture();
        Scroll(w, SB_ENDSCROLL, s->pos);
        PlatformInvalidateRect(w, nullptr, false);
      }
      return 0;
    case WM_MOUSEMOVE: {
      const LPart hot = PartAt(w, PointX(lparam), PointY(lparam));
      if (hot != s->hot) {
        s->hot = hot;
        if (StyleOf(w) & UDS_HOTTRACK) PlatformInvalidateRect(w, nullptr, false);
      }
      return 0;
    }
    case WM_MOUSELEAVE:
      s->hot = LPart::kNone;
      PlatformInvalidateRect(w, nullptr, false);
      return 0;
    case UDM_SETRANGE:
      // Both halves are signed 16-bit: 0xFFF60064 sets a minimum of -10 and a maximum of 100. The
      // position is not adjusted here.
      s->max = static_cast<int16_t>(lparam & 0xFFFF);
      s->min = static_cast<int16_t>((lparam >> 16) & 0xFFFF);
      return 0;
    case UDM_GETRANGE:
      // Casting through uint16_t keeps a negative maximum from spreading its sign bits over the
      // minimum.
      return (static_cast<int64_t>(static_cast<uint16_t>(s->min)) << 16) | static_cast<uint16_t>(s->max);
    case UDM_SETRANGE32:
      s->min = static_cast<int32_t>(wparam);
      s->max = static_cast<int32_t>(lparam);
      return 0;
    case UDM_GETRANGE32:
      if (wparam) *reinterpret_cast<int32_t*>(wparam) = s->min;
      if (lparam) *reinterpret_cast<int32_t*>(lparam) = s->max;
      return 0;
    case UDM_SETPOS:
    case UDM_SETPOS32: {
      const int32_t old = s->pos;
      const int32_t wanted = message == UDM_SETPOS ? static_cast<int16_t>(lparam & 0xFFFF) : static_cast<int32_t>(lparam);
      // The parent gets no notification for a position set by message; UDN_DELTAPOS and the scroll
      // messages belong to Step.
      s->pos = std::clamp(wanted, Low(*s), High(*s));
      ShowInBuddy(w, *s);
      return old;
    }
    case UDM_GETPOS:
    case UDM_GETPOS32: {
      int32_t value = s->pos;
      // True also when there is no buddy to read, so the stored position is then a good answer. It
      // is false when the buddy's text is no number.
      const bool fromBuddy = !s->buddy || !(StyleOf(w) & UDS_SETBUDDYINT) || ReadBuddy(*s, &value);
      if (fromBuddy) s->pos = std::clamp(value, Low(*s), High(*s));
      if (message == UDM_GETPOS32) {
        if (lparam) *reinterpret_cast<bool*>(lparam) = !fromBuddy;
        return s->pos;
      }
      // Bit 16 marks the failed read: position 5 with "abc" in the buddy returns 0x10005.
      return fromBuddy ? static_cast<uint16_t>(s->pos) : (int64_t{1} << 16) | static_cast<uint16_t>(s->pos);
    }
    case UDM_SETBUDDY:
      return static_cast<int64_t>(SetBuddy(w, s, static_cast<PlatformWindow>(wparam)));
    case UDM_GETBUDDY:
      return static_cast<int64_t>(s->buddy);
    case UDM_SETACCEL: {
      auto* table = reinterpret_cast<const LUpDownAccel*>(lparam);
      // An empty table is refused, and the present one stays in force.
      if (!table || wparam == 0) return 0;
      s->accel.assign(table, table + wparam);
      return 1;
    }
    case UDM_GETACCEL: {
      auto* table = reinterpret_cast<LUpDownAccel*>(lparam);
      const size_t n = std::min<size_t>(wparam, s->accel.size());
      if (table) std::copy_n(s->accel.begin(), n, table);
      // Returns the full number of rows, even if fewer were copied, so a caller can ask with a
      // null table how much room it needs.
      return static_cast<int64_t>(s->accel.size());
    }
    default:
      return PlatformDefWindowProc(w, message, wparam, lparam);
  }
}

}  // namespace controls
