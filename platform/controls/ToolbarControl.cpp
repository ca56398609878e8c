// "ToolbarWindow32". Buttons sit in one row from the bar's padding; a
// button's width is its own (TBIF_SIZE), else the bar's button width grown
// to its label and clamped by TB_SETBUTTONWIDTH.
#include <algorithm>
#include <string>
#include <vector>

#include "platform/SystemMetrics.h"
#include "platform/WindowInput.h"
#include "platform/controls/ControlCommon.h"
#include "platform/controls/StatusBar.h"
#include "platform/controls/Toolbar.h"
#include "platform/controls/Tooltip.h"
#include "platform/gdi/PngBitmap.h"

namespace controls {
namespace {

// InsertButton refuses a button once the bar holds this many, and TB_ADDBUTTONSW checks its count
// against the same limit before it reads the caller's array.
constexpr int32_t kMaxButtons = 4096;
// Used for a separator whose image field, which holds its width, is 0 or negative.
constexpr int32_t kSeparatorWidth = 8;
// ButtonWidth adds this strip, PaintButton draws in it and ButtonDown tests clicks against it, so
// the three must go on using the same value.
constexpr int32_t kArrowWidth = 14;       // the split arrow of BTNS_DROPDOWN
constexpr int32_t kWholeArrowWidth = 10;  // the arrow inside BTNS_WHOLEDROPDOWN
constexpr uint32_t kHotFace = 0xF7E8D8;
constexpr uint32_t kHotEdge = 0xE0B070;
constexpr uint32_t kDownFace = 0xE8CCA8;
constexpr uint32_t kDownEdge = 0xC08840;
constexpr uint32_t kDividerColour = 0xD0D0D0;

// A button as the caller gave it, together with what Layout worked out for it. rect and shown hold
// good only after Layout has run, so code that inserts or changes a slot has to lay out before
// painting or hit testing.
struct LTbSlot {
  LTbButton button;
  // A copy, so the caller's buffer need not outlive the message. When not empty it wins over the
  // pool index in button.string.
  std::u16string text;  // a label given as a pointer
  // ButtonWidth returns this value as it is, without the width limits and without adding room for
  // an arrow.
  int32_t cx = 0;       // TBIF_SIZE, 0: worked out
  LRect rect;
  // False both for a button with TBSTATE_HIDDEN and for one clipped by
  // TBSTYLE_EX_HIDECLIPPEDBUTTONS; Paint and HitIndex pass over either kind.
  bool shown = false;
};

// Everything one bar remembers, attached to its window at WM_NCCREATE and detached at
// WM_NCDESTROY. Messages change it, Layout turns it into rectangles, and painting and mouse
// handling read those rectangles. hotIndex and pressIndex are positions in buttons, not command
// ids, so deleting a button resets both.
struct LToolbarState {
  std::vector<LTbSlot> buttons;
  std::vector<std::u16string> strings;
  PlatformImageList images = 0;
  // Decides whether DestroyLists may destroy images. The disabled and hot lists have no such flag
  // because they come only from the caller.
  bool ownsImages = false;  // made by TB_ADDBITMAP
  PlatformImageList disabled = 0;
  PlatformImageList hot = 0;
  int32_t buttonCx = 24, buttonCy = 22;
  int32_t bitmapCx = 16, bitmapCy = 15;
  // 0 means no limit on that side.
  int32_t minWidth = 0, maxWidth = 0;
  uint32_t exStyle = 0;
  // The mask names all three groups, so TB_GETMETRICS hands out a record whose fields are all
  // marked as filled. With a 16 by 15 image the padding asks for 23 by 21, so the default button
  // size of 24 by 22 still decides.
  LTbMetrics metrics{TBMF_PAD | TBMF_BARPAD | TBMF_BUTTONSPACING, 7, 6, 0, 0, 0, 0};
  PlatformWindow tips = 0;
  PlatformGdiObject font = 0;
  int32_t hotIndex = -1;
  // The button held down by the mouse, or the one whose TBN_DROPDOWN the parent is handling; -1
  // for none. ItemState shows it as selected.
  int32_t pressIndex = -1;
  // Limits TBN_DRAGOUT to one for each press.
  bool draggedOut = false;
  // True while a leave message is on order. WM_MOUSELEAVE clears it, so the next mouse move orders
  // a new one.
  bool tracking = false;
};

// The scan runs from the left and the first match wins, so of two buttons with the same command id
// only the left one can be reached by id. Separators take part too: one with command 0 answers to
// 0.
int64_t CommandIndex(const LToolbarState& s, int64_t command) {
  for (size_t i = 0; i < s.buttons.size(); ++i)
    if (s.buttons[i].button.command == command) return static_cast<int64_t>(i);
  return -1;
}

// The result points into the bar's own state and must not be kept across a change to the buttons
// or the string pool. It is null without a label, but a pool entry may also be an empty string, so
// callers check for both where it matters.
const std::u16string* LabelOf(const LToolbarState& s, const LTbSlot& b) {
  if (!b.text.empty()) return &b.text;
  if (b.button.string >= 0 && b.button.string < static_cast<int64_t>(s.strings.size()))
    return &s.strings[static_cast<size_t>(b.button.string)];
  return nullptr;
}

// Without TBSTYLE_EX_MIXEDBUTTONS any button with a label shows it; with that style the button
// must also carry BTNS_SHOWTEXT. A true answer guarantees that LabelOf is not null, which
// ButtonWidth and PaintButton rely on when they dereference it.
bool ShowsText(PlatformWindow w, const LToolbarState& s, const LTbSlot& b) {
  const std::u16string* label = LabelOf(s, b);
  if (!label || label->empty()) return false;
  if ((s.exStyle & TBSTYLE_EX_MIXEDBUTTONS) && !(b.button.style & BTNS_SHOWTEXT)) return false;
  (void)w;
  return true;
}

// Measures outside painting, on a display context of its own with the bar's font selected. The old
// object is selected back before the context is deleted. If no context can be had the size stays
// as constructed and the layout goes on.
LSize TextSize(PlatformWindow w, const LToolbarState& s, const std::u16string& text) {
  LSize size;
  PlatformDc dc = PlatformCreateDisplayDc();
  if (!dc) return size;
  PlatformGdiObject old = PlatformSelectObject(dc, FontOr(s.font));
  std::u16string shown = PlatformShownText(text);
  PlatformGetTextExtentPoint(dc, shown.data(), static_cast<int32_t>(shown.size()), &size);
  PlatformSelectObject(dc, old);
  PlatformDeleteDc(dc);
  (void)w;
  return size;
}

// Hidden buttons count as well, so hiding the only labelled button does not change the height of
// the row.
bool AnyText(PlatformWindow w, const LToolbarState& s) {
  for (const LTbSlot& b : s.buttons)
    if (!(b.button.style & BTNS_SEP) && ShowsText(w, s, b)) return true;
  return false;
}

// The button size never leaves an image less than its padding.
int32_t BaseWidth(const LToolbarState& s) { return std::max(s.buttonCx, s.bitmapCx + s.metrics.padX); }

// One height serves every button. With labels under the images it must hold both: image 15, text
// 16, padding 6 and 2 pixels of gap give 39, above the default 22. The sample "Ag" has a tall
// letter and one with a descender, so the height does not depend on which labels are present. In
// list style the label stands beside the image and adds nothing.
int32_t ButtonHeight(PlatformWindow w, const LToolbarState& s) {
  int32_t h = std::max(s.buttonCy, s.bitmapCy + s.metrics.padY);
  if (AnyText(w, s) && !(StyleOf(w) & TBSTYLE_LIST))
    h = std::max(h, s.bitmapCy + TextSize(w, s, u"Ag").cy + s.metrics.padY + 2);
  return h;
}

// Separators and caller-set widths return early; otherwise label, limits and arrow apply in that
// order. For a 16 pixel image, a label of 40 and padding 7, list style gives 16 + 4 + 40 + 7 = 67,
// and a label under the image gives 47.
int32_t ButtonWidth(PlatformWindow w, const LToolbarState& s, const LTbSlot& b) {
  if (b.button.style & BTNS_SEP) return b.button.image > 0 ? b.button.image : kSeparatorWidth;
  if (b.cx > 0) return b.cx;
  int32_t width = BaseWidth(s);
  const bool hasImage = b.button.image >= 0 && s.images;
  if (ShowsText(w, s, b)) {
    const int32_t text = TextSize(w, s, *LabelOf(s, b)).cx;
    if (StyleOf(w) & TBSTYLE_LIST)
      width = std::max(width, (hasImage ? s.bitmapCx + 4 : 0) + text + s.metrics.padX);
    else
      width = std::max(width, text + s.metrics.padX);
  } else if (b.button.style & BTNS_AUTOSIZE) {
    // This replaces the bar's button width instead of growing it, so an autosized button without a
    // label can be narrower than its neighbours: 16 + 7 = 23 against 24.
    width = (hasImage ? s.bitmapCx : 0) + s.metrics.padX;
  }
  if (s.minWidth > 0) width = std::max(width, s.minWidth);
  // Applied after the minimum, so the maximum wins when the two contradict each other.
  if (s.maxWidth > 0) width = std::min(width, s.maxWidth);
  // The arrow is added after the limits, so a maximum never eats into its room: a width cut to 50
  // becomes 64 with a split arrow.
  if ((b.button.style & BTNS_DROPDOWN) && (s.exStyle & TBSTYLE_EX_DRAWDDARROWS)) width += kArrowWidth;
  else if (b.button.style & BTNS_WHOLEDROPDOWN) width += kWholeArrowWidth;
  return width;
}

// Places the buttons from left to right and refreshes rect and shown for all of them, then passes
// the rectangles on to the tooltip. It does not repaint; callers use Relayout or invalidate the
// window themselves. Three buttons of 24 without padding or spacing land at 0, 24 and 48.
void Layout(PlatformWindow w, LToolbarState& s) {
  LRect client;
  PlatformGetClientRect(w, &client);
  const int32_t height = ButtonHeight(w, s);
  int32_t x = s.metrics.barPadX;
  // Two pixels stay free at the top for the divider line that Paint draws there.
  const int32_t y = s.metrics.barPadY + ((StyleOf(w) & CCS_NODIVIDER) ? 0 : 2);
  for (LTbSlot& b : s.buttons) {
    b.shown = !(b.button.state & TBSTATE_HIDDEN);
    if (!b.shown) {
      // A hidden button keeps no old rectangle, so TB_GETITEMRECT and the tooltip see an empty
      // one.
      b.rect = {};
      continue;
    }
    const int32_t width = ButtonWidth(w, s, b);
    b.rect = {x, y, x + width, y + height};
    // A button the width cannot hold whole is not shown at all.
    if ((s.exStyle & TBSTYLE_EX_HIDECLIPPEDBUTTONS) && b.rect.right > client.right) b.shown = false;
    // A clipped button still moves x on, so a narrower button after it does not slip into its
    // place.
    x += width + s.metrics.spacingX;
  }
  // A tool is named by this window and the command id. Buttons that are not shown send an empty
  // rectangle, so their tips do not answer over whatever now stands there.
  if (s.tips) {
    for (const LTbSlot& b : s.buttons) {
      LToolInfo info;
      info.window = w;
      info.id = static_cast<uint64_t>(b.button.command);
      info.rect = b.shown ? b.rect : LRect{};
      PlatformSendMessage(s.tips, TTM_NEWTOOLRECTW, 0, reinterpret_cast<int64_t>(&info));
    }
  }
}

// For changes that can move or resize buttons; a change of looks alone needs only the
// invalidation.
void Relayout(PlatformWindow w, LToolbarState& s) {
  Layout(w, s);
  PlatformInvalidateRect(w, nullptr, true);
}

// Fits the bar to its parent's width and to the height of its row. With the defaults and a divider
// the height is 22 + 0 + 2 = 24.
void AutoSize(PlatformWindow w, LToolbarState& s) {
  const uint32_t style = StyleOf(w);
  Layout(w, s);
  // The caller places such a bar itself, so only the buttons are refreshed and the window stays
  // where it is.
  if (style & (CCS_NORESIZE | CCS_NOPARENTALIGN)) {
    PlatformInvalidateRect(w, nullptr, true);
    return;
  }
  PlatformWindow parent = ParentOf(w);
  if (!parent) return;
  LRect p;
  PlatformGetClientRect(parent, &p);
  const int32_t height = ButtonHeight(w, s) + 2 * s.metrics.barPadY + ((style & CCS_NODIVIDER) ? 0 : 2);
  int32_t y = 0;
  if (style & CCS_NOMOVEY) {
    LRect mine;
    PlatformGetWindowRect(w, &mine);
    LPoint top{mine.left, mine.top};
    // The window rectangle is in screen coordinates, while a child is moved in its parent's client
    // coordinates.
    PlatformScreenToClient(parent, &top);
    y = top.y;
  } else if ((style & 0x3) == 0x3) {  // CCS_BOTTOM
    y = p.bottom - height;
  }
  PlatformMoveWindow(w, 0, y, p.Width(), height, true);
  // The earlier layout used the old client width; the new one may show or clip different buttons.
  Relayout(w, s);
}

// Separators are hits too. Mouse handling filters them out afterwards, while TB_HITTEST reports
// them.
int32_t HitIndex(const LToolbarState& s, int32_t x, int32_t y) {
  for (size_t i = 0; i < s.buttons.size(); ++i)
    if (s.buttons[i].shown && Inside(s.buttons[i].rect, x, y)) return static_cast<int32_t>(i);
  return -1;
}

bool Enabled(const LTbSlot& b) { return (b.button.state & TBSTATE_ENABLED) != 0; }

// Translates the stored button state and the mouse state into the CDIS_ flags that the parent and
// PaintButton share. A disabled button is never hot, even when hotIndex names it.
uint32_t ItemState(const LToolbarState& s, size_t i) {
  const LTbSlot& b = s.buttons[i];
  uint32_t state = 0;
  if (b.button.state & TBSTATE_CHECKED) state |= CDIS_CHECKED;
  if ((b.button.state & TBSTATE_PRESSED) || static_cast<int32_t>(i) == s.pressIndex) state |= CDIS_SELECTED;
  if (!Enabled(b)) state |= CDIS_DISABLED;
  if (static_cast<int32_t>(i) == s.hotIndex && Enabled(b)) state |= CDIS_HOT;
  return state;
}

// The message is sent, not posted, so whatever the parent writes into the record is there when
// this returns; Paint passes the same record on to PaintButton. A bar without a parent draws
// itself in the default way.
int64_t CustomDraw(PlatformWindow w, LNotifyToolbarCustomDraw* cd) {
  PlatformWindow parent = ParentOf(w);
  if (!parent) return CDRF_DODEFAULT;
  cd->common.header = {w, static_cast<uint64_t>(PlatformGetWindowLong(w, GWLP_ID)), NM_CUSTOMDRAW};
  return PlatformSendMessage(parent, WM_NOTIFY, cd->common.header.id, reinterpret_cast<int64_t>(cd));
}

// Three rows, each a pixel shorter at both ends, make a triangle pointing down: 7, 5 and 3 pixels
// wide, with the middle row at cy.
void DrawArrow(PlatformDc dc, int32_t cx, int32_t cy, uint32_t colour) {
  for (int32_t row = 0; row < 3; ++row)
    PlatformFillRect(dc, {cx - 3 + row, cy - 1 + row, cx + 4 - row, cy + row}, SharedBrush(colour));
}

// Draws face, frame, arrow, image and label in that order, each over the last. The state comes
// from cd and is not worked out again, so changes the parent made to itemState take effect. The
// bits of answer can switch off the face, the frame and the shift of a pressed button.
void PaintButton(PlatformWindow w, const LToolbarState& s, size_t i, PlatformDc dc, int64_t answer,
                 const LNotifyToolbarCustomDraw& cd) {
  const LTbSlot& b = s.buttons[i];
  const LRect r = b.rect;
  if (b.button.style & BTNS_SEP) {
    // A separator is a line one pixel wide in the middle of its room: one 8 wide starting at 24
    // has its line at 28.
    const int32_t x = r.left + r.Width() / 2;
    PlatformFillRect(dc, {x, r.top + 3, x + 1, r.bottom - 3}, SharedBrush(kDividerColour));
    return;
  }
  const uint32_t state = cd.common.itemState;
  const bool down = (state & (CDIS_SELECTED | CDIS_CHECKED)) != 0;
  const bool hot = (state & CDIS_HOT) != 0;
  if ((down || hot) && !(answer & TBCDRF_NOBACKGROUND)) PlatformFillRect(dc, r, SharedBrush(down ? kDownFace : kHotFace));
  if ((down || hot) && !(answer & TBCDRF_NOEDGES)) PlatformFrameRect(dc, r, SharedBrush(down ? kDownEdge : kHotEdge));
  if (!(StyleOf(w) & TBSTYLE_FLAT) && !down && !hot) PlatformFrameRect(dc, r, SharedBrush(kDividerColour));
  LRect content = r;
  const bool split = (b.button.style & BTNS_DROPDOWN) && (s.exStyle & TBSTYLE_EX_DRAWDDARROWS);
  const bool disabled = (state & CDIS_DISABLED) != 0;
  const uint32_t arrowColour = disabled ? kDisabledText : 0x000000;
  if (split) {
    // Cutting the arrow off first makes the image and label centre in what remains, not in the
    // whole button.
    content.right -= kArrowWidth;
    if (down || hot) PlatformFillRect(dc, {content.right, r.top + 1, content.right + 1, r.bottom - 1}, SharedBrush(kHotEdge));
    DrawArrow(dc, content.right + kArrowWidth / 2, r.top + r.Height() / 2, arrowColour);
  } else if (b.button.style & BTNS_WHOLEDROPDOWN) {
    content.right -= kWholeArrowWidth;
    DrawArrow(dc, content.right + kWholeArrowWidth / 2 - 1, r.top + r.Height() / 2, arrowColour);
  }
  // A pressed or checked button moves its image and label by one pixel right and down.
  const int32_t offset = down && !(answer & TBCDRF_NOOFFSET) ? 1 : 0;
  const bool list = (StyleOf(w) & TBSTYLE_LIST) != 0;
  const bool text = ShowsText(w, s, b);
  // Centred by default: a 16 pixel image in a 24 pixel button at 0 starts at 4. In list style with
  // a label the image goes to the left edge instead, half the padding in.
  int32_t imageX = content.left + (content.Width() - s.bitmapCx) / 2 + offset;
  int32_t imageY = content.top + (text && !list ? 3 : (content.Height() - s.bitmapCy) / 2) + offset;
  if (list && text) imageX = content.left + s.metrics.padX / 2 + offset;
  if (b.button.image >= 0) {
    PlatformImageList from = s.images;
    uint32_t flags = ILD_TRANSPARENT;
    if (disabled) {
      // The special lists may hold fewer images than the main one. An index they lack falls back
      // to the main list, greyed for a disabled button and unchanged for a hot one.
      if (s.disabled && b.button.image < PlatformImageListGetImageCount(s.disabled)) from = s.disabled;
      else flags |= ILD_GREYED;
    } else if (hot && s.hot && b.button.image < PlatformImageListGetImageCount(s.hot)) {
      from = s.hot;
    }
    PlatformImageListDraw(from, b.button.image, dc, imageX, imageY, flags);
  }
  if (text) {
    std::u16string label = *LabelOf(s, b);
    // In list style the label starts 4 pixels after the image, the same gap that ButtonWidth
    // reserves. Otherwise it lies under the image: with the image at 3 and 15 high, the label
    // starts at 19.
    LRect tr = list ? LRect{imageX + (b.button.image >= 0 ? s.bitmapCx + 4 : 0), content.top + offset,
                            content.right, content.bottom + offset}
                    : LRect{content.left + 2 + offset, imageY + s.bitmapCy + 1, content.right - 2 + offset,
                            content.bottom};
    uint32_t colour = disabled ? kDisabledText : 0x000000;
    // The parent's text colour counts only when it answers with this flag, and then it also
    // replaces the grey of a disabled button.
    if (answer & TBCDRF_USECDCOLORS) colour = cd.textColour;
    PlatformSetTextColor(dc, colour);
    uint32_t format = DT_SINGLELINE | DT_END_ELLIPSIS | (list ? DT_LEFT | DT_VCENTER : DT_CENTER);
    if (b.button.style & BTNS_NOPREFIX) format |= DT_NOPREFIX;
    PlatformDrawText(dc, label.data(), static_cast<int32_t>(label.size()), &tr, format);
  }
}

// Fills the background, asks the parent about the whole bar, then draws the shown buttons one by
// one. The first answer decides whether the parent is asked about each button and whether it is
// told at the end.
void Paint(PlatformWindow w, LToolbarState& s) {
  LControlPaint paint(w);
  PlatformDc dc = paint.dc();
  if (!dc) return;
  const LRect c = paint.client();
  PlatformFillRect(dc, c, ControlBrush(w, dc, WM_CTLCOLORBTN, COLOR_BTNFACE));
  if (!(StyleOf(w) & CCS_NODIVIDER)) PlatformFillRect(dc, {c.left, c.top, c.right, c.top + 1}, SharedBrush(kDividerColour));
  LNotifyToolbarCustomDraw cd;
  cd.common.drawStage = CDDS_PREPAINT;
  cd.common.dc = dc;
  cd.common.rect = c;
  const int64_t whole = CustomDraw(w, &cd);
  // The parent has drawn the bar itself. No font is selected yet, so there is nothing to restore.
  if (whole & CDRF_SKIPDEFAULT) return;
  PlatformGdiObject old = PlatformSelectObject(dc, FontOr(s.font));
  PlatformSetBkMode(dc, TRANSPARENT);
  for (size_t i = 0; i < s.buttons.size(); ++i) {
    if (!s.buttons[i].shown) continue;
    // The record starts afresh for each button, so colours or state the parent set for one do not
    // carry over to the next.
    cd = {};
    cd.common.dc = dc;
    cd.common.rect = s.buttons[i].rect;
    cd.common.itemSpec = static_cast<uint64_t>(s.buttons[i].button.command);
    cd.common.itemState = ItemState(s, i);
    cd.common.itemParam = static_cast<int64_t>(s.buttons[i].button.data);
    cd.textColour = 0x000000;
    cd.faceColour = PlatformGetSysColor(COLOR_BTNFACE);
    cd.hotColour = kHotFace;
    cd.textRect = s.buttons[i].rect;
    // Without per-button notifications no answer bits are set and PaintButton draws everything.
    int64_t answer = CDRF_DODEFAULT;
    if (whole & CDRF_NOTIFYITEMDRAW) {
      cd.common.drawStage = CDDS_ITEMPREPAINT;
      answer = CustomDraw(w, &cd);
      // A parent that chose a new font leaves it selected for the default drawing.
      if (answer & CDRF_SKIPDEFAULT) continue;
    }
    PaintButton(w, s, i, dc, answer, cd);
    if (answer & CDRF_NOTIFYPOSTPAINT) {
      cd.common.drawStage = CDDS_ITEMPOSTPAINT;
      CustomDraw(w, &cd);
    }
  }
  // Puts back the object that was selected before the loop, even if the parent selected a font of
  // its own in between.
  PlatformSelectObject(dc, old);
  if (whole & CDRF_NOTIFYPOSTPAINT) {
    cd = {};
    cd.common.drawStage = CDDS_POSTPAINT;
    cd.common.dc = dc;
    cd.common.rect = c;
    CustomDraw(w, &cd);
  }
}

void SetHot(PlatformWindow w, LToolbarState& s, int32_t index) {
  // Mouse moves arrive constantly; without this test each one would repaint the bar.
  if (index == s.hotIndex) return;
  s.hotIndex = index;
  PlatformInvalidateRect(w, nullptr, false);
}

// index must be valid, as it is not checked here. The record carries a copy of the button and its
// rectangle, so the parent can place a menu under the button without asking back.
void Notify(PlatformWindow w, LToolbarState& s, int32_t code, size_t index) {
  PlatformWindow parent = ParentOf(w);
  if (!parent) return;
  LNotifyToolbar n;
  n.header = {w, static_cast<uint64_t>(PlatformGetWindowLong(w, GWLP_ID)), code};
  n.item = s.buttons[index].button.command;
  n.button = s.buttons[index].button;
  n.rect = s.buttons[index].rect;
  PlatformSendMessage(parent, WM_NOTIFY, n.header.id, reinterpret_cast<int64_t>(&n));
}

// Drop-downs act at once on the press, while ordinary buttons only arm here and act in ButtonUp.
// Separators and disabled buttons ignore the press.
void ButtonDown(PlatformWindow w, LToolbarState& s, int32_t x, int32_t y) {
  const int32_t i = HitIndex(s, x, y);
  if (i < 0) return;
  LTbSlot& b = s.buttons[static_cast<size_t>(i)];
  if ((b.button.style & BTNS_SEP) || !Enabled(b)) return;
  const bool split = (b.button.style & BTNS_DROPDOWN) && (s.exStyle & TBSTYLE_EX_DRAWDDARROWS);
  // For a split button from 0 to 38 the arrow begins at 24; a press left of it is an ordinary
  // click.
  const bool onArrow = split && x >= b.rect.right - kArrowWidth;
  // Three presses open a drop-down: on the split arrow, anywhere on a whole drop-down button, and
  // anywhere on a BTNS_DROPDOWN button when the bar draws no separate arrows.
  if (onArrow || (b.button.style & BTNS_WHOLEDROPDOWN) || ((b.button.style & BTNS_DROPDOWN) && !split)) {
    // Set only around the notification, so the button paints as pressed for as long as the parent
    // is busy with it, such as while a menu is open.
    s.pressIndex = i;
    PlatformInvalidateRect(w, nullptr, false);
    Notify(w, s, TBN_DROPDOWN, static_cast<size_t>(i));
    s.pressIndex = -1;
    PlatformInvalidateRect(w, nullptr, false);
    return;
  }
  s.pressIndex = i;
  s.draggedOut = false;
  // With the capture the release reaches this window even outside the bar, so ButtonUp can end the
  // press there.
  PlatformSetCapture(w);
  PlatformInvalidateRect(w, nullptr, false);
}

// A click counts only if the button is released over the one it was pressed on and that button is
// still enabled. The check state changes before WM_COMMAND goes out, so a parent that asks for it
// while handling the command sees the new value.
void ButtonUp(PlatformWindow w, LToolbarState& s, int32_t x, int32_t y) {
  const int32_t i = s.pressIndex;
  // Cleared before the capture is released, because releasing sends WM_CAPTURECHANGED and its
  // handler should find no press left to cancel. The index lives on in i.
  s.pressIndex = -1;
  if (PlatformGetCapture() == w) PlatformReleaseCapture();
  PlatformInvalidateRect(w, nullptr, false);
  if (i < 0 || i >= static_cast<int32_t>(s.buttons.size()) || HitIndex(s, x, y) != i) return;
  LTbSlot& b = s.buttons[static_cast<size_t>(i)];
  if (!Enabled(b)) return;
  if (b.button.style & BTNS_CHECK) {
    if ((b.button.style & BTNS_GROUP)) {
      // A group runs over the neighbouring check-group buttons.
      size_t from = static_cast<size_t>(i), to = static_cast<size_t>(i);
      while (from > 0 && (s.buttons[from - 1].button.style & BTNS_CHECKGROUP) == BTNS_CHECKGROUP) --from;
      while (to + 1 < s.buttons.size() && (s.buttons[to + 1].button.style & BTNS_CHECKGROUP) == BTNS_CHECKGROUP) ++to;
      // With check-group buttons at 1, 2 and 3, a click on 2 clears all three and then sets 2.
      // Clicking the checked one again therefore leaves it checked, unlike a plain check button,
      // which toggles.
      for (size_t k = from; k <= to; ++k) s.buttons[k].button.state &= static_cast<uint8_t>(~TBSTATE_CHECKED);
      b.button.state |= TBSTATE_CHECKED;
    } else {
      b.button.state ^= TBSTATE_CHECKED;
    }
  }
  // The command id is cut to 16 bits, which leaves the notification code in the high word 0.
  if (PlatformWindow parent = ParentOf(w))
    PlatformSendMessage(parent, WM_COMMAND, static_cast<uint16_t>(b.button.command), static_cast<int64_t>(w));
}

// Adds a bitmap's images to the main list and returns the index of the first one, or -1 when there
// is no record or no bitmap.
int32_t AddBitmap(PlatformWindow w, LToolbarState& s, int32_t count, const LTbAddBitmap* add) {
  if (!add) return -1;
  PlatformGdiObject bitmap = 0;
  bool ours = true;
  if (add->module == kCommonControlsModule) {
    if (add->id == IDB_STD_SMALL_COLOR || add->id == IDB_STD_LARGE_COLOR) {
      bitmap = PlatformCreateStandardToolbarBitmap(add->id == IDB_STD_LARGE_COLOR);
      // The image size can still follow the standard images while the bar has neither buttons nor
      // a list. Afterwards it stays, as the list was made for one size.
      if (s.buttons.empty() && !s.images) {
        s.bitmapCx = s.bitmapCy = add->id == IDB_STD_LARGE_COLOR ? 24 : 16;
      }
    }
  } else if (add->module == 0) {
    bitmap = static_cast<PlatformGdiObject>(add->id);
    // The handle came from the caller and stays the caller's; bitmaps made or loaded here are
    // deleted below.
    ours = false;
  } else {
    bitmap = PlatformLoadBitmapResource(static_cast<int32_t>(add->id));
  }
  if (!bitmap) return -1;
  // The list is made on the first bitmap, at the image size of that moment, so TB_SETBITMAPSIZE
  // has to come before it.
  if (!s.images) {
    s.images = PlatformImageListCreate(s.bitmapCx, s.bitmapCy, ILC_COLOR32 | ILC_MASK, 16, 16);
    s.ownsImages = true;
  }
  // Needed for the trimming below: with 3 images before and a count of 4, a strip of 15 is cut
  // back until 7 remain. A count of 0 or less keeps them all.
  const int32_t before = PlatformImageListGetImageCount(s.images);
  const int32_t first = PlatformImageListAddMasked(s.images, bitmap, kStandardImageBackground);
  if (ours) PlatformDeleteObject(bitmap);
  // Only the images the caller counted stay (a bitmap may hold more).
  while (count > 0 && PlatformImageListGetImageCount(s.images) > before + count)
    PlatformImageListRemove(s.images, PlatformImageListGetImageCount(s.images) - 1);
  Relayout(w, s);
  return first;
}

// A position past the end appends. Nothing is laid out here, so the caller can insert many buttons
// and lay out once. False means the bar is full.
bool InsertButton(PlatformWindow w, LToolbarState& s, size_t at, const LTbButton& button) {
  if (s.buttons.size() >= kMaxButtons) return false;
  LTbSlot slot;
  slot.button = button;
  // A string that is no pool index is the label itself.
  if (button.string >= 0 && static_cast<uint64_t>(button.string) > 0xFFFF) {
    // Values up to 0xFFFF are pool indexes and larger ones are addresses of text ended by 0. The
    // text is copied, and the index becomes -1 so that the address is never taken for an index
    // later.
    slot.text = reinterpret_cast<const char16_t*>(button.string);
    slot.button.string = -1;
  }
  s.buttons.insert(s.buttons.begin() + static_cast<std::ptrdiff_t>(std::min(at, s.buttons.size())), slot);
  return true;
}

// -1 stands for a missing record, an index past the end or an unknown command id, so callers need
// only one test before they use the record.
int64_t ButtonInfoIndex(const LToolbarState& s, uint64_t wparam, const LTbButtonInfo* info) {
  if (!info) return -1;
  if (info->mask & TBIF_BYINDEX) return wparam < s.buttons.size() ? static_cast<int64_t>(wparam) : -1;
  return CommandIndex(s, static_cast<int64_t>(wparam));
}

// Sets or clears one state bit of the button with this command id. It answers 1 whenever the
// button exists, even if the bit already had that value. Only the hidden bit moves other buttons,
// so only a change of it costs a layout.
int64_t SetState(PlatformWindow w, LToolbarState& s, uint64_t command, uint8_t bit, bool on) {
  const int64_t i = CommandIndex(s, static_cast<int64_t>(command));
  if (i < 0) return 0;
  uint8_t& state = s.buttons[static_cast<size_t>(i)].button.state;
  const uint8_t before = state;
  state = on ? static_cast<uint8_t>(state | bit) : static_cast<uint8_t>(state & ~bit);
  if (bit == TBSTATE_HIDDEN && before != state) Layout(w, s);
  PlatformInvalidateRect(w, nullptr, true);
  return 1;
}

// Destroys the main list only if AddBitmap made it; a list set by the caller is just forgotten.
void DestroyLists(LToolbarState& s) {
  if (s.ownsImages && s.images) PlatformImageListDestroy(s.images);
  s.images = 0;
}

}  // namespace

// Handles creation and destruction first, where the state may not exist yet or is about to go, and
// everything else in a second switch that can count on the state. Handlers that change sizes,
// labels or buttons end in Relayout, while those that change only looks just invalidate.
int64_t ToolbarProc(PlatformWindow w, uint32_t message, uint64_t wparam, int64_t lparam) {
  LToolbarState* s = StateOf<LToolbarState>(w);
  switch (message) {
    case WM_NCCREATE:
      AttachState<LToolbarState>(w);
      return PlatformDefWindowProc(w, message, wparam, lparam);
    case WM_CREATE: {
      // The tooltip is created with this bar as its owner. Its handle stays in tips, through which
      // Layout keeps the tool rectangles up to date.
      if (s && (StyleOf(w) & TBSTYLE_TOOLTIPS))
        s->tips = PlatformCreateWindow(WS_EX_TOPMOST, kTooltipClassName, u"", WS_POPUP | TTS_ALWAYSTIP, 0, 0, 0, 0,
                                       w, 0, nullptr);
      return 0;
    }
    case WM_NCDESTROY:
      // The list handle lives in the state, so the list has to go before the state is detached.
      if (s) DestroyLists(*s);
      DetachState<LToolbarState>(w);
      return PlatformDefWindowProc(w, message, wparam, lparam);
    default:
      break;
  }
  // Some window messages arrive before WM_NCCREATE or after the state is gone; they get the
  // default handling.
  if (!s) return PlatformDefWindowProc(w, message, wparam, lparam);
  switch (message) {
    case WM_ERASEBKGND:
      // Paint fills the whole client area itself, so erasing first would only flicker.
      return 1;
    case WM_PAINT:
      Paint(w, *s);
      return 0;
    case WM_SIZE:
      Relayout(w, *s);
      return 0;
    case WM_SETFONT:
      s->font = static_cast<PlatformGdiObject>(wparam);
      Relayout(w, *s);
      return 0;
    case WM_GETFONT:
      return static_cast<int64_t>(s->font);
    case WM_MOUSEMOVE: {
      const int32_t x = PointX(lparam), y = PointY(lparam);
      if (!s->tracking) {
        // The result is stored, so a request that fails is tried again on the next move.
        s->tracking = PlatformTrackMouseEvent(w, TME_LEAVE, 0);
      }
      // While a button is held the hot button does not change; leaving the held button is reported
      // once.
      if (s->pressIndex >= 0) {
        const LTbSlot& b = s->buttons[static_cast<size_t>(s->pressIndex)];
        if (!Inside(b.rect, x, y) && !s->draggedOut) {
          s->draggedOut = true;
          Notify(w, *s, TBN_DRAGOUT, static_cast<size_t>(s->pressIndex));
        }
        return 0;
      }
      const int32_t i = HitIndex(*s, x, y);
      SetHot(w, *s, i >= 0 && !(s->buttons[static_cast<size_t>(i)].button.style & BTNS_SEP) ? i : -1);
      return 0;
    }
    case WM_MOUSELEAVE:
      s->tracking = false;
      // During a press the hot button stays as it is until the mouse moves again after the
      // release.
      if (s->pressIndex < 0) SetHot(w, *s, -1);
      return 0;
    case WM_LBUTTONDOWN:
    // The second press of a fast pair arrives as a double click; treating it as a press keeps
    // quick repeated clicks from being lost.
    case WM_LBUTTONDBLCLK:
      ButtonDown(w, *s, PointX(lparam), PointY(lparam));
      return 0;
    case WM_LBUTTONUP:
      ButtonUp(w, *s, PointX(lparam), PointY(lparam));
      return 0;
    case WM_CAPTURECHANGED:
      // Another window took the capture, so the press is dropped without a command.
      if (s->pressIndex >= 0 && static_cast<PlatformWindow>(lparam) != w) {
        s->pressIndex = -1;
        PlatformInvalidateRect(w, nullptr, false);
      }
      return 0;
    // The size is accepted and ignored: button records are read as LTbButton.
    case TB_BUTTONSTRUCTSIZE:
      return 0;
    case TB_ADDBITMAP:
      return AddBitmap(w, *s, static_cast<int32_t>(wparam), reinterpret_cast<const LTbAddBitmap*>(lparam));
    case TB_ADDSTRINGW: {
      const auto* text = reinterpret_cast<const char16_t*>(lparam);
      // Only texts in memory are taken; a nonzero wparam is answered with -1.
      if (!text || wparam) return -1;
      // With two strings in the pool, "Open", 0, "Save", 0, 0 puts them at 2 and 3 and returns 2.
      // The first text is added even when it is empty.
      const int64_t first = static_cast<int64_t>(s->strings.size());
      // Texts one after another, each ended by 0, the list by an empty one.
      do {
        std::u16string one(text);
        s->strings.push_back(one);
        text += one.size() + 1;
      } while (*text);
      return first;
    }
    case TB_ADDBUTTONSW:
    case TB_INSERTBUTTONW: {
      const auto* buttons = reinterpret_cast<const LTbButton*>(lparam);
      if (!buttons) return 0;
      if (message == TB_INSERTBUTTONW) {
        if (!InsertButton(w, *s, static_cast<size_t>(wparam), buttons[0])) return 0;
      } else {
        if (wparam > kMaxButtons) return 0;
        for (uint64_t i = 0; i < wparam; ++i)
          if (!InsertButton(w, *s, s->buttons.size(), buttons[i])) return 0;
      }
      Relayout(w, *s);
      return 1;
    }
    case TB_DELETEBUTTON:
      if (wparam >= s->buttons.size()) return 0;
      s->buttons.erase(s->buttons.begin() + static_cast<std::ptrdiff_t>(wparam));
      // Buttons after the deleted one move down by one, so stored indexes could name the wrong
      // button.
      s->hotIndex = s->pressIndex = -1;
      Relayout(w, *s);
      return 1;
    case TB_GETBUTTON:
      // The record goes out as stored, so a label that was given as a pointer reads as string -1
      // here.
      if (wparam >= s->buttons.size() || !lparam) return 0;
      *reinterpret_cast<LTbButton*>(lparam) = s->buttons[wparam].button;
      return 1;
    case TB_BUTTONCOUNT:
      return static_cast<int64_t>(s->buttons.size());
    case TB_COMMANDTOINDEX:
      return CommandIndex(*s, static_cast<int64_t>(wparam));
    case TB_ENABLEBUTTON:
      // Only the low word carries the flag, so rubbish in the upper bits has no effect.
      return SetState(w, *s, wparam, TBSTATE_ENABLED, (lparam & 0xFFFF) != 0);
    case TB_CHECKBUTTON:
      return SetState(w, *s, wparam, TBSTATE_CHECKED, (lparam & 0xFFFF) != 0);
    case TB_PRESSBUTTON:
      return SetState(w, *s, wparam, TBSTATE_PRESSED, (lparam & 0xFFFF) != 0);
    case TB_HIDEBUTTON:
      return SetState(w, *s, wparam, TBSTATE_HIDDEN, (lparam & 0xFFFF) != 0);
    case TB_INDETERMINATE:
      return SetState(w, *s, wparam, TBSTATE_INDETERMINATE, (lparam & 0xFFFF) != 0);
    case TB_ISBUTTONENABLED:
    case TB_ISBUTTONCHECKED:
    case TB_ISBUTTONPRESSED:
    case TB_ISBUTTONHIDDEN: {
      const int64_t i = CommandIndex(*s, static_cast<int64_t>(wparam));
      if (i < 0) return 0;
      const uint8_t bit = message == TB_ISBUTTONENABLED   ? TBSTATE_ENABLED
                          : message == TB_ISBUTTONCHECKED ? TBSTATE_CHECKED
                          : message == TB_ISBUTTONPRESSED ? TBSTATE_PRESSED
                                                          : TBSTATE_HIDDEN;
      return (s->buttons[static_cast<size_t>(i)].button.state & bit) ? 1 : 0;
    }
    case TB_SETSTATE: {
      const int64_t i = CommandIndex(*s, static_cast<int64_t>(wparam));
      if (i < 0) return 0;
      const uint8_t before = s->buttons[static_cast<size_t>(i)].button.state;
      s->buttons[static_cast<size_t>(i)].button.state = static_cast<uint8_t>(lparam);
      // The exclusive or finds the bits that differ: going from 0x04 to 0x0C leaves 0x08, the
      // hidden bit, and calls for a new layout.
      if ((before ^ static_cast<uint8_t>(lparam)) & TBSTATE_HIDDEN) Layout(w, *s);
      PlatformInvalidateRect(w, nullptr, true);
      return 1;
    }
    case TB_GETSTATE: {
      const int64_t i = CommandIndex(*s, static_cast<int64_t>(wparam));
      // -1 keeps a missing button apart from one whose state is 0.
      return i < 0 ? -1 : s->buttons[static_cast<size_t>(i)].button.state;
    }
    case TB_GETITEMRECT:
    case TB_GETRECT: {
      const int64_t i = message == TB_GETRECT ? CommandIndex(*s, static_cast<int64_t>(wparam))
                                              : (wparam < s->buttons.size() ? static_cast<int64_t>(wparam) : -1);
      if (i < 0 || !lparam) return 0;
      // Laid out afresh so that the rectangle fits the current state. A clipped button still
      // answers 1, as only TBSTATE_HIDDEN gives 0.
      Layout(w, *s);
      const LTbSlot& b = s->buttons[static_cast<size_t>(i)];
      *reinterpret_cast<LRect*>(lparam) = b.rect;
      return b.button.state & TBSTATE_HIDDEN ? 0 : 1;
    }
    case TB_HITTEST: {
      const auto* p = reinterpret_cast<const LPoint*>(lparam);
      if (!p) return -1;
      const int32_t i = HitIndex(*s, p->x, p->y);
      return i >= 0 ? i : -1;
    }
    case TB_SETBUTTONSIZE:
      // The width is in the low word and the height in the high word: 0x00160018 means 24 by 22. A
      // zero becomes 1.
      s->buttonCx = std::max<int32_t>(1, static_cast<int32_t>(lparam & 0xFFFF));
      s->buttonCy = std::max<int32_t>(1, static_cast<int32_t>((lparam >> 16) & 0xFFFF));
      Relayout(w, *s);
      return 1;
    case TB_GETBUTTONSIZE:
      // Packed in the same way. The width is the bar's base width, not that of any one button.
      return (static_cast<int64_t>(ButtonHeight(w, *s)) << 16) | BaseWidth(*s);
    case TB_SETBITMAPSIZE:
      s->bitmapCx = std::max<int32_t>(1, static_cast<int32_t>(lparam & 0xFFFF));
      s->bitmapCy = std::max<int32_t>(1, static_cast<int32_t>((lparam >> 16) & 0xFFFF));
      Relayout(w, *s);
      return 1;
    case TB_SETBUTTONWIDTH:
      s->minWidth = static_cast<int32_t>(lparam & 0xFFFF);
      s->maxWidth = static_cast<int32_t>((lparam >> 16) & 0xFFFF);
      Relayout(w, *s);
      return 1;
    case TB_AUTOSIZE:
      AutoSize(w, *s);
      return 0;
    case TB_GETROWS:
      return 1;
    case TB_GETTOOLTIPS:
      return static_cast<int64_t>(s->tips);
    case TB_SETTOOLTIPS:
      s->tips = static_cast<PlatformWindow>(wparam);
      // Hands the new tooltip window the current rectangles of its tools.
      Layout(w, *s);
      return 0;
    case TB_SETIMAGELIST:
    case TB_SETDISABLEDIMAGELIST:
    case TB_SETHOTIMAGELIST: {
      PlatformImageList& slot = message == TB_SETIMAGELIST           ? s->images
                                : message == TB_SETDISABLEDIMAGELIST ? s->disabled
                                                                     : s->hot;
      const PlatformImageList old = slot;
      slot = static_cast<PlatformImageList>(lparam);
      if (message == TB_SETIMAGELIST) {
        // The caller owns the list it gives; one made here is handed back to it.
        s->ownsImages = false;
        int32_t cx = 0, cy = 0;
        // The image size follows the new list; when no size can be read the old one stays.
        if (PlatformImageListGetIconSize(slot, &cx, &cy)) s->bitmapCx = cx, s->bitmapCy = cy;
      }
      Relayout(w, *s);
      return static_cast<int64_t>(old);
    }
    case TB_GETIMAGELIST:
      return static_cast<int64_t>(s->images);
    case TB_GETDISABLEDIMAGELIST:
      return static_cast<int64_t>(s->disabled);
    case TB_GETHOTIMAGELIST:
      return static_cast<int64_t>(s->hot);
    case TB_GETBUTTONINFOW: {
      auto* info = reinterpret_cast<LTbButtonInfo*>(lparam);
      const int64_t i = ButtonInfoIndex(*s, wparam, info);
      if (i < 0) return -1;
      const LTbSlot& b = s->buttons[static_cast<size_t>(i)];
      if (info->mask & TBIF_COMMAND) info->command = b.button.command;
      if (info->mask & TBIF_IMAGE) info->image = b.button.image;
      if (info->mask & TBIF_STATE) info->state = b.button.state;
      if (info->mask & TBIF_STYLE) info->style = b.button.style;
      if (info->mask & TBIF_LPARAM) info->param = b.button.data;
      // Reports the width as laid out. A hidden button has an empty rectangle, so the width set by
      // the caller is given instead.
      if (info->mask & TBIF_SIZE) info->cx = static_cast<uint16_t>(b.rect.Width() > 0 ? b.rect.Width() : b.cx);
      if ((info->mask & TBIF_TEXT) && info->text && info->textMax > 0) {
        const std::u16string* label = LabelOf(*s, b);
        // textMax counts the closing 0: with 5, "Export" comes back as "Expo".
        const size_t n = label ? std::min<size_t>(label->size(), static_cast<size_t>(info->textMax - 1)) : 0;
        if (n) std::copy(label->begin(), label->begin() + static_cast<std::ptrdiff_t>(n), info->text);
        info->text[n] = u'\0';
      }
      return i;
    }
    case TB_SETBUTTONINFOW: {
      const auto* info = reinterpret_cast<const LTbButtonInfo*>(lparam);
      const int64_t i = ButtonInfoIndex(*s, wparam, info);
      if (i < 0) return 0;
      LTbSlot& b = s->buttons[static_cast<size_t>(i)];
      if (info->mask & TBIF_COMMAND) b.button.command = info->command;
      if (info->mask & TBIF_IMAGE) b.button.image = info->image;
      if (info->mask & TBIF_STATE) b.button.state = info->state;
      if (info->mask & TBIF_STYLE) b.button.style = info->style;
      if (info->mask & TBIF_LPARAM) b.button.data = info->param;
      // Setting 0 returns the button to a width worked out from its content.
      if (info->mask & TBIF_SIZE) b.cx = info->cx;
      if ((info->mask & TBIF_TEXT) && info->text) {
        b.text = info->text;
        // Without this, setting an empty text would bring the pool label back.
        b.button.string = -1;
      }
      Relayout(w, *s);
      return 1;
    }
    case TB_GETBUTTONTEXTW: {
      const int64_t i = CommandIndex(*s, static_cast<int64_t>(wparam));
      if (i < 0) return -1;
      const std::u16string* label = LabelOf(*s, s->buttons[static_cast<size_t>(i)]);
      if (!label) return 0;
      // A null buffer asks for the length alone. No size is passed, so the caller's buffer needs
      // room for the length plus the closing 0.
      if (auto* out = reinterpret_cast<char16_t*>(lparam)) {
        std::copy(label->begin(), label->end(), out);
        out[label->size()] = u'\0';
      }
      return static_cast<int64_t>(label->size());
    }
    case TB_GETHOTITEM:
      return s->hotIndex;
    case TB_SETHOTITEM: {
      const int32_t old = s->hotIndex;
      // An index past the end, like -1, leaves no button hot.
      SetHot(w, *s, static_cast<int32_t>(wparam) < static_cast<int32_t>(s->buttons.size()) ? static_cast<int32_t>(wparam) : -1);
      return old;
    }
    case TB_SETEXTENDEDSTYLE: {
      const uint32_t old = s->exStyle;
      // Replaces the whole set; a caller that wants to keep the other styles reads them first and
      // merges.
      s->exStyle = static_cast<uint32_t>(lparam);
      Relayout(w, *s);
      return old;
    }
    case TB_GETEXTENDEDSTYLE:
      return s->exStyle;
    case TB_SETMETRICS: {
      const auto* m = reinterpret_cast<const LTbMetrics*>(lparam);
      if (!m) return 0;
      // Only the groups named in the mask change, and the stored mask itself stays complete.
      if (m->mask & TBMF_PAD) s->metrics.padX = m->padX, s->metrics.padY = m->padY;
      if (m->mask & TBMF_BARPAD) s->metrics.barPadX = m->barPadX, s->metrics.barPadY = m->barPadY;
      if (m->mask & TBMF_BUTTONSPACING) s->metrics.spacingX = m->spacingX, s->metrics.spacingY = m->spacingY;
      Relayout(w, *s);
      return 0;
    }
    case TB_GETMETRICS:
      if (lparam) *reinterpret_cast<LTbMetrics*>(lparam) = s->metrics;
      return 0;
    default:
      return PlatformDefWindowProc(w, message, wparam, lparam);
  }
}

}  // namespace controls

// Builds a bar through the same messages a program could send itself, in an order that matters:
// image size, button size, bitmap, buttons, then the fit to the parent. Returns 0 if the window
// cannot be created.
PlatformWindow PlatformCreateToolbarEx(PlatformWindow parent, uint32_t style, uint64_t id, int32_t bitmapCount,
                                       uint64_t bitmapModule, uint64_t bitmapId, const LTbButton* buttons,
                                       int32_t buttonCount, int32_t buttonCx, int32_t buttonCy, int32_t imageCx,
                                       int32_t imageCy) {
  PlatformRegisterStandardControls();
  PlatformWindow bar = PlatformCreateWindow(0, kToolbarClassName, u"", style, 0, 0, 100, 30, parent, id, nullptr);
  if (!bar) return 0;
  // Comes before the bitmap because the image list is made at the size set here.
  if (imageCx > 0 && imageCy > 0)
    PlatformSendMessage(bar, TB_SETBITMAPSIZE, 0, (static_cast<int64_t>(imageCy) << 16) | imageCx);
  if (buttonCx > 0 && buttonCy > 0)
    PlatformSendMessage(bar, TB_SETBUTTONSIZE, 0, (static_cast<int64_t>(buttonCy) << 16) | buttonCx);
  // The standard images are added even with a count of 0, which keeps the whole set.
  if (bitmapCount > 0 || bitmapModule == kCommonControlsModule) {
    LTbAddBitmap add{bitmapModule, bitmapId};
    PlatformSendMessage(bar, TB_ADDBITMAP, static_cast<uint64_t>(std::max(bitmapCount, 0)),
                        reinterpret_cast<int64_t>(&add));
  }
  if (buttons && buttonCount > 0)
    PlatformSendMessage(bar, TB_ADDBUTTONSW, static_cast<uint64_t>(buttonCount), reinterpret_cast<int64_t>(buttons));
  // Replaces the provisional 100 by 30 size now that images and buttons are known.
  PlatformSendMessage(bar, TB_AUTOSIZE, 0, 0);
  return bar;
}
