/*
 * Shows the current item of a list and lets the user pick another from a pop-up. OpenPopup sizes
 * the pop-up, FillPopup builds a scrolling view with the list inside the pop-up host, and the list
 * works directly on the drop-down's own item list through a pointer. A release on a row travels
 * from the list through the view to the host, which turns it into kEvDropChoice; CommitChoice then
 * asks the list for its index, closes the pop-up and notifies the parent. The pop-up counts as
 * open exactly while the host has the view as a child.
 */
#include "ui/element/DropDownElement.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>

#include "base/containers/CheckedAlloc.h"
#include "platform/Monitors.h"
#include "ui/element/ElementCreation.h"
#include "ui/element/ElementPopupWindow.h"
#include "ui/window/WindowBase.h"

namespace {

// Folds only the letters A to Z; other characters must match exactly. The final comparison is true
// only when both texts end together, so "ab" does not match "abc".
bool SameTextIgnoringCase(const char16_t* a, const char16_t* b) {
  auto lower = [](char16_t c) -> char16_t {
    if (c >= u'A' && c <= u'Z') return static_cast<char16_t>(c + 32);
    return c;
  };
  size_t i = 0;
  for (; a[i] && b[i]; ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return a[i] == b[i];
}

// The index a get request carries: its size field points at a 32-bit index;
// a null pointer means -1.
int32_t IndexOfRequest(const LElementRequest& request) {
  if (!request.size) return -1;
  return *reinterpret_cast<const int32_t*>(request.size);
}

// Null for an index outside the list, which lets list.current hold -1 or a stale index without
// harm to the callers that test the result.
const LDropItem* ItemAt(const LDropItemList& list, int32_t index) {
  if (index < 0 || index >= static_cast<int32_t>(list.items.size())) return nullptr;
  return &list.items[index];
}

// The request carries the address of this function's own copy of r, so the pointer is good only
// for the duration of the call.
void SendRect(LElement* element, LFloatRect r) {
  LElementRequest request{kReqSetRect, reinterpret_cast<uint64_t>(&r), 16, 2};
  element->HandleRequest(request);
}

}  // namespace

// ---- pop-up host

int32_t LDropPopupHost::CharsToPixelsX(float chars) { return dropDown->CharsToPixelsX(chars); }
int32_t LDropPopupHost::LinesToPixelsY(float lines) { return dropDown->LinesToPixelsY(lines); }

void LDropPopupHost::OnNotify(int32_t childId, int32_t code, LElement* sender) {
  (void)code;
  (void)sender;
  // The sender's index is not passed on here; CommitChoice fetches it from the list through
  // listHandle.
  if (childId == kDropListId || childId == kDropViewId) {
    LElementEvent choice{kEvDropChoice, 0, 0, 2};
    dropDown->HandleEvent(choice);
  }
}

void LDropPopupHost::Relayout() { MoveChild(kDropViewId, LFloatRect{0, 0, Width(), Height()}); }

// ---- list

LDropListElement::LDropListElement(LPanel* parentPanel, int32_t elementId, const LFloatRect& r)
    : LTextElement(parentPanel, elementId, r) {}

int32_t LDropListElement::IndexFromY(float y) const {
  return DropIndexFromY(items, y, itemHeight, separatorHeight);
}

// Pointer moves arrive far more often than the row changes, so an unchanged index returns before
// any repaint.
void LDropListElement::SetHot(int32_t index) {
  if (index == hotIndex) return;
  hotIndex = index;
  InvalidateSelf();
}

void LDropListElement::Paint(LDrawContext& context) {
  context.FillRectangle(background, rect.left, rect.top, Width(), Height());
  context.SetFontSpec(font);
  // The two parts are converted to pixels separately and then added, just as PopupRect and
  // OpenPopup do. Converting 1.8 in one go could round differently and put the rows out of step
  // with the height reserved for them.
  itemHeight = static_cast<float>(LinesToPixelsY(1.4f) + LinesToPixelsY(0.4f));
  const float inset = static_cast<float>(CharsToPixelsX(2.0f));
  DrawItems(context, LFloatRect{rect.left + inset, rect.top, rect.right - inset, rect.top + itemHeight});
}

void LDropListElement::DrawItems(LDrawContext& context, LFloatRect row) {
  separatorHeight = static_cast<float>(LinesToPixelsY(0.4f));
  if (!items) return;
  const float inset = static_cast<float>(CharsToPixelsX(1.0f));
  const float gap = static_cast<float>(LinesToPixelsY(0.2f));
  LTextFormat rowFormat = format;
  rowFormat.vertical = 1;
  bool afterSeparator = false;
  int32_t index = 0;
  // The index counts separators as well, so it stays comparable with hotIndex and with positions
  // in the list. In a run of separators only the first is drawn and takes up height, the same rule
  // by which DropItemsHeight and DropIndexFromY count.
  for (const LDropItem& item : items->items) {
    if (!item.IsSeparator()) {
      if (index == hotIndex) context.FillRectangle(hotColour, rect.left, row.top, Width(), itemHeight);
      context.DrawString(item.text, row, rowFormat, LSolidBrush(CurrentTextColour()));
      row.top += itemHeight, row.bottom += itemHeight;
      afterSeparator = false;
    } else if (!afterSeparator) {
      context.FrameRectangleWith(LSolidBrush(separatorColour), rect.left + inset, row.top + gap,
                                 Width() - 2 * inset, separatorHeight - 2 * gap);
      row.top += separatorHeight, row.bottom += separatorHeight;
      afterSeparator = true;
    }
    ++index;
  }
}

int32_t LDropListElement::HandleRequest(LElementRequest& request) {
  switch (request.code) {
    case 0x08000402: {
      if (!items) return 5;
      const LDropItem* item = ItemAt(*items, selectedIndex);
      if (item && request.value) CopyShortText(reinterpret_cast<char16_t*>(request.value), item->text);
      return 1;
    }
    case 0x0C000401:
      if (request.value) *reinterpret_cast<int32_t*>(request.value) = selectedIndex;
      return 1;
    case 0x0E000409:
      // Both indexes are set, so the current choice is highlighted when the pop-up appears and a
      // release without any move picks it again.
      selectedIndex = hotIndex = static_cast<int32_t>(request.value);
      InvalidateSelf();
      return 1;
    case 0x12000860:
      if (request.size != 8) {
        request.status = kRequestStatusWrongSize;
        items = nullptr;
        return 0;
      }
      // Keeps the pointer and copies nothing: the item list must outlive this element. Because it
      // points at the list object and not at its storage, items may be added while the pop-up is
      // open.
      items = reinterpret_cast<LDropItemList*>(request.value);
      InvalidateSelf();
      return 1;
    default:
      return LTextElement::HandleRequest(request);
  }
}

int32_t LDropListElement::HandleEvent(LElementEvent& event) {
  int32_t x = 0, y = 0;
  switch (event.code) {
    case kEvLeftDown:
    case kEvLeftDouble:
      listPressed = true;
      ReadEventPoint(event, &x, &y);
      // IndexFromY sums heights from the first row, so y must count from the top of the list.
      if (items && itemHeight > 0) SetHot(IndexFromY(static_cast<float>(y)));
      return 1;
    case kEvPointerMove:
      ReadEventPoint(event, &x, &y);
      if (items && itemHeight > 0) SetHot(IndexFromY(static_cast<float>(y)));
      return 1;
    case kEvLeftUp: {
      // A release whose press happened elsewhere, such as the end of the click that opened the
      // pop-up, must not choose anything.
      if (!listPressed) return 1;
      listPressed = false;
      selectedIndex = hotIndex;
      const LDropItem* item = items ? ItemAt(*items, selectedIndex) : nullptr;
      // A separator is no choice: without the notification nothing is committed and the pop-up
      // stays open.
      if (item && item->IsSeparator()) return 1;
      NotifyParent();
      return 1;
    }
    default:
      return LTextElement::HandleEvent(event);
  }
}

// ---- view

void LDropListView::OnNotify(int32_t childId, int32_t code, LElement* sender) {
  // The two ids after the view's own (102 and 103 for a view with id 101) belong to the scroll
  // view's handling. Everything else, the list's choice above all, is passed up to the pop-up
  // host.
  if (childId == id + 1 || childId == id + 2) {
    LScrollView::OnNotify(childId, code, sender);
    return;
  }
  if (parent) parent->OnNotify(childId, code, sender);
}

void LDropListView::Relayout() { FitList(); }

void LDropListView::FitList() {
  LElement* list = FindChild(kDropListId);
  if (!list) {
    UpdateScrollBars();
    return;
  }
  // Resizing the list can change which scroll bars are needed, and with them the content width, so
  // a second pass fits the list again. If the first pass used 200 and a bar then leaves 184, the
  // second sets 184; if the width still matches, it stops at once.
  for (int pass = 0; pass < 2; ++pass) {
    const LFloatRect content = ContentRect();
    const float clientWidth = content.right - content.left;
    const float clientHeight = content.bottom - content.top;
    LFloatRect r = list->rect;
    if (pass == 1 && std::fabs(clientWidth - (r.right - r.left)) <= 1.1920929e-7f) break;
    r.right = r.left + clientWidth;
    // A list shorter than the view is stretched to fill it, so its background covers the whole
    // pop-up. A taller one keeps its height and scrolls.
    if (r.bottom - r.top < clientHeight) r.bottom = r.top + clientHeight;
    SendRect(list, r);
    ChildrenChanged();
    UpdateScrollBars();
  }
}

// ---- drop-down

LDropDownElement::LDropDownElement(LPanel* parentPanel, int32_t elementId, const LFloatRect& r)
    : LTextElement(parentPanel, elementId, r) {}

LDropDownElement::~LDropDownElement() {
  // The pop-up window was built on a pointer to popupHost, so both are given up here while the
  // host still exists.
  popupHost.Close();
  popupWindow.reset();
}

void LDropDownElement::Init() {
  floatProperty = static_cast<float>(LinesToPixelsY(1.75f));
  LTextElement::Init();
}

void LDropDownElement::Teardown() { ClosePopup(); }

bool LDropDownElement::PopupOpen() { return popupHost.FindChild(kDropViewId) != nullptr; }

// Does nothing when already closed, so it can be called from teardown, by request and after a
// choice alike. Clearing listHandle also makes a late kEvDropChoice fall through CommitChoice
// without effect.
void LDropDownElement::ClosePopup() {
  if (!PopupOpen()) return;
  popupHost.ReleaseCapture();
  // The choice arrives inside the list's own event: the view goes once that
  // delivery ends, and the window is only hidden.
  popupHost.RemoveChild(kDropViewId);
  listHandle = 0;
  if (popupWindow) popupWindow->Hide();
}

// An empty text makes the new item a separator, since that is all IsSeparator looks at.
bool LDropDownElement::AppendItem(const char16_t* text, int64_t value) {
  LDropItem item;
  CopyShortText(item.text, text);
  item.value = value;
  list.items.push_back(item);
  return true;
}

void LDropDownElement::Paint(LDrawContext& context) {
  const uint32_t frame = enabled ? border : disabledBorder;
  if (framed) {
    context.FillRectangle(enabled ? background : disabledBackground, rect.left, rect.top, Width(), Height());
    context.FrameRectangleWith(LSolidBrush(frame), rect.left, rect.top, Width() - 1, Height() - 1);
  }
  const float arrowZone = static_cast<float>(CharsToPixelsX(3.0f));
  const float cx = rect.right - arrowZone / 2, cy = (rect.top + rect.bottom) / 2;
  const int32_t rows = LinesToPixelsY(0.4f);
  const uint32_t glyph = enabled ? glyphColour : disabledGlyphColour;
  // Draws the arrow from its tip upwards, each row one pixel higher and two wider: three rows are
  // 1, 3 and 5 pixels wide, so it points down.
  for (int32_t i = 0; i < rows; ++i) {
    const float y = std::round(cy + static_cast<float>(rows) / 2) - static_cast<float>(i);
    context.FillRectangle(glyph, std::floor(cx) - static_cast<float>(i), y, static_cast<float>(2 * i + 1), 1);
  }
  if (framed) context.DrawLineColour(frame, rect.right - arrowZone, rect.top, rect.right - arrowZone, rect.bottom - 1, 1);
  if (list.current >= 0 && list.current < static_cast<int32_t>(list.items.size())) {
    const float margin = static_cast<float>(framed ? CharsToPixelsX(2.0f) : CharsToPixelsX(0.5f));
    DrawCurrentItem(context, LFloatRect{rect.left + margin, rect.top, rect.right - arrowZone - margin / 2, rect.bottom});
    list.itemHeight = static_cast<float>(LinesToPixelsY(1.4f) + LinesToPixelsY(0.4f));
  }
}

void LDropDownElement::DrawCurrentItem(LDrawContext& context, const LFloatRect& box) {
  const LDropItem* item = ItemAt(list, list.current);
  if (!item || item->IsSeparator()) return;
  context.SetFontSpec(font);
  LTextFormat itemFormat;
  itemFormat.horizontal = 0;
  itemFormat.vertical = 1;
  itemFormat.wrap = 0;
  itemFormat.trimming = 3;
  itemFormat.clip = true;
  context.DrawString(item->text, box, itemFormat, LSolidBrush(CurrentTextColour()));
}

// The height is capped by DropPopupHeightLimit: on a work area 1040 high, 416 when it counts as
// wide and tall, otherwise 936. The pop-up goes one pixel below the element unless it would cross
// the bottom of the work area. An element from 900 to 930 with a pop-up of 300 would reach 1231,
// so there it is placed from 600 to 900.
LFloatRect LDropDownElement::PopupRect(const LFloatRect& workArea) {
  if (list.items.empty()) return {};
  const float itemHeight = static_cast<float>(LinesToPixelsY(1.4f) + LinesToPixelsY(0.4f));
  const float separator = static_cast<float>(LinesToPixelsY(0.2f) * 2 + LinesToPixelsY(0.4f));
  float height = DropItemsHeight(list, itemHeight, separator);
  const float workWidth = workArea.right - workArea.left, workHeight = workArea.bottom - workArea.top;
  height = std::min(height, DropPopupHeightLimit(workWidth, workHeight, static_cast<float>(CharsToPixelsX(60.0f)),
                                                 static_cast<float>(LinesToPixelsY(30.0f))));
  LFloatRect screen;
  GetScreenRect(&screen);
  LFloatRect popup{screen.left, screen.bottom + 1, screen.right, screen.bottom + 1 + height};
  if (popup.bottom > workArea.bottom) popup = {screen.left, screen.top - height, screen.right, screen.top};
  return popup;
}

void LDropDownElement::OpenPopup() {
  if (list.items.empty() || PopupOpen()) return;
  // Stays in use when the monitor cannot be queried.
  LFloatRect work{0, 0, 1920, 1040};
  LMonitorInfo info;
  LWindow* window = FindHostWindow(this);
  const PlatformMonitor monitor = window ? PlatformMonitorFromWindow(window->hwnd) : PlatformPrimaryMonitor();
  if (PlatformGetMonitorInfo(monitor, &info))
    work = {static_cast<float>(info.work.left), static_cast<float>(info.work.top), static_cast<float>(info.work.right),
            static_cast<float>(info.work.bottom)};
  const LFloatRect popup = PopupRect(work);
  popupHost.screenRect = popup;
  popupHost.ownerHandle = handle;
  popupHost.rect = {0, 0, popup.right - popup.left, popup.bottom - popup.top};
  // The full height of the items, not the capped one: the list gets all of it, the view only the
  // pop-up's size, and the difference is what scrolls.
  const float contentHeight = DropItemsHeight(list, static_cast<float>(LinesToPixelsY(1.4f) + LinesToPixelsY(0.4f)),
                                              static_cast<float>(LinesToPixelsY(0.4f)));
  FillPopup(LFloatRect{0, 0, Width(), contentHeight}, popupHost.rect);
  // FillPopup has to run first, because it is what sets listHandle. With the capture, pointer
  // events go to the list.
  popupHost.SetCapture(listHandle);
  if (window && window->hwnd) {
    // The window is made once and reused; ClosePopup only hides it. Without a host window the
    // pop-up's element tree is still built, just not shown.
    if (!popupWindow) popupWindow = std::make_unique<LElementPopupWindow>(&popupHost);
    popupWindow->Show(window->hwnd, popup);
  }
}

void LDropDownElement::FillPopup(const LFloatRect& listRect, const LFloatRect& viewRect) {
  auto* view = AddChildElement<LDropListView>(&popupHost, kDropViewId);
  if (!view) return;
  view->background = background;
  auto* dropList = AddChildElement<LDropListElement>(view, kDropListId);
  if (!dropList) return;
  listHandle = dropList->handle;
  // Colours and font are copied at each opening, so a change made while the pop-up is open shows
  // up the next time.
  dropList->background = background;
  dropList->textColour = textColour;
  dropList->disabledTextColour = disabledTextColour;
  dropList->font = font;
  SendRect(dropList, listRect);
  dropList->RequestInt(0x0E000409, list.current);
  LElementRequest items{0x12000860, reinterpret_cast<uint64_t>(&list), 8, 2};
  dropList->HandleRequest(items);
  // The view is sized once its list is in place, and FitList then matches the list to the room the
  // view really has.
  SendRect(view, viewRect);
  view->FitList();
}

void LDropDownElement::CommitChoice() {
  LElement* dropList = listHandle ? ResolveElement(listHandle) : nullptr;
  if (!dropList || IsNullOrRoot(dropList)) return;
  // Starts from the present index, so a list that leaves the request unanswered changes nothing.
  int32_t index = list.current;
  LElementRequest get{0x0C000401, reinterpret_cast<uint64_t>(&index), 4, 2};
  dropList->HandleRequest(get);
  list.current = index;
  // The index had to be read before this, since closing removes the view and its list. The parent
  // is told last, when the pop-up is closed and the new index is stored; picking the same item
  // again notifies as well.
  ClosePopup();
  InvalidateSelf();
  NotifyParent();
}

int32_t LDropDownElement::HandleEvent(LElementEvent& event) {
  if (event.code == kEvLeftDown) {
    // A disabled drop-down does not open but still reports the press to its parent.
    if (enabled) OpenPopup();
    else NotifyParent();
    return 1;
  }
  if (event.code == kEvDropChoice) {
    CommitChoice();
    return 1;
  }
  return LTextElement::HandleEvent(event);
}

int32_t LDropDownElement::HandleRequest(LElementRequest& request) {
  const int32_t count = static_cast<int32_t>(list.items.size());
  switch (request.code) {
    case 0x0600084D:
      list.items.clear();
      list.current = 0;
      InvalidateSelf();
      return 1;
    case 0x0600084E:
      return AppendItem(u"", 0) ? 1 : 0;
    case 0x0600084F:
      ClosePopup();
      return 1;
    case 0x06000859:
      OpenPopup();
      return 1;
    case 0x08000402: {
      const LDropItem* item = ItemAt(list, list.current);
      if (request.value) CopyShortText(reinterpret_cast<char16_t*>(request.value), item ? item->text : u"");
      return 1;
    }
    case 0x0A000401: {
      char16_t wanted[260];
      // The wanted text passes through the same shortening copy as the stored ones, so a long text
      // can still match its stored form.
      CopyShortText(wanted, reinterpret_cast<const char16_t*>(request.value));
      for (int32_t i = 0; i < count; ++i) {
        if (!SameTextIgnoringCase(list.items[i].text, wanted)) continue;
        if (list.current != i) {
          list.current = i;
          InvalidateSelf();
        }
        return 1;
      }
      return 0;
    }
    case 0x0A000403:
      return AppendItem(reinterpret_cast<const char16_t*>(request.value), 0) ? 1 : 0;
    case 0x0C000401:
      if ((request.code & kRequestKindMask) != 0x0C000000) {
        request.status = kRequestStatusWrongKind;
        return 0;
      }
      if (request.value) *reinterpret_cast<int32_t*>(request.value) = list.current;
      return 1;
    case 0x0C000403:
      if (request.value) *reinterpret_cast<int32_t*>(request.value) = count;
      return 1;
    case 0x0E000409: {
      const int32_t index = static_cast<int32_t>(request.value);
      if (index != list.current) {
        // Stored without a range check. Paint and the lookups through ItemAt treat an index
        // outside the list as no current item, so -1 clears the choice.
        list.current = index;
        InvalidateSelf();
      }
      return 1;
    }
    case 0x0E00084D: {
      const int32_t after = static_cast<int32_t>(request.value);
      if (after < 0 || after >= count) return 6;
      // The new item is empty and therefore a separator; it goes right behind the given index.
      list.items.insert(list.items.begin() + after + 1, LDropItem{});
      return 1;
    }
    case 0x10000857: {
      if (request.size != 8) {
        request.status = kRequestStatusWrongSize;
        return 0;
      }
      const LDropItem* item = ItemAt(list, list.current);
      if (!item) return 5;
      std::memcpy(reinterpret_cast<void*>(request.value), &item->value, 8);
      return 1;
    }
    case 0x10000858:
    case 0x10000859: {
      const LDropItem* item = ItemAt(list, IndexOfRequest(request));
      if (!item) return 5;
      // The text comes back as a pointer into the list's storage, good only until items are added,
      // inserted or cleared.
      if (request.code == 0x10000858) *reinterpret_cast<int64_t*>(request.value) = item->value;
      else *reinterpret_cast<const char16_t**>(request.value) = item->text;
      return 1;
    }
    case 0x12000403: {
      if (request.size != 8) {
        request.status = kRequestStatusWrongSize;
        return 0;
      }
      auto* const* texts = reinterpret_cast<const char16_t* const*>(request.value);
      // The value is an array of text pointers closed by a null pointer; the checked size of 8 is
      // that of the array's address.
      for (; texts && *texts; ++texts) AppendItem(*texts, 0);
      return 1;
    }
    case 0x12000856: {
      if (request.size != sizeof(LDropItem) || !request.value) {
        request.status = kRequestStatusWrongSize;
        return 0;
      }
      const auto* record = reinterpret_cast<const LDropItem*>(request.value);
      // Updates the value of an item with exactly this text, case included, and appends a new item
      // only when none matches.
      for (LDropItem& item : list.items) {
        if (std::u16string_view(item.text) == std::u16string_view(record->text)) {
          item.value = record->value;
          return 1;
        }
      }
      return AppendItem(record->text, record->value) ? 1 : 0;
    }
    case 0x1800085A:
      if (request.value) *reinterpret_cast<uint8_t*>(request.value) = PopupOpen() ? 1 : 0;
      return 1;
    default:
      return LTextElement::HandleRequest(request);
  }
}

bool DropDownItemValue(LElement* dropDown, int32_t index, int64_t* value) {
  if (!dropDown || !value) return false;
  LElementRequest request{0x10000858, reinterpret_cast<uint64_t>(value), reinterpret_cast<uint64_t>(&index), 2};
  // A missing item answers 5, so the result must be compared with 1 and not just tested for
  // non-zero.
  return dropDown->HandleRequest(request) == 1;
}

bool DropDownItemText(LElement* dropDown, int32_t index, const char16_t** text) {
  if (!dropDown || !text) return false;
  LElementRequest request{0x10000859, reinterpret_cast<uint64_t>(text), reinterpret_cast<uint64_t>(&index), 2};
  return dropDown->HandleRequest(request) == 1;
}
