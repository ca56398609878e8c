// "tooltips_class32". A tip pops up kTooltipInitialMs after the pointer
// comes to rest on a tool, goes after the autopop delay or when the pointer
// leaves or clicks; a tracking tip shows from TTM_TRACKACTIVATE until it is
// deactivated (or its close button is clicked).
#include <algorithm>
#include <string>
#include <vector>

#include "platform/SystemMetrics.h"
#include "platform/WindowInput.h"
#include "platform/controls/ControlCommon.h"
#include "platform/controls/Tooltip.h"

namespace controls {
namespace {

// Runs the tooltip window: TooltipProc takes its messages and keeps an LTooltipState attached to
// the window. A hover tip starts with a mouse message sent by the owner or by SubclassRelay; Relay
// finds the tool and arms the initial timer, OnTimer calls ShowAt and arms the autopop timer, and
// Hide ends the tip. A tracking tip goes from TTM_TRACKACTIVATE straight to ShowAt, and Relay
// ignores the pointer meanwhile. ShowAt and Paint share Measure, so the window's size and its
// drawing agree. The shown tool is held as an index into tools, which must be kept in step when
// tools are removed.
constexpr uint64_t kInitialTimer = 1;
constexpr int64_t kNoActivate = 3;  // WM_MOUSEACTIVATE: a tip never takes activation
constexpr uint64_t kAutopopTimer = 2;
constexpr int32_t kMargin = 5;
constexpr int32_t kStem = 14;  // balloon stem height
constexpr int32_t kCloseSize = 14;
constexpr int32_t kIconSize = 16;
constexpr uint32_t kTipBack = 0xFFFFFF;
constexpr uint32_t kTipBorder = 0x767676;
constexpr uint32_t kTipText = 0x575757;

// The control's own record of a tool. It holds the text as a string, so the sender's LToolInfo and
// its buffer need not outlive the message.
struct LTool {
  uint32_t flags = 0;
  PlatformWindow window = 0;
  uint64_t id = 0;
  LRect rect;
  std::u16string text;
};

struct LTooltipState {
  // Order matters: current indexes this list, and ToolAt takes the first tool that matches.
  std::vector<LTool> tools;
  std::u16string title;
  uint64_t icon = TTI_NONE;
  // Negative means no wrapping; from 0 up it is the width that text wraps to, margins included.
  int32_t maxWidth = -1;
  bool active = true;
  int32_t current = -1;   // the tool shown (or waiting to show)
  bool shown = false;
  // While set, Relay and OnTimer leave the tip alone. Hide does not clear it, so code that ends a
  // tracking tip clears it first.
  bool tracking = false;
  // Screen coordinates, kept even while no tip is tracking.
  LPoint trackPoint;
  LPoint stemPoint;       // where a balloon's stem ends, window coordinates
  bool stemUp = true;
  // The defaults work out as 500 ms to show, 5000 ms to stay up and 100 ms to move on to another
  // tool.
  uint32_t initial = kTooltipInitialMs;
  uint32_t autopop = kTooltipInitialMs * 10;
  uint32_t reshow = kTooltipInitialMs / 5;
  // Set by WM_SETFONT and never deleted here, unlike titleFont.
  PlatformGdiObject font = 0;
  PlatformGdiObject titleFont = 0;  // owned
  LRect close;                      // client coordinates; empty without TTS_CLOSE
};

bool IsBalloon(PlatformWindow w) { return (StyleOf(w) & TTS_BALLOON) != 0; }

// Text pointers below 64 K are resource ids, which tips here do not load.
std::u16string CopyText(const char16_t* text) {
  // Null falls under the same limit, so a tool or title sent without text ends up with an empty
  // string.
  if (reinterpret_cast<uintptr_t>(text) < 0x10000) return {};
  return text;
}

// Window and id together identify a tool; the same id may be used again under another window.
// Returns -1 when there is no match.
int32_t Find(const LTooltipState& s, PlatformWindow window, uint64_t id) {
  for (size_t i = 0; i < s.tools.size(); ++i)
    if (s.tools[i].window == window && s.tools[i].id == id) return static_cast<int32_t>(i);
  return -1;
}

// The pointer leads into s.tools, so it holds only until a tool is added or removed.
const LTool* FindInfo(const LTooltipState& s, const LToolInfo* info) {
  if (!info) return nullptr;
  int32_t i = Find(s, info->window, info->id);
  return i < 0 ? nullptr : &s.tools[static_cast<size_t>(i)];
}

void CopyOut(const LTool& t, LToolInfo* info) {
  if (!info) return;
  info->flags = t.flags;
  info->window = t.window;
  info->id = t.id;
  info->rect = t.rect;
  if (info->textBuffer && info->textBufferSize > 0) {
    // textBufferSize counts the terminator: a size of 5 takes 4 characters of a longer text and
    // then the zero. A size of 0 or less copies no text.
    size_t n = std::min(t.text.size(), static_cast<size_t>(info->textBufferSize - 1));
    std::copy_n(t.text.data(), n, info->textBuffer);
    info->textBuffer[n] = u'\0';
  }
}

// Installed on the windows of TTF_SUBCLASS tools so that their owner need not relay mouse
// messages. It only watches: each message still goes on to PlatformDefSubclassProc, whose result
// is returned. The last argument is the tip's handle, given when the subclass was set.
int64_t SubclassRelay(PlatformWindow window, uint32_t message, uint64_t wparam, int64_t lparam, uint64_t,
                      uint64_t tip) {
  switch (message) {
    case WM_MOUSEMOVE:
    case WM_NCMOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_NCLBUTTONDOWN:
    case WM_MOUSELEAVE:
    case WM_NCMOUSELEAVE: {
      // Lives on the stack, so the tip must read it during the send and not keep the pointer.
      LPlatformMessage m{PlatformTargetOfWindow(window), message, wparam, lparam};
      if (PlatformIsWindow(static_cast<PlatformWindow>(tip)))
        PlatformSendMessage(static_cast<PlatformWindow>(tip), TTM_RELAYEVENT, 0, reinterpret_cast<int64_t>(&m));
      break;
    }
    default:
      break;
  }
  return PlatformDefSubclassProc(window, message, wparam, lparam);
}

// Tells the tool's window, not the tip's parent, that the tip came or went. A tool whose window
// has gone is passed over.
void Notify(PlatformWindow w, const LTool& t, int32_t code) {
  if (!PlatformIsWindow(t.window)) return;
  LNotifyHeader h{w, t.id, code};
  PlatformSendMessage(t.window, WM_NOTIFY, t.id, reinterpret_cast<int64_t>(&h));
}

// Makes the bold variant of the current font on first use and caches it. WM_SETFONT drops the
// cached one, and WM_NCDESTROY deletes the last.
PlatformGdiObject TitleFont(LTooltipState* s) {
  if (!s->titleFont) {
    LLogFont lf;
    PlatformGetLogFont(FontOr(s->font), &lf);
    lf.weight = FW_BOLD;
    s->titleFont = PlatformCreateFontIndirect(lf);
  }
  return s->titleFont;
}

// Measure and Paint both take their flags from here; if they differed, text could wrap differently
// when drawn than when measured.
uint32_t TextFormat(PlatformWindow w, const LTooltipState& s) {
  uint32_t f = DT_LEFT | DT_EXPANDTABS;
  if (StyleOf(w) & TTS_NOPREFIX) f |= DT_NOPREFIX;
  if (s.maxWidth >= 0) f |= DT_WORDBREAK;
  return f;
}

// The content: title line (icon, bold title, close button) over the text.
struct LTipLayout {
  // The whole body with border and margins but without a balloon's stem, which ShowAt adds. title
  // and text are relative to the content's corner, inside border and margin.
  LSize size;
  LRect title;
  LRect text;
};

// Works out the body's size from the tool's text, the title and the close button. For example, a
// text of 100 by 16 alone gives 112 by 28: a margin of 5 and a border of 1 on each side.
LTipLayout Measure(PlatformWindow w, LTooltipState* s, const LTool& t) {
  LTipLayout l;
  PlatformDc dc = PlatformCreateDisplayDc();
  std::u16string text = t.text;
  // A maximum width of 200 leaves 190 for the text. The lower bound of 1 keeps the rectangle valid
  // when the maximum is smaller than the margins; 4000 stands in when there is no maximum.
  LRect r{0, 0, s->maxWidth >= 0 ? std::max(s->maxWidth - 2 * kMargin, 1) : 4000, 0};
  PlatformSelectObject(dc, FontOr(s->font));
  if (!text.empty()) PlatformDrawText(dc, text.data(), static_cast<int32_t>(text.size()), &r, TextFormat(w, *s) | DT_CALCRECT);
  else r.right = 0;
  int32_t width = r.Width(), height = r.Height();
  int32_t titleHeight = 0;
  if (!s->title.empty()) {
    PlatformSelectObject(dc, TitleFont(s));
    LSize ts;
    PlatformGetTextExtentPoint(dc, s->title.data(), static_cast<int32_t>(s->title.size()), &ts);
    int32_t iconWidth = s->icon != TTI_NONE ? kIconSize + 4 : 0;
    // The 4 is the gap between title and text. With an icon and a title 80 by 15, iconWidth is 20,
    // titleHeight is 16 + 4 = 20, and the body is at least 100 wide inside its margins.
    titleHeight = std::max(ts.cy, s->icon != TTI_NONE ? kIconSize : 0) + 4;
    width = std::max(width, iconWidth + ts.cx);
    l.title = {0, 0, iconWidth + ts.cx, titleHeight - 4};
  }
  PlatformDeleteDc(dc);
  bool close = (StyleOf(w) & TTS_CLOSE) && IsBalloon(w);
  if (close) width += kCloseSize + 6;
  l.text = {0, titleHeight, r.Width(), titleHeight + height};
  l.size = {width + 2 * kMargin + 2, titleHeight + height + 2 * kMargin + 2};
  // The button needs 14 + 10 + 2 = 26 pixels of height, more than a single line of a small font
  // may give.
  if (close) l.size.cy = std::max(l.size.cy, kCloseSize + 2 * kMargin + 2);
  return l;
}

// Takes down a tip that is showing or still waiting. The timers go before the early return, so a
// pending tip is cancelled too, but TTN_POP is sent only if the tip was really shown.
void Hide(PlatformWindow w, LTooltipState* s) {
  PlatformKillTimer(PlatformTargetOfWindow(w), kInitialTimer);
  PlatformKillTimer(PlatformTargetOfWindow(w), kAutopopTimer);
  bool was = s->shown;
  // Saved because current is reset before the notification, which still needs to know the tool.
  int32_t current = s->current;
  s->shown = false;
  s->current = -1;
  if (!was) return;
  PlatformShowWindow(w, SW_HIDE);
  if (current >= 0 && current < static_cast<int32_t>(s->tools.size()))
    Notify(w, s->tools[static_cast<size_t>(current)], TTN_POP);
}

// Shows the current tool's tip with its top-left (or a balloon's stem end)
// at the screen point.
void ShowAt(PlatformWindow w, LTooltipState* s, LPoint at, bool exact) {
  if (s->current < 0 || s->current >= static_cast<int32_t>(s->tools.size())) return;
  const LTool& t = s->tools[static_cast<size_t>(s->current)];
  if (t.text.empty() && s->title.empty()) return;
  LTipLayout l = Measure(w, s, t);
  int32_t cx = l.size.cx, cy = l.size.cy;
  int32_t x = at.x, y = at.y;
  const bool balloon = IsBalloon(w);
  if (balloon) {
    cy += kStem;
    // The stem leaves the body 16 px from its left edge; the body opens
    // downward unless it would leave the screen.
    int32_t screenHeight = PlatformGetSystemMetrics(SM_CYSCREEN);
    // With a total height of 42 on a screen 1080 high, a point at y 1060 would end at 1102, so the
    // body goes above it, from 1018. If there is no room above either, it opens downward after
    // all.
    s->stemUp = at.y + cy <= screenHeight || at.y - cy < 0;
    // Together with stemPoint's x of 16 this puts the stem's end on the requested point: for x 300
    // the window starts at 284.
    x = at.x - 16;
    y = s->stemUp ? at.y : at.y - cy;
    s->stemPoint = {16, s->stemUp ? 0 : cy};
  } else if (!exact && (t.flags & TTF_CENTERTIP)) {
    // A rectangle tool is measured in its window's client area, a whole-window tool in its own, so
    // the conversion to screen coordinates below must pick the matching window.
    LRect tr = t.rect;
    if (t.flags & TTF_IDISHWND) PlatformGetClientRect(static_cast<PlatformWindow>(t.id), &tr);
    LPoint bottom{(tr.left + tr.right) / 2, tr.bottom};
    PlatformClientToScreen((t.flags & TTF_IDISHWND) ? static_cast<PlatformWindow>(t.id) : t.window, &bottom);
    x = bottom.x - cx / 2;
    y = bottom.y + 2;
  }
  int32_t top = balloon && s->stemUp ? kStem : 0;
  // Cleared on every show because hit testing, clicks and painting all go by this rectangle. For a
  // balloon 200 wide with the stem on top, the button spans x 180 to 194 and y 20 to 34.
  s->close = {};
  if ((StyleOf(w) & TTS_CLOSE) && balloon)
    s->close = {cx - kMargin - 1 - kCloseSize, top + kMargin + 1, cx - kMargin - 1, top + kMargin + 1 + kCloseSize};
  if (balloon) {
    int32_t bodyTop = top, bodyBottom = top + l.size.cy;
    int32_t sx = s->stemPoint.x, sy = s->stemPoint.y;
    // Built as a list: the stem goes in at the top or at the bottom.
    std::vector<LPoint> points;
    // Runs clockwise from the top left, with corners cut by 3 pixels. Paint draws the same
    // outline, so a change of shape has to be made in both.
    points.push_back({3, bodyTop});
    if (s->stemUp) {
      points.push_back({sx, bodyTop});
      points.push_back({sx, sy});
      points.push_back({sx + 14, bodyTop});
    }
    points.push_back({cx - 3, bodyTop});
    points.push_back({cx, bodyTop + 3});
    points.push_back({cx, bodyBottom - 3});
    points.push_back({cx - 3, bodyBottom});
    if (!s->stemUp) {
      points.push_back({sx + 14, bodyBottom});
      points.push_back({sx, sy});
      points.push_back({sx, bodyBottom});
    }
    points.push_back({3, bodyBottom});
    points.push_back({0, bodyBottom - 3});
    points.push_back({0, bodyTop + 3});
    PlatformSetWindowPolygonRegion(w, points.data(), static_cast<int32_t>(points.size()), false);
  }
  // Remembered so that moving or resizing a visible tip does not send TTN_SHOW again.
  bool wasShown = s->shown;
  s->shown = true;
  PlatformSetWindowPos(w, kWindowTopmost, x, y, cx, cy, SWP_NOACTIVATE | SWP_SHOWWINDOW | SWP_NOOWNERZORDER);
  PlatformInvalidateRect(w, nullptr, true);
  if (!wasShown) Notify(w, t, TTN_SHOW);
}

// The tool under a point of a window's client area.
int32_t ToolAt(const LTooltipState& s, PlatformWindow window, LPoint client) {
  for (size_t i = 0; i < s.tools.size(); ++i) {
    const LTool& t = s.tools[i];
    if (t.flags & TTF_TRACK) continue;
    if (t.flags & TTF_IDISHWND) {
      if (static_cast<PlatformWindow>(t.id) == window) return static_cast<int32_t>(i);
      continue;
    }
    if (t.window == window && Inside(t.rect, client.x, client.y)) return static_cast<int32_t>(i);
  }
  return -1;
}

// Turns mouse messages into hover state: a move onto another tool starts a delay, while leaving
// the tools, a click or a leave message hides the tip.
void Relay(PlatformWindow w, LTooltipState* s, const LPlatformMessage& m) {
  if (s->tracking) return;
  PlatformWindow from = PlatformWindowOfTarget(m.target);
  switch (m.message) {
    case WM_MOUSEMOVE:
    case WM_NCMOUSEMOVE: {
      LPoint p{PointX(m.lparam), PointY(m.lparam)};
      // WM_MOUSEMOVE carries client coordinates but WM_NCMOUSEMOVE carries screen ones, and ToolAt
      // expects client.
      if (m.message == WM_NCMOUSEMOVE) PlatformScreenToClient(from, &p);
      // A deactivated control finds no tool, so a move then counts as leaving.
      int32_t tool = s->active ? ToolAt(*s, from, p) : -1;
      // Movement within one tool neither restarts the delay nor moves the tip; movement outside
      // every tool ends here too, as both are -1.
      if (tool == s->current) return;
      bool wasShown = s->shown;
      if (tool < 0) {
        Hide(w, s);
        return;
      }
      // From one tool to the next while a tip shows: the reshow delay.
      if (wasShown) {
        PlatformShowWindow(w, SW_HIDE);
        // current still names the old tool here, so TTN_POP goes to the one being left.
        Notify(w, s->tools[static_cast<size_t>(s->current)], TTN_POP);
        s->shown = false;
      }
      // Otherwise the old tip's autopop could fire during the new tool's turn and hide it early.
      PlatformKillTimer(PlatformTargetOfWindow(w), kAutopopTimer);
      s->current = tool;
      PlatformSetTimer(PlatformTargetOfWindow(w), kInitialTimer, wasShown ? s->reshow : s->initial, nullptr);
      return;
    }
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_NCLBUTTONDOWN:
    case WM_MOUSELEAVE:
    case WM_NCMOUSELEAVE:
      Hide(w, s);
      return;
    default:
      return;
  }
}

// Killing the timer first makes each delay fire once, since a window timer repeats until it is
// killed.
void OnTimer(PlatformWindow w, LTooltipState* s, uint64_t id) {
  PlatformKillTimer(PlatformTargetOfWindow(w), id);
  if (id == kAutopopTimer) {
    if (!s->tracking) Hide(w, s);
    return;
  }
  if (id != kInitialTimer || s->tracking || s->current < 0) return;
  // The pointer is read now, not when the delay began, as it may have moved within the tool. With
  // a cursor 32 high the tip goes 21 pixels below it, unless TTF_CENTERTIP picks another place.
  LPoint cursor;
  PlatformGetCursorPos(&cursor);
  // Below the pointer, clear of the cursor's image.
  ShowAt(w, s, {cursor.x, cursor.y + PlatformGetSystemMetrics(SM_CYCURSOR) * 2 / 3}, false);
  // ShowAt shows nothing for a tool without text or title, and then there is nothing to time out.
  if (s->shown) PlatformSetTimer(PlatformTargetOfWindow(w), kAutopopTimer, s->autopop, nullptr);
}

// Any icon other than TTI_INFO and TTI_WARNING is drawn as the error mark; Paint does not call
// this for TTI_NONE.
void DrawIcon(PlatformDc dc, uint64_t icon, int32_t x, int32_t y) {
  const uint32_t colour = icon == TTI_INFO ? 0xD77800 : icon == TTI_WARNING ? 0x00B9FF : 0x2311E8;
  PlatformGdiObject oldBrush = PlatformSelectObject(dc, SharedBrush(colour));
  PlatformGdiObject oldPen = PlatformSelectObject(dc, SharedPen(colour));
  PlatformEllipse(dc, x, y, x + kIconSize, y + kIconSize);
  PlatformSelectObject(dc, oldBrush);
  PlatformSelectObject(dc, oldPen);
  char16_t mark[2] = {icon == TTI_INFO ? u'i' : icon == TTI_WARNING ? u'!' : u'\u00D7', 0};
  LRect r{x, y, x + kIconSize, y + kIconSize};
  PlatformSetTextColor(dc, 0xFFFFFF);
  PlatformDrawText(dc, mark, 1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}

void Paint(PlatformWindow w, LTooltipState* s) {
  LControlPaint paint(w);
  PlatformDc dc = paint.dc();
  if (!dc) return;
  LRect client = paint.client();
  PlatformFillRect(dc, client, SharedBrush(kTipBack));
  if (s->current < 0 || s->current >= static_cast<int32_t>(s->tools.size())) return;
  const LTool& t = s->tools[static_cast<size_t>(s->current)];
  LTipLayout l = Measure(w, s, t);
  const bool balloon = IsBalloon(w);
  int32_t top = balloon && s->stemUp ? kStem : 0;
  LRect body{0, top, client.right, top + l.size.cy};
  PlatformGdiObject oldPen = PlatformSelectObject(dc, SharedPen(kTipBorder));
  if (balloon) {
    int32_t sx = s->stemPoint.x;
    // The last pixel inside the body: its right and bottom are exclusive, so a line drawn on them
    // would fall outside.
    int32_t b = body.bottom - 1, r = body.right - 1;
    std::vector<LPoint> edge;
    edge.push_back({3, body.top});
    if (s->stemUp) {
      edge.push_back({sx, body.top});
      edge.push_back({sx, 0});
      edge.push_back({sx + 14, body.top});
    }
    edge.push_back({r - 3, body.top});
    edge.push_back({r, body.top + 3});
    edge.push_back({r, b - 3});
    edge.push_back({r - 3, b});
    if (!s->stemUp) {
      edge.push_back({sx + 14, b});
      edge.push_back({sx, client.bottom - 1});
      edge.push_back({sx, b});
    }
    edge.push_back({3, b});
    edge.push_back({0, b - 3});
    edge.push_back({0, body.top + 3});
    // A polyline does not close itself, so the first point is repeated.
    edge.push_back({3, body.top});
    PlatformPolyline(dc, edge.data(), static_cast<int32_t>(edge.size()));
  } else {
    PlatformFrameRect(dc, body, SharedBrush(kTipBorder));
  }
  PlatformSelectObject(dc, oldPen);
  PlatformSetBkMode(dc, TRANSPARENT);
  // Border plus margin, 6 pixels in, matching what Measure adds on each side.
  const int32_t x0 = body.left + 1 + kMargin, y0 = body.top + 1 + kMargin;
  if (!s->title.empty()) {
    int32_t x = x0;
    if (s->icon != TTI_NONE) {
      DrawIcon(dc, s->icon, x, y0);
      x += kIconSize + 4;
    }
    PlatformGdiObject oldFont = PlatformSelectObject(dc, TitleFont(s));
    PlatformSetTextColor(dc, 0x333333);
    LRect r{x, y0, x + l.title.Width(), y0 + l.title.Height() + 4};
    std::u16string title = s->title;
    PlatformDrawText(dc, title.data(), static_cast<int32_t>(title.size()), &r, DT_LEFT | DT_SINGLELINE | DT_NOPREFIX);
    PlatformSelectObject(dc, oldFont);
  }
  if (s->close.right > s->close.left) {
    PlatformGdiObject pen = PlatformSelectObject(dc, SharedPen(0x555555));
    const LRect& c = s->close;
    // A line leaves out its end pixel, hence the uneven offsets: for a button from x 180 to 194,
    // both strokes cover 183 to 190.
    PlatformMoveTo(dc, c.left + 3, c.top + 3, nullptr);
    PlatformLineTo(dc, c.right - 3, c.bottom - 3);
    PlatformMoveTo(dc, c.right - 4, c.top + 3, nullptr);
    PlatformLineTo(dc, c.left + 2, c.bottom - 3);
    PlatformSelectObject(dc, pen);
  }
  PlatformGdiObject oldFont = PlatformSelectObject(dc, FontOr(s->font));
  PlatformSetTextColor(dc, kTipText);
  LRect r{x0 + l.text.left, y0 + l.text.top, x0 + l.text.right, y0 + l.text.bottom};
  std::u16string text = t.text;
  PlatformDrawText(dc, text.data(), static_cast<int32_t>(text.size()), &r, TextFormat(w, *s));
  PlatformSelectObject(dc, oldFont);
}

// Must choose the target window and the subclass id, the tip's handle, just as TTM_ADDTOOLW does,
// or the subclass is not found.
void Unsubclass(PlatformWindow w, const LTool& t) {
  if (!(t.flags & TTF_SUBCLASS)) return;
  PlatformWindow target = (t.flags & TTF_IDISHWND) ? static_cast<PlatformWindow>(t.id) : t.window;
  if (PlatformIsWindow(target)) PlatformRemoveWindowSubclass(target, &SubclassRelay, w);
}

}  // namespace

int64_t TooltipProc(PlatformWindow w, uint32_t message, uint64_t wparam, int64_t lparam) {
  // Not there until WM_NCCREATE has attached it, hence the null checks below.
  LTooltipState* s = StateOf<LTooltipState>(w);
  switch (message) {
    case WM_NCCREATE:
      AttachState<LTooltipState>(w);
      return PlatformDefWindowProc(w, message, wparam, lparam);
    case WM_DESTROY:
      if (s) {
        // Taken off while the tip still exists, so the tools' windows stop relaying to a handle
        // about to go.
        for (const LTool& t : s->tools) Unsubclass(w, t);
        PlatformKillTimer(PlatformTargetOfWindow(w), kInitialTimer);
        PlatformKillTimer(PlatformTargetOfWindow(w), kAutopopTimer);
      }
      return PlatformDefWindowProc(w, message, wparam, lparam);
    case WM_NCDESTROY:
      // The handle is kept in the state, so the font has to go before DetachState.
      if (s && s->titleFont) PlatformDeleteObject(s->titleFont);
      DetachState<LTooltipState>(w);
      return PlatformDefWindowProc(w, message, wparam, lparam);
    case WM_SETFONT:
      if (s) {
        s->font = static_cast<PlatformGdiObject>(wparam);
        // The bold font was derived from the old font; TitleFont builds a new one when next
        // needed.
        if (s->titleFont) PlatformDeleteObject(s->titleFont);
        s->titleFont = 0;
      }
      return 0;
    case WM_GETFONT:
      return s ? static_cast<int64_t>(s->font) : 0;
    case WM_NCHITTEST:
      // Only a close button makes a tip take the mouse.
      return (s && s->close.right > s->close.left) ? HTCLIENT : HTTRANSPARENT;
    case WM_LBUTTONDOWN:
      if (s && Inside(s->close, PointX(lparam), PointY(lparam))) {
        // Cleared along with the hide, or Relay would go on ignoring the pointer with no tip up.
        s->tracking = false;
        Hide(w, s);
      }
      return 0;
    case WM_MOUSEACTIVATE:
      return kNoActivate;
    case WM_TIMER:
      if (s) OnTimer(w, s, wparam);
      return 0;
    case WM_ERASEBKGND:
      // Paint fills the whole client area itself, so a separate erase would only add flicker.
      return 1;
    case WM_PAINT:
      if (s) Paint(w, s);
      else PlatformDefWindowProc(w, message, wparam, lparam);
      return 0;
    default:
      break;
  }
  if (!s) return PlatformDefWindowProc(w, message, wparam, lparam);
  auto* info = reinterpret_cast<LToolInfo*>(lparam);
  switch (message) {
    case TTM_ACTIVATE:
      s->active = wparam != 0;
      // Deactivating ends hover tips only; a tracking tip stays until its owner ends it.
      if (!s->active && !s->tracking) Hide(w, s);
      return 0;
    case TTM_SETDELAYTIME: {
      const bool byDefault = static_cast<int32_t>(lparam) < 0;
      const uint32_t ms = byDefault ? kTooltipInitialMs : static_cast<uint32_t>(lparam);
      // One value sets all three: 1000 gives 1000 to show, 10000 to stay and 200 between tools,
      // and a negative value gives 500, 5000 and 100.
      if (wparam == TTDT_AUTOMATIC) {
        s->initial = ms;
        s->autopop = ms * 10;
        s->reshow = ms / 5;
      } else if (wparam == TTDT_INITIAL) {
        s->initial = ms;
      } else if (wparam == TTDT_AUTOPOP) {
        s->autopop = byDefault ? kTooltipInitialMs * 10 : ms;
      } else if (wparam == TTDT_RESHOW) {
        s->reshow = byDefault ? kTooltipInitialMs / 5 : ms;
      }
      return 0;
    }
    case TTM_GETDELAYTIME:
      return wparam == TTDT_INITIAL || wparam == TTDT_AUTOMATIC ? s->initial
             : wparam == TTDT_AUTOPOP                          ? s->autopop
                                                               : s->reshow;
    case TTM_ADDTOOLW: {
      if (!info) return 0;
      LTool t{info->flags, info->window, info->id, info->rect, CopyText(info->text)};
      int32_t i = Find(*s, t.window, t.id);
      // Adding a known window and id again replaces the tool in place, so the list does not grow
      // and current stays right.
      if (i >= 0) s->tools[static_cast<size_t>(i)] = t;
      else s->tools.push_back(t);
      if (t.flags & TTF_SUBCLASS) {
        PlatformWindow target = (t.flags & TTF_IDISHWND) ? static_cast<PlatformWindow>(t.id) : t.window;
        // The tip's handle serves both as the subclass id, which Unsubclass uses, and as the value
        // SubclassRelay gets back.
        PlatformSetWindowSubclass(target, &SubclassRelay, w, w);
      }
      return 1;
    }
    case TTM_DELTOOLW: {
      int32_t i = info ? Find(*s, info->window, info->id) : -1;
      if (i < 0) return 0;
      // Hidden before the erase, while the index still leads to the tool that TTN_POP is for.
      if (i == s->current) {
        s->tracking = false;
        Hide(w, s);
      } else if (s->current > i) {
        // The tools after the removed one move down a place: with current 3, removing 1 makes it
        // 2.
        --s->current;
      }
      LTool gone = s->tools[static_cast<size_t>(i)];
      s->tools.erase(s->tools.begin() + i);
      bool stillUsed = false;
      for (const LTool& t : s->tools) stillUsed |= (t.flags & TTF_SUBCLASS) && t.window == gone.window;
      if (!stillUsed) Unsubclass(w, gone);
      return 0;
    }
    case TTM_NEWTOOLRECTW: {
      int32_t i = info ? Find(*s, info->window, info->id) : -1;
      // A tip already up is not moved; the new rectangle counts from the next lookup or show.
      if (i >= 0) s->tools[static_cast<size_t>(i)].rect = info->rect;
      return 0;
    }
    case TTM_UPDATETIPTEXTW: {
      int32_t i = info ? Find(*s, info->window, info->id) : -1;
      if (i < 0) return 0;
      s->tools[static_cast<size_t>(i)].text = CopyText(info->text);
      if (i == s->current && s->shown) {
        // The tip keeps its place and takes the new text's size.
        LRect r;
        PlatformGetWindowRect(w, &r);
        if (s->tracking) ShowAt(w, s, s->trackPoint, true);
        else ShowAt(w, s, {r.left, r.top}, true);
      }
      return 0;
    }
    case TTM_GETTEXTW: {
      const LTool* t = FindInfo(*s, info);
      if (t) CopyOut(*t, info);
      // The full length of the text, even when the buffer took only part of it.
      return t ? static_cast<int64_t>(t->text.size()) : 0;
    }
    case TTM_GETTOOLCOUNT:
      return static_cast<int64_t>(s->tools.size());
    case TTM_GETCURRENTTOOLW:
      // A tool still waiting out its delay does not count as current here. A null info skips the
      // copy but still gets 1 when a tip is up.
      if (s->current < 0 || !s->shown) return 0;
      CopyOut(s->tools[static_cast<size_t>(s->current)], info);
      return 1;
    case TTM_RELAYEVENT:
      if (lparam) Relay(w, s, *reinterpret_cast<const LPlatformMessage*>(lparam));
      return 0;
    case TTM_TRACKACTIVATE: {
      int32_t i = info ? Find(*s, info->window, info->id) : -1;
      if (!wparam) {
        // Without a known tool this ends whichever tip is tracking; naming a tool other than the
        // tracked one changes nothing.
        if (s->tracking && (i < 0 || i == s->current)) {
          s->tracking = false;
          Hide(w, s);
        }
        return 0;
      }
      if (i < 0) return 0;
      // A hover delay still running must not act on the tip once it is tracking.
      PlatformKillTimer(PlatformTargetOfWindow(w), kInitialTimer);
      PlatformKillTimer(PlatformTargetOfWindow(w), kAutopopTimer);
      // Hiding first sends TTN_POP for the old tool and clears shown, so ShowAt sends TTN_SHOW for
      // the new one.
      if (s->shown && s->current != i) Hide(w, s);
      s->current = i;
      s->tracking = true;
      ShowAt(w, s, s->trackPoint, true);
      return 0;
    }
    case TTM_TRACKPOSITION:
      // Stored even when nothing is tracking, so a position sent before TTM_TRACKACTIVATE is where
      // the tip first appears.
      s->trackPoint = {PointX(lparam), PointY(lparam)};
      if (s->tracking && s->shown) ShowAt(w, s, s->trackPoint, true);
      return 0;
    case TTM_SETMAXTIPWIDTH: {
      int32_t old = s->maxWidth;
      s->maxWidth = static_cast<int32_t>(lparam);
      return old;
    }
    case TTM_GETMAXTIPWIDTH:
      return s->maxWidth;
    case TTM_SETTITLEW:
      s->title = CopyText(reinterpret_cast<const char16_t*>(lparam));
      // No title means no icon, and values above TTI_ERROR are brought down to it.
      s->icon = s->title.empty() ? TTI_NONE : std::min<uint64_t>(wparam, TTI_ERROR);
      if (s->shown) PlatformInvalidateRect(w, nullptr, true);
      return 1;
    case TTM_POP:
      // Ends a tracking tip as well as a hover tip, and lets the pointer work again.
      s->tracking = false;
      Hide(w, s);
      return 0;
    case TTM_UPDATE:
      if (s->shown) PlatformInvalidateRect(w, nullptr, true);
      return 0;
    default:
      return PlatformDefWindowProc(w, message, wparam, lparam);
  }
}

}  // namespace controls
