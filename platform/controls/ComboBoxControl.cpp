// "ComboBox": a selection field (an "Edit" child for CBS_DROPDOWN) and a
// drop-down list, a popup "ComboLBox" window with a "ScrollBar" when the
// items do not fit. Owner-drawn combos size and draw their items through
// the parent (WM_MEASUREITEM, WM_DRAWITEM). While the list is down the
// combo keeps the focus and the list holds the capture.
#include <algorithm>
#include <vector>

#include "platform/SystemMetrics.h"
#include "platform/WindowInput.h"
#include "platform/controls/ControlCommon.h"

namespace controls {
namespace {

// This is the child id of the edit. WM_COMMAND tells the edit by its window handle, not by this
// number.
constexpr int32_t kEditId = 1001;
// A starting row count for VisibleItems. It is a lower bound for the list's height, and the number
// of items still caps it.
constexpr int32_t kDefaultMinVisible = 30;
// WM_CREATE sets this property to 1, and PlatformGetComboBoxInfo checks it before asking for the
// combo's state.
constexpr const char16_t* kComboProp = u"RoduvidoComboBox";

// Insert fills one of the two fields: the text when the combo keeps strings, otherwise the data
// from lparam. CB_SETITEMDATA can add data to a text item later.
struct LComboItem {
  std::u16string text;
  uint64_t data = 0;
};

// The combo owns this state, and the list window reads and changes it through its LListState. The
// selection and the highlight are indexes into items, or -1 for none, so code that removes items
// must adjust them.
struct LComboState {
  std::vector<LComboItem> items;
  int32_t selection = -1;
  PlatformGdiObject font = 0;
  // This includes 6 pixels around the content. FitField makes the window this tall, and
  // CB_GETITEMHEIGHT takes the 6 off again.
  int32_t fieldHeight = 18;
  // VisibleItems divides by this, so the places that set it turn zero away.
  int32_t itemHeight = 16;
  int32_t droppedHeight = 0;  // the height the template gave: field and list
  int32_t minVisible = kDefaultMinVisible;
  PlatformWindow edit = 0;
  PlatformWindow list = 0;
  PlatformWindow listBar = 0;
  bool dropped = false;
  bool focused = false;
  int32_t hot = -1;  // the list's highlighted item
  // SetTop keeps this between 0 and the item count less the visible rows.
  int32_t top = 0;   // the list's first shown item
};

// The list window stores just the way back to its combo. The handle stays 0 until MakeList fills
// it in, so messages that arrive while the list is being created find no combo state.
struct LListState {
  PlatformWindow combo = 0;
};

// The low two bits are a number, not flags: CBS_DROPDOWNLIST is 3 and contains the bit of
// CBS_DROPDOWN, which is 2. Compare the result with ==, do not test bits.
uint32_t KindOf(uint32_t style) { return style & 0x3; }
bool OwnerDrawn(uint32_t style) { return style & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE); }
// Items carry text unless the combo is owner-drawn without CBS_HASSTRINGS.
bool HasStrings(uint32_t style) { return !OwnerDrawn(style) || (style & CBS_HASSTRINGS); }
int32_t Count(const LComboState& s) { return static_cast<int32_t>(s.items.size()); }

// Folds just the ASCII letters, so 'a' (97) becomes 'A' (65), while an accented letter matches
// only in the same case.
char16_t Fold(char16_t c) { return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c; }

// Compares without regard to ASCII case. With whole set the lengths must agree too; without it an
// empty prefix matches every text.
bool StartsWith(const std::u16string& text, const std::u16string& prefix, bool whole) {
  if (text.size() < prefix.size() || (whole && text.size() != prefix.size())) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (Fold(text[i]) != Fold(prefix[i])) return false;
  }
  return true;
}

// Searches in a circle from the item behind "after" and tests "after" itself last. With 5 items
// and after 3 the order is 4, 0, 1, 2, 3. A negative or too large "after" starts at item 0. No
// match gives CB_ERR.
int32_t Find(const LComboState& s, int64_t after, const std::u16string& prefix, bool whole) {
  int32_t n = Count(s);
  if (n == 0) return static_cast<int32_t>(CB_ERR);
  int32_t start = after < 0 || after >= n ? 0 : static_cast<int32_t>(after) + 1;
  for (int32_t k = 0; k < n; ++k) {
    int32_t i = (start + k) % n;
    if (StartsWith(s.items[static_cast<size_t>(i)].text, prefix, whole)) return i;
  }
  return static_cast<int32_t>(CB_ERR);
}

// Takes the larger of what the template's height holds and the minimum row count, then caps it at
// the item count. With a dropped height of 200, field 22 and rows of 16, (200 - 22 - 2) / 16 gives
// 11. With 50 items and a minimum of 30 the result is 30, with 5 items it is 5. An empty list
// still counts as one row.
int32_t VisibleItems(const LComboState& s) {
  int32_t byHeight = s.droppedHeight > s.fieldHeight ? (s.droppedHeight - s.fieldHeight - 2) / s.itemHeight : 0;
  int32_t wanted = std::max(byHeight, std::min(s.minVisible, Count(s)));
  return std::max(1, std::min(wanted, Count(s)));
}

LRect FieldRect(PlatformWindow w) {
  LRect c;
  PlatformGetClientRect(w, &c);
  return c;
}

// Painting, hit testing and PlatformGetComboBoxInfo share this rectangle, so the drawn button and
// the clickable one agree.
LRect ButtonRect(PlatformWindow w) {
  LRect c = FieldRect(w);
  return {c.right - kScrollBarSize, c.top, c.right, c.bottom};
}

// Copies the selected item's text into the edit, or empties it when nothing is selected, and then
// marks the whole text so that typing replaces it. Combos without an edit have nothing to copy.
void SyncEdit(LComboState& s) {
  if (!s.edit) return;
  const char16_t* text = s.selection >= 0 ? s.items[static_cast<size_t>(s.selection)].text.c_str() : u"";
  PlatformSetWindowText(s.edit, text);
  PlatformSendMessage(s.edit, EM_SETSEL, 0, -1);
}

// Changes the selection and carries the highlight, the edit's text and both windows' painting
// along with it. An index out of range becomes -1. User input passes notify as true; messages such
// as CB_SETCURSEL pass false, so the program hears nothing of its own changes.
void Select(PlatformWindow w, LComboState& s, int32_t index, bool notify) {
  if (index < -1 || index >= Count(s)) index = -1;
  bool changed = index != s.selection;
  s.selection = index;
  s.hot = index;
  SyncEdit(s);
  PlatformInvalidateRect(w, nullptr, false);
  if (s.list) PlatformInvalidateRect(s.list, nullptr, false);
  // Sent last, when the new selection is already stored, so a parent that asks for it in its
  // handler gets the new index. Choosing the same item again sends nothing.
  if (notify && changed) NotifyParent(w, CBN_SELCHANGE);
}

// Derives both heights from the font first, then lets the parent of an owner-drawn combo replace
// them. A font 16 high gives rows of 16 and a field of 22. Callers follow it with FitField,
// because the window does not change its height here.
void MeasureItems(PlatformWindow w, LComboState& s) {
  PlatformDc dc = PlatformCreateDisplayDc();
  PlatformGdiObject old = PlatformSelectObject(dc, FontOr(s.font));
  LTextMetric tm;
  PlatformGetTextMetrics(dc, &tm);
  // The font must be out of the dc again before the dc is deleted.
  PlatformSelectObject(dc, old);
  PlatformDeleteDc(dc);
  s.itemHeight = std::max(1, tm.height);
  s.fieldHeight = s.itemHeight + 6;
  uint32_t style = StyleOf(w);
  if (!OwnerDrawn(style)) return;
  PlatformWindow parent = ParentOf(w);
  if (!parent) return;
  uint32_t id = static_cast<uint32_t>(PlatformGetWindowLong(w, GWLP_ID));
  // The field first (item -1), then the items' common height.
  LMeasureItemStruct field;
  field.ctlType = ODT_COMBOBOX;
  field.ctlId = id;
  field.itemId = 0xFFFFFFFF;
  // The font's height goes in as the default, so a parent that does not touch the structure keeps
  // it.
  field.itemHeight = static_cast<uint32_t>(s.itemHeight);
  PlatformSendMessage(parent, WM_MEASUREITEM, id, reinterpret_cast<int64_t>(&field));
  LMeasureItemStruct item;
  item.ctlType = ODT_COMBOBOX;
  item.ctlId = id;
  item.itemId = 0;
  item.itemHeight = static_cast<uint32_t>(s.itemHeight);
  PlatformSendMessage(parent, WM_MEASUREITEM, id, reinterpret_cast<int64_t>(&item));
  // A zero answer leaves the font's height in force. An answer of 20 makes the field 26 high.
  if (field.itemHeight > 0) s.fieldHeight = static_cast<int32_t>(field.itemHeight) + 6;
  if (item.itemHeight > 0) s.itemHeight = static_cast<int32_t>(item.itemHeight);
}

// The combo's window is as tall as its field; the rest of the height it was
// made with is the list's.
void FitField(PlatformWindow w, LComboState& s) {
  LRect r;
  PlatformGetWindowRect(w, &r);
  // Nothing to resize when the height already fits, which is why WM_CREATE places the edit itself
  // afterwards.
  if (r.Height() == s.fieldHeight) return;
  PlatformSetWindowPos(w, 0, 0, 0, r.Width(), s.fieldHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void PlaceEdit(PlatformWindow w, LComboState& s) {
  if (!s.edit) return;
  LRect c = FieldRect(w);
  // Leaves room for the frame and the button. The lower bound of 0 keeps a very narrow or flat
  // combo from asking for a negative size.
  PlatformMoveWindow(s.edit, 3, 2, std::max(0, c.Width() - kScrollBarSize - 4), std::max(0, c.Height() - 4), true);
}

// Draws one item for the field or the list. The caller has already selected the font into the dc.
// An index of -1 stands for an empty field: an owner gets item 0xFFFFFFFF with data 0, and
// otherwise at most the highlight is drawn.
void DrawItem(PlatformWindow w, const LComboState& s, PlatformDc dc, int32_t index, const LRect& r, uint32_t state,
              bool field) {
  uint32_t style = StyleOf(w);
  if (OwnerDrawn(style)) {
    LDrawItemStruct d;
    d.ctlType = ODT_COMBOBOX;
    d.ctlId = static_cast<uint32_t>(PlatformGetWindowLong(w, GWLP_ID));
    d.itemId = index < 0 ? 0xFFFFFFFF : static_cast<uint32_t>(index);
    d.itemAction = ODA_DRAWENTIRE;
    d.itemState = state | (field ? ODS_COMBOBOXEDIT : 0);
    // The parent gets the combo's handle here even when the item is painted into the list's dc.
    // ODS_COMBOBOXEDIT in the state is what tells it field from list.
    d.menu = w;
    d.dc = dc;
    d.rcItem = r;
    d.itemData = index >= 0 ? s.items[static_cast<size_t>(index)].data : 0;
    if (PlatformWindow parent = ParentOf(w))
      PlatformSendMessage(parent, WM_DRAWITEM, d.ctlId, reinterpret_cast<int64_t>(&d));
    return;
  }
  bool selected = state & ODS_SELECTED;
  if (selected) PlatformFillRect(dc, r, SharedBrush(PlatformGetSysColor(COLOR_HIGHLIGHT)));
  if (index < 0) return;
  PlatformSetBkMode(dc, TRANSPARENT);
  // An item that is neither selected nor disabled keeps the colour the dc already has. The old
  // colour is put back below, so one item's colour does not run into the next.
  uint32_t old = PlatformSetTextColor(dc, selected ? PlatformGetSysColor(COLOR_HIGHLIGHTTEXT)
                                                   : (state & ODS_DISABLED) ? kDisabledText : PlatformGetTextColor(dc));
  std::u16string text = s.items[static_cast<size_t>(index)].text;
  LRect t = {r.left + 3, r.top, r.right - 2, r.bottom};
  // DT_NOPREFIX shows an ampersand as it is, and a text that is too long ends in an ellipsis.
  PlatformDrawText(dc, text.data(), static_cast<int32_t>(text.size()), &t,
                   DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
  PlatformSetTextColor(dc, old);
}

// Paints the frame, the arrow and, for a combo without an edit, the selected item. With an edit
// child the text is the edit's own to paint.
void PaintField(PlatformWindow w) {
  LControlPaint paint(w);
  LComboState* s = StateOf<LComboState>(w);
  PlatformDc dc = paint.dc();
  if (!dc || !s) return;
  const LRect c = paint.client();
  uint32_t style = StyleOf(w);
  bool enabled = PlatformIsWindowEnabled(w);
  bool list = KindOf(style) == CBS_DROPDOWNLIST;
  // ControlBrush is asked for both styles, but a drop-down list fills its field with a fixed grey
  // in place of the brush.
  PlatformGdiObject back = ControlBrush(w, dc, list ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT,
                                        list ? COLOR_BTNFACE : COLOR_WINDOW);
  PlatformFillRect(dc, c, list ? SharedBrush(0xE5E5E5) : back);
  PlatformFrameRect(dc, c, SharedBrush(s->focused || s->dropped ? kHotBorderColour : kBorderColour));
  LRect button = ButtonRect(w);
  // The arrow glyph.
  PlatformGdiObject oldPen = PlatformSelectObject(dc, SharedPen(enabled ? 0x404040 : kDisabledText));
  int32_t cx = button.left + button.Width() / 2, cy = button.top + button.Height() / 2 - 1;
  // Three shrinking rows form the arrow. A line leaves out its end point, so the rows are 7, 5 and
  // 3 pixels wide, centred on cx.
  for (int32_t i = 0; i < 3; ++i) {
    PlatformMoveTo(dc, cx - 3 + i, cy + i, nullptr);
    PlatformLineTo(dc, cx + 4 - i, cy + i);
  }
  PlatformSelectObject(dc, oldPen);
  if (s->edit) return;
  PlatformGdiObject oldFont = PlatformSelectObject(dc, FontOr(s->font));
  LRect item = {c.left + 2, c.top + 2, button.left - 1, c.bottom - 2};
  // The field shows the highlight while the combo has the focus and the list is up. Once the list
  // is down, the highlight is drawn there instead.
  uint32_t state = (s->focused && !s->dropped ? ODS_SELECTED | ODS_FOCUS : 0) | (enabled ? 0 : ODS_DISABLED);
  DrawItem(w, *s, dc, s->selection, item, state, true);
  // An owner-drawn item has ODS_FOCUS in its state, so its focus mark is left to the parent.
  if (s->focused && !s->dropped && !OwnerDrawn(style)) PlatformDrawFocusRect(dc, item);
  PlatformSelectObject(dc, oldFont);
}

// Hands the item count, page and position to the bar, and shows the bar only when the items do not
// fit. The information is set even for a hidden bar. Call it after the number of items changes,
// since SetTop skips it when the position stays the same.
void UpdateListBar(LComboState& s) {
  if (!s.listBar) return;
  bool needed = Count(s) > VisibleItems(s);
  if (!needed) PlatformShowWindow(s.listBar, SW_HIDE);
  LScrollInfo info;
  info.mask = SIF_RANGE | SIF_PAGE | SIF_POS;
  info.min = 0;
  // The range is in items and ends at the last index. With 50 items and 30 rows it is 0 to 49 with
  // a page of 30, so the last position is 20, the same limit SetTop uses.
  info.max = std::max(0, Count(s) - 1);
  info.page = static_cast<uint32_t>(VisibleItems(s));
  info.pos = s.top;
  PlatformSetScrollInfo(s.listBar, SB_CTL, info, true);
  // Shown unless a subclass stands in for it (it reads the same information).
  if (needed && !PlatformIsWindowVisible(s.listBar) && !PlatformGetProp(s.list, u"ScrollBarPointer"))
    PlatformShowWindow(s.listBar, SW_SHOWNA);
}

// Scrolls the list to a clamped position, so callers may pass values outside the range: with 50
// items and 30 rows, -3 becomes 0 and 45 becomes 20.
void SetTop(LComboState& s, int32_t top) {
  top = std::clamp(top, 0, std::max(0, Count(s) - VisibleItems(s)));
  if (top == s.top) return;
  s.top = top;
  UpdateListBar(s);
  if (s.list) PlatformInvalidateRect(s.list, nullptr, false);
}

// Scrolls no further than needed. An item above the view becomes the first row, one below it the
// last: with top 0 and 10 rows, item 12 gives top 3, which shows 3 to 12. An index of -1 does
// nothing.
void EnsureVisible(LComboState& s, int32_t index) {
  if (index < 0) return;
  if (index < s.top) SetTop(s, index);
  else if (index >= s.top + VisibleItems(s)) SetTop(s, index - VisibleItems(s) + 1);
}

// Hides the list and, when accept is set, makes the highlight the selection. The parent hears
// CBN_SELCHANGE if the selection changed, then CBN_SELENDOK or CBN_SELENDCANCEL, then CBN_CLOSEUP.
void CloseUp(PlatformWindow w, LComboState& s, bool accept) {
  if (!s.dropped) return;
  // Cleared before anything else, so a second call that comes in through a notification or a
  // change of focus returns at once.
  s.dropped = false;
  // The capture may be with another window by now, such as the bar during a drag, and then it is
  // not the combo's to release.
  if (PlatformGetCapture() == s.list) PlatformReleaseCapture();
  PlatformShowWindow(s.list, SW_HIDE);
  if (accept && s.hot >= 0 && s.hot != s.selection) {
    Select(w, s, s.hot, true);
  }
  NotifyParent(w, accept ? CBN_SELENDOK : CBN_SELENDCANCEL);
  NotifyParent(w, CBN_CLOSEUP);
  PlatformInvalidateRect(w, nullptr, false);
}

// Places the list under the field, scrolls it to the selection and gives it the capture. Does
// nothing when the list is already down or could not be created.
void DropDown(PlatformWindow w, LComboState& s) {
  if (s.dropped || !s.list) return;
  // Sent before the items are counted, so a parent may fill the combo in answer to it and the list
  // still gets the right height.
  NotifyParent(w, CBN_DROPDOWN);
  LRect r;
  PlatformGetWindowRect(w, &r);
  // The 2 is the frame's top and bottom row: 10 items of 16 make a height of 162.
  int32_t height = VisibleItems(s) * s.itemHeight + 2;
  if (Count(s) == 0) height = s.itemHeight + 2;
  PlatformSetWindowPos(s.list, kWindowTopmost, r.left, r.bottom, r.Width(), height, SWP_NOACTIVATE);
  LRect lc;
  PlatformGetClientRect(s.list, &lc);
  PlatformMoveWindow(s.listBar, lc.right - 1 - kScrollBarSize, 1, kScrollBarSize, lc.Height() - 2, true);
  s.hot = s.selection;
  // Scrolling starts from the top each time, so a selection further down ends up in the last
  // visible row.
  s.top = 0;
  EnsureVisible(s, s.selection);
  // Needed even after EnsureVisible, which leaves the bar alone when the position does not change.
  UpdateListBar(s);
  s.dropped = true;
  PlatformShowWindow(s.list, SW_SHOWNA);
  // With the capture, a click outside the list reaches ComboListProc, which closes the list.
  PlatformSetCapture(s.list);
  PlatformInvalidateRect(w, nullptr, false);
}

// Up, down, pages and ends move the selection (the highlight while down).
bool MoveKey(PlatformWindow w, LComboState& s, uint32_t key) {
  int32_t n = Count(s);
  // False tells the caller that the key was not used, so an edit still gets it.
  if (n == 0) return false;
  // While the list is down the keys start from the highlight, otherwise from the selection.
  int32_t at = s.dropped ? s.hot : s.selection;
  // A page is one row less than is visible, so one row stays in sight: 10 rows make a step of 9.
  int32_t page = std::max(1, VisibleItems(s) - 1);
  int32_t to;
  switch (key) {
    case VK_UP: case VK_LEFT: to = at < 0 ? 0 : at - 1; break;
    case VK_DOWN: case VK_RIGHT: to = at + 1; break;
    case VK_PRIOR: to = at - page; break;
    case VK_NEXT: to = at + page; break;
    case VK_HOME: to = 0; break;
    case VK_END: to = n - 1; break;
    default: return false;
  }
  // Stops the movement at the ends instead of wrapping, and turns a page up from "no selection"
  // into item 0.
  to = std::clamp(to, 0, n - 1);
  if (s.dropped) {
    s.hot = to;
    EnsureVisible(s, to);
    PlatformInvalidateRect(s.list, nullptr, false);
    // A list-style combo shows the highlighted item in its field at once.
    if (KindOf(StyleOf(w)) == CBS_DROPDOWNLIST) Select(w, s, to, true);
  } else {
    Select(w, s, to, true);
  }
  return true;
}

// Handles the keys that open and close the list, then passes the rest to MoveKey. Returns true
// when the key was used. Enter and Escape count only while the list is down, so otherwise they
// stay free for others.
bool Key(PlatformWindow w, LComboState& s, uint32_t key) {
  bool alt = PlatformGetKeyState(VK_MENU) < 0;
  if (key == VK_F4 || (alt && (key == VK_DOWN || key == VK_UP))) {
    // F4 and Alt with an arrow accept the highlight when they close the list, unlike a click on
    // the field, which cancels.
    if (s.dropped) CloseUp(w, s, true);
    else DropDown(w, s);
    return true;
  }
  if (s.dropped && key == VK_RETURN) {
    CloseUp(w, s, true);
    return true;
  }
  if (s.dropped && key == VK_ESCAPE) {
    CloseUp(w, s, false);
    return true;
  }
  return MoveKey(w, s, key);
}

// The edit of a CBS_DROPDOWN combo hands the combo's keys to it.
int64_t EditKeys(PlatformWindow edit, uint32_t message, uint64_t wparam, int64_t lparam, uint64_t, uint64_t combo) {
  auto w = static_cast<PlatformWindow>(combo);
  LComboState* s = StateOf<LComboState>(w);
  if (s && (message == WM_KEYDOWN || message == WM_SYSKEYDOWN)) {
    uint32_t key = static_cast<uint32_t>(wparam);
    // Left, Right, Home and End are not among these keys, because the edit needs them for its
    // caret. Enter and Escape belong to the list only while it is down.
    bool listKey = key == VK_UP || key == VK_DOWN || key == VK_F4 || key == VK_PRIOR || key == VK_NEXT ||
                   (s->dropped && (key == VK_RETURN || key == VK_ESCAPE));
    if (listKey && Key(w, *s, key)) return 0;
  }
  // While the list is down the edit claims all keys, so that a dialog does not take Enter and
  // Escape for its own buttons.
  if (s && message == WM_GETDLGCODE && s->dropped) return PlatformDefSubclassProc(edit, message, wparam, lparam) | DLGC_WANTALLKEYS;
  // The highlight is dropped when the focus leaves the edit. The message still goes on to the edit
  // below.
  if (s && message == WM_KILLFOCUS && s->dropped) CloseUp(w, *s, false);
  return PlatformDefSubclassProc(edit, message, wparam, lparam);
}

// Creates the popup hidden and with a provisional size, which DropDown replaces. Without a list
// the function stops early and the combo keeps working with s.list at 0.
void MakeList(PlatformWindow w, LComboState& s) {
  PlatformWindow root = PlatformGetAncestor(w, GA_ROOT);
  s.list = PlatformCreateWindow(WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE, kComboListClassName, u"",
                                WS_POPUP | WS_BORDER | WS_CLIPCHILDREN, 0, 0, 10, 10, root, 0, nullptr);
  if (!s.list) return;
  // From here on ComboListProc and PaintList can reach the combo's items.
  if (auto* ls = StateOf<LListState>(s.list)) ls->combo = w;
  s.listBar = PlatformCreateWindow(0, kScrollBarClassName, u"", WS_CHILD | SBS_VERT, 0, 0, 0, 0, s.list, 0, nullptr);
  // The list's own bar: its scroll information is the list's.
  PlatformSetProp(s.list, kVerticalBarProp, static_cast<int64_t>(s.listBar));
}

// Adds an item and returns its index. A position outside 0 to n means "at the end", or the sorted
// place with CBS_SORT. CB_ADDSTRING passes -1 for this; CB_INSERTSTRING turns a negative position
// into n, which is valid, so it appends even in a sorted combo.
int64_t Insert(PlatformWindow w, LComboState& s, int64_t at, int64_t lparam) {
  uint32_t style = StyleOf(w);
  LComboItem item;
  if (HasStrings(style)) {
    item.text = lparam ? reinterpret_cast<const char16_t*>(lparam) : u"";
  } else {
    item.data = static_cast<uint64_t>(lparam);
  }
  int32_t n = Count(s);
  int32_t index;
  if (at < 0 || at > n) {
    index = n;
    if ((style & CBS_SORT) && HasStrings(style)) {
      // Relies on the items already being in this order. Texts are compared by code unit, so
      // "Zebra" comes before "apple", and an equal text goes behind the ones already there.
      index = static_cast<int32_t>(std::upper_bound(s.items.begin(), s.items.end(), item,
                                                    [](const LComboItem& a, const LComboItem& b) {
                                                      return a.text < b.text;
                                                    }) -
                                   s.items.begin());
    }
  } else {
    index = static_cast<int32_t>(at);
  }
  s.items.insert(s.items.begin() + index, std::move(item));
  // Keeps the same item selected: with selection 2, an insertion at 2 or before makes it 3. A
  // selection of -1 stays, since the index is at least 0.
  if (s.selection >= index) ++s.selection;
  UpdateListBar(s);
  if (s.list) PlatformInvalidateRect(s.list, nullptr, false);
  return index;
}

// Takes off the frame's row before dividing: with rows of 16, y 33 is the third visible row, top +
// 2. The result may lie past the last item, so the caller caps it.
int32_t ListIndexAt(const LComboState& s, int32_t y) { return s.top + (y - 1) / std::max(1, s.itemHeight); }

// Goes from the list's state to the combo's for items, font and heights. The bar's width is left
// out of the rows while the bar is visible.
void PaintList(PlatformWindow list) {
  LControlPaint paint(list);
  LListState* ls = StateOf<LListState>(list);
  PlatformDc dc = paint.dc();
  if (!dc || !ls) return;
  PlatformWindow w = ls->combo;
  LComboState* s = StateOf<LComboState>(w);
  if (!s) return;
  const LRect c = paint.client();
  PlatformGdiObject back = ControlBrush(w, dc, WM_CTLCOLORLISTBOX, COLOR_WINDOW);
  PlatformFillRect(dc, c, back);
  PlatformFrameRect(dc, c, SharedBrush(0x646464));
  PlatformGdiObject oldFont = PlatformSelectObject(dc, FontOr(s->font));
  bool bar = s->listBar && PlatformIsWindowVisible(s->listBar);
  int32_t right = c.right - 1 - (bar ? kScrollBarSize : 0);
  for (int32_t i = s->top; i < Count(*s) && i < s->top + VisibleItems(*s); ++i) {
    int32_t y = 1 + (i - s->top) * s->itemHeight;
    LRect r = {1, y, right, y + s->itemHeight};
    // The highlight follows hot, not the selection, as the two can differ while the list is down.
    DrawItem(w, *s, dc, i, r, i == s->hot ? ODS_SELECTED : 0, false);
  }
  PlatformSelectObject(dc, oldFont);
}

}  // namespace

// Serves the list window. It keeps no items of its own: the LB_ messages, scrolling and mouse
// input work on the combo's state. That state is not reachable until MakeList has stored the
// combo's handle, so the cases check for it first.
int64_t ComboListProc(PlatformWindow list, uint32_t message, uint64_t wparam, int64_t lparam) {
  LListState* ls = StateOf<LListState>(list);
  PlatformWindow w = ls ? ls->combo : 0;
  LComboState* s = w ? StateOf<LComboState>(w) : nullptr;
  switch (message) {
    case WM_NCCREATE:
      AttachState<LListState>(list);
      return PlatformDefWindowProc(list, message, wparam, lparam);
    case WM_NCDESTROY:
      DetachState<LListState>(list);
      return PlatformDefWindowProc(list, message, wparam, lparam);
    case WM_MOUSEACTIVATE:
      return 3;  // no activation
    case LB_GETCOUNT:
      return s ? Count(*s) : 0;
    case LB_GETITEMHEIGHT:
      return s ? s->itemHeight : 0;
    case LB_GETTOPINDEX:
      return s ? s->top : 0;
    case LB_SETTOPINDEX:
      if (s) SetTop(*s, static_cast<int32_t>(wparam));
      return 0;
    case LB_GETCURSEL:
      // Reports the highlighted item, which need not be the combo's selection yet.
      return s ? s->hot : CB_ERR;
    case WM_VSCROLL: {
      if (!s) return 0;
      int32_t page = VisibleItems(*s);
      switch (wparam & 0xFFFF) {
        case SB_LINEUP: SetTop(*s, s->top - 1); break;
        case SB_LINEDOWN: SetTop(*s, s->top + 1); break;
        case SB_PAGEUP: SetTop(*s, s->top - page); break;
        case SB_PAGEDOWN: SetTop(*s, s->top + page); break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: SetTop(*s, static_cast<int16_t>((wparam >> 16) & 0xFFFF)); break;
        default: break;
      }
      return 0;
    }
    case WM_MOUSEWHEEL:
      // One notch moves three rows: a delta of 120 scrolls up by 3, -240 down by 6. The division
      // comes first, so less than a full notch moves nothing.
      if (s) SetTop(*s, s->top - static_cast<int16_t>((wparam >> 16) & 0xFFFF) / WHEEL_DELTA * 3);
      return 0;
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP: {
      if (!s) return 0;
      int32_t x = PointX(lparam), y = PointY(lparam);
      LRect c;
      PlatformGetClientRect(list, &c);
      bool bar = s->listBar && PlatformIsWindowVisible(s->listBar);
      LRect items = {0, 0, c.right - (bar ? kScrollBarSize : 0), c.bottom};
      if (bar && x >= items.right && Inside(c, x, y)) {
        // The list holds the capture: the bar gets its own mouse input.
        LPoint p{x, y};
        PlatformMapWindowPoints(list, s->listBar, &p, 1);
        PlatformSendMessage(s->listBar, message, wparam, PackPoint(p.x, p.y));
        // If the bar let go of the capture on release, the list takes it back; otherwise clicks
        // outside would no longer close it.
        if (PlatformGetCapture() != list && s->dropped && message == WM_LBUTTONUP) PlatformSetCapture(list);
        return 0;
      }
      // Outside the list a press cancels, while moving or releasing the button leaves the list and
      // its highlight as they are.
      if (!Inside(c, x, y)) {
        if (message == WM_LBUTTONDOWN) CloseUp(w, *s, false);
        return 0;
      }
      // A point below the last row counts as the last item. An empty list gives -1, which the next
      // test ignores.
      int32_t at = std::min(ListIndexAt(*s, y), Count(*s) - 1);
      if (at != s->hot && at >= 0) {
        s->hot = at;
        PlatformInvalidateRect(list, nullptr, false);
      }
      // The choice is made on release, so the user can press, drag to another item and let go
      // there.
      if (message == WM_LBUTTONUP) CloseUp(w, *s, true);
      return 0;
    }
    case WM_CAPTURECHANGED:
      // The bar took the capture for a drag and gives it back when done.
      return 0;
    case WM_ERASEBKGND:
      // PaintList fills the whole client area itself, so erasing first would only flicker.
      return 1;
    case WM_PAINT:
      PaintList(list);
      return 0;
    default:
      return PlatformDefWindowProc(list, message, wparam, lparam);
  }
}

// Serves the combo's own window: creation, focus, keys, mouse and the CB_ messages, with Select,
// DropDown and CloseUp doing the shared work. The state is attached in WM_NCCREATE and detached in
// WM_NCDESTROY, so the cases test s before using it.
int64_t ComboBoxProc(PlatformWindow w, uint32_t message, uint64_t wparam, int64_t lparam) {
  LComboState* s = StateOf<LComboState>(w);
  switch (message) {
    case WM_NCCREATE:
      AttachState<LComboState>(w);
      return PlatformDefWindowProc(w, message, wparam, lparam);
    case WM_CREATE: {
      if (!s) return -1;
      PlatformSetProp(w, kComboProp, 1);
      auto* cs = reinterpret_cast<const LCreateStruct*>(lparam);
      // Must be kept before FitField shrinks the window to its field, as VisibleItems needs the
      // original height.
      s->droppedHeight = cs ? cs->cy : 0;
      MeasureItems(w, *s);
      if (KindOf(StyleOf(w)) == CBS_DROPDOWN) {
        s->edit = PlatformCreateWindow(0, kEditClassName, u"", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 0, 0, 0, 0, w,
                                       kEditId, nullptr);
        // The combo's handle travels as the subclass's reference data and arrives as the last
        // parameter of EditKeys.
        PlatformSetWindowSubclass(s->edit, &EditKeys, 1, static_cast<uint64_t>(w));
      }
      MakeList(w, *s);
      FitField(w, *s);
      PlaceEdit(w, *s);
      return 0;
    }
    case WM_DESTROY:
      // The list is a popup, not a child, so it is destroyed here explicitly. The bar is the
      // list's child and goes with it.
      if (s && s->list) {
        PlatformDestroyWindow(s->list);
        s->list = 0;
        s->listBar = 0;
      }
      return 0;
    case WM_NCDESTROY:
      DetachState<LComboState>(w);
      return PlatformDefWindowProc(w, message, wparam, lparam);
    case WM_GETDLGCODE: {
      int64_t code = DLGC_WANTARROWS | DLGC_WANTCHARS;
      // While the list is down Enter and Escape must reach Key instead of the dialog.
      if (s && s->dropped) code |= DLGC_WANTALLKEYS;
      return code;
    }
    case WM_SIZE:
      if (s) PlaceEdit(w, *s);
      return 0;
    case WM_SETFONT:
      if (!s) return 0;
      s->font = static_cast<PlatformGdiObject>(wparam);
      if (s->edit) PlatformSendMessage(s->edit, WM_SETFONT, wparam, lparam);
      // A new font changes the heights, so the items are measured again before the window is
      // fitted.
      MeasureItems(w, *s);
      FitField(w, *s);
      if (lparam) PlatformInvalidateRect(w, nullptr, true);
      return 0;
    case WM_GETFONT:
      return s ? static_cast<int64_t>(s->font) : 0;
    case WM_SETTEXT:
      if (s && s->edit) return PlatformSendMessage(s->edit, message, wparam, lparam);
      if (s) {
        // Without an edit, setting the text means selecting the item whose whole text matches,
        // ASCII case aside. If there is none, the selection stays and CB_ERR is returned.
        int32_t found = Find(*s, -1, lparam ? reinterpret_cast<const char16_t*>(lparam) : u"", true);
        if (found >= 0) Select(w, *s, found, false);
        return found >= 0 ? 1 : CB_ERR;
      }
      return 0;
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH: {
      if (!s) return 0;
      if (s->edit) return PlatformSendMessage(s->edit, message, wparam, lparam);
      std::u16string text = s->selection >= 0 ? s->items[static_cast<size_t>(s->selection)].text : u"";
      if (message == WM_GETTEXTLENGTH) return static_cast<int64_t>(text.size());
      auto* buffer = reinterpret_cast<char16_t*>(lparam);
      if (!buffer || wparam == 0) return 0;
      // The size in wparam includes the closing zero: "hello" with a size of 4 copies "hel" and
      // returns 3.
      size_t n = std::min<size_t>(text.size(), wparam - 1);
      std::copy_n(text.data(), n, buffer);
      buffer[n] = 0;
      return static_cast<int64_t>(n);
    }
    case WM_SETFOCUS:
      if (!s) return 0;
      if (s->edit) {
        PlatformSetFocus(s->edit);
        PlatformSendMessage(s->edit, EM_SETSEL, 0, -1);
      }
      s->focused = true;
      PlatformInvalidateRect(w, nullptr, false);
      NotifyParent(w, CBN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      if (!s) return 0;
      // Focus moving into the combo's own edit is not a loss of focus for the combo.
      if (s->edit && static_cast<PlatformWindow>(wparam) == s->edit) return 0;
      if (s->dropped) CloseUp(w, *s, false);
      s->focused = false;
      PlatformInvalidateRect(w, nullptr, false);
      NotifyParent(w, CBN_KILLFOCUS);
      return 0;
    case WM_COMMAND:
      // The edit's changes are the combo's.
      if (s && static_cast<PlatformWindow>(lparam) == s->edit && s->edit) {
        uint16_t code = static_cast<uint16_t>(wparam >> 16);
        if (code == EN_CHANGE) NotifyParent(w, CBN_EDITCHANGE);
        // The edit can get the focus directly, for example by a click. The flag keeps a combo that
        // already counts as focused from reporting it again here.
        if (code == EN_SETFOCUS && !s->focused) {
          s->focused = true;
          NotifyParent(w, CBN_SETFOCUS);
        }
        // Focus going from the edit to the combo itself stays within the control, so it is not
        // reported.
        if (code == EN_KILLFOCUS && PlatformGetFocus() != w) {
          s->focused = false;
          NotifyParent(w, CBN_KILLFOCUS);
        }
      }
      return 0;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      if (s && Key(w, *s, static_cast<uint32_t>(wparam))) return 0;
      // An unused key with Alt goes on to the default handling, which serves menus and system
      // keys.
      return message == WM_SYSKEYDOWN ? PlatformDefWindowProc(w, message, wparam, lparam) : 0;
    case WM_CHAR:
      // Leaves out control characters such as Backspace (8) and Enter (13).
      if (s && wparam >= 0x20) {
        // A character picks the next item starting with it.
        int32_t from = s->dropped ? s->hot : s->selection;
        // The search begins behind the current item, so repeating a letter walks through the
        // matches: with "Ant", "Ape", "Bee" and item 0 selected, "a" gives 1, and another "a"
        // wraps round to 0.
        int32_t found = Find(*s, from, std::u16string(1, static_cast<char16_t>(wparam)), false);
        if (found >= 0) {
          if (s->dropped) {
            s->hot = found;
            EnsureVisible(*s, found);
            PlatformInvalidateRect(s->list, nullptr, false);
          }
          Select(w, *s, found, true);
        }
      }
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      if (!s) return 0;
      // The focus moves before the list opens, because losing the focus closes an open list. After
      // that a drop-down list opens from anywhere in its field, a combo with an edit from its
      // button.
      PlatformSetFocus(w);
      if (s->dropped) CloseUp(w, *s, false);
      else if (KindOf(StyleOf(w)) == CBS_DROPDOWNLIST || Inside(ButtonRect(w), PointX(lparam), PointY(lparam)))
        DropDown(w, *s);
      return 0;
    case WM_CANCELMODE:
      if (s) CloseUp(w, *s, false);
      return 0;
    case WM_ENABLE:
      // The edit is a window of its own and has to be enabled and disabled along with the combo.
      if (s && s->edit) PlatformEnableWindow(s->edit, wparam != 0);
      PlatformInvalidateRect(w, nullptr, true);
      return 0;
    case CB_ADDSTRING:
      return s ? Insert(w, *s, -1, lparam) : CB_ERR;
    case CB_INSERTSTRING:
      return s ? Insert(w, *s, static_cast<int64_t>(wparam) < 0 ? Count(*s) : static_cast<int64_t>(wparam), lparam)
               : CB_ERR;
    case CB_DELETESTRING: {
      // wparam is unsigned, so an index of -1 is a huge number and is turned away here too.
      if (!s || wparam >= s->items.size()) return CB_ERR;
      auto at = static_cast<int32_t>(wparam);
      s->items.erase(s->items.begin() + at);
      // Deleting the selected item clears the selection without a notification. Deleting one
      // before it shifts the index: selection 4 becomes 3 when item 2 goes.
      if (s->selection == at) Select(w, *s, -1, false);
      else if (s->selection > at) --s->selection;
      UpdateListBar(*s);
      PlatformInvalidateRect(w, nullptr, false);
      return Count(*s);
    }
    case CB_RESETCONTENT:
      if (!s) return 0;
      s->items.clear();
      // Set directly, with the bar brought up to date by UpdateListBar once the items are gone.
      s->top = 0;
      Select(w, *s, -1, false);
      UpdateListBar(*s);
      return 0;
    case CB_GETCOUNT:
      return s ? Count(*s) : 0;
    case CB_GETCURSEL:
      return s ? s->selection : CB_ERR;
    case CB_SETCURSEL:
      if (!s) return CB_ERR;
      // Select turns an index out of range into -1, so the returned selection then equals CB_ERR.
      Select(w, *s, static_cast<int32_t>(static_cast<int64_t>(wparam)), false);
      if (s->dropped) EnsureVisible(*s, s->selection);
      return s->selection;
    case CB_GETLBTEXT:
    case CB_GETLBTEXTLEN: {
      if (!s || wparam >= s->items.size()) return CB_ERR;
      const LComboItem& item = s->items[wparam];
      // A combo without strings gives the item's 8 bytes of data in place of a text, and reports
      // that size as the length.
      if (!HasStrings(StyleOf(w))) {
        if (message == CB_GETLBTEXTLEN) return sizeof(uint64_t);
        if (lparam) *reinterpret_cast<uint64_t*>(lparam) = item.data;
        return sizeof(uint64_t);
      }
      if (message == CB_GETLBTEXTLEN) return static_cast<int64_t>(item.text.size());
      auto* buffer = reinterpret_cast<char16_t*>(lparam);
      if (!buffer) return CB_ERR;
      // The message carries no buffer size, so the caller must provide room for the length from
      // CB_GETLBTEXTLEN plus one for the closing zero.
      std::copy(item.text.begin(), item.text.end(), buffer);
      buffer[item.text.size()] = 0;
      return static_cast<int64_t>(item.text.size());
    }
    case CB_FINDSTRING:
    case CB_FINDSTRINGEXACT:
      return s ? Find(*s, static_cast<int64_t>(wparam), lparam ? reinterpret_cast<const char16_t*>(lparam) : u"",
                      message == CB_FINDSTRINGEXACT)
               : CB_ERR;
    case CB_SELECTSTRING: {
      if (!s) return CB_ERR;
      int32_t found = Find(*s, static_cast<int64_t>(wparam), lparam ? reinterpret_cast<const char16_t*>(lparam) : u"",
                           false);
      // Matches by prefix, starting behind the item in wparam, and selects without notifying the
      // parent.
      if (found >= 0) Select(w, *s, found, false);
      return found;
    }
    case CB_GETITEMDATA:
      return s && wparam < s->items.size() ? static_cast<int64_t>(s->items[wparam].data) : CB_ERR;
    case CB_SETITEMDATA:
      if (!s || wparam >= s->items.size()) return CB_ERR;
      s->items[wparam].data = static_cast<uint64_t>(lparam);
      return 0;
    case CB_SETITEMHEIGHT:
      if (!s || lparam <= 0 || lparam > 255) return CB_ERR;
      // An index of -1 means the field, which gets its 6 extra pixels. Other indexes set the one
      // height that the items share.
      if (static_cast<int64_t>(wparam) == -1) {
        s->fieldHeight = static_cast<int32_t>(lparam) + 6;
        FitField(w, *s);
      } else {
        s->itemHeight = static_cast<int32_t>(lparam);
      }
      PlatformInvalidateRect(w, nullptr, false);
      return 0;
    case CB_GETITEMHEIGHT:
      if (!s) return CB_ERR;
      return static_cast<int64_t>(wparam) == -1 ? s->fieldHeight - 6 : s->itemHeight;
    case CB_SHOWDROPDOWN:
      if (s) {
        // Closing by message cancels, so the highlight is not taken over.
        if (wparam) DropDown(w, *s);
        else CloseUp(w, *s, false);
      }
      return 1;
    case CB_GETDROPPEDSTATE:
      return s && s->dropped;
    case CB_GETDROPPEDCONTROLRECT: {
      auto* out = reinterpret_cast<LRect*>(lparam);
      if (!s || !out) return 0;
      PlatformGetWindowRect(w, out);
      // Describes field and list together, whether the list is down or not. With a template height
      // of 200, field 22 and rows of 16, 11 visible items need 200 and the result is 200; 30
      // visible items need 22 + 480 + 2, so it is 504.
      out->bottom = out->top + std::max(s->droppedHeight, s->fieldHeight + VisibleItems(*s) * s->itemHeight + 2);
      return 1;
    }
    case CB_GETTOPINDEX:
      return s ? s->top : CB_ERR;
    case CB_SETTOPINDEX:
      if (s) SetTop(*s, static_cast<int32_t>(wparam));
      return 0;
    case CB_SETMINVISIBLE:
      if (!s || static_cast<int64_t>(wparam) <= 0) return 0;
      s->minVisible = static_cast<int32_t>(wparam);
      return 1;
    case CB_GETMINVISIBLE:
      return s ? s->minVisible : 0;
    case CB_LIMITTEXT:
      if (s && s->edit) PlatformSendMessage(s->edit, EM_LIMITTEXT, wparam, 0);
      return 1;
    case CB_GETEDITSEL:
      return s && s->edit ? PlatformSendMessage(s->edit, EM_GETSEL, wparam, lparam) : CB_ERR;
    case CB_SETEDITSEL:
      if (!s || !s->edit) return CB_ERR;
      // The low word is the start and the high word the end. Both are read as signed, so 0xFFFF
      // reaches the edit as -1, which as an end means the end of the text.
      PlatformSendMessage(s->edit, EM_SETSEL, static_cast<uint64_t>(static_cast<int16_t>(lparam & 0xFFFF)),
                          static_cast<int16_t>((lparam >> 16) & 0xFFFF));
      return 1;
    case CBEM_GETITEMW: {
      auto* item = reinterpret_cast<LComboBoxExItem*>(lparam);
      if (!s || !item) return 0;
      // A negative index asks for the selected item, the one the field shows.
      int64_t at = item->item < 0 ? s->selection : item->item;
      if (at < 0 || at >= Count(*s)) return 0;
      const LComboItem& it = s->items[static_cast<size_t>(at)];
      if ((item->mask & CBEIF_TEXT) && item->text && item->textMax > 0) {
        // textMax counts the closing zero, so at most textMax - 1 characters are copied.
        size_t n = std::min<size_t>(it.text.size(), static_cast<size_t>(item->textMax) - 1);
        std::copy_n(it.text.data(), n, item->text);
        item->text[n] = 0;
      }
      if (item->mask & CBEIF_LPARAM) item->param = it.data;
      return 1;
    }
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT:
      PaintField(w);
      return 0;
    default:
      return PlatformDefWindowProc(w, message, wparam, lparam);
  }
}

}  // namespace controls

// Reports the combo's windows and rectangles, and returns false for a window without the combo's
// property or state. The item rectangle uses the same insets as PaintField, so the two must change
// together.
bool PlatformGetComboBoxInfo(PlatformWindow combo, LComboBoxInfo* info) {
  if (!info || PlatformGetProp(combo, controls::kComboProp) != 1) return false;
  auto* s = controls::StateOf<controls::LComboState>(combo);
  if (!s) return false;
  LRect c;
  PlatformGetClientRect(combo, &c);
  info->combo = combo;
  // Without an edit child the combo itself is given as the edit, so callers should not take this
  // handle for a separate window.
  info->edit = s->edit ? s->edit : combo;
  info->list = s->list;
  info->button = controls::ButtonRect(combo);
  info->item = {c.left + 2, c.top + 2, info->button.left - 1, c.bottom - 2};
  info->buttonState = s->dropped ? STATE_SYSTEM_PRESSED : 0;
  return true;
}
