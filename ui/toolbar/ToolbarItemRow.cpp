// The item row of the current tab: items placed from both edges, lone
// separators hidden, what has no room behind the overflow button, and the
// items' looks.
#include <algorithm>

#include "app/SplitTests.h"
#include "app/diagnostics/CallStackRecord.h"
#include "base/digests/Random.h"
#include "base/system/SettingsAccess.h"
#include "ui/draw/DrawContext.h"
#include "ui/draw/InterfaceBitmap.h"
#include "ui/toolbar/TabbedToolbar.h"
#include "ui/toolbar/ToolbarPaint.h"

namespace {

constexpr uint32_t kItemPen = 0xA0A0A0;
constexpr uint32_t kArrowColour = 0xCDCDCD;

// The split test is asked once and the answer kept, so arrows do not change shape while the
// program runs.
bool ChevronArrows() {
  static const bool on = IsSplitTestOn(u"Uyza");
  return on;
}

// The setting is written whatever the draw says, so one settings store gets one chance in about a
// hundred to record. Later layouts with long labels stop at the first line.
void ReportTooLongLabel(int32_t command) {
  if (ReadSettingBool(u"Software", u"TooLongTextReported", false)) return;
  if (RandomForThread() % 100 == 1) RecordStringTooLong(command);
  WriteSettingString(u"Software", u"TooLongTextReported", u"1");
}

// Odd sizes have a middle pixel, which gives arrows a centred tip. 8 becomes 9 or 7, and 7 stays
// 7.
int32_t Odd(int32_t n, bool up) { return n % 2 ? n : (up ? n + 1 : n - 1); }

void DrawArrow(LDrawContext& context, int32_t cx, int32_t cy, int32_t size) {
  const int32_t h = (size + 1) / 2;
  if (ChevronArrows()) {
    // The chevron is thickened by drawing the same line again one pixel lower. Size 7 gives 7 / 4
    // = 1, raised to 2 strokes; size 12 gives 3.
    const int32_t stroke = std::max(2, size / 4);
    for (int32_t k = 0; k < stroke; ++k)
      ToolbarLine(context, kArrowColour, {{cx - size / 2, cy - h / 2 + k}, {cx, cy + h / 2 + k}, {cx + size / 2 + 1, cy - h / 2 + k - 1}});
    return;
  }
  ToolbarDownTriangle(context, kArrowColour, cx, cy - h / 2, size, h);
}

}  // namespace

bool LTabbedToolbar::InItemBand(int32_t y) const {
  return y >= metrics.tabRowHeight && y <= metrics.tabRowHeight + GetItemRowHeight();
}

// runningX is the free edge of the row. From the left, the item takes it and moves it on by its
// width; from the right, it is moved back first. With the edge at 399 and width 50 the item lands
// at 349. Hidden items take no room and keep their old place.
void LTabbedToolbar::PlaceItem(LToolbarItem& item, bool leftToRight, int32_t top, int32_t rowHeight,
                               int32_t* runningX) {
  if (item.hidden) return;
  item.y = top;
  item.height = rowHeight;
  if (item.IsSeparatorLike()) {
    item.width = H(5);
  } else if (item.overflowButton) {
    item.width = H(11);
  } else {
    // A negative width means not measured yet. The result is kept, so a changed label or font
    // needs this set negative again.
    if (item.labelWidth < 0) {
      // One memory context is made on first use and kept for all later measuring.
      static PlatformDc measure = PlatformCreateCompatibleDc(0);
      LToolbarFontScope scope(measure, font);
      item.labelWidth = 0;
      if (!item.label.empty()) {
        std::u16string copy = item.label;
        LRect r{0, 0, 32767, 32767};
        PlatformDrawText(measure, copy.data(), static_cast<int32_t>(copy.size()), &r, DT_CALCRECT | DT_NOPREFIX);
        item.labelWidth = r.right - r.left;
      }
    }
    const int32_t labelWidth = item.labelWidth;
    int32_t w = std::max(H(40), labelWidth + C(2));
    if (item.style & kItemSplit) {
      w += C(1.875f);
      // The room for the arrow is partly taken back from slack beside a short label. Say H(40) is
      // 40, the label 10, C(2) 12, C(1.875) 11 and C(2.5) 15: w is 51, the slack 18, so 15 go back
      // and 36 remain. A label that fills its item has no slack and gives nothing.
      const int32_t giveBack = std::min(C(2.5f), w - C(1.875f) - labelWidth - C(2));
      if (giveBack > 0) w -= giveBack;
    }
    item.width = w;
    if (labelWidth > 2 * H(40)) ReportTooLongLabel(item.command);
  }
  if (leftToRight) {
    item.x = *runningX;
    *runningX += item.width;
  } else {
    *runningX -= item.width;
    item.x = *runningX;
  }
}

// Paints the row as well as placing the items, and through DrawItem sets the laidOut flags that
// the mouse code and the overflow menu go by. The last item of the list has to be the overflow
// button.
void LTabbedToolbar::LayoutItems(LDrawContext& context, int32_t tabIndex) {
  if (tabIndex < 0 || tabIndex >= TabCount()) return;
  LToolbarFontScope fontScope(context.hdc, font);
  const int32_t top = metrics.tabRowHeight, rowH = metrics.itemRowHeight;
  if (Classic()) context.GradientFillV(0x4B4B4B, 0x303030, 0, top, width, rowH);
  else context.FillRectGdi(0x4B4B4B, 0, top, width, rowH);
  context.FillRectGdi(0x000000, 0, top + rowH - 1, width, 1);

  std::vector<LToolbarItem>& items = tabs[static_cast<size_t>(tabIndex)].items;
  if (items.empty()) return;
  LToolbarItem& overflow = items.back();
  overflow.hidden = true;

  // Separators: never first, never two together, never closing a group.
  bool regularSince = false;
  // Going backwards, a separator is shown if a visible regular item came after it and before the
  // next separator. A, separator, separator, B, separator keeps just the one next to B.
  // Separator-like items without the separator style are not hidden here.
  for (size_t k = items.size(); k-- > 0;) {
    LToolbarItem& item = items[k];
    if (item.overflowButton) continue;
    if (!item.IsSeparatorLike()) {
      if (!item.hidden) regularSince = true;
      continue;
    }
    if (regularSince) {
      item.hidden = false;
      regularSince = false;
    } else if (item.style & kItemSeparator) {
      item.hidden = true;
    }
  }
  // The backward pass can still leave a separator in front of the first visible item; this one
  // hides it.
  for (LToolbarItem& item : items) {
    if (item.overflowButton) break;
    if (!item.IsSeparatorLike() && !item.hidden) break;
    if ((item.style & kItemSeparator) && !item.hidden) item.hidden = true;
  }

  // The split point is the last item placed from the left; those after it go to the right edge.
  // Without one, all items go left and the overflow test below is skipped.
  size_t split = items.size();
  for (size_t k = 0; k < items.size(); ++k)
    if (items[k].style & kItemSplitPoint) {
      split = k;
      break;
    }
  int32_t x = 0;
  for (size_t k = 0; k < items.size() && k <= split; ++k) PlaceItem(items[k], true, top, rowH - 2, &x);
  auto placeRight = [&]() {
    int32_t rx = width - 1;
    for (size_t k = items.size(); k-- > split + 1;) {
      if (items[k].overflowButton) continue;
      PlaceItem(items[k], false, top, rowH, &rx);
    }
    return rx;
  };
  int32_t rx = placeRight();
  // PlaceItem ignores hidden items, so the button is shown for a moment to get a position left of
  // the right group. That position is the limit when no right item is visible.
  overflow.hidden = false;
  PlaceItem(overflow, false, top, rowH, &rx);
  overflow.hidden = true;

  bool overflowing = false;
  if (split < items.size()) {
    const LToolbarItem* a = &overflow;
    for (size_t k = split + 1; k + 1 < items.size(); ++k)
      if (!items[k].hidden) {
        a = &items[k];
        break;
      }
    // The left group's last item has reached the right group. With the split point at 300 and the
    // first right item at 280, the row overflows.
    if (items[split].x >= a->x) {
      overflowing = true;
      overflow.hidden = false;
      // The overflow button takes the right edge, so the right group is placed again to the left
      // of it.
      int32_t ox = width - 1;
      PlaceItem(overflow, false, top, rowH, &ox);
      for (size_t k = items.size(); k-- > split + 1;) {
        if (items[k].overflowButton) continue;
        PlaceItem(items[k], false, top, rowH, &ox);
      }
    }
  }
  for (size_t k = 0; k < items.size(); ++k) {
    LToolbarItem& item = items[k];
    bool draw = true;
    if (overflowing && !item.overflowButton) {
      // The left group wins: a right item is drawn if it starts beyond the split point's end, a
      // left item if it ends before the overflow button. The split point itself is always drawn.
      if (k > split) draw = item.x > items[split].x + items[split].width;
      else if (k < split) draw = item.x + item.width < overflow.x;
    }
    if (draw) {
      DrawItem(context, item);
    } else {
      // Not laid out but not hidden either is what OverflowMenuEntries looks for. The looks are
      // cleared so that the item does not come back lit.
      item.laidOut = false;
      item.tooltipShown = item.hover = item.pressed = false;
    }
  }
}

void LTabbedToolbar::DrawItem(LDrawContext& context, LToolbarItem& item) {
  // Set again at the end of each path that draws, so an item with nothing to show takes no clicks.
  item.laidOut = false;
  if (item.hidden) return;
  const bool classic = Classic();
  const int32_t x = item.x, y = item.y, w = item.width, h = item.height;
  // The frame of the hover and pressed looks.
  LRect frame = classic ? LRect{x + 1, y + 3, x + w - 1, y + h - 4} : LRect{x + 3, y + 3, x + w - 3, y + h - 3};
  auto outline = [&](uint32_t colour, const LRect& f) {
    if (classic) {
      ToolbarLine(context, colour,
                  {{f.left + 2, f.top}, {f.right - 2, f.top}, {f.right, f.top + 2}, {f.right, f.bottom - 2},
                   {f.right - 2, f.bottom}, {f.left + 2, f.bottom}, {f.left, f.bottom - 2}, {f.left, f.top + 2},
                   {f.left + 2, f.top}});
    } else {
      ToolbarLine(context, colour, {{f.left, f.top}, {f.right, f.top}, {f.right, f.bottom}, {f.left, f.bottom},
                                    {f.left, f.top}});
    }
  };
  auto hoverLook = [&](const LRect& f) {
    if (classic) context.GradientFillV(0x4B4B4B, 0x393939, f.left + 1, f.top + 1, f.right - f.left - 1, f.bottom - f.top - 1);
    else context.FillRectGdi(0x5C5C5C, f.left, f.top, f.right - f.left, f.bottom - f.top);
    outline(kItemPen, f);
  };
  auto pressedLook = [&](const LRect& f, uint32_t topColour) {
    if (classic) {
      context.GradientFillV(topColour, 0x333333, f.left + 1, f.top + 1, f.right - f.left - 1, f.bottom - f.top - 1);
      // The reversed gradient in the top 3 pixels and the dark left column read as a shadow, so
      // the item looks sunken.
      context.GradientFillV(0x333333, topColour, f.left + 1, f.top + 1, f.right - f.left - 1, 3);
      context.FillRectGdi(0x333333, f.left + 1, f.top + 1, 1, f.bottom - f.top - 1);
      outline(0x000000, f);
    } else {
      context.FillRectGdi(0x404040, f.left, f.top, f.right - f.left, f.bottom - f.top);
      outline(0x202020, f);
    }
  };

  if (item.IsSeparatorLike()) {
    ToolbarLine(context, 0xA0A0A0, {{x + w / 2, y + 4}, {x + w / 2, y + h - 4}});
    item.laidOut = true;
    return;
  }
  if (item.overflowButton) {
    if (item.pressed) pressedLook(frame, 0x4B4B4B);
    else if (item.hover) hoverLook(frame);
    const int32_t arm = H(1);
    const int32_t cx = x + w / 2 - H(2) / 2 - arm / 2, cy = y + h / 2;
    const uint32_t colours[3] = {0xFFFFFF, 0x000000, 0x806060};
    // Two chevrons are drawn three times, each pass one pixel further left. The white pass has to
    // come last to lie on top of the other two.
    for (int32_t pass = 2; pass >= 0; --pass) {
      for (int32_t c = 0; c < 2; ++c) {
        const int32_t bx = cx + c * H(2) + pass;
        ToolbarLine(context, colours[pass], {{bx, cy - arm}, {bx + arm, cy}, {bx - 1, cy + arm + 1}});
      }
    }
    item.laidOut = true;
    return;
  }
  // Used as the height of the item's picture, not of its label.
  const int32_t band = metrics.labelBand;
  if (item.image && !item.iconTried) {
    // Marked before loading, so a picture that fails to load is not tried again at each paint.
    item.iconTried = true;
    auto icon = std::make_unique<LStateBitmap>();
    const int32_t id = item.image < 0 ? -item.image : item.image;
    if (band > 0 && (icon->LoadResourceImage(id, band, band) || icon->LoadFromResource(id))) {
      icon->MakeDisabledImage();
      item.icon = std::move(icon);
    }
  }
  const bool hasIcon = item.icon && item.icon->bitmap();
  if (!hasIcon && item.label.empty()) return;

  const bool split = (item.style & kItemSplit) != 0;
  const bool dropDown = (item.style & kItemDropDown) != 0;
  // The wrapped height is kept for one width. A new label in an item of the same width needs
  // labelHeightFor reset.
  if (item.labelHeightFor != w) {
    item.labelHeight = item.label.empty() ? 0 : context.MeasureWrappedTextHeight(item.label.c_str(), w);
    item.labelHeightFor = w;
  }
  const int32_t labelHeight = item.labelHeight;
  // The label sits at the bottom with V(2) below it. With height 70, V(2) as 2 and a label of 26,
  // free is 42; a band of 32 then puts the picture at y + 5 + 5 / 2 = y + 7.
  const int32_t free = h - V(2) - labelHeight;
  const int32_t labelTop = y + free;
  int32_t iconW = 0, iconH = band;
  if (hasIcon) {
    LBitmapFacts facts;
    // The picture keeps its proportions: 48 by 32 in a band of 24 becomes 36 wide. The height test
    // guards the division.
    if (PlatformGetBitmapFacts(item.icon->bitmap(), &facts) && facts.height > 0)
      iconW = band * facts.width / facts.height;
  }
  const int32_t iconTop = y + 5 + (free - band - 5) / 2;
  // The picture is centred in the part left of the arrow strip.
  const int32_t mainW = (split || dropDown) ? w - C(1.875f) : w;
  const int32_t iconLeft = x + mainW / 2 - iconW / 2;
  const bool down = item.pressed || item.checked;
  uint32_t labelColour = 0xFFFFFF;
  const int32_t arrowSize = Odd(H(5), false);
  // The first state that applies decides the look: disabled, then pressed or checked, then hover,
  // then a pressed arrow. A disabled item gets no frame at all.
  if (item.disabled) {
    labelColour = 0xA0A0A0;
  } else if (down) {
    pressedLook(frame, 0x4B4B4B);
  } else if (item.hover) {
    hoverLook(frame);
  } else if (split && item.arrowPressed) {
    hoverLook(frame);
    const int32_t dx = frame.right - (H(5) + H(2));
    ToolbarLine(context, kItemPen, {{dx, frame.top}, {dx, frame.bottom}});
    pressedLook({dx, frame.top, frame.right, frame.bottom}, 0x646464);
  }
  if (hasIcon) {
    // Falls back to the normal picture if no disabled one could be made.
    const PlatformGdiObject bitmap = item.disabled && item.icon->disabled() ? item.icon->disabled() : item.icon->bitmap();
    context.AlphaBlendBitmap(bitmap, iconLeft + (down && !item.disabled ? 1 : 0), iconTop, iconW, iconH, 255);
  }
  if (split) {
    if (item.hover && !item.disabled) {
      const int32_t dx = frame.right - (Odd(H(5), true) + H(2));
      ToolbarLine(context, kItemPen, {{dx, frame.top}, {dx, frame.bottom}});
    }
    DrawArrow(context, frame.right - H(7) / 2, y + h / 2, arrowSize);
  } else if (dropDown) {
    const int32_t shift = down ? 1 : 0;
    DrawArrow(context, iconLeft + iconW + arrowSize / 2 + 1 + shift, y + h / 2 + shift, arrowSize);
  }
  if (!item.label.empty()) {
    LRect r{x + (down ? 1 : 0), labelTop, x + w + (down ? 1 : 0), labelTop + labelHeight};
    if (split) {
      int32_t cut = C(1.375f);
      cut = Odd(cut, true);
      // A split item's label is kept to the left of the arrow, and unlike other labels it does not
      // shift by a pixel when pressed.
      r = {frame.left + 1, labelTop, frame.left + 1 + (frame.right - frame.left) - cut - C(0.5f), labelTop + labelHeight};
    }
    ToolbarText(context, item.label.c_str(), labelColour, r, DT_CENTER | DT_WORDBREAK | DT_NOPREFIX);
  }
  // The context is shared with later drawing, so the label's colour is not left behind in it.
  PlatformSetTextColor(context.hdc, 0x000000);
  item.laidOut = true;
}
