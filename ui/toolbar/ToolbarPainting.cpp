// The tabbed toolbar's size and its tab row: metrics in the owner's dialog
// units, tabs that shrink and then move into the hidden-tabs menu, the
// Menu tab, and the fixed controls at the right end.
#include <algorithm>

#include "platform/WindowConstants.h"
#include "ui/draw/DrawContext.h"
#include "ui/toolbar/TabbedToolbar.h"
#include "ui/toolbar/ToolbarPaint.h"

namespace {

constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kSecondary = 0xCDCDCD;
constexpr uint32_t kItemRowFlat = 0x4B4B4B;
constexpr uint32_t kBoxPen = 0x707070;

// Values are COLORREFs with red in the low byte, so 0xFF8900 is a blue. The classic look uses the
// first four: outline, cut corners and the two gradient ends. The other look fills with flat and
// takes a fixed outline colour.
struct LTabColours {
  uint32_t outline, chamfer, top, bottom, flat;
};
constexpr LTabColours kCurrentSet{0x5C5C5C, 0x5C5C5C, 0x4B4B4B, 0x4B4B4B, 0x4B4B4B};
constexpr LTabColours kHoverSet{0xFF8900, 0xFFBE7D, 0xE38323, 0xFFAA55, 0xCA7919};
constexpr LTabColours kMenuSet{0x376318, 0x889F76, 0x2A7A26, 0x45CA6B, 0x467321};

}  // namespace

// Everything is derived from the dialog units behind H and V, so this has to run again when those
// change. tabTop plus tabHeight equals tabRowHeight, which makes a tab end exactly at the bottom
// of its row.
void LTabbedToolbar::UpdateMetrics() {
  metrics.labelBand = V(15);
  metrics.tabRowHeight = V(16);
  metrics.itemRowHeight = metrics.labelBand + V(16);
  metrics.tabTop = V(1);
  metrics.tabHeight = metrics.tabRowHeight - V(1);
  metrics.minTabWidth = H(37);
  metrics.tabGap = H(2);
  // Zeroing the handle makes NameWidth fall back to font. The widths kept so far belong to the old
  // font, hence the reset that follows.
  if (tabFont) PlatformDeleteObject(tabFont), tabFont = 0;
  ForgetTextMeasures();
}

// Marks each kept measure with -1, meaning not measured. A name or font changed without this call
// would go on being laid out with its old width.
void LTabbedToolbar::ForgetTextMeasures() {
  menuWordWidth = betaWordWidth = -1;
  for (LToolbarTab& tab : tabs) {
    tab.nameWidth = -1;
    for (LToolbarItem& item : tab.items) item.labelWidth = item.labelHeight = item.labelHeightFor = -1;
  }
}

// Painting measures every name many times while fitting the tabs: each is
// measured once and kept.
int32_t LTabbedToolbar::TabNameWidth(int32_t index) const {
  // The cast lets a const method fill the kept width. The index is not checked here, so callers
  // must pass a valid one.
  auto& tab = const_cast<LToolbarTab&>(tabs[static_cast<size_t>(index)]);
  if (tab.nameWidth < 0) tab.nameWidth = NameWidth(tab.name);
  return tab.nameWidth;
}

int32_t LTabbedToolbar::MenuWordWidth() const {
  auto* self = const_cast<LTabbedToolbar*>(this);
  if (self->menuWordWidth < 0) self->menuWordWidth = NameWidth(u"Menu");
  return self->menuWordWidth;
}

int32_t LTabbedToolbar::GetHeight() const {
  return IsCollapsed() ? metrics.tabRowHeight : metrics.tabRowHeight + metrics.itemRowHeight;
}

int32_t LTabbedToolbar::GetItemRowHeight() const { return IsCollapsed() ? 0 : metrics.itemRowHeight; }

int32_t LTabbedToolbar::NameWidth(const std::u16string& name) const {
  // Measured in a context of our own, so the width is known outside paints.
  static PlatformDc measure = PlatformCreateCompatibleDc(0);
  // The scope takes the font out of the shared measuring context on return, so UpdateMetrics can
  // delete tabFont without it still being selected here.
  LToolbarFontScope scope(measure, tabFont ? tabFont : font);
  std::u16string copy = name;
  // DT_CALCRECT draws nothing and shrinks this oversized rectangle to the text, so its width
  // becomes the answer.
  LRect r{0, 0, 32767, 32767};
  if (copy.empty()) return 0;
  PlatformDrawText(measure, copy.data(), static_cast<int32_t>(copy.size()), &r, DT_CALCRECT | DT_NOPREFIX | DT_SINGLELINE);
  return r.right - r.left;
}

// Gives the width after shrinking, and 0 for an index out of range. With a name 40 wide,
// minTabWidth 60 and H(1) of 2, an unshrunk tab is max(48, 60) + 4 = 64. The Menu tab is the sum
// of its icon, word, arrow and margins, and ignores shrink.
int32_t LTabbedToolbar::MeasureTab(int32_t index) const {
  if (index < 0 || index >= TabCount()) return 0;
  const LToolbarTab& tab = tabs[static_cast<size_t>(index)];
  if (index == 0) return H(10) + 2 * H(6) + MenuWordWidth() + 2 * H(4) + H(4) + 1;
  return std::max(TabNameWidth(index) + 8, metrics.minTabWidth) + 2 * H(1) - tab.shrink;
}

int32_t LTabbedToolbar::MeasureTabs() const {
  int32_t sum = 0;
  for (int32_t i = 0; i < TabCount(); ++i) {
    if (!tabs[static_cast<size_t>(i)].Shown()) continue;
    sum += MeasureTab(i);
    if (i != TabCount() - 1) sum += metrics.tabGap;
  }
  return sum;
}

// Fits the tabs into limit in three passes: shrink from the right, drop from the right, then bring
// back what still fits. It starts by clearing its own earlier results, because MeasureTabs depends
// on them; kTabHidden is left as it was.
void LTabbedToolbar::FitTabs(int32_t limit) {
  for (LToolbarTab& tab : tabs) tab.shrink = 0, tab.flags &= static_cast<uint8_t>(~kTabNoRoom);
  int32_t excess = MeasureTabs() - limit;
  for (int32_t i = TabCount() - 1; i >= 1 && excess >= 1; --i) {
    LToolbarTab& tab = tabs[static_cast<size_t>(i)];
    if (!tab.Shown() || tab.name.empty()) continue;
    // Slack is what a tab can lose and still hold its name plus 8 pixels. A 64 wide tab with a 40
    // wide name can give 16; for an excess of 20, the remaining 4 is asked of the next tab to the
    // left. The Menu tab is outside this loop and keeps its width.
    const int32_t slack = MeasureTab(i) - TabNameWidth(i) - 8;
    const int32_t give = std::max(0, std::min(excess, slack));
    tab.shrink = give;
    excess -= give;
  }
  for (int32_t i = TabCount() - 1; i >= 0 && MeasureTabs() > limit; --i) {
    LToolbarTab& tab = tabs[static_cast<size_t>(i)];
    if (tab.Shown()) tab.flags |= kTabNoRoom;
  }
  // Dropping a wide tab can leave room for a narrower one further right. With limit 200, 120 in
  // use, gap 4 and dropped tabs of 90 and 50, the first would need 214 and stays out, while the
  // second needs 174 and returns.
  for (int32_t i = 0; i < TabCount(); ++i) {
    LToolbarTab& tab = tabs[static_cast<size_t>(i)];
    if (!(tab.flags & kTabNoRoom) || (tab.flags & kTabHidden)) continue;
    if (MeasureTabs() + MeasureTab(i) + metrics.tabGap < limit) tab.flags &= static_cast<uint8_t>(~kTabNoRoom);
  }
}

int64_t LTabbedToolbar::WindowProc(PlatformWindow window, uint32_t message, uint64_t wparam, int64_t lparam) {
  if (message == WM_ERASEBKGND) return 1;  // Draw covers every pixel
  return LControl::WindowProc(window, message, wparam, lparam);
}

// The order matters: the room is worked out first, FitTabs settles widths and flags, DrawTabRow
// places tabs by them, and DrawFixedControls uses the flags, tabAreaRight and the size of
// expandRect. tabOverflowShown still holds the previous paint's result when the room is computed.
void LTabbedToolbar::Draw(LDrawContext& context) {
  const bool classic = Classic();
  const uint32_t background = classic ? 0x303030 : 0x202020;
  PlatformSetBkMode(context.hdc, TRANSPARENT);
  context.FillRectGdi(background, 0, 0, width, metrics.tabRowHeight);
  if (!IsCollapsed()) context.FillRectGdi(classic ? background : kItemRowFlat, 0, metrics.tabRowHeight, width,
                                          std::max(0, height - metrics.tabRowHeight));

  // The room the tabs may take.
  int32_t right = width - (H(2) + H(2) + H(6) + V(10));
  if (tabOverflowShown) right -= V(10) + H(2);
  if (compactForm) {
    const int32_t h = metrics.tabRowHeight - 2 * H(2);
    int32_t w = H(68);
    // The wide button with text is used only if the tabs leave more than H(68) free; otherwise it
    // becomes a square of side h.
    expandTextFits = H(68) < width - MeasureTabs() - metrics.tabGap;
    if (!expandTextFits) w = h;
    // Only the size counts here; DrawFixedControls moves the rectangle to its real x.
    expandRect = {0, H(2), w, H(2) + h};
    right -= H(2) + w + H(2);
  }
  tabAreaRight = right;
  ToolbarLine(context, classic ? 0x5C5C5C : 0xA0A0A0,
              {{0, metrics.tabRowHeight - 1}, {width, metrics.tabRowHeight - 1}});
  {
    LToolbarFontScope fontScope(context.hdc, font);
    FitTabs(right);
    DrawTabRow(context);
    DrawFixedControls(context);
  }
  // Both anchors share an x, the right edge less the expand button if there is one. The overflow
  // anchor drops below the item row while that row is open.
  helpMenuAnchor = {width - (compactForm ? expandRect.right - expandRect.left : 0), metrics.tabRowHeight};
  overflowAnchor = {helpMenuAnchor.x, IsCollapsed() ? metrics.tabRowHeight : metrics.tabRowHeight + metrics.itemRowHeight};
  if (!IsCollapsed()) LayoutItems(context, currentTab);
}

// Places the shown tabs from left to right and stores x and width in each. Tabs that are not shown
// are skipped before the store, so their fields keep older values.
void LTabbedToolbar::DrawTabRow(LDrawContext& context) {
  const bool classic = Classic();
  const int32_t tabTop = metrics.tabTop, tabHeight = metrics.tabHeight;
  int32_t x = -1;
  int32_t lastRight = 0;
  for (int32_t i = 0; i < TabCount(); ++i) {
    LToolbarTab& tab = tabs[static_cast<size_t>(i)];
    if (!tab.Shown()) continue;
    tab.x = x < 0 ? metrics.tabGap : lastRight + metrics.tabGap;
    tab.width = MeasureTab(i);
    x = tab.x;
    lastRight = tab.x + tab.width;
    const bool current = i == currentTab;
    const bool hovered = i == hoverTab;
    const LTabColours* set = nullptr;
    // Current wins over hovered, and hovered over the Menu tab's own colours. Any other tab gets
    // no face, just its name on the row background.
    if (current) set = &kCurrentSet;
    else if (hovered) set = &kHoverSet;
    else if (i == 0) set = &kMenuSet;
    if (set) {
      const uint32_t outline = classic ? set->outline : 0xA0A0A0;
      if (classic) {
        // The current tab's face is 2 pixels taller so that it covers the line Draw put under the
        // row and joins the item row. With tabTop 2 and tabHeight 30, it fills rows 3 to 32; other
        // faces stop at 30 and leave the line at 31 visible.
        context.GradientFillV(set->top, set->bottom, x + 1, tabTop + 1, tab.width - 1,
                              tabHeight - 2 + (current ? 2 : 0));
        ToolbarLine(context, outline,
                    {{x, tabHeight}, {x, tabTop + 2}, {x + 2, tabTop}, {x + tab.width - 2, tabTop},
                     {x + tab.width, tabTop + 2}, {x + tab.width, tabHeight + 1}});
        // The cut corners repaint part of the outline in a second colour, so they must come after
        // it.
        ToolbarLine(context, set->chamfer, {{x, tabTop + 2}, {x + 2, tabTop}});
        ToolbarLine(context, set->chamfer, {{x + tab.width - 2, tabTop}, {x + tab.width, tabTop + 2}});
        if (current) {
          ToolbarPixel(context, 0x4B4B4B, x, tabHeight + 1);
          ToolbarPixel(context, 0x4B4B4B, x + tab.width, tabHeight + 1);
          ToolbarPixel(context, 0x5C5C5C, x - 1, tabHeight);
          ToolbarPixel(context, 0x5C5C5C, x + tab.width + 1, tabHeight);
        }
      } else {
        context.FillRectGdi(set->flat, x + 1, tabTop + 1, tab.width - 1, tabHeight);
        ToolbarLine(context, outline,
                    {{x, tabHeight}, {x, tabTop}, {x + tab.width, tabTop}, {x + tab.width, tabHeight + 1}});
      }
    }
    if (i == 0) {
      const uint32_t ink = hovered && !current ? 0x000000 : kWhite;
      const int32_t iconX = x + H(6) + 1;
      const int32_t iconW = H(10) - 1;
      // Sizes three bars of thickness t with gaps g. For H(10) of 20, iconW is 19 and s is 14.25,
      // so t is 3, g is (14 - 9) / 2 = 2 and total is 13. The lower bound of 1 keeps the bars
      // visible at small sizes.
      const float s = static_cast<float>(iconW) * 0.75f;
      const int32_t t = std::max(1, static_cast<int32_t>(s * 4 / 18));
      const int32_t g = (static_cast<int32_t>(s) - 3 * t) / 2;
      const int32_t total = 3 * t + 2 * g;
      const int32_t top = tabTop + (tabHeight - total - 1) / 2 + 1;
      for (int32_t bar = 0; bar < 3; ++bar) context.FillRectGdi(ink, iconX, top + bar * (t + g), iconW, t);
      const int32_t wordX = iconX + iconW + H(4);
      const int32_t wordW = MenuWordWidth();
      ToolbarText(context, u"Menu", ink, {wordX, tabTop + 2, wordX + wordW + 1, tabTop + tabHeight - 2},
                  DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
      const int32_t triW = 2 * H(2);
      const int32_t triH = (2 * H(2) + 1) / 2;
      ToolbarDownTriangle(context, ink, wordX + wordW + H(2) + H(4) - H(2), tabTop + (tabHeight - triH) / 2 + 1, triW,
                          triH);
      continue;
    }
    uint32_t ink = kWhite;
    // While softTab names a tab, the others are dimmed, except a hovered one that is not current.
    // With -1 no name is dimmed.
    if (softTab != -1 && i != softTab && !(hovered && !current)) ink = kSecondary;
    ToolbarText(context, tab.name.c_str(), ink,
                {x + H(1), metrics.tabRowHeight + H(1) - tabHeight, x + tab.width - H(1), metrics.tabRowHeight - H(1)},
                DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  }
}

// Lays the controls out rightwards from tabAreaRight, recording each rectangle as it goes, and
// puts the Beta badge to the left of that edge. The overflow and expand rectangles are emptied
// when those controls are absent.
void LTabbedToolbar::DrawFixedControls(LDrawContext& context) {
  const int32_t s = V(10);
  const int32_t y = (metrics.tabRowHeight - s) / 2;
  const int32_t r = tabAreaRight;
  tabOverflowShown = false;
  for (const LToolbarTab& tab : tabs)
    if ((tab.flags & kTabNoRoom) && !(tab.flags & kTabHidden)) tabOverflowShown = true;
  int32_t x = r + H(2);
  if (tabOverflowShown) {
    tabOverflowRect = {x, y, x + s, y + s};
    const bool hot = hotControl == kToolbarTabOverflow, pressed = pressedControl == kToolbarTabOverflow;
    if (hot || pressed) {
      if (pressed) context.FillRectGdi(0x4B4B4B, x + 1, y + 1, s - 1, s - 1);
      ToolbarLine(context, kBoxPen, {{x, y}, {x, y + s}});
      ToolbarLine(context, kBoxPen, {{x, y}, {x + s, y}});
      ToolbarLine(context, kBoxPen, {{x + s, y}, {x + s, y + s}});
      ToolbarLine(context, kBoxPen, {{x, y + s}, {x + s, y + s}});
    }
    // An odd width keeps the bar and triangle symmetric about cx: s of 20 gives w 11, five pixels
    // on each side of the centre.
    const int32_t w = 2 * (s / 4) + 1;
    const int32_t cx = x + s / 2;
    const int32_t barY = y + s / 2 - V(2);
    context.FillRectGdi(kSecondary, cx - w / 2, barY, w, std::max(1, V(1)));
    ToolbarDownTriangle(context, kSecondary, cx, barY + 2 * V(1), w, 2 * V(1));
    // This step equals the room Draw takes off for the overflow button, so the help button stays
    // in the same place with or without it once that room is reserved.
    x += s + H(2);
  } else {
    tabOverflowRect = {};
  }
  // Help button: its picture, or a question mark where the pictures are
  // missing.
  helpRect = {x, y, x + s, y + s};
  {
    const bool hot = hotControl == kToolbarHelpButton;
    const int32_t shift = pressedControl == kToolbarHelpButton && pressedInside ? 1 : 0;
    // Ensure remembers a failed load for the same size, so missing pictures are not looked up
    // again at every paint.
    if (pictures.Ensure(s)) {
      (hot ? pictures.helpHot : pictures.help).AlphaBlendTo(context.hdc, x + shift, y);
    } else {
      context.FillRectGdi(hot ? 0x646464 : 0x4B4B4B, x + 1 + shift, y + 1, s - 2, s - 2);
      ToolbarText(context, u"?", kWhite, {x + shift, y, x + s + shift, y + s},
                  DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
  }
  // The arrow part ends exactly at the toolbar's right edge, or in compact form at the room Draw
  // set aside for the expand button.
  const int32_t mx = x + s + H(2);
  const int32_t mw = H(6);
  helpMenuRect = {mx, y, mx + mw, y + s};
  {
    const bool hot = hotControl == kToolbarHelpMenuButton, pressed = pressedControl == kToolbarHelpMenuButton;
    if (hot || pressed) {
      if (pressed) context.FillRectGdi(0x4B4B4B, mx + 1, y + 1, mw - 1, s - 1);
      // The sides stop short of the corners and single pixels fill the diagonals, which gives the
      // box rounded corners.
      ToolbarLine(context, kBoxPen, {{mx, y + 2}, {mx, y + s - 1}});
      ToolbarLine(context, kBoxPen, {{mx + 2, y}, {mx + mw - 1, y}});
      ToolbarLine(context, kBoxPen, {{mx + mw, y + 2}, {mx + mw, y + s - 1}});
      ToolbarLine(context, kBoxPen, {{mx + 2, y + s}, {mx + mw - 1, y + s}});
      ToolbarPixel(context, kBoxPen, mx + 1, y + 1);
      ToolbarPixel(context, kBoxPen, mx + mw - 1, y + 1);
      ToolbarPixel(context, kBoxPen, mx + 1, y + s - 1);
      ToolbarPixel(context, kBoxPen, mx + mw - 1, y + s - 1);
    }
    const int32_t shift = pressed ? 1 : 0;
    ToolbarDownTriangle(context, kSecondary, mx + mw / 2 + shift, y + (s - V(1)) / 2, 2 * H(1), std::max(1, V(1)));
  }
  if (compactForm) {
    const int32_t ex = mx + mw + H(2);
    // The size Draw chose has to be read before expandRect is overwritten with the final position.
    const int32_t ew = expandRect.right - expandRect.left;
    const int32_t eh = expandRect.bottom - expandRect.top;
    expandRect = {ex, H(2), ex + ew, H(2) + eh};
    const uint32_t fill = pressedControl == kToolbarExpandCollapse ? 0x646464
                          : hotControl == kToolbarExpandCollapse   ? 0x5A5A5A
                                                                    : 0x4B4B4B;
    context.FillRectGdi(fill, ex, H(2), ew, eh);
    const int32_t square = eh;
    if (expandTextFits) {
      ToolbarText(context, collapsed ? u"Show Toolbar" : u"Hide Toolbar", kWhite,
                  {ex, H(2), ex + ew - square, H(2) + eh}, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
    // The picture at the right end (centred without text), 10 v square.
    const int32_t cx = expandTextFits ? ex + ew - square / 2 : ex + ew / 2;
    const int32_t cy = H(2) + eh / 2;
    if (pictures.Ensure(s)) {
      (collapsed ? pictures.expand : pictures.collapse).AlphaBlendTo(context.hdc, cx - s / 2, cy - s / 2);
    } else {
      const int32_t a = std::max(2, square / 5);
      // The last point lies one step beyond the arm's end because GDI leaves it out, which makes
      // both arms equally long.
      if (collapsed) ToolbarLine(context, kWhite, {{cx - a, cy - a / 2}, {cx, cy + a / 2}, {cx + a + 1, cy - a / 2 - 1}});
      else ToolbarLine(context, kWhite, {{cx - a, cy + a / 2}, {cx, cy - a / 2}, {cx + a + 1, cy + a / 2 + 1}});
    }
  } else {
    expandRect = {};
  }
  badgeShown = false;
  if (betaBadge) {
    // Measured on first use and kept until ForgetTextMeasures sets it back to -1.
    if (betaWordWidth < 0) betaWordWidth = NameWidth(u"Beta");
    const int32_t bw = betaWordWidth + H(8);
    const int32_t bx = r - H(2) - bw - H(2);
    badgeRect = {bx, metrics.tabTop + 2, bx + bw, metrics.tabTop + 2 + metrics.tabHeight - 4};
    // The badge gives way to the tabs: with r 600, H(2) of 4 and bw 40, bx is 552, so it shows
    // only while the tabs measure 552 or less. badgeRect is set either way, so check badgeShown
    // before relying on it.
    badgeShown = bx >= MeasureTabs();
    if (badgeShown) {
      if (hotControl == kToolbarBetaBadge)
        context.FillRectGdi(Classic() ? 0xFFAA55 : 0xCA7919, bx, badgeRect.top, bw, badgeRect.bottom - badgeRect.top);
      ToolbarText(context, u"Beta", kWhite, badgeRect, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
  }
}
