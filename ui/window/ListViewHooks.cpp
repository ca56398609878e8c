/*
 * Adds click-to-sort and hover reporting to list views through WM_NOTIFY handlers on the owning
 * window. A column click updates the sorter's column and direction and runs Sort, whose callback
 * reads both rows' texts and hands them to the virtual Compare. Hovering uses a notification
 * handler for the tracked item and a replaced window procedure for the pointer leaving. Both keep
 * bare pointers to the sorter or handler, which must outlive those registrations.
 */
#include "ui/window/ListViewHooks.h"

#include <vector>

#include "base/containers/CheckedAlloc.h"
#include "platform/WindowConstants.h"
#include "platform/controls/Header.h"
#include "platform/controls/ListView.h"
#include "platform/controls/StandardControls.h"
#include "ui/window/WindowBase.h"

namespace {

constexpr int32_t kTextChars = 260;
constexpr const char16_t* kOldProcProperty = u"LVMhhOldWndProc";
constexpr const char16_t* kHandlerProperty = u"LVMouseHoverHandler";

char16_t Folded(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; }
bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// Context of one sort: the two text buffers are made once and reused by each comparison.
struct LSortPass {
  LListSorter* sorter;
  std::vector<char16_t> first;
  std::vector<char16_t> second;
};

// The text of the sort column and the param of a row.
void ReadRow(LListSorter* sorter, int64_t index, std::vector<char16_t>* text, int64_t* param) {
  (*text)[0] = 0;
  LListViewItem item;
  item.mask = LVIF_TEXT | LVIF_PARAM;
  item.item = static_cast<int32_t>(index);
  item.subItem = sorter->sortColumn;
  item.text = text->data();
  // Longer texts are cut to 259 characters, so rows that differ only beyond that compare as equal.
  item.textMax = kTextChars;
  PlatformSendMessage(sorter->listWindow, LVM_GETITEMW, 0, reinterpret_cast<int64_t>(&item));
  *param = item.param;
}

// LVM_SORTITEMSEX passes current row indices, not item params, which is why the rows can be read
// by index here. The params are left in the sorter for an overriding Compare to use.
int32_t CompareRows(int64_t first, int64_t second, int64_t context) {
  auto* pass = reinterpret_cast<LSortPass*>(context);
  LListSorter* sorter = pass->sorter;
  ReadRow(sorter, first, &pass->first, &sorter->firstParam);
  ReadRow(sorter, second, &pass->second, &sorter->secondParam);
  return sorter->Compare(pass->first.data(), pass->second.data());
}

int64_t ColumnClickHandler(LWindowBase*, LMessageArgs* args, LMessageHandlerData* data) {
  auto* nm = reinterpret_cast<const LNotifyListView*>(args->lparam);
  auto* sorter = reinterpret_cast<LListSorter*>(data->value);
  if (!nm || !sorter || nm->header.code != LVN_COLUMNCLICK || nm->header.id != data->key) return 0;
  // Another column takes over the current direction. As a sorter starts on column 0 ascending, a
  // first click on column 0 already gives descending order.
  if (nm->subItem == sorter->sortColumn)
    sorter->ascending = !sorter->ascending;
  else
    sorter->sortColumn = nm->subItem;
  sorter->Sort();
  return 1;
}

int64_t HoverHandler(LWindowBase*, LMessageArgs* args, LMessageHandlerData* data) {
  auto* nm = reinterpret_cast<const LNotifyListView*>(args->lparam);
  auto* handler = reinterpret_cast<LListHoverHandler*>(data->extra);
  // The node's value holds the notification code, a negative number widened to 64 bits when
  // attached and cut back to 32 here for the comparison.
  if (!nm || !handler || nm->header.id != data->key || nm->header.code != static_cast<int32_t>(data->value))
    return 0;
  if (nm->item == -1)
    handler->OnHoverNone(-1, nm);
  else
    handler->OnHoverItem(nm->item, nm->subItem, nm->action);
  return 0;
}

int64_t ListViewHoverProc(PlatformWindow list, uint32_t message, uint64_t wparam, int64_t lparam) {
  if (message == WM_MOUSELEAVE) {
    if (auto* handler = reinterpret_cast<LListHoverHandler*>(PlatformGetProp(list, kHandlerProperty)))
      handler->OnMouseLeave();
  }
  // The leave message also goes on to the list's earlier procedure, which needs it for its own hot
  // state.
  auto old = reinterpret_cast<PlatformWindowProc>(PlatformGetProp(list, kOldProcProperty));
  return old ? PlatformCallWindowProc(old, list, message, wparam, lparam) : 0;
}

}  // namespace

// Walks both texts together and treats a digit run on both sides as one number. "file2" sorts
// before "file10", while "a01" and "A1" compare as 0. Only the letters A to Z are folded.
int32_t CompareTextsNaturally(const char16_t* a, const char16_t* b) {
  while (*a && *b) {
    if (IsDigit(*a) && IsDigit(*b)) {
      while (*a == u'0') ++a;
      while (*b == u'0') ++b;
      const char16_t* aEnd = a;
      const char16_t* bEnd = b;
      while (IsDigit(*aEnd)) ++aEnd;
      while (IsDigit(*bEnd)) ++bEnd;
      // With leading zeros skipped, the longer run is the larger number, and equal lengths are
      // decided by the first differing digit. Nothing is converted, so long runs cannot overflow.
      // For "007" and "10" the lengths are 1 and 2, giving -1.
      if (aEnd - a != bEnd - b) return aEnd - a < bEnd - b ? -1 : 1;
      for (; a < aEnd; ++a, ++b)
        if (*a != *b) return *a < *b ? -1 : 1;
      continue;
    }
    if (Folded(*a) != Folded(*b)) return Folded(*a) < Folded(*b) ? -1 : 1;
    ++a;
    ++b;
  }
  return *a ? 1 : (*b ? -1 : 0);
}

int32_t LListSorter::Compare(const char16_t* first, const char16_t* second) {
  const int32_t order = CompareTextsNaturally(first, second);
  return ascending ? order : -order;
}

bool LListSorter::Attach(LWindowBase* owner, int32_t listId) {
  if (!owner) return false;
  window = owner;
  listWindow = owner->hwnd ? PlatformGetDlgItem(owner->hwnd, listId) : 0;
  if (owner->AddMessageHandler(WM_NOTIFY, &ColumnClickHandler, static_cast<uint64_t>(listId),
                               reinterpret_cast<uint64_t>(this), 0))
    return true;
  ReportAllocationFailure();
  return false;
}

void LListSorter::Sort() {
  if (!listWindow) return;
  BeforeSort();
  LSortPass pass{this, std::vector<char16_t>(kTextChars), std::vector<char16_t>(kTextChars)};
  // The message returns only when sorting is done, so the pass can live on the stack.
  PlatformSendMessage(listWindow, LVM_SORTITEMSEX, reinterpret_cast<uint64_t>(&pass),
                      reinterpret_cast<int64_t>(&CompareRows));
  const auto header = static_cast<PlatformWindow>(PlatformSendMessage(listWindow, LVM_GETHEADER, 0, 0));
  const bool marks = !(PlatformGetWindowLong(listWindow, GWL_STYLE) & LVS_NOSORTHEADER);
  const int64_t columns = header ? PlatformSendMessage(header, HDM_GETITEMCOUNT, 0, 0) : 0;
  for (int64_t i = 0; i < columns; ++i) {
    // Each header item is read, changed and written back so that its other format bits, such as
    // alignment, survive. Going through all columns also removes the arrow from the previously
    // sorted one.
    LHeaderItem item;
    item.mask = HDI_FORMAT;
    if (!PlatformSendMessage(header, HDM_GETITEMW, static_cast<uint64_t>(i), reinterpret_cast<int64_t>(&item)))
      continue;
    item.format &= ~(HDF_SORTUP | HDF_SORTDOWN | HDF_BITMAP | HDF_BITMAP_ON_RIGHT);
    if (marks && i == sortColumn) item.format |= ascending ? HDF_SORTUP : HDF_SORTDOWN;
    PlatformSendMessage(header, HDM_SETITEMW, static_cast<uint64_t>(i), reinterpret_cast<int64_t>(&item));
  }
  AfterSort();
}

bool AttachListViewHover(LListHoverHandler* handler, LWindowBase* window, int32_t listId) {
  if (!handler || !window || !window->hwnd) return false;
  if (!window->AddMessageHandler(WM_NOTIFY, &HoverHandler, static_cast<uint64_t>(listId),
                                 static_cast<uint64_t>(int64_t{LVN_HOTTRACK}), reinterpret_cast<uint64_t>(handler))) {
    ReportAllocationFailure();
    return false;
  }
  PlatformWindow list = PlatformGetDlgItem(window->hwnd, listId);
  // The notification node is already in place, so a missing control still counts as attached.
  if (!list) return true;
  // Saving the procedure a second time would store ListViewHoverProc as its own predecessor, and
  // it would call itself without end. The old procedure is stored before the swap because the new
  // one looks it up for every message.
  if (!PlatformGetProp(list, kOldProcProperty)) {
    PlatformSetProp(list, kOldProcProperty, PlatformGetWindowLong(list, GWLP_WNDPROC));
    PlatformSetWindowLong(list, GWLP_WNDPROC, reinterpret_cast<int64_t>(&ListViewHoverProc));
  }
  // Replaced on each attach, so the latest handler is the one told of the pointer leaving.
  PlatformSetProp(list, kHandlerProperty, reinterpret_cast<int64_t>(handler));
  return true;
}
