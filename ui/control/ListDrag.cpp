/*
 * Runs a drag of list rows through message handlers hung on the owning dialog. The begin notice
 * builds an image of the selected rows, stores it as a property on the list and gives the mouse
 * capture to the dialog; moves then place the insert mark, and the button release works out the
 * index and reports it. That property is the drag state: Dragging looks for it, and EndDrag
 * removes it. A timer that restarts itself scrolls the list while the cursor is above or below it.
 * Attach and Detach frame all this, and the window must still exist when Detach runs.
 */
#include "ui/control/ListDrag.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/Dialog.h"
#include "platform/OffscreenDisplay.h"
#include "platform/Timer.h"
#include "platform/WindowConstants.h"
#include "platform/WindowInput.h"
#include "platform/controls/ImageList.h"
#include "platform/controls/ListView.h"
#include "platform/controls/StandardControls.h"
#include "platform/gdi/Gdi.h"
#include "ui/window/WindowBase.h"

namespace {

constexpr const char16_t* kImageProp = u"DragImageList";
constexpr uint32_t kArrow = 32512;
// LVM_HITTEST below the last item (the list layer answers NOWHERE there).
constexpr uint32_t kHitBelow = 0x0010;

// Both halves are signed: with the mouse captured a point can lie left of or above the window, and
// 0xFFFB must read as -5, not 65531.
LPoint PointOf(int64_t lparam) {
  return {static_cast<int16_t>(lparam & 0xFFFF), static_cast<int16_t>((lparam >> 16) & 0xFFFF)};
}

// The dialog point in the coordinates of the dialog's parent.
LPoint InParent(PlatformWindow dialog, LPoint p) {
  PlatformMapWindowPoints(dialog, PlatformGetParent(dialog), &p, 1);
  return p;
}

// The timer id is the dragger's address. The timer is killed first because OnAutoScrollTimer
// starts it again under the same id; killing it afterwards would stop the new one.
void DragTimer(PlatformTarget target, uint32_t, uint64_t id, uint32_t) {
  PlatformKillTimer(target, id);
  reinterpret_cast<LListDragger*>(id)->OnAutoScrollTimer();
}

// The visible parts of the selected rows, stacked, as one image.
PlatformImageList MakeDragImage(PlatformWindow list, int32_t* rows) {
  LRect client;
  PlatformGetClientRect(list, &client);
  // A visible header covers the top of the client area, so its height is the upper limit for
  // visible rows.
  const auto header = static_cast<PlatformWindow>(PlatformSendMessage(list, LVM_GETHEADER, 0, 0));
  int32_t headerBottom = 0;
  if (header && PlatformIsWindowVisible(header)) {
    LRect h;
    PlatformGetWindowRect(header, &h);
    headerBottom = h.Height();
  }
  std::vector<LRect> parts;
  // Starting from -1 makes the search begin at the first row; a negative answer ends it.
  for (int64_t i = PlatformSendMessage(list, LVM_GETNEXTITEM, static_cast<uint64_t>(-1), LVNI_SELECTED); i >= 0;
       i = PlatformSendMessage(list, LVM_GETNEXTITEM, static_cast<uint64_t>(i), LVNI_SELECTED)) {
    LRect r;
    // LVM_GETITEMRECT reads from left which part of the row is wanted, then overwrites the
    // rectangle with the answer.
    r.left = LVIR_SELECTBOUNDS;
    if (!PlatformSendMessage(list, LVM_GETITEMRECT, static_cast<uint64_t>(i), reinterpret_cast<int64_t>(&r))) continue;
    if (r.bottom <= std::max(client.top, headerBottom) || r.top >= client.bottom) continue;  // scrolled out
    r.left = std::max(r.left, client.left);
    r.right = std::min(r.right, client.right);
    // Rows partly in view are cut to the visible part: under a header of 20 pixels, a row from 10
    // to 28 leaves 20 to 28.
    r.top = std::max(r.top, headerBottom);
    r.bottom = std::min(r.bottom, client.bottom);
    if (r.right > r.left && r.bottom > r.top) parts.push_back(r);
  }
  *rows = static_cast<int32_t>(parts.size());
  if (parts.empty()) return 0;
  int32_t width = 0, height = 0;
  for (const LRect& r : parts) {
    width = std::max(width, r.Width());
    height += r.Height();
  }
  std::vector<uint8_t> shot(static_cast<size_t>(client.right) * client.bottom * 4);
  const bool shotTaken = PlatformCaptureWindow(list, shot.data(), client.right, client.bottom);
  uint8_t* bits = nullptr;
  const PlatformGdiObject bitmap = PlatformCreateDibSection(width, height, &bits);
  if (!bitmap) return 0;
  int32_t y = 0;
  for (const LRect& r : parts) {
    // Copied line by line because the strides differ: the shot is as wide as the client area, the
    // bitmap as wide as the widest part. Two parts of 18 lines start at y 0 and 18.
    for (int32_t row = 0; row < r.Height() && shotTaken; ++row)
      std::memcpy(bits + (static_cast<size_t>(y + row) * width) * 4,
                  shot.data() + (static_cast<size_t>(r.top + row) * client.right + r.left) * 4,
                  static_cast<size_t>(r.Width()) * 4);
    y += r.Height();
  }
  const PlatformImageList image = PlatformImageListCreate(width, height, ILC_COLOR32 | ILC_MASK, 1, 1);
  // Pure black is the mask colour, so black pixels become transparent in the image.
  if (image) PlatformImageListAddMasked(image, bitmap, 0x000000);
  PlatformDeleteObject(bitmap);
  return image;
}

// The key is the list id and the value the dragger's address, as Attach registered them. If no
// selected row is in view there is no image, and no drag starts.
int64_t ListDragBeginHandler(LWindowBase* window, LMessageArgs* args, LMessageHandlerData* data) {
  const auto* nm = reinterpret_cast<const LNotifyListView*>(args->lparam);
  if (!nm || nm->header.code != LVN_BEGINDRAG || static_cast<uint16_t>(nm->header.id) != data->key) return 0;
  auto* dragger = reinterpret_cast<LListDragger*>(data->value);
  const PlatformWindow list = dragger->List();
  PlatformSetFocus(list);
  int32_t rows = 0;
  const PlatformImageList image = MakeDragImage(list, &rows);
  if (!image) return 0;
  // From here on Dragging() is true and the property holds the image until EndDrag destroys it.
  PlatformSetProp(list, kImageProp, static_cast<int64_t>(image));
  dragger->imageRows = rows;
  // The dialog takes the capture, not the list, because the move and release handlers are
  // registered on the dialog.
  PlatformSetCapture(window->hwnd);
  LPoint at = nm->action;
  // The cursor is kept in screen coordinates so that the scroll timer can compare it with the
  // list's window rectangle.
  PlatformClientToScreen(list, &at);
  dragger->cursor = at;
  dragger->StartTimer();
  dragger->OnBeginDrag(dragger->listId);
  return 1;
}

int64_t ListDragMoveHandler(LWindowBase* window, LMessageArgs* args, LMessageHandlerData* data) {
  auto* dragger = reinterpret_cast<LListDragger*>(data->value);
  if (!dragger->Dragging()) return 0;
  const PlatformWindow list = dragger->List();
  const LPoint point = PointOf(args->lparam);
  if (dragger->insertMark) {
    LPoint inList = point;
    PlatformMapWindowPoints(window->hwnd, list, &inList, 1);
    if (static_cast<LWindow*>(window)->darkTheme) PlatformSendMessage(list, LVM_SETINSERTMARKCOLOR, 0, kDarkInsertMarkColour);
    LListViewInsertMark mark;
    // When the list gives no mark for the point, the previous mark is left in place.
    if (PlatformSendMessage(list, LVM_INSERTMARKHITTEST, reinterpret_cast<uint64_t>(&inList), reinterpret_cast<int64_t>(&mark)) == 1)
      PlatformSendMessage(list, LVM_SETINSERTMARK, 0, reinterpret_cast<int64_t>(&mark));
  }
  LPoint screen = point;
  PlatformClientToScreen(window->hwnd, &screen);
  dragger->cursor = screen;
  const LPoint parent = InParent(window->hwnd, point);
  dragger->OnDragMove(dragger->listId, parent.x, parent.y);
  return 0;
}

int64_t ListDragDropHandler(LWindowBase* window, LMessageArgs* args, LMessageHandlerData* data) {
  auto* dragger = reinterpret_cast<LListDragger*>(data->value);
  if (!dragger->Dragging()) return 0;
  const PlatformWindow list = dragger->List();
  dragger->StopTimer();
  LListViewInsertMark none;
  if (dragger->insertMark) PlatformSendMessage(list, LVM_SETINSERTMARK, 0, reinterpret_cast<int64_t>(&none));
  const LPoint point = PointOf(args->lparam);
  LPoint inList = point;
  PlatformMapWindowPoints(window->hwnd, list, &inList, 1);
  // Stays -1 when neither the mark nor the hit test finds a place; OnDrop is called with it all
  // the same, so an override must expect it.
  int32_t index = -1;
  LListViewInsertMark mark;
  if (PlatformSendMessage(list, LVM_INSERTMARKHITTEST, reinterpret_cast<uint64_t>(&inList), reinterpret_cast<int64_t>(&mark)) == 1 &&
      mark.item != -1) {
    // The index is the row to insert before: a mark before row 4 gives 4, a mark after it gives 5.
    index = mark.item + (mark.flags ? 1 : 0);
  } else {
    LListViewHitTest hit;
    // No mark was found, so the point is tested 4 pixels lower. A row there gives its own index,
    // and the space below the last row gives the row count, so 10 with ten rows.
    hit.point = {inList.x, inList.y + 4};
    PlatformSendMessage(list, LVM_HITTEST, 0, reinterpret_cast<int64_t>(&hit));
    if (hit.flags & LVHT_ONITEM) index = hit.item;
    else if (hit.flags & (kHitBelow | LVHT_NOWHERE))
      index = static_cast<int32_t>(PlatformSendMessage(list, LVM_GETITEMCOUNT, 0, 0));
  }
  // The drag is over before the reports: in OnDrop and OnDragEnd Dragging() is false, the capture
  // released and the image destroyed.
  dragger->EndDrag();
  dragger->OnDrop(dragger->listId, index);
  const LPoint parent = InParent(window->hwnd, point);
  dragger->OnDragEnd(dragger->listId, parent.x, parent.y);
  return 1;
}

}  // namespace

LListDragger::~LListDragger() { Detach(); }

// Looked up afresh on every call, so the result is 0 when the dragger is not attached or the
// control is gone.
PlatformWindow LListDragger::List() const { return window ? PlatformGetDlgItem(window->hwnd, listId) : 0; }

bool LListDragger::Dragging() const {
  const PlatformWindow list = List();
  return list && PlatformGetProp(list, kImageProp) != 0;
}

// The handlers keep a plain pointer to this object; Detach, which the destructor also calls, has
// to remove them before it dies.
void LListDragger::Attach(LWindowBase* owner) {
  window = owner;
  listId = kDragListId;
  const auto self = reinterpret_cast<uint64_t>(this);
  owner->AddMessageHandler(WM_NOTIFY, &ListDragBeginHandler, kDragListId, self, 0);
  owner->AddMessageHandler(WM_MOUSEMOVE, &ListDragMoveHandler, kDragListId, self, 0);
  owner->AddMessageHandler(WM_MOUSEWHEEL, &ListDragMoveHandler, kDragListId, self, 0);
  owner->AddMessageHandler(WM_LBUTTONUP, &ListDragDropHandler, kDragListId, self, 0);
}

void LListDragger::Detach() {
  if (!window) return;
  // Comes first, since ending a drag needs window to find the list.
  Cancel();
  window->RemoveMessageHandlerWithKey(WM_NOTIFY, &ListDragBeginHandler, kDragListId);
  window->RemoveMessageHandlerWithKey(WM_MOUSEMOVE, &ListDragMoveHandler, kDragListId);
  window->RemoveMessageHandlerWithKey(WM_MOUSEWHEEL, &ListDragMoveHandler, kDragListId);
  window->RemoveMessageHandlerWithKey(WM_LBUTTONUP, &ListDragDropHandler, kDragListId);
  window = nullptr;
}

void LListDragger::EndDrag() {
  const PlatformWindow list = List();
  if (!list) return;
  // Taking the property off hands back the image, so a second call finds nothing to destroy.
  if (auto image = static_cast<PlatformImageList>(PlatformRemoveProp(list, kImageProp))) PlatformImageListDestroy(image);
  PlatformSetCursor(kArrow);
  PlatformReleaseCapture();
}

void LListDragger::Cancel() {
  if (!Dragging()) return;
  StopTimer();
  EndDrag();
}

// Stopping first means a restart replaces a waiting timer.
void LListDragger::StartTimer() {
  StopTimer();
  if (window && window->hwnd)
    timerRunning = PlatformSetTimer(PlatformTargetOfWindow(window->hwnd), reinterpret_cast<uint64_t>(this),
                                    kDragScrollMs, &DragTimer);
}

void LListDragger::StopTimer() {
  if (timerRunning && window && window->hwnd)
    PlatformKillTimer(PlatformTargetOfWindow(window->hwnd), reinterpret_cast<uint64_t>(this));
  timerRunning = false;
}

void LListDragger::OnAutoScrollTimer() {
  // DragTimer has already killed the timer, so the flag must follow.
  timerRunning = false;
  const PlatformWindow list = List();
  if (!list || !Dragging()) return;
  LRect r;
  PlatformGetWindowRect(list, &r);
  if (cursor.y < r.top) PlatformSendMessage(list, WM_VSCROLL, SB_LINEUP, 0);
  else if (cursor.y > r.bottom) PlatformSendMessage(list, WM_VSCROLL, SB_LINEDOWN, 0);
  // Restarted even when nothing scrolled, so a cursor resting outside the list keeps it moving
  // line by line. Once the drag ends the early return breaks the chain.
  StartTimer();
}
