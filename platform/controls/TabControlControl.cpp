// "SysTabControl32": tabs as wide as their text, left to right.
#include <algorithm>
#include <string>
#include <vector>

#include "platform/SystemMetrics.h"
#include "platform/controls/ControlCommon.h"
#include "platform/controls/TabControl.h"

namespace controls {
namespace {

// Holds the tabs, the selected index and the font of one window in an LTabState, and answers the
// tab messages from it. TabControlProc attaches the state at WM_NCCREATE and drops it at
// WM_NCDESTROY. No layout is cached: TabRects measures the tabs anew for painting, clicks and
// TCM_GETITEMRECT, so a change of text or font needs only a repaint. The control paints the page
// background but does not manage what lies on it; the parent switches pages on TCN_SELCHANGE and
// gets the page area from TCM_ADJUSTRECT.
constexpr int32_t kTabHeight = 22;
constexpr int32_t kTabPadding = 12;
constexpr uint32_t kTabFace = 0xF0F0F0;
constexpr uint32_t kSelectedFace = 0xFFFFFF;

struct LTab {
  std::u16string text;
  int64_t param = 0;
};

struct LTabState {
  std::vector<LTab> tabs;
  // An index into tabs, or -1 for none. Inserting and deleting adjust it so that it keeps naming
  // the same tab.
  int32_t selected = -1;
  PlatformGdiObject font = 0;
};

// Returns one rectangle for each tab, in the same order, so an index into one serves for the
// other. Texts 30 and 50 pixels wide give 2 to 56 and 56 to 130.
std::vector<LRect> TabRects(const LTabState& s) {
  std::vector<LRect> rects;
  PlatformDc dc = PlatformCreateDisplayDc();
  PlatformSelectObject(dc, FontOr(s.font));
  // Starting at 2, like the top edge of 2, leaves room for the selected tab to grow by 2 pixels
  // without leaving the client area.
  int32_t x = 2;
  for (const LTab& t : s.tabs) {
    std::u16string shown = PlatformShownText(t.text);
    LSize size;
    PlatformGetTextExtentPoint(dc, shown.data(), static_cast<int32_t>(shown.size()), &size);
    rects.push_back({x, 2, x + size.cx + 2 * kTabPadding, kTabHeight});
    x = rects.back().right;
  }
  PlatformDeleteDc(dc);
  return rects;
}

// Sends synchronously and returns the parent's answer. Without a parent the answer is 0, which
// lets a selection change go ahead.
int64_t Notify(PlatformWindow w, int32_t code) {
  PlatformWindow parent = ParentOf(w);
  if (!parent) return 0;
  LNotifyHeader h{w, static_cast<uint64_t>(PlatformGetWindowLong(w, GWLP_ID)), code};
  return PlatformSendMessage(parent, WM_NOTIFY, h.id, reinterpret_cast<int64_t>(&h));
}

void Paint(PlatformWindow w, const LTabState& s) {
  LControlPaint paint(w);
  PlatformDc dc = paint.dc();
  if (!dc) return;
  const LRect c = paint.client();
  PlatformFillRect(dc, c, ControlBrush(w, dc, WM_CTLCOLORSTATIC, COLOR_BTNFACE));
  // The page and its frame are painted before the tabs, because the selected tab has to cover a
  // piece of the frame's top line.
  const LRect page{c.left, kTabHeight, c.right, c.bottom};
  PlatformFillRect(dc, page, SharedBrush(kSelectedFace));
  PlatformFrameRect(dc, page, SharedBrush(kBorderColour));
  PlatformGdiObject old = PlatformSelectObject(dc, FontOr(s.font));
  PlatformSetBkMode(dc, TRANSPARENT);
  const std::vector<LRect> rects = TabRects(s);
  for (size_t i = 0; i < rects.size(); ++i) {
    const bool selected = static_cast<int32_t>(i) == s.selected;
    // The selected tab stands 2 pixels taller and opens into the page.
    LRect r = rects[i];
    if (selected) r = {r.left - 2, r.top - 2, r.right + 2, r.bottom + 1};
    PlatformFillRect(dc, r, SharedBrush(selected ? kSelectedFace : kTabFace));
    PlatformFrameRect(dc, {r.left, r.top, r.right, r.bottom - (selected ? 1 : 0)}, SharedBrush(kBorderColour));
    // The enlarged tab ends at 23, so this fills rows 21 and 22 inside its sides: the tab's own
    // bottom line and the page's top line. Without it a line would separate tab and page.
    if (selected) PlatformFillRect(dc, {r.left + 1, r.bottom - 2, r.right - 1, r.bottom}, SharedBrush(kSelectedFace));
    std::u16string text = s.tabs[i].text;
    PlatformDrawText(dc, text.data(), static_cast<int32_t>(text.size()), &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  }
  PlatformSelectObject(dc, old);
}

}  // namespace

int64_t TabControlProc(PlatformWindow w, uint32_t message, uint64_t wparam, int64_t lparam) {
  LTabState* s = StateOf<LTabState>(w);
  switch (message) {
    case WM_NCCREATE:
      AttachState<LTabState>(w);
      return PlatformDefWindowProc(w, message, wparam, lparam);
    case WM_NCDESTROY:
      DetachState<LTabState>(w);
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
    case WM_SETFONT:
      s->font = static_cast<PlatformGdiObject>(wparam);
      PlatformInvalidateRect(w, nullptr, true);
      return 0;
    case WM_GETFONT:
      return static_cast<int64_t>(s->font);
    case WM_LBUTTONDOWN: {
      const std::vector<LRect> rects = TabRects(*s);
      for (size_t i = 0; i < rects.size(); ++i) {
        // A click on the tab already selected is passed over, so it brings no notification.
        if (!Inside(rects[i], PointX(lparam), PointY(lparam)) || static_cast<int32_t>(i) == s->selected) continue;
        if (Notify(w, TCN_SELCHANGING) != 0) return 0;  // the parent keeps the page
        // The selection changes between the two notifications: TCM_GETCURSEL gives the old tab
        // during TCN_SELCHANGING and the new one during TCN_SELCHANGE.
        s->selected = static_cast<int32_t>(i);
        PlatformInvalidateRect(w, nullptr, true);
        Notify(w, TCN_SELCHANGE);
        return 0;
      }
      return 0;
    }
    case TCM_GETITEMCOUNT:
      return static_cast<int64_t>(s->tabs.size());
    case TCM_GETITEMW: {
      auto* out = reinterpret_cast<LTabItemText*>(lparam);
      if (!out || wparam >= s->tabs.size()) return -1;
      const std::u16string& text = s->tabs[wparam].text;
      out->param = s->tabs[wparam].param;
      if (out->text && out->textMax > 0) {
        // textMax counts the terminator: with 4, "General" is copied as "Gen".
        const size_t n = std::min<size_t>(text.size(), static_cast<size_t>(out->textMax - 1));
        std::copy(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n), out->text);
        out->text[n] = u'\0';
      }
      // The full length, even when the copy was cut short, so a caller can tell that its buffer
      // was too small.
      return static_cast<int64_t>(text.size());
    }
    case TCM_INSERTITEMW: {
      auto* item = reinterpret_cast<const LTabControlItem*>(lparam);
      if (!item) return -1;
      // An index past the end appends, and the index really used is returned.
      const size_t at = std::min<size_t>(wparam, s->tabs.size());
      LTab tab;
      if ((item->mask & TCIF_TEXT) && item->text) tab.text = item->text;
      if (item->mask & TCIF_PARAM) tab.param = item->param;
      s->tabs.insert(s->tabs.begin() + static_cast<std::ptrdiff_t>(at), tab);
      // With nothing selected, tab 0 becomes selected wherever the new tab went. Otherwise an
      // insertion at or before the selected tab moves the index along: inserting at 1 with 2
      // selected gives 3. The parent is not notified.
      if (s->selected < 0) s->selected = 0;
      else if (static_cast<size_t>(s->selected) >= at && s->tabs.size() > 1) ++s->selected;
      PlatformInvalidateRect(w, nullptr, true);
      return static_cast<int64_t>(at);
    }
    case TCM_DELETEITEM: {
      if (wparam >= s->tabs.size()) return 0;
      s->tabs.erase(s->tabs.begin() + static_cast<std::ptrdiff_t>(wparam));
      const auto index = static_cast<int32_t>(wparam);
      if (s->selected == index) s->selected = -1;  // no tab until one is selected again
      else if (s->selected > index) --s->selected;
      PlatformInvalidateRect(w, nullptr, true);
      return 1;
    }
    case TCM_DELETEALLITEMS:
      s->tabs.clear();
      s->selected = -1;
      PlatformInvalidateRect(w, nullptr, true);
      return 1;
    case TCM_GETCURSEL:
      return s->selected;
    case TCM_SETCURSEL: {
      const int32_t old = s->selected;
      // A bad index leaves the selection alone. The -1 is also what a successful call returns when
      // no tab was selected before.
      if (wparam >= s->tabs.size()) return -1;
      s->selected = static_cast<int32_t>(wparam);
      PlatformInvalidateRect(w, nullptr, true);
      return old;
    }
    case TCM_GETITEMRECT: {
      const std::vector<LRect> rects = TabRects(*s);
      if (wparam >= rects.size() || !lparam) return 0;
      *reinterpret_cast<LRect*>(lparam) = rects[wparam];
      return 1;
    }
    case TCM_ADJUSTRECT: {
      auto* r = reinterpret_cast<LRect*>(lparam);
      if (!r) return 0;
      // A true wparam goes the other way, from a page area to the control's rectangle. A control
      // of 0, 0, 300, 200 has the page 4, 26, 296, 196, and that page gives the control's
      // rectangle back.
      if (wparam) *r = {r->left - 4, r->top - kTabHeight - 4, r->right + 4, r->bottom + 4};
      else *r = {r->left + 4, r->top + kTabHeight + 4, r->right - 4, r->bottom - 4};
      return 0;
    }
    default:
      return PlatformDefWindowProc(w, message, wparam, lparam);
  }
}

}  // namespace controls
