/*
 * Reads and changes a dialog's controls through its framework window, with most functions finding
 * the control by id on each call and doing nothing when it is missing. Numbers are parsed from the
 * text of a neighbouring edit. Size and position changes measure the control in client coordinates
 * and hand a full rectangle to MoveDialogItem. Level edits are the one case with values packed by
 * hand: SetLevelRange and SetLevel write separate words of the control's extra bytes, and GetLevel
 * reads the level back from the same place.
 */
#include "ui/window/ControlValues.h"

#include <algorithm>
#include <cstdlib>

#include "platform/Dialog.h"
#include "platform/WindowClassName.h"
#include "platform/WindowInput.h"
#include "platform/WindowPaint.h"
#include "platform/controls/StandardControls.h"
#include "platform/controls/TabControl.h"
#include "platform/controls/Trackbar.h"
#include "ui/dark/DarkThemeWalk.h"
#include "ui/window/DialogItems.h"
#include "ui/window/WindowBase.h"

namespace {

// Leaves room for the terminator in a 260-character buffer; longer text is cut.
constexpr int32_t kTextLimit = 259;
// In trackbar units: a range of 0 to 200 gets ticks at 50, 100 and 150 between its ends.
constexpr int32_t kTicFrequency = 50;

PlatformWindow Item(LWindowBase* window, int32_t id) {
  return window && window->hwnd ? PlatformGetDlgItem(window->hwnd, id) : 0;
}

// The edit's id must be one above the given id. Without a window the buffer stays empty, which the
// number readers turn into 0.
std::u16string BuddyText(LWindowBase* window, int32_t id) {
  char16_t buffer[kTextLimit + 1] = {};
  if (window && window->hwnd) PlatformGetDlgItemText(window->hwnd, id + 1, buffer, kTextLimit + 1);
  return buffer;
}

// The control's place in the window's client area.
LRect PlaceOf(LWindowBase* window, PlatformWindow control) {
  // The window rectangle is in screen coordinates, so the client origin is subtracted: a left edge
  // at 340 with the origin at 300 gives 40. All four sides shift alike, which keeps width and
  // height. The caller must have checked the window already.
  LRect r;
  PlatformGetWindowRect(control, &r);
  LPoint origin{0, 0};
  PlatformClientToScreen(window->hwnd, &origin);
  return {r.left - origin.x, r.top - origin.y, r.right - origin.x, r.bottom - origin.y};
}

// Words of the first eight extra bytes, where level edits keep their values.
void SetWord(PlatformWindow control, int32_t offset, int16_t value) {
  // The offset is in bytes (0, 2, 4 or 6). All eight bytes are read, one word is replaced and the
  // whole is written back, so the other three words survive.
  uint64_t bytes = static_cast<uint64_t>(PlatformGetWindowLong(control, 0));
  const uint64_t mask = uint64_t{0xFFFF} << (offset * 8);
  // Going through uint16_t stops a negative value's sign from spilling into the higher words: -6
  // at offset 2 becomes 0xFFFA shifted left by 16 bits.
  bytes = (bytes & ~mask) | (static_cast<uint64_t>(static_cast<uint16_t>(value)) << (offset * 8));
  PlatformSetWindowLong(control, 0, static_cast<int64_t>(bytes));
}

}  // namespace

void SetWindowTitle(LWindowBase* window, const char16_t* text) {
  if (window && window->hwnd) PlatformSetWindowText(window->hwnd, text ? text : u"");
}

void SetItemText(LWindowBase* window, int32_t id, const char16_t* text) {
  if (window && window->hwnd) PlatformSetDlgItemText(window->hwnd, id, text ? text : u"");
}

// Id 1 is the standard id of a dialog's OK button.
void SetOkButtonText(LWindowBase* window, const char16_t* text) { SetItemText(window, 1, text); }

void GetItemTextString(LWindowBase* window, int32_t id, std::u16string* out) {
  if (!out) return;
  out->clear();
  PlatformWindow control = Item(window, id);
  if (!control) return;
  const int64_t length = PlatformSendMessage(control, WM_GETTEXTLENGTH, 0, 0);
  // One extra character because WM_GETTEXT also writes a terminator.
  out->assign(static_cast<size_t>(length) + 1, u'\0');
  const int64_t got = PlatformSendMessage(control, WM_GETTEXT, out->size(), reinterpret_cast<int64_t>(out->data()));
  // The copied count excludes the terminator, so "Gain" needs a buffer of 5 and ends at 4. The
  // reported length may exceed the real one, hence the trim to what was copied.
  out->resize(static_cast<size_t>(std::clamp<int64_t>(got, 0, length)));
}

int64_t GetBuddyEditInt(LWindowBase* window, int32_t id) {
  const std::u16string text = BuddyText(window, id);
  const std::string narrow(text.begin(), text.end());  // digits, signs and spaces are ASCII
  // Parsing stops at the first character that does not belong to the number: "12.7" gives 12, and
  // text without a leading number gives 0.
  return std::strtol(narrow.c_str(), nullptr, 10);
}

double GetBuddyEditDouble(LWindowBase* window, int32_t id) {
  const std::u16string text = BuddyText(window, id);
  std::string narrow;
  // A character outside ASCII becomes "?", which ends the number there; the digits before it still
  // count.
  for (char16_t c : text) narrow.push_back(c < 0x80 ? static_cast<char>(c) : '?');
  return std::strtod(narrow.c_str(), nullptr);
}

void SetEditSelection(LWindowBase* window, int32_t id, int32_t start, int32_t end) {
  PlatformWindow edit = Item(window, id);
  if (!edit) return;
  PlatformSendMessage(edit, EM_SETSEL, static_cast<uint64_t>(start), end);
  // Setting the selection does not scroll the edit by itself.
  PlatformSendMessage(edit, EM_SCROLLCARET, 0, 0);
}

void SetCueText(PlatformWindow edit, const char16_t* text) {
  // Shown also while the edit has the focus.
  if (edit) PlatformSendMessage(edit, EM_SETCUEBANNER, 1, reinterpret_cast<int64_t>(text ? text : u""));
}

bool IsFocusInEdit() {
  PlatformWindow focus = PlatformGetFocus();
  if (!focus) return false;
  char16_t name[64] = {};
  const int32_t n = PlatformGetClassName(focus, name, 64);
  std::u16string c(name, static_cast<size_t>(std::max(n, 0)));
  // Window class names ignore case, so the name is lowered before the comparison. Only the plain
  // edit class matches; a rich edit has another name and gives false.
  for (char16_t& ch : c)
    if (ch >= u'A' && ch <= u'Z') ch = static_cast<char16_t>(ch + 32);
  return c == u"edit";
}

bool IsDescendant(LWindowBase* window, PlatformWindow handle) {
  if (!window || !window->hwnd) return false;
  // Climbs from the handle through its parents. The first step tests the handle itself, and a null
  // handle never enters the loop.
  for (PlatformWindow w = handle; w; w = PlatformGetParent(w))
    if (w == window->hwnd) return true;
  return false;
}

void SetChecked(LWindowBase* window, int32_t id, bool checked) {
  if (window && window->hwnd) PlatformCheckDlgButton(window->hwnd, id, checked ? BST_CHECKED : BST_UNCHECKED);
}

bool IsChecked(LWindowBase* window, int32_t id) {
  // A three-state box in its undetermined state counts as not checked.
  return window && window->hwnd && PlatformIsDlgButtonChecked(window->hwnd, id) == BST_CHECKED;
}

void ShowItem(LWindowBase* window, int32_t id, bool show) {
  if (!window || !window->hwnd) return;
  // A themed window leaves the whole change to ShowDialogItem; the direct call below serves only
  // the others.
  if (window->darkTheme) {
    ShowDialogItem(window->hwnd, id, !show);
    return;
  }
  if (PlatformWindow control = Item(window, id)) PlatformShowWindow(control, show ? SW_SHOW : SW_HIDE);
}

void SetDialogItemHeight(LWindowBase* window, int32_t id, int32_t height) {
  PlatformWindow control = Item(window, id);
  if (!control) return;
  // MoveDialogItem takes a full rectangle, so the present left, top and width are measured and
  // passed back unchanged.
  const LRect r = PlaceOf(window, control);
  MoveDialogItem(window, id, r.left, r.top, r.Width(), height);
}

void SetDialogItemWidth(LWindowBase* window, int32_t id, int32_t width) {
  PlatformWindow control = Item(window, id);
  if (!control) return;
  const LRect r = PlaceOf(window, control);
  MoveDialogItem(window, id, r.left, r.top, width, r.Height());
}

void MoveItemTo(LWindowBase* window, int32_t id, int32_t x, int32_t y) {
  PlatformWindow control = Item(window, id);
  if (!control) return;
  const LRect r = PlaceOf(window, control);
  MoveDialogItem(window, id, x, y, r.Width(), r.Height());
}

void BringItemToTop(LWindowBase* window, int32_t id) {
  // The flags make the zero position and size ignored, so only the stacking order changes.
  if (PlatformWindow control = Item(window, id))
    PlatformSetWindowPos(control, kWindowTop, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

void SetScrollPage(LWindowBase* window, int32_t id, int32_t page) {
  PlatformWindow bar = Item(window, id);
  if (!bar) return;
  LScrollInfo info;
  // With SIF_DISABLENOSCROLL a bar that has nothing to scroll is disabled instead of hidden. The
  // range is not in the mask and stays as set.
  info.mask = SIF_PAGE | SIF_DISABLENOSCROLL;
  info.page = static_cast<uint32_t>(page + 1);
  PlatformSetScrollInfo(bar, SB_CTL, info, true);
}

int32_t GetScrollPage(LWindowBase* window, int32_t id) {
  PlatformWindow bar = Item(window, id);
  LScrollInfo info;
  info.mask = SIF_PAGE;
  if (!bar || !PlatformGetScrollInfo(bar, SB_CTL, &info)) return 0;
  // This is the stored value, not the one given to SetScrollPage: a page set as 9 reads back as
  // 10.
  return static_cast<int32_t>(info.page);
}

void SetTrackbarRange(LWindowBase* window, int32_t id, int32_t minimum, int32_t maximum) {
  PlatformWindow bar = Item(window, id);
  if (!bar) return;
  // The minimum goes in the low word and the maximum in the high word, so both must fit 16 bits.
  // The casts keep a negative minimum out of the maximum: -10 to 100 packs as 0x0064FFF6. The 1
  // asks for a redraw.
  PlatformSendMessage(bar, TBM_SETRANGE, 1,
                      (static_cast<int64_t>(static_cast<uint16_t>(maximum)) << 16) | static_cast<uint16_t>(minimum));
  PlatformSendMessage(bar, TBM_SETTICFREQ, kTicFrequency, 0);
}

void SelectTabItem(LWindowBase* window, int32_t id, int32_t index) {
  // The tab control sends no selection-change notification for this message, so the caller must
  // switch the page itself.
  if (PlatformWindow tabs = Item(window, id)) PlatformSendMessage(tabs, TCM_SETCURSEL, static_cast<uint64_t>(index), 0);
}

void SetLevelRange(LWindowBase* window, int32_t id, int8_t minimum, int8_t maximum, int8_t reference) {
  PlatformWindow edit = Item(window, id);
  if (!edit) return;
  SetWord(edit, 2, maximum);
  SetWord(edit, 4, minimum);
  SetWord(edit, 6, reference);
  // Changing the extra bytes does not repaint the control, so it is invalidated to show the new
  // values.
  PlatformInvalidateRect(edit, nullptr, true);
}

void SetLevel(LWindowBase* window, int32_t id, int8_t level) {
  PlatformWindow edit = Item(window, id);
  if (!edit) return;
  // Only word 0 changes, so a range set earlier stays in force; the level is not checked against
  // it here.
  SetWord(edit, 0, level);
  PlatformInvalidateRect(edit, nullptr, true);
}

int32_t GetLevel(LWindowBase* window, int32_t id) {
  PlatformWindow edit = Item(window, id);
  if (!edit) return -127;
  // The low byte is enough because SetLevel stores a signed byte widened to a word: -6 is kept as
  // 0xFFFA, and 0xFA reads back as -6.
  const auto level = static_cast<int8_t>(PlatformGetWindowLong(edit, 0) & 0xFF);
  return std::max<int32_t>(level, -127);
}
