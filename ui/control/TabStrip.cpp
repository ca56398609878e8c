/*
 * Lays out, draws and runs a horizontal strip of tabs that scrolls once its tabs are wider than
 * the space for them. The tabs form a singly linked list owned by the strip; Layout turns the
 * scroll offset and measured text into rectangles stored in each tab, and both drawing and
 * hit-testing read those rectangles, so a change to scroll, size or tab content needs a Layout
 * before either is right. Mouse handlers record state as tab pointers (current, hot, pressed) and
 * report to the owner window by command. Two one-shot timers drive scrolling: one repeats while an
 * arrow is held, the other glides towards a tab.
 */
#include "ui/control/TabStrip.h"

#include <algorithm>
#include <cmath>

#include "base/text/NumberText.h"
#include "frame/ImageBuffer.h"
#include "platform/Dialog.h"
#include "platform/SystemMetrics.h"
#include "platform/WindowConstants.h"
#include "platform/WindowInput.h"
#include "platform/WindowPaint.h"
#include "platform/gdi/GdiPlus.h"
#include "ui/KeyInput.h"
#include "ui/control/ToolTips.h"
#include "ui/draw/DrawContext.h"
#include "ui/window/WindowBase.h"

namespace {

// Counted in UTF-16 units. Cut applies it to labels and tips, and OnMouseMove applies it again
// after joining the close tip and its shortcut.
constexpr size_t kTextMax = 259;
// Pixels of a tab that must show before the arrows treat it as visible. With tabs of varying
// width, one showing only 50 pixels at the edge counts as hidden; fixed-width tabs use half their
// width instead.
constexpr int32_t kArrowMargin = 64;

int32_t Round(double x) { return static_cast<int32_t>(RoundDouble(x)); }
// Red sits in the low byte, as in a COLORREF: Rgb(230, 140, 44) is 0x2C8CE6. The hexadecimal
// colours further down are in the same order, blue first when read left to right.
constexpr uint32_t Rgb(uint32_t r, uint32_t g, uint32_t b) { return r | g << 8 | b << 16; }

// Null becomes an empty string, so callers may pass no text at all.
std::u16string Cut(const char16_t* text) {
  std::u16string s = text ? text : u"";
  if (s.size() > kTextMax) s.resize(kTextMax);
  return s;
}

// A scratch surface that measures text through GDI+ (pango underneath).
struct LScratchMeasurer {
  // Four by four pixels are enough because nothing is drawn here; the surface exists only to give
  // MeasureString a graphics object.
  LScratchMeasurer() {
    buffer.Allocate(LImageFormat(kPixelBgra32, 4, 4));
    context = std::make_unique<LImageDrawContext>(buffer);
  }
  // Must stay declared before context: members are destroyed in reverse order, so the buffer
  // outlives the context built on it.
  LImageBuffer buffer;
  std::unique_ptr<LImageDrawContext> context;
};

// The size is in pixels, not points, so FontEmPixels has to do the scaling before calling this.
LGpFont StripFont(float em) {
  LGpFont font;
  font.family = u"MS Shell Dlg 2";
  font.size = em;
  font.unit = LGpUnit::Pixel;
  return font;
}

LGpStringFormat OneLine() {
  LGpStringFormat format;
  format.flags = kGpStringNoWrap;
  return format;
}

// Starting a new figure keeps the lines from being joined to whatever the path already holds; the
// cross relies on this for its two separate strokes.
void AddFigure(LGpPath& path, const LGpPointF* points, int32_t count) {
  path.StartFigure();
  path.AddLines(points, count);
}

// Each arm reaches a third of size from the centre, so the cross spans two thirds of it: size 12
// gives 8 pixels across.
void AddCrossToPath(LGpPath& path, float cx, float cy, float size) {
  const float d = size / 3;
  const LGpPointF a[] = {{cx - d, cy - d}, {cx + d, cy + d}};
  const LGpPointF b[] = {{cx - d, cy + d}, {cx + d, cy - d}};
  AddFigure(path, a, 2);
  AddFigure(path, b, 2);
}

// The triangle is a high and a/2 wide, centred on (cx, cy). The sign s mirrors it, so that the
// tip, the middle point, lies at cx - a/4 for left and cx + a/4 for right.
void AddArrowGlyphToPath(LGpPath& path, float a, float cx, float cy, bool left) {
  const float s = left ? -1.0f : 1.0f;
  const LGpPointF p[] = {{s * -a / 4 + cx, -a / 2 + cy}, {s * a / 4 + cx, cy}, {s * -a / 4 + cx, a / 2 + cy}};
  AddFigure(path, p, 3);
  path.CloseFigure();
}

// Pixel rows, as GDI pens draw them (the context centres lines on pixels).
void DrawXpHotTrackLine(LDrawContext& context, const LTabRect& r) {
  const auto top = static_cast<float>(r.top);
  // The upper two rows stop two pixels short of each side and the third only one, following the
  // corners that BuildTabOutline cuts off in the XP look.
  context.DrawLineColour(Rgb(230, 140, 44), r.left + 2.0f, top, r.right - 2.0f, top, 1);
  context.DrawLineColour(Rgb(254, 199, 60), r.left + 2.0f, top + 1, r.right - 2.0f, top + 1, 1);
  context.DrawLineColour(Rgb(254, 199, 60), r.left + 1.0f, top + 2, r.right - 1.0f, top + 2, 1);
}

}  // namespace

LTabItem::LTabItem(const char16_t* text, uint64_t value_) : label(Cut(text)), value(value_) {}

LTabStrip::LTabStrip() = default;

// Timers are stopped while hwnd is still there to name them. The tooltip is tested first because
// its window may already be gone, and the strip frees the tabs since it owns them.
LTabStrip::~LTabStrip() {
  StopTimer(kRepeatTimer);
  StopTimer(kGlideTimer);
  if (tooltip && PlatformIsWindow(tooltip)) PlatformDestroyWindow(tooltip);
  while (items) {
    LTabItem* next = items->next;
    delete items;
    items = next;
  }
}

// The base class attaches first because the tooltip and the timers work on hwnd. tooltipOwner must
// be set before Layout: without it MeasureText returns 0 and the tabs would get no room for their
// labels.
void LTabStrip::Attach(LWindow* owner_, int32_t id) {
  LBufferedControl::Attach(owner_, id);
  tooltipOwner = owner_;
  imeOwner = owner_;
  controlId = id;
  // The tool is registered with empty text; SetTip replaces the text as the mouse moves between
  // tabs.
  if (owner_ && hwnd) AddToolTip(owner_, &tooltip, hwnd, u"");
  Layout();
}

bool LTabStrip::Dark() const { return owner && owner->darkTheme; }
// A strip without a window counts as enabled, so the colour methods still give an answer.
bool LTabStrip::Enabled() const { return !hwnd || PlatformIsWindowEnabled(hwnd); }

void LTabStrip::Repaint() {
  // No background erase is asked for, since Draw clears the whole strip itself.
  if (hwnd) PlatformInvalidateRect(hwnd, nullptr, false);
}

// A command of 0 means that the notification is switched off. The owner's handler runs inside this
// call and may add, remove or select tabs, so a caller should look again at its state afterwards.
void LTabStrip::Notify(uint16_t command) {
  if (command && tooltipOwner) tooltipOwner->OnCommand(command, 0);
}

void LTabStrip::SetTip(const std::u16string& text) {
  // The text is kept even when there is no tooltip window to show it.
  tipText = text;
  if (!tooltip || !hwnd || !tooltipOwner) return;
  // The strip's one tool carries every tab's tip.
  SetToolTipText(tooltipOwner, &tooltip, controlId, text.c_str(), nullptr, 0);
}

void LTabStrip::StartTimer(uint64_t kind) {
  (kind == kRepeatTimer ? repeatRunning : glideRunning) = true;
  if (hwnd) PlatformSetWindowTimer(hwnd, kind, kTimerMs);
}

void LTabStrip::StopTimer(uint64_t kind) {
  (kind == kRepeatTimer ? repeatRunning : glideRunning) = false;
  if (hwnd) PlatformKillWindowTimer(hwnd, kind);
}

// Compares addresses only and does not dereference item, so the pointer need not belong to a
// living tab.
bool LTabStrip::Contains(const LTabItem* item) const {
  for (const LTabItem* t = items; t; t = t->next)
    if (t == item) return true;
  return false;
}

// --- items -----------------------------------------------------------------

LTabItem* LTabStrip::AddItem(const char16_t* label, uint64_t value) {
  auto* item = new LTabItem(label, value);
  // Walking the links rather than the nodes lets an empty list and a filled one share the same
  // append.
  LTabItem** end = &items;
  while (*end) end = &(*end)->next;
  *end = item;
  Layout();
  return item;
}

// Selection is kept as a pointer, so the current tab stays current while its index goes up by one.
LTabItem* LTabStrip::InsertItemFirst(const char16_t* label, uint64_t value) {
  auto* item = new LTabItem(label, value);
  item->next = items;
  items = item;
  Layout();
  return item;
}

// Removing the current tab leaves nothing selected; choosing a neighbour is up to the caller.
void LTabStrip::RemoveItem(LTabItem* item) {
  if (!item) return;
  // These pointers are cleared before the delete because drawing and the mouse handlers would
  // otherwise go on using the freed tab.
  for (LTabItem** p : {&current, &hot, &closeHot, &pressed, &closePressed})
    if (*p == item) {
      *p = nullptr;
      Repaint();
    }
  // A pointer that is not in the list matches nothing here and is not deleted.
  for (LTabItem** p = &items; *p; p = &(*p)->next)
    if (*p == item) {
      *p = item->next;
      delete item;
      break;
    }
  // Layout closes the hole first; ClampScroll then pulls the strip back if the shorter row no
  // longer reaches the right edge.
  Layout();
  ClampScroll();
}

void LTabStrip::RemoveAllItems() {
  if (!items) return;
  current = hot = pressed = closeRequest = contextItem = closeHot = closePressed = nullptr;
  while (items) {
    LTabItem* next = items->next;
    delete items;
    items = next;
  }
  scroll = 0;
  Repaint();
}

void LTabStrip::SetItemTip(LTabItem* item, const char16_t* text) {
  if (!item) return;
  // Compared after cutting, so two long texts that differ only beyond the limit count as equal and
  // cause no repaint.
  const std::u16string tip = Cut(text);
  if (tip == item->tip) return;
  item->tip = tip;
  Repaint();
}

// One-way: later calls do nothing. Closable tabs grow by the close area, unless widths are fixed,
// hence the new layout and clamp.
void LTabStrip::ShowCloseButtons() {
  if (showCloseButtons) return;
  showCloseButtons = true;
  Layout();
  ClampScroll();
}

int32_t LTabStrip::ItemCount() const {
  int32_t n = 0;
  for (const LTabItem* t = items; t; t = t->next) ++n;
  return n;
}

LTabItem* LTabStrip::ItemAt(int32_t index) const {
  LTabItem* t = items;
  for (; t && index > 0; --index) t = t->next;
  // A negative index skips the loop and fails this test, and an index past the end has already run
  // t to null, so both return null.
  return index == 0 ? t : nullptr;
}

// --- selection ---------------------------------------------------------------

void LTabStrip::SetCurrentItem(LTabItem* item) {
  // Null is accepted and clears the selection. No command is sent from here; OnLButtonDown sends
  // them around its call, so a selection made in code is silent.
  if (item == current) return;
  current = item;
  // The current tab stands higher than the others, so both the old and the new one need fresh
  // rectangles.
  Layout();
  EnsureVisible(item);
}

// With duplicate values the first tab wins; with no match the selection stays as it is.
void LTabStrip::SelectItemByValue(uint64_t value) {
  for (LTabItem* t = items; t; t = t->next)
    if (t->value == value) {
      SetCurrentItem(t);
      return;
    }
}

void LTabStrip::SelectFirst() {
  if (items) SetCurrentItem(items);
}

// Wraps from the last tab to the first, and returns null when nothing is selected.
LTabItem* LTabStrip::SelectNext() {
  if (!current) return nullptr;
  SetCurrentItem(current->next ? current->next : items);
  return current;
}

// For tabs A, B, C: from B the walk stops with previous at A; from A it finds none, so the second
// loop runs to the end and picks C.
LTabItem* LTabStrip::SelectPrevious() {
  if (!current) return nullptr;
  LTabItem* previous = nullptr;
  for (LTabItem* t = items; t && t != current; t = t->next) previous = t;
  if (!previous)
    for (LTabItem* t = items; t; t = t->next) previous = t;  // before the first: the last
  SetCurrentItem(previous);
  return current;
}

int32_t LTabStrip::GetCurrentIndex() const {
  int32_t i = 0;
  for (const LTabItem* t = items; t; t = t->next, ++i)
    if (t == current) return i;
  return -1;
}

void LTabStrip::SetHotItem(LTabItem* item) {
  // A pointer that is not in the list is refused, so hot does not end up naming a foreign tab.
  // Null clears it.
  if (item == hot || (item && !Contains(item))) return;
  hot = item;
  Repaint();
}

// --- metrics -----------------------------------------------------------------

int32_t LTabStrip::TabHeight() const { return Round(std::max(0.78 * height, 1.0)); }
int32_t LTabStrip::Margin() const { return Round(std::max(0.1 * height, 1.0)); }
int32_t LTabStrip::OtherTabTop() const { return Round(std::max(0.15 * height, 1.0)); }
int32_t LTabStrip::CurrentTabTop() const { return Round(std::max(0.05 * height, 1.0)); }
int32_t LTabStrip::GlyphBox() const { return TabHeight() - 2 * Margin(); }
int32_t LTabStrip::CloseGlyphSize() const { return Round(std::max(0.7 * GlyphBox(), 1.0)); }
int32_t LTabStrip::CloseGap() const { return Round(std::max(0.2 * GlyphBox(), 1.0)); }
// One dialog character, or 6 pixels while there is no owner window to convert with.
int32_t LTabStrip::Gap() const { return owner && owner->hwnd ? CharsToPixelsX(1) : 6; }
int32_t LTabStrip::Baseline() const { return height - Round(0.1 * height); }

// Adds the widths stored by the last Layout, so it lags behind any change made since then.
int32_t LTabStrip::Total() const {
  int32_t total = 0;
  for (const LTabItem* t = items; t; t = t->next) total += t->width;
  return total;
}

// labelScale is in dialog lines, with 0 standing for the default of 1.25. Without an owner window
// a line counts as 13 pixels, so a scale of 2 gives 26.
int32_t LTabStrip::LabelHeight() const {
  const bool parent = owner && owner->hwnd;
  if (labelScale != 0) return parent ? LinesToPixelsY(labelScale) : static_cast<int32_t>(labelScale * 13);
  return parent ? LinesToPixelsY(1.25f) : 16;
}

int32_t LTabStrip::BadgeHeight() const { return owner && owner->hwnd ? LinesToPixelsY(0.75f) : 10; }

float LTabStrip::FontEmPixels(int32_t pixelHeight) const {
  // The owner's window font scaled from ten dialog lines to the height.
  double em = 8.0 * 96 / 72;
  // Pixels in ten vertical dialog units, used when the owner cannot be asked. With the default em
  // of 10.67, a height of 16 gives 10.67 * 16 / 16, rounded to 11, and a height of 10 gives 7.
  int32_t tenLines = 16;
  if (tooltipOwner && tooltipOwner->hwnd) {
    LRect r{0, 0, 0, 10};
    PlatformMapDialogRect(tooltipOwner->hwnd, &r);
    if (r.bottom > 0) tenLines = r.bottom;
    // WM_GETFONT returns 0 for a window that uses the system font; the 8 point default then
    // stands.
    const auto font = static_cast<PlatformGdiObject>(PlatformSendMessage(tooltipOwner->hwnd, WM_GETFONT, 0, 0));
    LLogFont logFont;
    if (font && PlatformGetLogFont(font, &logFont) && logFont.height != 0) em = LGpFont::FromLogFont(logFont).EmPixels();
  }
  return static_cast<float>(std::round(em * pixelHeight / tenLines));
}

// Widths are cached because Layout asks for them on each scroll step. The pixel height is appended
// to the text as one more character, so the same text as label and as badge gets two entries.
int32_t LTabStrip::MeasureText(const std::u16string& text, int32_t pixelHeight) {
  // Returned without caching, so the text is really measured once there is an owner to take the
  // font from.
  if (!tooltipOwner) return 0;
  std::u16string key = text;
  key.push_back(static_cast<char16_t>(pixelHeight));
  if (auto found = widthCache_.find(key); found != widthCache_.end()) return found->second;
  // Built on the first cache miss of a thread and then reused, which saves making a surface for
  // each text.
  thread_local LScratchMeasurer scratch;
  int32_t w = 0;
  if (scratch.context->graphics) {
    const LGpRectF box = scratch.context->graphics->MeasureString(
        text.c_str(), static_cast<int32_t>(text.size()), StripFont(FontEmPixels(pixelHeight)), LGpRectF{}, OneLine());
    w = Round(box.width);
  }
  // Counts cache misses, not calls.
  ++measureCount;
  widthCache_.emplace(std::move(key), w);
  return w;
}

int32_t LTabStrip::MeasureLabel(const std::u16string& text) { return MeasureText(text, LabelHeight()); }
int32_t LTabStrip::MeasureBadge(const std::u16string& text) { return MeasureText(text, BadgeHeight()); }

// The width has to agree with the boxes that Layout places. With a gap of 6, a label of 50 and a
// close area of 16 + 5, a tab without a badge is 6 + 50 + 21 + 6 = 83 wide.
int32_t LTabStrip::MeasureTabWidth(const LTabItem* tab) {
  if (fixedWidthOn) return fixedWidth;
  int32_t w = Gap() + MeasureLabel(tab->label);
  if (!tab->badge.empty()) w += Margin() + MeasureBadge(tab->badge);
  if (showCloseButtons && tab->closable) w += CloseGlyphSize() + CloseGap();
  return w + Gap();
}

// --- layout and scrolling ----------------------------------------------------

void LTabStrip::Layout() {
  // Before the strip has a size the tabs keep the rectangles they had.
  if (width <= 0 || height <= 0) return;
  const int32_t half = Half(), gap = Gap(), a = TabHeight(), b = Margin(), c = OtherTabTop(), t = CurrentTabTop();
  const int32_t closeArea = showCloseButtons ? CloseGlyphSize() + CloseGap() : 0;
  // Scroll is zero or negative in normal use; the minimum keeps a positive value from opening a
  // hole before the first tab.
  int32_t x = std::min(scroll + half, half);
  for (LTabItem* tab = items; tab; tab = tab->next) {
    const bool isCurrent = tab == current;
    const int32_t y0 = isCurrent ? t : c;
    // The current tab's label rises less than the tab. At height 40 the tab moves up from 6 to 2,
    // but the label's top only from 10 to 8.
    const int32_t labelTop = b + y0 + (isCurrent ? (c - t) / 2 : 0);
    const int32_t labelBottom = y0 + a - b;
    const int32_t badgeWidth = tab->badge.empty() ? 0 : MeasureBadge(tab->badge) + b;
    // With fixed widths the label gets what is left over, and the close area is set aside even on
    // tabs that cannot be closed. Otherwise it gets its text width plus one gap of slack.
    const int32_t labelBox =
        fixedWidthOn ? fixedWidth - 2 * gap - badgeWidth - closeArea : MeasureLabel(tab->label) + gap;
    const int32_t w = MeasureTabWidth(tab);
    tab->labelRect = {x + gap, labelTop, x + gap + labelBox, labelBottom};
    if (!tab->badge.empty())
      tab->badgeRect = {x + gap + labelBox + b, labelTop, x + gap + labelBox + badgeWidth, labelTop + BadgeHeight()};
    // Placed from the right edge of the tab. The box is wider than the cross by CloseGap, which
    // also widens the area that takes the click.
    if (showCloseButtons && tab->closable) tab->closeRect = {x + w - gap - closeArea, labelTop, x + w - gap, labelBottom};
    tab->tab = {x, y0, x + w, y0 + a};
    tab->width = w;
    x += w;
  }
  Repaint();
  // Partly visible is enough. OnSize uses this to tell whether the current tab was in view before
  // the size changed.
  currentVisible = current && current->tab.right >= half && current->tab.left <= width - half;
}

// Keeps scroll between -(total - available) and 0. With 500 pixels of tabs in 300 the range is
// -200 to 0; if the tabs shrink to 380, a scroll of -200 is pulled back to -80.
void LTabStrip::ClampScroll() {
  const int32_t total = Total(), available = AvailableWidth();
  const int32_t minimum = total > available ? -(total - available) : 0;
  if (scroll < minimum) {
    scroll = minimum;
    Layout();
  }
  if (scroll > 0) {
    scroll = 0;
    Layout();
  }
}

// The right edge is handled first and the left edge last, so a tab too wide for the strip ends
// with its beginning in view. The Layout in between matters: the second test reads the rectangle
// that the first one moved.
void LTabStrip::EnsureVisible(LTabItem* item) {
  if (!item) return;
  const int32_t half = Half();
  if (item->tab.right > width - half) {
    scroll += (width - half) - item->tab.right;
    Layout();
  }
  if (item->tab.left < half) {
    scroll += half - item->tab.left;
    Layout();
  }
}

bool LTabStrip::LeftZoneExists() const { return Total() > AvailableWidth() && scroll < 0; }

// False once scroll reaches its minimum, which is when the last tab is fully in view and the right
// arrow disappears.
bool LTabStrip::CanScrollRight() const {
  const int32_t total = Total(), available = AvailableWidth();
  return total > available && scroll > -(total - available);
}

// The clickable area is narrower than the drawn one: at height 40 it ends before x = 36, while the
// slope of the zone runs on to 48.
bool LTabStrip::IsOverLeftArrow(int32_t x, int32_t y) const {
  return LeftZoneExists() && 0 < x && x < Round(0.9 * height) && 0 < y && y < height - Round(0.1 * height);
}

bool LTabStrip::IsOverRightArrow(int32_t x, int32_t y) const {
  return CanScrollRight() && width - Round(0.9 * height) < x && x < width && 0 < y &&
         y < height - Round(0.1 * height);
}

LTabItem* LTabStrip::HitTestTab(int32_t x, int32_t y) const {
  // The arrow zones are painted over the tabs, so a point inside one must not reach the tab
  // beneath.
  if (IsOverLeftArrow(x, y) || IsOverRightArrow(x, y)) return nullptr;
  for (LTabItem* t = items; t; t = t->next)
    if (t->tab.left <= x && x <= t->tab.right && t->tab.top <= y && y <= t->tab.bottom) return t;
  return nullptr;
}

// closable is tested before closeRect because Layout fills that rectangle only for closable tabs.
LTabItem* LTabStrip::HitTestCloseButton(int32_t x, int32_t y) const {
  if (!showCloseButtons || IsOverLeftArrow(x, y) || IsOverRightArrow(x, y)) return nullptr;
  for (LTabItem* t = items; t; t = t->next)
    if (t->closable && t->closeRect.left <= x && x <= t->closeRect.right && t->closeRect.top <= y &&
        y <= t->closeRect.bottom)
      return t;
  return nullptr;
}

// A tab counts when it reaches at least margin pixels into the visible range. With everything
// fitting or nothing scrolled, the first tab is the answer whatever the margin.
LTabItem* LTabStrip::FirstVisibleItem(int32_t margin) const {
  if (Total() <= AvailableWidth() || scroll >= 0) return items;
  for (LTabItem* t = items; t; t = t->next)
    if (t->tab.right - margin >= Half() && t->tab.left + margin <= width - Half()) return t;
  return nullptr;
}

// When the strip cannot scroll further this is simply the last tab. Otherwise it is the last tab
// of the visible run, known by the first hidden tab after it.
LTabItem* LTabStrip::LastVisibleItem(int32_t margin) const {
  if (!CanScrollRight()) {
    LTabItem* last = items;
    while (last && last->next) last = last->next;
    return last;
  }
  LTabItem* last = nullptr;
  for (LTabItem* t = items; t; t = t->next) {
    const bool visible = t->tab.right - margin >= Half() && t->tab.left + margin <= width - Half();
    if (visible) last = t;
    else if (last) return last;
  }
  return nullptr;  // the run reaches the end of the list
}

void LTabStrip::ScrollTowardStart() {
  const int32_t next = std::min(scroll + 10, 0);
  if (next == scroll) return;
  scroll = next;
  Layout();
  // At scroll 0 the zone is gone, and OnMouseMove skips its hot test for a missing zone, so the
  // flag has to be cleared here.
  if (!LeftZoneExists() && leftArrowHot) {
    leftArrowHot = false;
    Repaint();
  }
}

void LTabStrip::ScrollTowardEnd() {
  // Steps 10 pixels but stops at the end: with 500 pixels of tabs in 300, a scroll of -195 becomes
  // -200, not -205.
  const int32_t next = std::max(scroll - 10, -std::max(Total() - AvailableWidth(), 0));
  if (next == scroll) return;
  scroll = next;
  Layout();
  if (!CanScrollRight() && rightArrowHot) {
    rightArrowHot = false;
    Repaint();
  }
}

void LTabStrip::GlideToItem(LTabItem* item) {
  if (!item) return;
  glideStart = scroll;
  glideFrames = kGlideFrames;
  glideFrame = 1;
  // The target is a scroll value, so the current scroll is added back to the tab's shifted
  // position. A tab ending right of the middle is aligned to the right edge, others to the left.
  // With width 400, Half() of 15, scroll -100 and a right edge at 460, the target is 400 - 15 -
  // 460 - 100 = -175, which moves that edge to 385.
  glideTarget = item->tab.right > width / 2 ? width - Half() - item->tab.right + scroll
                                            : Half() - item->tab.left + scroll;
  // Drops a glide still under way; the new one starts from wherever scroll stands now.
  StopTimer(kGlideTimer);
  StartTimer(kGlideTimer);
}

void LTabStrip::GlideStep() {
  const float f = static_cast<float>(glideFrame) / static_cast<float>(glideFrames) - 1;
  const float e = f * f * f + 1;
  scroll = static_cast<int32_t>(static_cast<float>(glideStart) * (1 - e) + static_cast<float>(glideTarget) * e);
  // The last frame is still laid out below but does not start the timer again.
  const uint64_t before = glideFrame++;
  if (before < glideFrames) StartTimer(kGlideTimer);
  Layout();
}

// Has two modes. While the arrow is held, each call scrolls a step and sets the timer for the
// next. Releasing the button clears only leftArrowPressed, so the tick still pending arrives in
// the lower part and glides to the tab before the first visible one, ending the scroll on a tab's
// edge.
void LTabStrip::OnLeftArrow() {
  if (leftArrowPressed) {
    leftScrolling = true;
    ScrollTowardStart();
    // A glide left running would overwrite scroll on its next frame and work against the hold.
    StopTimer(kGlideTimer);
    StartTimer(kRepeatTimer);
    return;
  }
  LTabItem* p = FirstVisibleItem(fixedWidthOn ? fixedWidth / 2 : kArrowMargin);
  if (!p) return;
  LTabItem* before = nullptr;
  for (LTabItem* t = items; t && t != p; t = t->next) before = t;
  GlideToItem(before ? before : p);
}

// Mirrors OnLeftArrow: steps while held, then a final glide to the tab after the last visible one.
// If LastVisibleItem finds none, the strip stays where it is.
void LTabStrip::OnRightArrow() {
  if (rightArrowPressed) {
    rightScrolling = true;
    ScrollTowardEnd();
    StopTimer(kGlideTimer);
    StartTimer(kRepeatTimer);
    return;
  }
  LTabItem* p = LastVisibleItem(fixedWidthOn ? fixedWidth / 2 : kArrowMargin);
  if (!p) return;
  GlideToItem(p->next ? p->next : p);
}

// The handlers start the timer again when more steps are due. A repeat tick with both scrolling
// flags cleared does nothing, which is how OnMouseLeave ends a hold.
void LTabStrip::OnTimer(uint64_t kind) {
  StopTimer(kind);  // one-shot
  if (kind == kRepeatTimer) {
    if (leftScrolling) OnLeftArrow();
    else if (rightScrolling) OnRightArrow();
  } else if (kind == kGlideTimer) {
    GlideStep();
  }
}

int64_t LTabStrip::WindowProc(PlatformWindow window, uint32_t message, uint64_t wparam, int64_t lparam) {
  if (message == WM_TIMER && (wparam == kRepeatTimer || wparam == kGlideTimer)) {
    OnTimer(wparam);
    return 0;
  }
  return LBufferedControl::WindowProc(window, message, wparam, lparam);
}

// --- input ---------------------------------------------------------------------

void LTabStrip::OnLButtonDown(int32_t x, int32_t y) {
  // Forgets the direction of an earlier hold, so its last pending tick cannot move the strip
  // during this press. The tests then go from the topmost layer down: arrows, close buttons, tabs.
  leftScrolling = rightScrolling = false;
  if (IsOverLeftArrow(x, y)) {
    leftArrowPressed = true;
    OnLeftArrow();
    return;
  }
  if (IsOverRightArrow(x, y)) {
    rightArrowPressed = true;
    OnRightArrow();
    return;
  }
  if (LTabItem* close = HitTestCloseButton(x, y)) {
    closePressed = close;
    // With the capture the release arrives here even if the mouse has left the strip.
    if (hwnd) PlatformSetCapture(hwnd);
    Repaint();
    return;
  }
  LTabItem* hit = HitTestTab(x, y);
  if (hit) {
    if (hit == current) {
      // A click on the current tab sends no commands; it only brings a partly hidden tab into
      // view.
      EnsureVisible(hit);
    } else {
      // During the first command current is still the old tab, during the second it is the new
      // one.
      Notify(selectBeforeCommand);
      SetCurrentItem(hit);
      Notify(selectAfterCommand);
      // Selecting may have scrolled the tabs, and the handlers may have changed them, so the tab
      // under the pointer is looked up afresh.
      hit = HitTestTab(x, y);
    }
  }
  if (pressed != hit || !hit) {
    pressed = hit;
    if (hit && hwnd) PlatformSetCapture(hwnd);
    Repaint();
  }
}

void LTabStrip::OnLButtonUp(int32_t x, int32_t y) {
  if (hwnd && PlatformGetCapture() == hwnd) PlatformReleaseCapture();
  if (IsOverLeftArrow(x, y)) {
    leftArrowPressed = false;
    return;
  }
  if (IsOverRightArrow(x, y)) {
    rightArrowPressed = false;
    return;
  }
  // The close counts only if the button is released over the same cross it was pressed on; sliding
  // off cancels it.
  if (showCloseButtons && closePressed && HitTestCloseButton(x, y) == closePressed) {
    // Set before the command so that the owner's handler can tell which tab is meant.
    closeRequest = closePressed;
    Notify(closeCommand);
  }
  // Tested again because the handler may have removed the tab, and RemoveItem then clears
  // closePressed.
  if (closePressed) {
    closePressed = nullptr;
    Repaint();
  }
  if (pressed) {
    pressed = nullptr;
    Repaint();
  }
}

// The second press of a quick pair arrives as a double click instead of a button-down, so it
// scrolls one step here rather than starting a hold.
void LTabStrip::OnLButtonDblClk(int32_t x, int32_t y) {
  if (IsOverLeftArrow(x, y)) ScrollTowardStart();
  else if (IsOverRightArrow(x, y)) ScrollTowardEnd();
}

// Uses closePressed like the cross does, but the whole tab is the target, so press and release are
// both checked with HitTestTab.
void LTabStrip::OnMButtonDown(int32_t x, int32_t y) {
  if (!middleClickCloses) return;
  LTabItem* t = HitTestTab(x, y);
  if (t != closePressed) closePressed = t;
  hot = nullptr;
  if (hwnd) PlatformSetCapture(hwnd);
  Repaint();
}

void LTabStrip::OnMButtonUp(int32_t x, int32_t y) {
  if (middleClickCloses && closePressed && HitTestTab(x, y) == closePressed) {
    closeRequest = closePressed;
    Notify(closeCommand);
  }
  if (closePressed || pressed) Repaint();
  closePressed = pressed = nullptr;
  if (hwnd && PlatformGetCapture() == hwnd) PlatformReleaseCapture();
}

// Reports the tab through contextItem without selecting it.
void LTabStrip::OnRButtonUp(int32_t x, int32_t y) {
  if (!contextCommand) return;
  if (LTabItem* t = HitTestTab(x, y)) {
    contextItem = t;
    Notify(contextCommand);
  }
}

// Works from the top layer down: arrows, then crosses, then tabs. A change in an arrow's hot state
// ends the call early, and the rest catches up on the next move.
void LTabStrip::OnMouseMove(int32_t x, int32_t y) {
  if (LeftZoneExists()) {
    const bool h = IsOverLeftArrow(x, y);
    if (h != leftArrowHot) {
      leftArrowHot = h;
      Repaint();
      return;
    }
    if (!h) leftArrowPressed = false;  // a hold that slid off the zone ends
  }
  if (CanScrollRight()) {
    const bool h = IsOverRightArrow(x, y);
    if (h != rightArrowHot) {
      rightArrowHot = h;
      Repaint();
      return;
    }
    if (!h) rightArrowPressed = false;
  }
  LTabItem* c = HitTestCloseButton(x, y);
  // While a close press is held no cross turns hot, and one that was hot is cleared in the branch
  // below.
  if (c && !closePressed) {
    if (c != closeHot) {
      closeHot = c;
      std::u16string tip = closeTip;
      // The shortcut is added on the current tab only; crosses on other tabs show the plain tip.
      if (c == current && closeShortcut) {
        char16_t key[kShortcutTextSize] = {};
        FormatShortcutKeyText(closeShortcut, key);
        tip = closeTip + u" (" + key + u")";
        if (tip.size() > kTextMax) tip.resize(kTextMax);
      }
      SetTip(tip);
      Repaint();
    }
  } else if (closeHot) {
    closeHot = nullptr;
    Repaint();
  }
  // Over a cross, or during a close press, the tab itself is not lit, so only one thing looks
  // active.
  if (c || closePressed) {
    if (hot) {
      hot = nullptr;
      Repaint();
    }
    return;
  }
  LTabItem* t = HitTestTab(x, y);
  // The tip is sent only when the hot tab changes, not on each move within it.
  if (t == hot) return;
  hot = t;
  SetTip(t && !t->tip.empty() ? t->tip : u"");
  Repaint();
}

// Clears the scrolling flags along with the pressed ones, so a pending repeat tick finds nothing
// to do and no closing glide follows.
void LTabStrip::OnMouseLeave() {
  leftArrowHot = rightArrowHot = false;
  leftArrowPressed = rightArrowPressed = false;
  leftScrolling = rightScrolling = false;
  hot = closeHot = nullptr;
  Repaint();
  SetTip(u"");
}

bool LTabStrip::OnKillFocus() {
  pressed = nullptr;
  Repaint();
  return false;
}

void LTabStrip::OnSize() {
  // Saved first, because ClampScroll may call Layout, which recomputes currentVisible for the new
  // width.
  const bool wasVisible = currentVisible;
  ClampScroll();
  Layout();
  if (!current) return;
  const int32_t half = Half();
  const bool overlaps = current->tab.right >= half && current->tab.left <= width - half;
  const bool inside = current->tab.left >= half && current->tab.right <= width - half;
  // A current tab that was in view, or is now cut by an edge, is brought fully into view. One that
  // had been scrolled away stays away, so resizing does not undo the scrolling.
  if (wasVisible || (overlaps && !inside)) EnsureVisible(current);
}

// --- colours -------------------------------------------------------------------

uint32_t LTabStrip::PlainTabColour() const {
  if (Dark()) return Enabled() ? 0x303030 : 0x4B4B4B;
  return PlatformGetSysColor(Enabled() ? COLOR_BTNFACE : COLOR_GRAYTEXT);
}

uint32_t LTabStrip::ArrowZoneColour() const {
  if (Dark()) return Enabled() ? 0x4B4B4B : 0x5C5C5C;
  return PlatformGetSysColor(Enabled() ? COLOR_BTNFACE : COLOR_GRAYTEXT);
}

uint32_t LTabStrip::ArrowGlyphColour() const {
  if (Dark()) return Enabled() ? 0xCDCDCD : 0x5C5C5C;
  return Enabled() ? 0xBEBEBE : PlatformGetSysColor(COLOR_GRAYTEXT);
}

uint32_t LTabStrip::CurrentTabBottomColour() const {
  // With valueCheck on, a current tab whose value differs from expectedValue gets a blue tint,
  // 0x965A3C being red 60, green 90, blue 150. Only the dark theme shows it.
  if (Dark()) return valueCheck && current && current->value != expectedValue ? 0x965A3C : 0x4B4B4B;
  return Enabled() ? PlatformGetSysColor(COLOR_BTNFACE) : 0xFBEEE3;
}

uint32_t LTabStrip::StripBackground() const { return Dark() ? Rgb(75, 75, 75) : PlatformGetSysColor(COLOR_BTNFACE); }
uint32_t LTabStrip::OutlineColour() const { return Dark() ? Rgb(125, 125, 125) : Rgb(173, 173, 173); }

// The order of the tests sets the priority: pressed, then current, then hot. GetTabBottomColour
// uses the same order, and the two must stay in step or a gradient would mix the colours of two
// states.
uint32_t LTabStrip::TabTopColour(const LTabItem* tab) const {
  const bool dark = Dark(), enabled = Enabled();
  if (xpLook) return PlainTabColour();
  if (tab == pressed) return dark ? Rgb(64, 64, 64) : Rgb(210, 231, 255);
  if (tab == current) {
    if (!dark) return enabled ? Rgb(255, 255, 255) : Rgb(210, 210, 210);
    if (valueCheck && tab->value != expectedValue) return Rgb(85, 115, 175);
    return enabled ? Rgb(100, 100, 100) : Rgb(92, 92, 92);
  }
  if (tab == hot) return dark ? Rgb(64, 64, 64) : Rgb(216, 234, 249);
  return PlainTabColour();
}

uint32_t LTabStrip::GetTabBottomColour(const LTabItem* tab) const {
  const bool dark = Dark();
  if (xpLook) return PlainTabColour();
  if (tab == pressed) return dark ? Rgb(75, 75, 75) : Rgb(227, 238, 251);
  if (tab == current) return CurrentTabBottomColour();
  if (tab == hot) return dark ? Rgb(64, 64, 64) : Rgb(216, 234, 249);
  return PlainTabColour();
}

// A null tab gives the plain colour; DrawBadge uses that so badges do not change with the hot or
// current state.
uint32_t LTabStrip::LabelColour(const LTabItem* tab) const {
  const bool dark = Dark(), enabled = Enabled();
  if (tab && (tab == pressed || tab == hot)) return dark ? Rgb(255, 255, 255) : 0;
  if (tab && tab == current) return dark ? (enabled ? Rgb(255, 255, 255) : Rgb(205, 205, 205)) : 0;
  if (dark) return enabled ? Rgb(205, 205, 205) : Rgb(160, 160, 160);
  return enabled ? 0 : Rgb(128, 128, 128);
}

uint32_t LTabStrip::CloseCrossColour(const LTabItem* tab) const {
  const bool dark = Dark();
  if (tab == closePressed) return dark ? Rgb(205, 205, 205) : Rgb(255, 128, 0);
  if (tab == closeHot) return dark ? Rgb(255, 255, 255) : Rgb(240, 50, 50);
  if (Enabled()) return dark ? Rgb(160, 160, 160) : Rgb(150, 150, 150);
  return dark ? Rgb(100, 100, 100) : Rgb(190, 190, 190);
}

// --- drawing ---------------------------------------------------------------------

void LTabStrip::BuildTabOutline(LGraphicsPath& out, const LTabItem* tab, bool inset) const {
  const float l = static_cast<float>(tab->tab.left + (inset ? 1 : 0));
  const float t = static_cast<float>(tab->tab.top + (inset ? 1 : 0));
  const float r = static_cast<float>(tab->tab.right - (inset ? 1 : 0));
  const auto base = static_cast<float>(Baseline());
  if (xpLook) {
    const LGpPointF p[] = {{l, base}, {l, t + 2}, {l + 2, t}, {r - 2, t}, {r, t + 2}, {r, base}};
    AddFigure(out.path, p, 6);
  } else {
    const LGpPointF p[] = {{l, base}, {l, t}, {r, t}, {r, base}};
    AddFigure(out.path, p, 4);
  }
}

// One continuous line along the baseline that climbs around the current tab, so no line separates
// that tab from what lies below it.
void LTabStrip::BuildBaselineOutline(LGraphicsPath& out) const {
  const auto base = static_cast<float>(Baseline());
  const auto w = static_cast<float>(width);
  if (!current) {
    const LGpPointF p[] = {{0, base}, {w, base}};
    AddFigure(out.path, p, 2);
    return;
  }
  const auto l = static_cast<float>(current->tab.left), t = static_cast<float>(current->tab.top),
             r = static_cast<float>(current->tab.right);
  if (xpLook) {
    const LGpPointF p[] = {{0, base}, {l, base}, {l, t + 2}, {l + 2, t}, {r - 2, t}, {r, t + 2}, {r, base}, {w, base}};
    AddFigure(out.path, p, 8);
  } else {
    const LGpPointF p[] = {{0, base}, {l, base}, {l, t}, {r, t}, {r, base}, {w, base}};
    AddFigure(out.path, p, 6);
  }
}

// The closed shape is for filling and ends just below the baseline; the open one is for the
// outline and leaves the bottom undrawn. At height 40 the top edge runs to x = 36 and slopes down
// to 48 at the baseline, 36.
void LTabStrip::BuildLeftArrowZone(LGraphicsPath& out, bool closed) const {
  const auto base = static_cast<float>(Baseline());
  const auto y0 = closed ? base : static_cast<float>(height);
  const auto t = static_cast<float>(Round(std::max(0.03 * height, 1.0)));
  const auto x9 = static_cast<float>(Round(0.9 * height)), x12 = static_cast<float>(Round(1.2 * height));
  if (closed) {
    const LGpPointF p[] = {{0, 0}, {0, y0}, {0, t}, {x9, t}, {x12, base}, {x12, base + 1}, {0, base + 1}};
    AddFigure(out.path, p, 7);
  } else {
    const LGpPointF p[] = {{0, 0}, {0, y0}, {0, t}, {x9, t}, {x12, base}};
    AddFigure(out.path, p, 5);
  }
}

// The left zone mirrored, with width - 1 as the last pixel column.
void LTabStrip::BuildRightArrowZone(LGraphicsPath& out, bool closed) const {
  const auto base = static_cast<float>(Baseline());
  const auto t = static_cast<float>(Round(std::max(0.03 * height, 1.0)));
  const auto w1 = static_cast<float>(width - 1);
  const auto x12 = static_cast<float>(width - Round(1.2 * height));
  const auto x9 = static_cast<float>(width - Round(0.9 * height) - 1);
  const float end = closed ? base : static_cast<float>(height);
  if (closed) {
    const LGpPointF p[] = {{w1, base + 1}, {x12 - 1, base + 1}, {x12 - 1, base}, {x9, t}, {w1, t}, {w1, end}};
    AddFigure(out.path, p, 6);
  } else {
    const LGpPointF p[] = {{x12, base}, {x12 - 1, base}, {x9, t}, {w1, t}, {w1, end}};
    AddFigure(out.path, p, 5);
  }
}

void LTabStrip::FillTabBackground(LDrawContext& context, const LTabItem* tab) {
  LGraphicsPath outer, inner;
  BuildTabOutline(outer, tab, false);
  context.FillPath(StripBackground(), outer);
  BuildTabOutline(inner, tab, true);
  if (!context.graphics) return;
  LGpBrush brush = LGpBrush::Linear({0, static_cast<float>(tab->tab.top)}, {0, static_cast<float>(tab->tab.bottom)},
                                    ArgbOf(TabTopColour(tab)), ArgbOf(GetTabBottomColour(tab)));
  // The shape can reach below the gradient's end: at height 40 the current tab's rectangle ends at
  // 33 and the baseline is 36. Mirrored tiling carries on from the bottom colour there, where
  // plain tiling would jump back to the top colour.
  brush.wrap = LGpWrap::TileFlipXY;
  context.graphics->FillPath(brush, inner.path);
}

void LTabStrip::DrawLabel(LDrawContext& context, const LTabItem* tab) {
  if (!tooltipOwner || !context.graphics) return;
  LGpStringFormat format;
  format.alignment = 0;
  format.lineAlignment = 1;
  format.trimming = 3;
  format.hotkeyPrefix = 0;
  format.flags = kGpStringNoWrap;
  const LTabRect& r = tab->labelRect;
  const uint32_t colour = LabelColour(tab);
  context.textColour = LColorAlpha{colour, 255};
  PlatformSetTextColor(context.hdc, colour);
  context.graphics->SetTextRenderingHint(5);  // ClearTypeGridFit
  context.graphics->DrawString(tab->label.c_str(), static_cast<int32_t>(tab->label.size()),
                               StripFont(FontEmPixels(LabelHeight())),
                               LGpRectF{static_cast<float>(r.left), static_cast<float>(r.top),
                                        static_cast<float>(r.right - r.left), static_cast<float>(r.bottom - r.top)},
                               format, LGpBrush::Solid(ArgbOf(colour)));
  // Put back so that later text on the same context is not drawn with the label's hint.
  context.graphics->SetTextRenderingHint(4);  // AntiAlias
}

void LTabStrip::DrawBadge(LDrawContext& context, const LTabItem* tab) {
  if (!tooltipOwner || !context.graphics) return;
  const uint32_t colour = LabelColour(nullptr);
  context.graphics->SetTextRenderingHint(5);
  // A zero-sized layout rectangle sets only the origin and no limits, matching the way MeasureText
  // measured the text.
  context.graphics->DrawString(tab->badge.c_str(), static_cast<int32_t>(tab->badge.size()),
                               StripFont(FontEmPixels(BadgeHeight())),
                               LGpRectF{static_cast<float>(tab->badgeRect.left), static_cast<float>(tab->badgeRect.top),
                                        0, 0},
                               OneLine(), LGpBrush::Solid(ArgbOf(colour)));
  context.graphics->SetTextRenderingHint(4);
}

void LTabStrip::DrawCloseButton(LDrawContext& context, const LTabItem* tab) {
  const LTabRect& r = tab->closeRect;
  const float cx = static_cast<float>(r.left) + static_cast<float>(r.right - r.left) * 0.5f;
  const float cy = static_cast<float>(r.top) + static_cast<float>(r.bottom - r.top) * 0.5f;
  LGraphicsPath cross;
  AddCrossToPath(cross.path, cx, cy, static_cast<float>(CloseGlyphSize()));
  context.DrawPath(CloseCrossColour(tab), cross, 2);
}

// Background, outline and text go in this order because each is painted over the one before.
void LTabStrip::DrawTab(LDrawContext& context, const LTabItem* tab) {
  FillTabBackground(context, tab);
  LGraphicsPath outline;
  BuildTabOutline(outline, tab, false);
  context.DrawPath(OutlineColour(), outline, 1);
  if (xpLook && tab == hot) DrawXpHotTrackLine(context, tab->tab);
  DrawLabel(context, tab);
  if (!tab->badge.empty()) DrawBadge(context, tab);
  if (showCloseButtons && tab->closable) DrawCloseButton(context, tab);
}

// Differs from DrawTab in using the baseline outline, which spans the whole strip, and in showing
// the XP line whether or not the tab is hot.
void LTabStrip::DrawCurrentTab(LDrawContext& context) {
  const LTabItem* tab = current;
  FillTabBackground(context, tab);
  LGraphicsPath outline;
  BuildBaselineOutline(outline);
  context.DrawPath(OutlineColour(), outline, 1);
  if (xpLook) DrawXpHotTrackLine(context, tab->tab);
  DrawLabel(context, tab);
  if (!tab->badge.empty()) DrawBadge(context, tab);
  if (showCloseButtons && tab->closable) DrawCloseButton(context, tab);
}

void LTabStrip::DrawScrollArrows(LDrawContext& context) {
  if (!context.graphics) return;
  const auto g = static_cast<float>(height - Round(0.1 * height) + 1);
  const float a = 0.45f * static_cast<float>(height);
  const bool dark = Dark();
  auto zoneTop = [&](bool hotArrow) { return hotArrow ? (dark ? Rgb(100, 100, 100) : Rgb(163, 201, 248)) : ArrowZoneColour(); };
  auto glyph = [&](bool hotArrow) {
    return hotArrow ? (dark ? Rgb(255, 255, 255) : PlatformGetSysColor(COLOR_HIGHLIGHT)) : ArrowGlyphColour();
  };
  const float cy = static_cast<float>(height - Round(0.1 * height)) * 0.5f;
  // Filling comes first to hide the tabs underneath, then the arrow, then the outline on top. At
  // height 40 the left arrow is centred at (18, 18) and is 18 high.
  auto zone = [&](bool left, bool hotArrow) {
    LGraphicsPath closed, open, arrow;
    left ? BuildLeftArrowZone(closed, true) : BuildRightArrowZone(closed, true);
    LGpBrush brush = LGpBrush::Linear({0, 0}, {0, g}, ArgbOf(zoneTop(hotArrow)), ArgbOf(StripBackground()));
    brush.wrap = LGpWrap::TileFlipXY;
    context.graphics->FillPath(brush, closed.path);
    const int32_t x9 = Round(0.9 * height);
    const float cx = left ? static_cast<float>(x9 / 2) : static_cast<float>(width - x9 / 2);
    AddArrowGlyphToPath(arrow.path, a, cx, cy, left);
    context.FillPath(glyph(hotArrow), arrow);
    left ? BuildLeftArrowZone(open, false) : BuildRightArrowZone(open, false);
    context.DrawPath(OutlineColour(), open, 1);
  };
  if (LeftZoneExists()) zone(true, leftArrowHot);
  if (CanScrollRight()) zone(false, rightArrowHot);
}

// The order makes the overlaps: ordinary tabs first, then the current tab with its baseline across
// them, then the arrow zones over everything.
void LTabStrip::Draw(LDrawContext& context) {
  context.Clear(StripBackground());
  for (const LTabItem* t = items; t; t = t->next)
    if (t != current) DrawTab(context, t);
  // Covers the feet of the ordinary tabs from the baseline down, 4 pixels at height 40. It must
  // come before the current tab, whose outline runs along that same baseline.
  context.FillRectangle(StripBackground(), 0, static_cast<float>(Baseline()), static_cast<float>(width),
                        static_cast<float>(Round(0.1 * height)));
  if (current) DrawCurrentTab(context);
  if (Total() > AvailableWidth()) DrawScrollArrows(context);
}
