// "msctls_trackbar32". Positions map linearly onto the channel between the
// thumb's half-widths; the thumb's centre sits over the position.
#include <algorithm>

#include "platform/SystemMetrics.h"
#include "platform/WindowInput.h"
#include "platform/controls/ControlCommon.h"
#include "platform/controls/CustomDraw.h"
#include "platform/controls/Trackbar.h"

namespace controls {
namespace {

// Odd on purpose for the arithmetic below: halving gives 5, so the thumb covers five pixels on
// each side of its centre pixel.
constexpr int32_t kThumbWidth = 11;
constexpr int32_t kDefaultThumbLength = 20;
constexpr int32_t kChannelThickness = 4;
constexpr uint32_t kChannelFill = 0xE7EAEA;
constexpr uint32_t kChannelEdge = 0xD6D6D6;
constexpr uint32_t kThumbFill = 0xD77800;
constexpr uint32_t kThumbDisabled = 0xCCCCCC;
constexpr uint32_t kTickColour = 0xC4C4C4;

// Per-window state, reached through StateOf. pos is kept inside the range by Clamp, both when it
// moves and when the range changes, so drawing and hit testing use it unchecked.
struct LTrackbarState {
  int32_t min = 0;
  int32_t max = 100;
  int32_t pos = 0;
  int32_t line = 1;
  int32_t page = 20;
  int32_t ticFreq = 1;
  // Measured across the bar. The channel's centre line and the start of the ticks both follow from
  // it.
  int32_t thumbLength = kDefaultThumbLength;
  bool dragging = false;
  int32_t dragOffset = 0;  // pointer minus thumb centre, along the bar
  // Set by a handled key press so that the key release sends one TB_ENDTRACK, however often the
  // key repeated.
  bool keyMoved = false;
};

bool Vertical(PlatformWindow w) { return (StyleOf(w) & TBS_VERT) != 0; }

// Along/across axes: for a vertical bar x and y swap.
LRect Orient(PlatformWindow w, int32_t a0, int32_t c0, int32_t a1, int32_t c1) {
  // A thumb at 94 to 105 along and 2 to 22 across becomes left 94, top 2 when horizontal, and left
  // 2, top 94 when vertical.
  return Vertical(w) ? LRect{c0, a0, c1, a1} : LRect{a0, c0, a1, c1};
}

int32_t Along(PlatformWindow w, const LRect& client) { return Vertical(w) ? client.Height() : client.Width(); }

// The channel is inset by half a thumb plus 2 at both ends, so the thumb stays inside the client
// area at either limit. With the default thumb length its centre is 12 across, giving 10 to 14.
LRect ChannelRect(PlatformWindow w, const LTrackbarState& s) {
  LRect client;
  PlatformGetClientRect(w, &client);
  const int32_t length = Along(w, client);
  const int32_t centre = 2 + s.thumbLength / 2;
  return Orient(w, kThumbWidth / 2 + 2, centre - kChannelThickness / 2, length - kThumbWidth / 2 - 2,
                centre + kChannelThickness / 2);
}

// The channel's ends along the bar, where the minimum and the maximum sit.
void Ends(PlatformWindow w, const LTrackbarState& s, int32_t* from, int32_t* to) {
  // The rectangle's far edge is exclusive, hence the minus one: a bar 200 long has a channel from
  // 7 to 193 and ends at 7 and 192.
  LRect c = ChannelRect(w, s);
  *from = Vertical(w) ? c.top : c.left;
  *to = (Vertical(w) ? c.bottom : c.right) - 1;
}

// With ends 7 and 192 and a range of 0 to 100, position 50 lands at 7 + 50 * 185 / 100 = 99. The
// product is 64-bit because a wide range times the pixel length can exceed 32 bits.
int32_t OffsetOf(PlatformWindow w, const LTrackbarState& s, int32_t pos) {
  int32_t from = 0, to = 0;
  Ends(w, s, &from, &to);
  const int64_t span = int64_t{s.max} - s.min;
  // An empty or inverted range would divide by zero or run backwards, so the thumb rests at the
  // start.
  if (span <= 0) return from;
  return from + static_cast<int32_t>((int64_t{pos} - s.min) * (to - from) / span);
}

// Inverse of OffsetOf. Offsets beyond the ends are clamped, so dragging past the channel gives the
// minimum or maximum. Offset 99 on the 7 to 192 channel gives (92 * 100 * 2 + 185) / 370 = 50.
int32_t PosAt(PlatformWindow w, const LTrackbarState& s, int32_t offset) {
  int32_t from = 0, to = 0;
  Ends(w, s, &from, &to);
  // A bar too short for a channel has no usable length; this also keeps std::clamp from getting
  // crossed bounds.
  if (to <= from) return s.min;
  const int64_t span = int64_t{s.max} - s.min;
  const int64_t along = std::clamp(offset, from, to) - from;
  // Rounded to the nearest position.
  return s.min + static_cast<int32_t>((along * span * 2 + (to - from)) / (2 * int64_t{to - from}));
}

LRect ThumbRect(PlatformWindow w, const LTrackbarState& s) {
  const int32_t centre = OffsetOf(w, s, s.pos);
  return Orient(w, centre - kThumbWidth / 2, 2, centre - kThumbWidth / 2 + kThumbWidth, 2 + s.thumbLength);
}

// Takes 64 bits so callers can add a page or line without overflow. If max is below min the upper
// bound becomes min, and the result is min.
int32_t Clamp(const LTrackbarState& s, int64_t pos) {
  return static_cast<int32_t>(std::clamp<int64_t>(pos, s.min, std::max(s.min, s.max)));
}

// Only the low 16 bits of the position fit beside the code: 70000 arrives as 4464. A parent using
// wider ranges must read TBM_GETPOS instead.
void Scroll(PlatformWindow w, uint16_t code, int32_t pos) {
  PlatformWindow parent = ParentOf(w);
  if (!parent) return;
  const uint64_t wparam = (static_cast<uint64_t>(static_cast<uint16_t>(pos)) << 16) | code;
  PlatformSendMessage(parent, Vertical(w) ? WM_VSCROLL : WM_HSCROLL, wparam, static_cast<int64_t>(w));
}

// Changes the position without telling the parent; callers send the code that fits. True means the
// clamped position really changed, which mouse tracking uses to avoid repeated notifications.
bool Move(PlatformWindow w, LTrackbarState* s, int64_t pos) {
  const int32_t next = Clamp(*s, pos);
  if (next == s->pos) return false;
  s->pos = next;
  PlatformInvalidateRect(w, nullptr, true);
  return true;
}

// The structure lives on this stack frame, so the parent may use it only while handling the
// message. Without a parent the answer is default drawing.
int64_t AskParent(PlatformWindow w, PlatformDc dc, uint32_t stage, uint64_t item, const LRect& rect) {
  PlatformWindow parent = ParentOf(w);
  if (!parent) return CDRF_DODEFAULT;
  LNotifyCustomDraw cd;
  cd.header = {w, static_cast<uint64_t>(PlatformGetWindowLong(w, GWLP_ID)), NM_CUSTOMDRAW};
  cd.drawStage = stage;
  cd.dc = dc;
  cd.rect = rect;
  cd.itemSpec = item;
  cd.itemState = PlatformIsWindowEnabled(w) ? 0 : CDIS_DISABLED;
  return PlatformSendMessage(parent, WM_NOTIFY, cd.header.id, reinterpret_cast<int64_t>(&cd));
}

void PaintTicks(PlatformWindow w, PlatformDc dc, const LTrackbarState& s, const LRect& thumb) {
  PlatformGdiObject old = PlatformSelectObject(dc, SharedPen(kTickColour));
  const int32_t across = (Vertical(w) ? thumb.right : thumb.bottom) + 2;
  auto tick = [&](int32_t pos, int32_t size) {
    const int32_t at = OffsetOf(w, s, pos);
    if (Vertical(w)) {
      PlatformMoveTo(dc, across, at, nullptr);
      PlatformLineTo(dc, across + size, at);
    } else {
      PlatformMoveTo(dc, at, across, nullptr);
      PlatformLineTo(dc, at, across + size);
    }
  };
  // The end ticks are drawn whatever the style or frequency, and are one pixel longer than the
  // ones between.
  tick(s.min, 4);
  tick(s.max, 4);
  // A frequency of zero or less would never reach max. The 64-bit counter keeps the last step from
  // overflowing near the 32-bit limit. For 0 to 100 and a frequency of 30, ticks fall at 30, 60
  // and 90.
  if ((StyleOf(w) & TBS_AUTOTICKS) && s.ticFreq > 0 && s.max > s.min)
    for (int64_t p = int64_t{s.min} + s.ticFreq; p < s.max; p += s.ticFreq) tick(static_cast<int32_t>(p), 3);
  PlatformSelectObject(dc, old);
}

void Paint(PlatformWindow w, const LTrackbarState& s) {
  LControlPaint paint(w);
  PlatformDc dc = paint.dc();
  if (!dc) return;
  // Filled before the parent is asked, so a parent that skips default drawing still starts from a
  // clean background.
  PlatformFillRect(dc, paint.client(), ControlBrush(w, dc, WM_CTLCOLORSTATIC, COLOR_BTNFACE));
  const int64_t answer = AskParent(w, dc, CDDS_PREPAINT, 0, paint.client());
  // Per-item questions go out only if the parent asked for them here; otherwise each part is drawn
  // directly.
  const bool items = (answer & CDRF_NOTIFYITEMDRAW) != 0;
  if (answer & CDRF_SKIPDEFAULT) return;
  const LRect thumb = ThumbRect(w, s);
  if (!(StyleOf(w) & TBS_NOTICKS)) {
    if (!items || !(AskParent(w, dc, CDDS_ITEMPREPAINT, TBCD_TICS, paint.client()) & CDRF_SKIPDEFAULT))
      PaintTicks(w, dc, s, thumb);
  }
  // Drawn after the ticks and before the thumb, which has to cover the channel.
  const LRect channel = ChannelRect(w, s);
  if (!items || !(AskParent(w, dc, CDDS_ITEMPREPAINT, TBCD_CHANNEL, channel) & CDRF_SKIPDEFAULT)) {
    PlatformFillRect(dc, channel, SharedBrush(kChannelFill));
    PlatformFrameRect(dc, channel, SharedBrush(kChannelEdge));
  }
  if (StyleOf(w) & TBS_NOTHUMB) return;
  if (!items || !(AskParent(w, dc, CDDS_ITEMPREPAINT, TBCD_THUMB, thumb) & CDRF_SKIPDEFAULT))
    PlatformFillRect(dc, thumb, SharedBrush(PlatformIsWindowEnabled(w) ? kThumbFill : kThumbDisabled));
  if (answer & CDRF_NOTIFYPOSTPAINT) AskParent(w, dc, CDDS_POSTPAINT, 0, paint.client());
}

void Key(PlatformWindow w, LTrackbarState* s, uint32_t key) {
  const bool vertical = Vertical(w);
  uint16_t code = 0xFFFF;
  int64_t to = s->pos;
  switch (key) {
    case VK_LEFT:
    case VK_UP:
      code = TB_LINEUP;
      to = int64_t{s->pos} - s->line;
      break;
    case VK_RIGHT:
    case VK_DOWN:
      code = TB_LINEDOWN;
      to = int64_t{s->pos} + s->line;
      break;
    case VK_PRIOR:
      code = TB_PAGEUP;
      to = int64_t{s->pos} - s->page;
      break;
    case VK_NEXT:
      code = TB_PAGEDOWN;
      to = int64_t{s->pos} + s->page;
      break;
    case VK_HOME:
      code = TB_TOP;
      to = s->min;
      break;
    case VK_END:
      code = TB_BOTTOM;
      to = s->max;
      break;
    // Other keys leave before keyMoved is set, so they send nothing themselves.
    default:
      return;
  }
  (void)vertical;
  Move(w, s, to);
  s->keyMoved = true;
  // Sent even when the position was already at its limit and Move changed nothing.
  Scroll(w, code, s->pos);
}

int32_t PointAlong(PlatformWindow w, int64_t lparam) { return Vertical(w) ? PointY(lparam) : PointX(lparam); }

}  // namespace

int64_t TrackbarProc(PlatformWindow w, uint32_t message, uint64_t wparam, int64_t lparam) {
  LTrackbarState* s = StateOf<LTrackbarState>(w);
  switch (message) {
    // Creation and destruction are handled ahead of the null check, since s was fetched before the
    // state was attached and must not be used once it is detached.
    case WM_NCCREATE:
      AttachState<LTrackbarState>(w);
      return PlatformDefWindowProc(w, message, wparam, lparam);
    case WM_NCDESTROY:
      DetachState<LTrackbarState>(w);
      return PlatformDefWindowProc(w, message, wparam, lparam);
    default:
      break;
  }
  if (!s) return PlatformDefWindowProc(w, message, wparam, lparam);
  switch (message) {
    case WM_ERASEBKGND:
      // Paint fills the whole client area, so a separate erase would only add flicker.
      return 1;
    case WM_PAINT:
      Paint(w, *s);
      return 0;
    case WM_GETDLGCODE:
      // Without this a dialog would take the arrow keys to move the focus.
      return DLGC_WANTARROWS;
    case WM_ENABLE:
    case WM_SIZE:
      PlatformInvalidateRect(w, nullptr, true);
      return 0;
    case WM_KEYDOWN:
      Key(w, s, static_cast<uint32_t>(wparam));
      return 0;
    case WM_KEYUP:
      if (s->keyMoved) {
        s->keyMoved = false;
        Scroll(w, TB_ENDTRACK, s->pos);
      }
      return 0;
    case WM_LBUTTONDOWN: {
      PlatformSetFocus(w);
      const LRect thumb = ThumbRect(w, *s);
      const int32_t at = PointAlong(w, lparam);
      if (Inside(thumb, PointX(lparam), PointY(lparam))) {
        s->dragging = true;
        // Keeps the grabbed point under the pointer. Pressing at 102 with the centre at 99 stores
        // 3, so the thumb does not jump on the first move.
        s->dragOffset = at - OffsetOf(w, *s, s->pos);
        PlatformSetCapture(w);
        return 0;
      }
      // A click on the channel pages toward the pointer.
      const bool before = at < OffsetOf(w, *s, s->pos);
      Move(w, s, int64_t{s->pos} + (before ? -s->page : s->page));
      Scroll(w, before ? TB_PAGEUP : TB_PAGEDOWN, s->pos);
      Scroll(w, TB_ENDTRACK, s->pos);
      return 0;
    }
    case WM_MOUSEMOVE:
      if (s->dragging && Move(w, s, PosAt(w, *s, PointAlong(w, lparam) - s->dragOffset)))
        Scroll(w, TB_THUMBTRACK, s->pos);
      return 0;
    case WM_LBUTTONUP:
      if (s->dragging) {
        // Cleared before the release because giving up capture raises WM_CAPTURECHANGED. The final
        // position is the one from the last mouse move.
        s->dragging = false;
        PlatformReleaseCapture();
        Scroll(w, TB_THUMBPOSITION, s->pos);
        Scroll(w, TB_ENDTRACK, s->pos);
      }
      return 0;
    case WM_CAPTURECHANGED:
      // Capture lost to another window ends the drag where it stands, with no message to the
      // parent.
      s->dragging = false;
      return 0;
    case TBM_GETPOS:
      return s->pos;
    case TBM_GETRANGEMIN:
      return s->min;
    case TBM_GETRANGEMAX:
      return s->max;
    case TBM_SETPOS:
    case TBM_SETPOSNOTIFY:
      Move(w, s, static_cast<int32_t>(lparam));
      if (message == TBM_SETPOSNOTIFY) Scroll(w, TB_THUMBPOSITION, s->pos);
      return 0;
    case TBM_SETRANGE:
      // Both halves are signed 16-bit values: 0x0064FFF6 means -10 to 100. Wider limits need the
      // separate minimum and maximum messages.
      s->min = static_cast<int16_t>(lparam & 0xFFFF);
      s->max = static_cast<int16_t>((lparam >> 16) & 0xFFFF);
      s->pos = Clamp(*s, s->pos);
      PlatformInvalidateRect(w, nullptr, true);
      return 0;
    case TBM_SETRANGEMIN:
    case TBM_SETRANGEMAX:
      (message == TBM_SETRANGEMIN ? s->min : s->max) = static_cast<int32_t>(lparam);
      // Each limit clamps at once, so order matters: from 0 to 100 at 50, setting the minimum to
      // 200 first moves the position to 200.
      s->pos = Clamp(*s, s->pos);
      PlatformInvalidateRect(w, nullptr, true);
      return 0;
    case TBM_SETTICFREQ:
      s->ticFreq = static_cast<int32_t>(wparam);
      PlatformInvalidateRect(w, nullptr, true);
      return 0;
    case TBM_SETPAGESIZE: {
      const int32_t old = s->page;
      s->page = static_cast<int32_t>(lparam);
      return old;
    }
    case TBM_GETPAGESIZE:
      return s->page;
    case TBM_SETLINESIZE: {
      const int32_t old = s->line;
      s->line = static_cast<int32_t>(lparam);
      return old;
    }
    case TBM_GETLINESIZE:
      return s->line;
    case TBM_GETTHUMBRECT:
      if (lparam) *reinterpret_cast<LRect*>(lparam) = ThumbRect(w, *s);
      return 0;
    case TBM_GETCHANNELRECT:
      if (lparam) *reinterpret_cast<LRect*>(lparam) = ChannelRect(w, *s);
      return 0;
    case TBM_SETTHUMBLENGTH:
      if (StyleOf(w) & TBS_FIXEDLENGTH) {
        // The floor of 4 keeps the thumb visible and at least as thick as the channel. The repaint
        // covers the channel and ticks, which shift with it.
        s->thumbLength = std::max(static_cast<int32_t>(wparam), 4);
        PlatformInvalidateRect(w, nullptr, true);
      }
      return 0;
    case TBM_GETTHUMBLENGTH:
      return s->thumbLength;
    default:
      return PlatformDefWindowProc(w, message, wparam, lparam);
  }
}

}  // namespace controls
