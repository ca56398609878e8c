/*
 * Shows menu models as a top-level dialog with a chain of nested pop-ups, in which a pop-up owns
 * at most one open nested pop-up. Keys travel down the chain to the deepest open menu. A choice
 * travels up: a nested list notifies its pop-up, which sends kEvMenuChosen to its parent, and the
 * parent fetches the command from below by request 0x0C000401. The top-level pop-up finally stores
 * or posts it and ends. Screen rectangles kept along the chain serve to place nested menus and to
 * test presses outside.
 */
#include "ui/element/ElementMenuPopup.h"

#include "platform/Monitors.h"
#include "ui/element/ElementCreation.h"
#include "ui/element/ElementPopupWindow.h"
#include "ui/window/ParentMessages.h"
#include "ui/window/WindowBase.h"

namespace {

// Carries the model to the list, whose fill request insists on a size of 36. An 8-byte pointer and
// 28 reserved bytes make 36, and alignment may round the struct up, hence the >= in the assertion.
struct LMenuModelBlock {
  LElementMenu* model = nullptr;
  char reserved[28] = {};
};
static_assert(sizeof(LMenuModelBlock) >= 36);

LElementMenuList* AddMenuList(LPanel* popup, LElementMenu* model, bool dark) {
  auto* list = AddChildElement<LElementMenuList>(popup, kMenuListId);
  if (!list) return nullptr;
  list->noBackground = dark;
  // The block may live on the stack because the list takes the model pointer out of it during the
  // call.
  LMenuModelBlock block;
  block.model = model;
  LElementRequest fill{0x12000401, reinterpret_cast<uint64_t>(&block), 36, 2};
  list->HandleRequest(fill);
  return list;
}

LFloatRect ListSize(LElementMenuList* list) {
  LFloatRect size;
  if (!list) return size;
  LElementRequest get{0x10000101, reinterpret_cast<uint64_t>(&size), 16, 2};
  list->HandleRequest(get);
  return size;
}

bool PointInside(const LElement* element, int32_t x, int32_t y) {
  return x >= 0 && y >= 0 && static_cast<float>(x) <= element->Width() && static_cast<float>(y) <= element->Height();
}

bool IsPointerEvent(uint32_t code) { return code == kEvLeftUp || code == kEvPointerMove || code == kEvLeftDown; }

bool IsKeyDown(uint32_t code) { return code == kEvKeyDown || code == kEvKeyPress; }

// Takes the deeper levels along: destroying the nested pop-up runs this same function on its own
// nesting.
void CloseNested(LMenuNesting& nesting) {
  if (!nesting.nested) return;
  nesting.nested->Close();
  nesting.nested.reset();
}

// Code 1 or 2 from a list: opens the pending nested menu beside its row.
void OpenPendingNested(LElementHost* popup, LMenuNesting& nesting, LElementMenuList* list, int32_t code,
                       LElement* unitsFrom) {
  // Closing comes first, so a hover tick on a command, which leaves no pending row, ends with the
  // old nested menu gone.
  CloseNested(nesting);
  if (!list) return;
  LMenuRow* row = nullptr;
  LElementRequest get{0x10000402, reinterpret_cast<uint64_t>(&row), 8, 2};
  list->HandleRequest(get);
  if (!row || row->entry->kind != kMenuEntryNested || !row->entry->enabled) return;
  nesting.nested = std::make_unique<LElementSubmenuPopup>(row->entry->nested.get());
  // Must be set before ShowAt, which creates the list with this setting.
  nesting.nested->nesting.dark = nesting.dark;
  nesting.nested->unitsFrom = unitsFrom;
  // Overlaps the row's right end by half a character. A pop-up at 100 with its list at 0, a row
  // ending at 248 and a half character of 4 opens the nested menu at 344.
  const float x = nesting.screenRect.left + list->rect.left + row->rect.right -
                  static_cast<float>(popup->CharsToPixelsX(0.5f));
  const float y = nesting.screenRect.top + list->rect.top + row->rect.top;
  nesting.nested->ShowAt(popup->handle, x, y);
  if (code == 2) {
    // A menu opened by key gets a made-up Down key, which highlights its first row that is not a
    // separator.
    LElementEvent down{kEvKeyDown, 40, 0, 2};
    nesting.nested->HandleEvent(down);
  }
}

// Enter, Up, Right and Down go to the open nested pop-up, else to the list;
// Left goes to the nested pop-up and closes it when it does not take it.
int32_t RouteMenuKey(LMenuNesting& nesting, LElementMenuList* list, LElementEvent& event, bool* routed) {
  *routed = true;
  const uint32_t key = static_cast<uint32_t>(event.value) & 0xFFFF;
  LElementSubmenuPopup* nested = nesting.nested.get();
  switch (key) {
    case 13:
    case 38:
    case 39:
    case 40:
      // The nested pop-up routes the key the same way, so it reaches the deepest open menu.
      if (nested) return nested->HandleEvent(event);
      return list ? list->HandleEvent(event) : 0;
    case 37:
      if (nested) {
        // The deepest list refuses Left when it has no opened row; its parent closes it and
        // answers 1, so the levels above stay open and one press closes one level.
        if (nested->HandleEvent(event) != 1) CloseNested(nesting);
        return 1;
      }
      return list ? list->HandleEvent(event) : 0;
    default:
      *routed = false;
      // The flag tells a key not meant for menus apart from a routed key that was answered with 0.
      return 0;
  }
}

// Pointer events outside the pop-up also reach its nested pop-up, shifted
// into that pop-up's coordinates.
void PassToNested(LMenuNesting& nesting, LElementEvent& event) {
  LElementSubmenuPopup* nested = nesting.nested.get();
  if (!nested || !nested->shown) return;
  int32_t dx = 0, dy = 0;
  nested->OffsetFromParent(&dx, &dy);
  // Works on a copy so the caller's event keeps its coordinates. For a nested pop-up 200 right and
  // 40 down, the point (210, 50) becomes (10, 10).
  LElementEvent shifted = event;
  OffsetEventPoint(shifted, -dx, -dy);
  nested->HandleEvent(shifted);
}

bool PointInNested(const LMenuNesting& nesting, float screenX, float screenY) {
  // Walks the whole chain, since a press may fall on a menu several levels down.
  for (const LElementSubmenuPopup* p = nesting.nested.get(); p; p = p->nesting.nested.get()) {
    if (!p->shown) continue;
    const LFloatRect& r = p->nesting.screenRect;
    if (screenX >= r.left && screenX <= r.right && screenY >= r.top && screenY <= r.bottom) return true;
  }
  return false;
}

}  // namespace

// ---- nested pop-up

LElementSubmenuPopup::LElementSubmenuPopup(LElementMenu* shown) : model(shown) {}

LElementSubmenuPopup::~LElementSubmenuPopup() {
  CloseNested(nesting);
  // The window was made with a pointer to this host, so it goes while the host is still whole.
  popupWindow.reset();
}

void LElementSubmenuPopup::Init() {
  LElementHost::Init();
  // ShowAt calls Init too, so an existing list is kept. A new one starts without a model, which
  // ShowAt fills in.
  if (FindChild(kMenuListId)) return;
  LElementMenuList* list = AddMenuList(this, nullptr, nesting.dark);
  listHandle = list ? list->handle : 0;
}

void LElementSubmenuPopup::Teardown() {
  CloseNested(nesting);
  LElementHost::Teardown();
}

void LElementSubmenuPopup::Relayout() { MoveChild(kMenuListId, LFloatRect{0, 0, Width(), Height()}); }

void LElementSubmenuPopup::Paint(LDrawContext& context) {
  if (nesting.dark) LPanel::Paint(context);
  else LElementHost::Paint(context);
}

LElementMenuList* LElementSubmenuPopup::List() {
  return static_cast<LElementMenuList*>(FindChild(kMenuListId));
}

// The order matters: the list must exist and be filled before it can report its size, and the size
// must be known before the layout and the window are set.
void LElementSubmenuPopup::ShowAt(uint64_t parent, float x, float y) {
  parentHandle = parent;
  Init();
  LElementMenuList* list = List();
  if (list) {
    list->noBackground = nesting.dark;
    LMenuModelBlock block;
    block.model = model;
    LElementRequest fill{0x12000401, reinterpret_cast<uint64_t>(&block), 36, 2};
    list->HandleRequest(fill);
  }
  const LFloatRect size = ListSize(list);
  nesting.screenRect = {x, y, x + size.right, y + size.bottom};
  rect = {0, 0, size.right, size.bottom};
  Relayout();
  shown = true;
  LElement* parentPopup = ResolveElement(parent);
  LWindow* ownerWindow = IsNullOrRoot(parentPopup) ? nullptr : FindHostWindow(parentPopup);
  // Without an owner window, or with an empty list, the pop-up counts as shown but no window is
  // opened for it.
  if (ownerWindow && ownerWindow->hwnd && size.right > 0 && size.bottom > 0) {
    if (!popupWindow) popupWindow = std::make_unique<LElementPopupWindow>(this);
    popupWindow->Show(ownerWindow->hwnd, nesting.screenRect);
  }
}

void LElementSubmenuPopup::OffsetFromParent(int32_t* dx, int32_t* dy) {
  *dx = *dy = 0;
  // The offset stays zero when the parent handle resolves to neither kind of menu pop-up.
  LElement* parentPopup = ResolveElement(parentHandle);
  LFloatRect parentScreen;
  if (auto* top = dynamic_cast<LElementMenuPopup*>(parentPopup)) parentScreen = top->nesting.screenRect;
  else if (auto* sub = dynamic_cast<LElementSubmenuPopup*>(parentPopup)) parentScreen = sub->nesting.screenRect;
  else return;
  *dx = static_cast<int32_t>(nesting.screenRect.left) - static_cast<int32_t>(parentScreen.left);
  *dy = static_cast<int32_t>(nesting.screenRect.top) - static_cast<int32_t>(parentScreen.top);
}

void LElementSubmenuPopup::OnNotify(int32_t childId, int32_t code, LElement* sender) {
  (void)childId;
  (void)sender;
  if (code == 1 || code == 2) {
    OpenPendingNested(this, nesting, List(), code, unitsFrom);
    return;
  }
  LElement* parentPopup = ResolveElement(parentHandle);
  if (IsNullOrRoot(parentPopup)) return;
  // The event carries no command; the parent asks for it through HandleRequest.
  LElementEvent chosen{kEvMenuChosen, 0, 0, 2};
  parentPopup->HandleEvent(chosen);
}

int32_t LElementSubmenuPopup::HandleRequest(LElementRequest& request) {
  if (request.code != 0x0C000401) return LElementHost::HandleRequest(request);
  LElementMenuList* list = List();
  // The own list answers 0 when its pending row opened a nested menu, and the question then moves
  // one level down.
  if (list && list->HandleRequest(request) == 1) return 1;
  if (nesting.nested && nesting.nested->shown) return nesting.nested->HandleRequest(request);
  return 0;
}

int32_t LElementSubmenuPopup::HandleEvent(LElementEvent& event) {
  if (event.code == kEvMenuChosen) {
    if (nesting.nested && nesting.nested->shown) {
      int32_t command = 0;
      LElementRequest get{0x0C000401, reinterpret_cast<uint64_t>(&command), 4, 2};
      // Passes the choice one level further up once the level below confirms a command. Code 0
      // takes the path that notifies the parent.
      if (nesting.nested->HandleRequest(get) == 1) OnNotify(command, 0, nullptr);
    }
    return 1;
  }
  // Answered here, so the loss of focus does not reach the base class.
  if (event.code == kEvHostLostFocus) return 1;
  if (IsKeyDown(event.code)) {
    bool routed = false;
    const int32_t answer = RouteMenuKey(nesting, List(), event, &routed);
    return routed ? answer : LElementHost::HandleEvent(event);
  }
  if (IsPointerEvent(event.code)) {
    int32_t x = 0, y = 0;
    ReadEventPoint(event, &x, &y);
    if (PointInside(this, x, y)) return LElementHost::HandleEvent(event);
    // A point outside goes to this host unchanged and then, shifted, to the nested pop-up.
    LElementHost::HandleEvent(event);
    PassToNested(nesting, event);
    return 1;
  }
  return LElementHost::HandleEvent(event);
}

// ---- top-level pop-up

LElementMenuPopup::~LElementMenuPopup() { CloseNested(nesting); }

LElementMenuList* LElementMenuPopup::List() { return static_cast<LElementMenuList*>(FindChild(kMenuListId)); }

void LElementMenuPopup::Init() { LElementDialog::Init(); }

void LElementMenuPopup::Teardown() {
  CloseNested(nesting);
  LElementDialog::Teardown();
}

void LElementMenuPopup::Paint(LDrawContext& context) {
  if (nesting.dark) LPanel::Paint(context);
  else LElementHost::Paint(context);
}

LFloatRect LElementMenuPopup::WorkArea() {
  // These values stand when the monitor query fails. Without a window, the requested position
  // picks the monitor.
  LFloatRect work{0, 0, 1920, 1040};
  LMonitorInfo info;
  const PlatformMonitor monitor =
      window && window->hwnd ? PlatformMonitorFromWindow(window->hwnd) : PlatformMonitorFromPoint(
                                                                              LPoint{static_cast<int32_t>(requestedX),
                                                                                     static_cast<int32_t>(requestedY)});
  if (PlatformGetMonitorInfo(monitor, &info))
    work = {static_cast<float>(info.work.left), static_cast<float>(info.work.top), static_cast<float>(info.work.right),
            static_cast<float>(info.work.bottom)};
  return work;
}

void LElementMenuPopup::BuildContent() {
  LElementMenuList* list = List();
  if (!list) list = AddMenuList(this, model, nesting.dark);
  const LFloatRect size = ListSize(list);
  const float width = size.right - size.left, height = size.bottom - size.top;
  // An empty menu is left without position, layout or focus.
  if (width <= 0 || height <= 0) return;
  nesting.screenRect = PlaceMenuInWorkArea(requestedX, requestedY, width, height, WorkArea());
  // Set before Layout, which sizes the list from Width and Height.
  rect = {0, 0, width, height};
  if (window && window->hwnd)
    PlatformSetWindowPos(window->hwnd, 0, static_cast<int32_t>(nesting.screenRect.left),
                         static_cast<int32_t>(nesting.screenRect.top), static_cast<int32_t>(width),
                         static_cast<int32_t>(height), SWP_NOZORDER | SWP_NOACTIVATE);
  Layout();
  if (list) SetFocus(list->handle, true);
}

void LElementMenuPopup::Layout() { MoveChild(kMenuListId, LFloatRect{0, 0, Width(), Height()}); }

void LElementMenuPopup::PostCommand(int32_t command) {
  if (window) PostCommandToParent(window, static_cast<uint64_t>(command));
}

void LElementMenuPopup::FinishWith(int32_t command) {
  // A caller that supplied a result slot gets the command there and no message is posted.
  if (resultSlot) *resultSlot = command;
  else PostCommand(command);
  End(1);
}

bool LElementMenuPopup::OnCancel() {
  // With a result slot nothing is posted and the slot keeps its earlier value.
  if (!resultSlot && model && model->dismissCommand) PostCommand(model->dismissCommand);
  return true;
}

void LElementMenuPopup::OnNotify(int32_t childId, int32_t code, LElement* sender) {
  (void)sender;
  // Tested before the code, since the dismissal is recognised by its id alone.
  if (childId == kMenuDismissCommand) {
    if (!resultSlot && model && model->dismissCommand) PostCommand(model->dismissCommand);
    result = 2;
    End(2);
    return;
  }
  if (code == 1 || code == 2) {
    OpenPendingNested(this, nesting, List(), code, this);
    return;
  }
  int32_t command = 0;
  LElementRequest get{0x0C000401, reinterpret_cast<uint64_t>(&command), 4, 2};
  LElementMenuList* list = List();
  if (childId == kMenuListId && list && list->HandleRequest(get) == 1) FinishWith(command);
}

int32_t LElementMenuPopup::HandleKeyEvent(LElementEvent& event) {
  if (IsKeyDown(event.code)) {
    // Menu keys are routed first, so Enter and the arrows do not reach the dialog's own key
    // handling.
    bool routed = false;
    const int32_t answer = RouteMenuKey(nesting, List(), event, &routed);
    if (routed) return answer;
  }
  return LElementDialog::HandleKeyEvent(event);
}

int32_t LElementMenuPopup::HandleEvent(LElementEvent& event) {
  if (event.code == kEvMenuChosen) {
    if (nesting.nested && nesting.nested->shown) {
      int32_t command = 0;
      LElementRequest get{0x0C000401, reinterpret_cast<uint64_t>(&command), 4, 2};
      if (nesting.nested->HandleRequest(get) == 1) FinishWith(command);
    }
    return 1;
  }
  // The right button is listed separately because IsPointerEvent does not cover it, yet a right
  // press outside must close the menu too.
  const bool press = event.code == kEvLeftDown || event.code == kEvRightDown;
  if (press || IsPointerEvent(event.code)) {
    int32_t x = 0, y = 0;
    ReadEventPoint(event, &x, &y);
    if (PointInside(this, x, y)) return LElementDialog::HandleEvent(event);
    // Turns the point into screen coordinates to compare it with the nested menus: with the menu
    // at (300, 200), the point (250, 10) becomes (550, 210).
    const float sx = nesting.screenRect.left + static_cast<float>(x), sy = nesting.screenRect.top + static_cast<float>(y);
    // A press outside the whole chain dismisses the menu; moves and releases out there do not.
    if (press && !PointInNested(nesting, sx, sy)) {
      if (!resultSlot && model && model->dismissCommand) PostCommand(model->dismissCommand);
      End(2);
      return 1;
    }
    LElementDialog::HandleEvent(event);
    PassToNested(nesting, event);
    return 1;
  }
  return LElementDialog::HandleEvent(event);
}
