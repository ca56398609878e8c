/*
 * Sets up and refits the columns of a dialog's report list and reads back its text and selection.
 * Widths are given in characters and converted through the dialog's font, so the dialog window
 * must exist first. Inserting ends with a fit, which can be called again by itself when the list's
 * size changes.
 */
#include "ui/window/ListViewColumns.h"

#include <algorithm>
#include <vector>

#include "platform/Dialog.h"
#include "platform/controls/ListView.h"
#include "ui/window/WindowBase.h"

namespace {

int64_t Send(PlatformWindow w, uint32_t message, uint64_t wparam, const void* lparam) {
  return PlatformSendMessage(w, message, wparam, reinterpret_cast<int64_t>(lparam));
}

int32_t UnitsToPixels(LWindowBase* window, int32_t dialogUnits) {
  // Four horizontal dialog units are one average character of the dialog's font. A widthUnits of
  // 10 gives (10 + 2) * 4 = 48 units, which is 96 pixels where that character is 8 pixels wide.
  LRect r{0, 0, dialogUnits, 0};
  PlatformMapDialogRect(window->hwnd, &r);
  return r.right;
}

}  // namespace

void InitListViewColumns(LWindowBase* window, int32_t id, const LListViewColumnSpec* columns, int32_t count) {
  PlatformWindow list = PlatformGetDlgItem(window->hwnd, id);
  if (!list) return;
  for (int32_t i = 0; i < count; ++i) {
    LListViewColumn c;
    c.mask = LVCF_TEXT | LVCF_FMT | LVCF_WIDTH | LVCF_SUBITEM;
    c.format = columns[i].format;
    c.text = const_cast<char16_t*>(columns[i].title);
    c.subItem = i;
    c.width = UnitsToPixels(window, (columns[i].widthUnits + 2) * 4);
    Send(list, LVM_INSERTCOLUMNW, static_cast<uint64_t>(i), &c);
  }
  const uint32_t ex = LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER;
  PlatformSendMessage(list, LVM_SETEXTENDEDLISTVIEWSTYLE, ex, ex);
  FitListViewColumns(window, id, columns, count);
}

void FitListViewColumns(LWindowBase* window, int32_t id, const LListViewColumnSpec* columns, int32_t count) {
  PlatformWindow list = PlatformGetDlgItem(window->hwnd, id);
  if (!list) return;
  LRect client{};
  PlatformGetClientRect(list, &client);
  int32_t used = 0;
  int32_t stretch = -1;
  for (int32_t i = 0; i < count; ++i) {
    // Only the first column marked stretch is held back; a later marked one gets its fixed width
    // like the rest.
    if (columns[i].stretch && stretch < 0) {
      stretch = i;
      continue;
    }
    const int32_t width = UnitsToPixels(window, (columns[i].widthUnits + 2) * 4);
    PlatformSendMessage(list, LVM_SETCOLUMNWIDTH, static_cast<uint64_t>(i), width);
    used += width;
  }
  if (stretch >= 0) {
    // With a client width of 400 and 250 used, the stretched column gets 150. With 420 used the
    // remainder is negative, and the floor of 12 dialog units keeps the column visible.
    const int32_t rest = std::max<int32_t>(UnitsToPixels(window, 12), client.right - used);
    PlatformSendMessage(list, LVM_SETCOLUMNWIDTH, static_cast<uint64_t>(stretch), rest);
  }
}

void GetListViewItemText(LWindowBase* window, int32_t item, std::u16string* out) {
  out->clear();
  PlatformWindow list = PlatformGetDlgItem(window->hwnd, kItemListId);
  if (!list) return;
  // Zero-filled, so a request that writes nothing yields an empty text.
  std::vector<char16_t> buffer(kListItemTextMax + 1, 0);
  LListViewItem it;
  it.subItem = 1;
  it.text = buffer.data();
  it.textMax = kListItemTextMax + 1;
  Send(list, LVM_GETITEMTEXTW, static_cast<uint64_t>(item), &it);
  buffer[kListItemTextMax] = 0;
  out->assign(buffer.data());
}

int32_t GetListViewSelection(LWindowBase* window) {
  PlatformWindow list = PlatformGetDlgItem(window->hwnd, kItemListId);
  if (!list) return -1;
  // Starting from -1 makes the search include row 0.
  return static_cast<int32_t>(PlatformSendMessage(list, LVM_GETNEXTITEM, static_cast<uint64_t>(-1), LVNI_SELECTED));
}

void SelectFirstComboEntries(LWindowBase* window) {
  for (int32_t id : {10001, 10003, 10005}) PlatformSendDlgItemMessage(window->hwnd, id, CB_SETCURSEL, 0, 0);
}
