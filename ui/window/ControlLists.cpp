/*
 * Fills, searches and reads list views, combo boxes and tree views by sending them their standard
 * control messages. The exported functions take a framework window and a dialog item id, or use
 * one of the fixed list ids, and look the control up afresh on each call. A missing window or
 * control ends the call with nothing done and, where there is a result, with -1, 0, false or null.
 * The list view inserts all go through one helper, so they fill the item structure alike. Nothing
 * is cached here: items, selection and the combo boxes' window properties stay with the controls.
 */
#include "ui/window/ControlLists.h"

#include <algorithm>

#include "platform/Dialog.h"
#include "platform/controls/ListView.h"
#include "platform/controls/StandardControls.h"
#include "platform/gdi/PngBitmap.h"
#include "ui/window/WindowBase.h"

namespace {

// Characters in a caller's text buffer, terminator included. GetComboItemText and GetTreeItemText
// get only a pointer, so the caller must supply at least this much room.
constexpr int32_t kTextSize = 260;

// Gives 0 for a null window, a window without a handle or an unknown id, so callers need just one
// test.
PlatformWindow Item(LWindowBase* window, int32_t id) {
  return window && window->hwnd ? PlatformGetDlgItem(window->hwnd, id) : 0;
}

// Callers pass the address of local structures, which works because the message is handled before
// the call returns. Some messages also write their answer through the pointer, so those callers
// must pass a writable object.
int64_t Send(PlatformWindow control, uint32_t message, uint64_t wparam, const void* lparam) {
  return PlatformSendMessage(control, message, wparam, reinterpret_cast<int64_t>(lparam));
}

// Indent and group are always stored in the structure, but the control reads them only when
// extraMask holds LVIF_INDENT or LVIF_GROUPID. The result is the index the control gave the item,
// or -1.
int32_t InsertListItem(PlatformWindow list, int32_t index, const char16_t* text, int32_t image, int64_t data,
                       uint32_t extraMask, int32_t indent, int32_t group) {
  if (!list) return -1;
  LListViewItem it;
  it.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM | LVIF_STATE | extraMask;
  it.item = index;
  // The structure's text pointer is writable because it also serves for reading; an insert only
  // reads it. A null text becomes an empty one.
  it.text = const_cast<char16_t*>(text ? text : u"");
  it.image = image;
  it.param = data;
  it.indent = indent;
  it.groupId = group;
  return static_cast<int32_t>(Send(list, LVM_INSERTITEMW, 0, &it));
}

}  // namespace

int32_t AppendListViewItem(LWindowBase* window, int32_t id, const char16_t* text, int32_t image, int64_t data,
                           int32_t group) {
  PlatformWindow list = Item(window, id);
  if (!list) return -1;
  // The count is the index just past the last item: with items 0 to 2 the new one is inserted at
  // 3.
  const auto count = static_cast<int32_t>(PlatformSendMessage(list, LVM_GETITEMCOUNT, 0, 0));
  const bool groups = PlatformSendMessage(list, LVM_ISGROUPVIEWENABLED, 0, 0) != 0;
  return InsertListItem(list, count, text, image, data, groups ? LVIF_GROUPID : 0, 0, group);
}

// The 0 for a failed read looks the same as an item whose stored data is 0.
int64_t GetListViewItemParam(LWindowBase* window, int32_t id, int32_t index) {
  LListViewItem it;
  it.mask = LVIF_PARAM;
  it.item = index;
  PlatformWindow list = Item(window, id);
  return list && Send(list, LVM_GETITEMW, 0, &it) ? it.param : 0;
}

// Failure is -1 here because 0 is a valid image index.
int32_t GetListItemImage(LWindowBase* window, int32_t id, int32_t index) {
  LListViewItem it;
  it.mask = LVIF_IMAGE;
  it.item = index;
  PlatformWindow list = Item(window, id);
  return list && Send(list, LVM_GETITEMW, 0, &it) ? it.image : -1;
}

bool SelectListItemByText(LWindowBase* window, int32_t id, const char16_t* text) {
  PlatformWindow list = Item(window, id);
  if (!list || !text) return false;
  LListViewFindInfo find;
  find.flags = LVFI_STRING;
  find.text = text;
  // The search starts after the given index, so -1 includes item 0, which a start of 0 would skip.
  const auto at = static_cast<int32_t>(Send(list, LVM_FINDITEMW, static_cast<uint64_t>(-1), &find));
  if (at < 0) return false;
  LListViewItem state;
  // The mask names the bits to change and the state gives their new values; the item's other state
  // bits stay as they are.
  state.state = state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
  Send(list, LVM_SETITEMSTATE, static_cast<uint64_t>(at), &state);
  PlatformSendMessage(list, LVM_ENSUREVISIBLE, static_cast<uint64_t>(at), 0);
  return true;
}

bool SetListWatermark(LWindowBase* window, int32_t id, int32_t bitmapId) {
  // The list is looked up before the bitmap is loaded, so a missing control leaves nothing to
  // release.
  PlatformWindow list = Item(window, id);
  if (!list) return false;
  PlatformGdiObject bitmap = PlatformLoadBitmapResource(bitmapId);
  if (!bitmap) return false;
  LListViewBackImage image;
  image.flags = LVBKIF_TYPE_WATERMARK | LVBKIF_SOURCE_HBITMAP;
  image.bitmap = bitmap;
  if (Send(list, LVM_SETBKIMAGEW, 0, &image)) return true;  // the list owns the bitmap now
  // A refused bitmap still belongs to this function and would leak if it were not deleted here.
  PlatformDeleteObject(bitmap);
  return false;
}

int32_t InsertRichListItem(LWindowBase* window, int32_t index, const char16_t* text, int64_t data) {
  return InsertListItem(Item(window, kRichListId), index, text, 0, data, 0, 0, 0);
}

// The indent counts in image widths, so 2 moves the item right by two images. As in
// AppendListViewItem, the item count serves as the insert position.
int32_t AppendIndentedItem(LWindowBase* window, const char16_t* text, int32_t image, int64_t data, int32_t indent) {
  PlatformWindow list = Item(window, kIndentedListId);
  if (!list) return -1;
  const auto count = static_cast<int32_t>(PlatformSendMessage(list, LVM_GETITEMCOUNT, 0, 0));
  return InsertListItem(list, count, text, image, data, LVIF_INDENT, indent, 0);
}

void SetItemSubImage(LWindowBase* window, int32_t index) {
  PlatformWindow list = Item(window, kIndentedListId);
  if (!list) return;
  LListViewItem it;
  it.mask = LVIF_IMAGE;
  it.item = index;
  // Sub-item 0 is the item itself, so 1 is the second column. Only the image is in the mask, which
  // leaves that column's text alone.
  it.subItem = 1;
  it.image = kSubItemImage;
  Send(list, LVM_SETITEMW, 0, &it);
}

void ClearComboBoxItems(LWindowBase* window, int32_t id) {
  PlatformWindow combo = Item(window, id);
  if (!combo) return;
  PlatformSendMessage(combo, CB_RESETCONTENT, 0, 0);
  // The property describes the items just removed, and resetting the content does not touch window
  // properties.
  PlatformRemoveProp(combo, u"Separator");
}

// In a sorted combo box the returned index is where the string landed, not necessarily the end. A
// negative result means failure.
int32_t AddComboBoxString(LWindowBase* window, int32_t id, const char16_t* text) {
  PlatformWindow combo = Item(window, id);
  return combo ? static_cast<int32_t>(Send(combo, CB_ADDSTRING, 0, text ? text : u"")) : -1;
}

int64_t GetComboItemData(LWindowBase* window, int32_t id, int32_t index) {
  PlatformWindow combo = Item(window, id);
  if (!combo) return 0;
  const int64_t data = PlatformSendMessage(combo, CB_GETITEMDATA, static_cast<uint64_t>(index), 0);
  // CB_ERR is -1, so an item whose stored data is -1 also reads as 0.
  return data == CB_ERR ? 0 : data;
}

int32_t FindComboString(LWindowBase* window, int32_t id, const char16_t* text) {
  PlatformWindow combo = Item(window, id);
  // Starting at -1 searches from the first item. The whole string must match, but case does not
  // matter.
  return combo ? static_cast<int32_t>(Send(combo, CB_FINDSTRINGEXACT, static_cast<uint64_t>(-1), text ? text : u""))
               : -1;
}

void SelectComboBoxString(LWindowBase* window, int32_t id, const char16_t* text) {
  PlatformWindow combo = Item(window, id);
  if (!combo) return;
  const int32_t at = FindComboString(window, id, text);
  // A failed search gives -1, which would clear the selection, so it is raised to 0. An empty
  // combo box still ends with nothing selected.
  PlatformSendMessage(combo, CB_SETCURSEL, static_cast<uint64_t>(std::max(at, 0)), 0);
}

void GetComboItemText(LWindowBase* window, int32_t id, int32_t index, char16_t* buffer) {
  if (!buffer) return;
  // Emptied first, so the early returns below leave a valid empty string.
  buffer[0] = u'\0';
  PlatformWindow combo = Item(window, id);
  if (!combo) return;
  // A combo box with this property set to 1 is read with the extended message, which takes the
  // buffer size and so needs no length check.
  if (PlatformGetProp(combo, u"Extended") == 1) {
    LComboBoxExItem it;
    it.mask = CBEIF_TEXT;
    it.item = index;
    it.text = buffer;
    it.textMax = kTextSize;
    Send(combo, CBEM_GETITEMW, 0, &it);
    return;
  }
  // CB_GETLBTEXT writes without a limit: only a text that fits is read.
  const int64_t length = PlatformSendMessage(combo, CB_GETLBTEXTLEN, static_cast<uint64_t>(index), 0);
  // The length excludes the terminator: 259 characters just fit, while 260 leave the buffer empty
  // rather than cut short. A bad index gives a negative length.
  if (length < 0 || length >= kTextSize) return;
  Send(combo, CB_GETLBTEXT, static_cast<uint64_t>(index), buffer);
}

LTreeItemHandle InsertTreeItem(LWindowBase* window, int32_t id, LTreeItemHandle parent, LTreeItemHandle after,
                               const char16_t* text, int32_t image, int32_t selectedImage, int64_t data) {
  PlatformWindow tree = Item(window, id);
  if (!tree) return 0;
  LTreeInsert insert;
  insert.parent = parent;
  insert.insertAfter = after;
  // The selected image has its own mask bit; without it the tree would not use the given one for a
  // selected item.
  insert.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_PARAM | TVIF_SELECTEDIMAGE;
  insert.item.text = const_cast<char16_t*>(text ? text : u"");
  insert.item.image = image;
  insert.item.selectedImage = selectedImage;
  insert.item.param = data;
  const auto item = static_cast<LTreeItemHandle>(Send(tree, TVM_INSERTITEMW, 0, &insert));
  // Making the item visible also expands its collapsed parents.
  if (item) PlatformSendMessage(tree, TVM_ENSUREVISIBLE, 0, item);
  return item;
}

void SelectTreeItem(LWindowBase* window, int32_t id, LTreeItemHandle item) {
  PlatformWindow tree = Item(window, id);
  // TVI_ROOT is a marker for the top of the tree, not an item that can be selected.
  if (!tree || item == TVI_ROOT) return;
  PlatformSendMessage(tree, TVM_SELECTITEM, TVGN_CARET, item);
  PlatformSendMessage(tree, TVM_ENSUREVISIBLE, 0, item);
}

char16_t* GetTreeItemText(LWindowBase* window, int32_t id, LTreeItemHandle item, char16_t* buffer) {
  PlatformWindow tree = Item(window, id);
  if (!tree || !buffer) return nullptr;
  LTreeItem it;
  // The handle bit tells the control which item to read. On success the caller's own buffer is
  // returned, so nothing has to be freed.
  it.mask = TVIF_TEXT | TVIF_HANDLE;
  it.item = item;
  it.text = buffer;
  it.textMax = kTextSize;
  return Send(tree, TVM_GETITEMW, 0, &it) ? buffer : nullptr;
}
