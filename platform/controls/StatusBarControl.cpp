// "msctls_statusbar32".
#include <algorithm>
#include <string>
#include <vector>

#include "platform/Menu.h"
#include "platform/SystemMetrics.h"
#include "platform/controls/ControlCommon.h"
#include "platform/controls/StatusBar.h"
#include "platform/controls/Tooltip.h"

namespace controls {
namespace {

// Keeps a bar's parts in an LStatusState tied to its window and turns messages into changes of
// that state, painting, tooltips and notifications. StatusBarProc attaches the state at
// WM_NCCREATE and drops it at WM_NCDESTROY; messages outside that span go to the default
// procedure. Part rectangles are not stored: PartRect derives them from the right edges and the
// current client size, so painting, hit tests, tips and SB_GETRECT agree. The tooltip window is
// given computed rectangles, so SyncTips has to run again after the edges or the bar's size
// change.
constexpr int32_t kMaxParts = 256;
// Side in pixels of the corner square kept for the size grip. PartRect takes it off an open-ended
// part, WM_NCHITTEST tests against it, and the outermost dots in Paint reach exactly this far (12
// for the offset, 2 for the dot).
constexpr int32_t kGrip = 14;
constexpr uint32_t kPartLine = 0xD9D9D9;

struct LStatusPart {
  // A right edge in client pixels, not a width. A negative value follows the client's right edge,
  // so such a part grows with the bar.
  int32_t right = -1;
  std::u16string text;
  int64_t data = 0;  // owner-drawn parts
  uint32_t flags = 0;
  // A borrowed handle: the bar draws it and hands it back but does not delete it.
  PlatformGdiObject icon = 0;
  std::u16string tip;
};

struct LStatusState {
  // There is one part from the start and SB_SETPARTS refuses a count of 0, so part 0 can be given
  // a text before any edges are set.
  std::vector<LStatusPart> parts = std::vector<LStatusPart>(1);
  PlatformGdiObject font = 0;
  PlatformWindow tips = 0;
};

// The index must be valid; callers check it first. Edges 100, 250 and -1 in a bar 400 wide with a
// size grip give 0 to 100, 100 to 250 and 250 to 386.
LRect PartRect(PlatformWindow w, const LStatusState& s, size_t i) {
  LRect c;
  PlatformGetClientRect(w, &c);
  const int32_t left = i == 0 ? 0 : s.parts[i - 1].right;
  int32_t right = s.parts[i].right < 0 ? c.right : s.parts[i].right;
  if ((StyleOf(w) & SBARS_SIZEGRIP) && s.parts[i].right < 0) right -= kGrip;
  // When the bar is too narrow the right edge is held at the left one. A last part from 250 in a
  // bar 200 wide becomes 250 to 250, an empty rectangle that Paint skips, instead of a reversed
  // one.
  return {std::max(left, 0), c.top + 2, std::max(right, left), c.bottom};
}

// Places the bar in its parent's client coordinates. With a parent client area 300 high and the
// default height of 22, the top goes to 278, or to 0 with CCS_TOP.
void Align(PlatformWindow w) {
  const uint32_t style = StyleOf(w);
  if (style & CCS_NOPARENTALIGN) return;
  PlatformWindow parent = ParentOf(w);
  if (!parent) return;
  LRect p, mine;
  PlatformGetClientRect(parent, &p);
  PlatformGetWindowRect(w, &mine);
  // CCS_NORESIZE keeps the present height, but a bar that has none yet still gets the default, or
  // it would stay invisible.
  const int32_t height = (style & CCS_NORESIZE) && mine.Height() > 0 ? mine.Height() : kStatusBarHeight;
  if (style & CCS_NOMOVEY) {
    // Keeps its own top; only the width follows the parent.
    LPoint top{mine.left, mine.top};
    // The window rectangle is in screen coordinates, while a child is moved in its parent's client
    // coordinates.
    PlatformScreenToClient(parent, &top);
    PlatformMoveWindow(w, 0, top.y, p.Width(), height, true);
    return;
  }
  // CCS_NOMOVEY has already returned, so of the two low bits only CCS_TOP can still be set here.
  const int32_t y = (style & 0x3) == CCS_TOP ? 0 : p.bottom - height;
  PlatformMoveWindow(w, 0, y, p.Width(), height, true);
}

// One tool a part (id the part), over the part's rectangle, with its tip.
void SyncTips(PlatformWindow w, const LStatusState& s) {
  if (!s.tips) return;
  const int64_t count = PlatformSendMessage(s.tips, TTM_GETTOOLCOUNT, 0, 0);
  // Tool ids are part indexes, so the leftovers of a longer list are those from parts.size() up:
  // going from 5 parts to 3 removes ids 3 and 4.
  for (int64_t i = static_cast<int64_t>(s.parts.size()); i < count; ++i) {
    LToolInfo gone;
    gone.window = w;
    gone.id = static_cast<uint64_t>(i);
    PlatformSendMessage(s.tips, TTM_DELTOOLW, 0, reinterpret_cast<int64_t>(&gone));
  }
  for (size_t i = 0; i < s.parts.size(); ++i) {
    LToolInfo info;
    info.flags = TTF_SUBCLASS;
    info.window = w;
    info.id = i;
    // A part without a tip still gets a tool, which keeps the ids free of gaps for the count
    // above; its empty rectangle leaves nowhere for the pointer to bring it up.
    info.rect = s.parts[i].tip.empty() ? LRect{} : PartRect(w, s, i);
    info.text = s.parts[i].tip.c_str();
    PlatformSendMessage(s.tips, TTM_ADDTOOLW, 0, reinterpret_cast<int64_t>(&info));
  }
}

void Paint(PlatformWindow w, const LStatusState& s) {
  LControlPaint paint(w);
  PlatformDc dc = paint.dc();
  if (!dc) return;
  const LRect c = paint.client();
  // Covers the whole client area, because WM_ERASEBKGND erases nothing and leaves the background
  // to this call.
  PlatformFillRect(dc, c, ControlBrush(w, dc, WM_CTLCOLORSTATIC, COLOR_BTNFACE));
  PlatformGdiObject old = PlatformSelectObject(dc, FontOr(s.font));
  PlatformSetBkMode(dc, TRANSPARENT);
  for (size_t i = 0; i < s.parts.size(); ++i) {
    const LStatusPart& part = s.parts[i];
    LRect r = PartRect(w, s, i);
    if (r.right <= r.left) continue;
    // The dividing line takes the part's last pixel column; the last part has no neighbour to be
    // divided from.
    if (!(part.flags & SBT_NOBORDERS) && i + 1 < s.parts.size())
      PlatformFillRect(dc, {r.right - 1, r.top + 2, r.right, r.bottom - 2}, SharedBrush(kPartLine));
    if (part.flags & SBT_OWNERDRAW) {
      // The parent draws this part, on the background already filled, and finds it by itemId and
      // its own itemData. The part's icon and text are skipped.
      LDrawItemStruct d;
      d.ctlType = 0;  // no control type: the parent tells by the id
      d.ctlId = static_cast<uint32_t>(PlatformGetWindowLong(w, GWLP_ID));
      d.itemId = static_cast<uint32_t>(i);
      d.menu = w;
      d.dc = dc;
      d.rcItem = r;
      d.itemData = static_cast<uint64_t>(part.data);
      if (PlatformWindow parent = ParentOf(w))
        PlatformSendMessage(parent, WM_DRAWITEM, d.ctlId, reinterpret_cast<int64_t>(&d));
      continue;
    }
    LRect text{r.left + 4, r.top, r.right - 4, r.bottom};
    if (part.icon) {
      PlatformDrawIconEx(dc, text.left, r.top + (r.Height() - 16) / 2, part.icon, 16, 16);
      // 16 pixels for the icon and 4 between it and the text.
      text.left += 20;
    }
    std::u16string shown = part.text;
    PlatformDrawText(dc, shown.data(), static_cast<int32_t>(shown.size()), &text,
                     DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
  }
  PlatformSelectObject(dc, old);
  if (StyleOf(w) & SBARS_SIZEGRIP) {
    // Three diagonal rows of dots in the corner.
    for (int32_t row = 0; row < 3; ++row)
      for (int32_t dot = 0; dot <= row; ++dot) {
        const int32_t x = c.right - 4 - dot * 4, y = c.bottom - 4 - (row - dot) * 4;
        PlatformFillRect(dc, {x - 2, y - 2, x, y}, SharedBrush(0xA0A0A0));
      }
  }
}

// Reports the part under the point, or all bits set in itemSpec when there is none, as in the 2
// pixel strip above the parts or to the right of a last part with a fixed edge.
void Click(PlatformWindow w, const LStatusState& s, int32_t code, int64_t lparam) {
  PlatformWindow parent = ParentOf(w);
  if (!parent) return;
  LNotifyMouse n;
  n.header = {w, static_cast<uint64_t>(PlatformGetWindowLong(w, GWLP_ID)), code};
  n.point = {PointX(lparam), PointY(lparam)};
  n.itemSpec = ~uint64_t{0};
  // There is no early exit: if edges given out of order make parts overlap, the last one hit is
  // reported.
  for (size_t i = 0; i < s.parts.size(); ++i)
    if (Inside(PartRect(w, s, i), n.point.x, n.point.y)) n.itemSpec = i;
  PlatformSendMessage(parent, WM_NOTIFY, n.header.id, reinterpret_cast<int64_t>(&n));
}

}  // namespace

int64_t StatusBarProc(PlatformWindow w, uint32_t message, uint64_t wparam, int64_t lparam) {
  // Null until WM_NCCREATE has attached the state, which is why WM_CREATE tests it and the second
  // switch runs only after the check between the two.
  LStatusState* s = StateOf<LStatusState>(w);
  switch (message) {
    case WM_NCCREATE:
      AttachState<LStatusState>(w);
      return PlatformDefWindowProc(w, message, wparam, lparam);
    case WM_CREATE:
      // The tooltip window is made before Align, so a WM_SIZE caused by that move already finds
      // it.
      if (s && (StyleOf(w) & SBARS_TOOLTIPS))
        s->tips = PlatformCreateWindow(WS_EX_TOPMOST, kTooltipClassName, u"", WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, 0,
                                       0, 0, 0, w, 0, nullptr);
      Align(w);
      return 0;
    case WM_NCDESTROY:
      DetachState<LStatusState>(w);
      return PlatformDefWindowProc(w, message, wparam, lparam);
    default:
      break;
  }
  if (!s) return PlatformDefWindowProc(w, message, wparam, lparam);
  switch (message) {
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT:
      Paint(w, *s);
      return 0;
    case WM_SIZE:
      Align(w);
      SyncTips(w, *s);
      return 0;
    case WM_SETFONT:
      s->font = static_cast<PlatformGdiObject>(wparam);
      PlatformInvalidateRect(w, nullptr, true);
      return 0;
    case WM_GETFONT:
      return static_cast<int64_t>(s->font);
    case WM_NCHITTEST: {
      if (StyleOf(w) & SBARS_SIZEGRIP) {
        LPoint p{PointX(lparam), PointY(lparam)};
        // Hit test points arrive in screen coordinates, unlike those of the button messages.
        PlatformScreenToClient(w, &p);
        LRect c;
        PlatformGetClientRect(w, &c);
        if (p.x >= c.right - kGrip && p.y >= c.bottom - kGrip) return HTBOTTOMRIGHT;
      }
      return HTCLIENT;
    }
    case WM_LBUTTONUP:
      Click(w, *s, NM_CLICK, lparam);
      return 0;
    case WM_RBUTTONUP:
      Click(w, *s, NM_RCLICK, lparam);
      return 0;
    case SB_SETPARTS: {
      const auto* edges = reinterpret_cast<const int32_t*>(lparam);
      // A refused call leaves the old parts as they were. The upper limit keeps indexes at 0 to
      // 255, which is what the low byte of SB_SETTEXTW's wparam can address.
      if (!edges || wparam == 0 || wparam > kMaxParts) return 0;
      // Parts that survive the resize keep their text, icon and tip; added ones start empty.
      s->parts.resize(wparam);
      for (size_t i = 0; i < wparam; ++i) s->parts[i].right = edges[i];
      SyncTips(w, *s);
      PlatformInvalidateRect(w, nullptr, true);
      return 1;
    }
    case SB_GETPARTS: {
      auto* edges = reinterpret_cast<int32_t*>(lparam);
      for (size_t i = 0; edges && i < std::min<size_t>(wparam, s->parts.size()); ++i) edges[i] = s->parts[i].right;
      return static_cast<int64_t>(s->parts.size());
    }
    case SB_GETRECT: {
      if (wparam >= s->parts.size() || !lparam) return 0;
      *reinterpret_cast<LRect*>(lparam) = PartRect(w, *s, wparam);
      return 1;
    }
    case SB_SETTEXTW: {
      // The low byte is the part and the next byte its flags: 0x1002 means part 2, owner-drawn.
      // Flags are replaced, not merged, and text and data are kept exclusive of each other.
      const size_t index = wparam & 0xFF;
      if (index >= s->parts.size()) return 0;
      LStatusPart& part = s->parts[index];
      part.flags = static_cast<uint32_t>(wparam & 0xFF00);
      if (part.flags & SBT_OWNERDRAW) {
        part.data = lparam;
        part.text.clear();
      } else {
        part.data = 0;
        const auto* text = reinterpret_cast<const char16_t*>(lparam);
        part.text = text ? text : u"";
      }
      PlatformInvalidateRect(w, nullptr, true);
      return 1;
    }
    case SB_GETTEXTLENGTHW:
    case SB_GETTEXTW: {
      if (wparam >= s->parts.size()) return 0;
      const LStatusPart& part = s->parts[wparam];
      if (message == SB_GETTEXTW && (part.flags & SBT_OWNERDRAW)) return part.data;
      if (message == SB_GETTEXTW && lparam) {
        auto* out = reinterpret_cast<char16_t*>(lparam);
        // The message carries no buffer size, so the caller has to provide room for the length
        // from SB_GETTEXTLENGTHW plus the terminator.
        std::copy(part.text.begin(), part.text.end(), out);
        out[part.text.size()] = u'\0';
      }
      // Five characters with SBT_NOBORDERS give 0x01000005. The mask keeps a long text's length
      // from running into the flags.
      return (static_cast<int64_t>(part.flags) << 16) | static_cast<int64_t>(part.text.size() & 0xFFFF);
    }
    case SB_SETTIPTEXTW: {
      if (wparam >= s->parts.size()) return 0;
      const auto* text = reinterpret_cast<const char16_t*>(lparam);
      s->parts[wparam].tip = text ? text : u"";
      SyncTips(w, *s);
      return 1;
    }
    case SB_GETTIPTEXTW: {
      const size_t index = wparam & 0xFFFF, size = (wparam >> 16) & 0xFFFF;
      auto* out = reinterpret_cast<char16_t*>(lparam);
      if (index >= s->parts.size() || !out || size == 0) return 0;
      const std::u16string& tip = s->parts[index].tip;
      // The size counts the terminator: a size of 4 copies 3 characters. Zero was refused above,
      // so the subtraction cannot wrap.
      const size_t n = std::min(tip.size(), size - 1);
      std::copy(tip.begin(), tip.begin() + static_cast<std::ptrdiff_t>(n), out);
      out[n] = u'\0';
      return 1;
    }
    case SB_GETTOOLTIPS:
      return static_cast<int64_t>(s->tips);
    case SB_GETICON:
      return wparam < s->parts.size() ? static_cast<int64_t>(s->parts[wparam].icon) : 0;
    case SB_SETICON:
      if (wparam >= s->parts.size()) return 0;
      s->parts[wparam].icon = static_cast<PlatformGdiObject>(lparam);
      PlatformInvalidateRect(w, nullptr, true);
      return 1;
    default:
      return PlatformDefWindowProc(w, message, wparam, lparam);
  }
}

}  // namespace controls
