/*
 * Holds the behaviour shared by elements, plus the table that turns numeric handles into element
 * pointers. Constructors take the bare table, while GetElementTable puts the shared null element
 * into its unused slots on first use. Elements are driven through HandleRequest and HandleEvent,
 * and the small wrappers further down only pack arguments for them. Whatever an element can't
 * settle itself climbs the parent chain: notifications, capture, focus, dirty rectangles and the
 * search for the host window or control. Most climbs end at a null parent, the null element or the
 * root panel.
 */
#include "ui/element/Element.h"

#include <cstring>
#include <new>

#include "base/containers/CheckedAlloc.h"
#include "platform/WindowConstants.h"
#include "platform/WindowInput.h"
#include "platform/WindowPaint.h"
#include "ui/control/Control.h"
#include "ui/element/Panel.h"

namespace {

constexpr uint64_t kInitialSlots = 1024;

// The table object itself, without the null element: what element
// constructors store, so that building the shared objects never recurses.
LElementTable& TableStorage() {
  static LElementTable* table = new LElementTable();
  return *table;
}

// The shared null element: every operation that would draw or travel ends.
class LNullElement : public LElement {
 public:
  explicit LNullElement(LPanel* root) : LElement(root, 0, LFloatRect{}) {}
  void Paint(LDrawContext&) override {}
  void InvalidateSelf() override {}
  void Invalidate(LFloatRect&) override {}
  int32_t HandleRequest(LElementRequest&) override { return 0; }
  int32_t HandleEvent(LElementEvent&) override { return 6; }
};

}  // namespace

// A reversed rectangle counts as empty too: left 10 and right 4 give a width of -6.
bool IsEmptyRect(const LFloatRect& rect) { return rect.right - rect.left <= 0 || rect.bottom - rect.top <= 0; }

// The allocation doesn't throw. If it fails, slots stays null and Add answers 0 for every element.
LElementTable::LElementTable(LElement* element) {
  slots = new (std::nothrow) LElement*[kInitialSlots];
  if (slots) {
    capacity = kInitialSlots;
    for (uint64_t i = 0; i < capacity; ++i) slots[i] = element;
  }
  nullElement = element;
}

LElementTable::~LElementTable() { delete[] slots; }

// Add recognises a free slot by comparing it with nullElement, so the unused slots and the field
// must change together. Slots holding real elements are left alone.
void LElementTable::SetNullElement(LElement* element) {
  for (uint64_t i = 0; i < capacity; ++i) {
    if (slots[i] == nullElement) slots[i] = element;
  }
  nullElement = element;
}

// Returns the handle, or 0 when nothing was stored. Fresh slots are used up first; freed ones are
// looked for only once nextFree reaches the capacity, so with 1024 slots that is after handle 1023
// was given out.
uint64_t LElementTable::Add(LElement* element) {
  if (!slots) return 0;
  if (nextFree >= capacity) {
    uint64_t found = 0;
    // Resumes where the last free slot was found, then wraps round to the slots before it. Slot 0
    // is skipped in the second pass because 0 stands for "none found".
    for (uint64_t i = scanStart; i < highest && !found; ++i) {
      if (slots[i] == nullElement) found = i;
    }
    for (uint64_t i = 1; i < scanStart && !found; ++i) {
      if (slots[i] == nullElement) found = i;
    }
    if (found) {
      scanStart = found;
      nextFree = found;
    } else {
      // The array cannot grow: nothing is stored rather than writing past it.
      LElement** grown = growthRefused ? nullptr : new (std::nothrow) LElement*[capacity * 2];
      if (!grown) {
        OnAllocationFailure();
        return 0;
      }
      // The new upper half is filled with the null element so that its slots read as free.
      // nextFree needs no change: it equals the old capacity, say 1024, which is now a valid index
      // out of 2048.
      std::memcpy(grown, slots, capacity * sizeof(LElement*));
      for (uint64_t i = capacity; i < capacity * 2; ++i) grown[i] = nullElement;
      delete[] slots;
      slots = grown;
      capacity *= 2;
    }
  }
  const uint64_t index = nextFree;
  slots[index] = element;
  if (index > highest) highest = index;
  // Reusing slot 7 while highest is 1023 sets nextFree back to 1024, so the next Add searches
  // again before it thinks of growing.
  nextFree = highest + 1;
  return index;
}

// Only empties the slot; the element itself is not deleted. highest stays as it is, and handle 0
// or one never given out is ignored.
void LElementTable::Free(uint64_t handle) {
  if (handle != 0 && handle <= highest) slots[handle] = nullElement;
}

LElementTable* GetElementTable() {
  LElementTable& table = TableStorage();
  static bool nullFetched = false;
  if (!nullFetched) {
    // Set before the null element is fetched, so that a nested call made while that element is
    // being built gets the table instead of starting over.
    nullFetched = true;
    table.SetNullElement(GetNullElement());
  }
  return &table;
}

LElement* GetNullElement() {
  static LElement* element = new LNullElement(GetRootPanel());
  return element;
}

bool IsNullOrRoot(const LElement* element) {
  return !element || element == GetNullElement() || element == GetRootPanel();
}

LElement* ResolveElement(uint64_t handle) { return GetElementTable()->Resolve(handle); }

// The element writes its answer into the local byte through the address in the request. An element
// that doesn't handle the code returns something other than 1, which reads as false.
bool AskElementFlag(LElement* element, uint32_t code) {
  uint8_t flag = 0;
  LElementRequest request{code, reinterpret_cast<uint64_t>(&flag), 1, 2};
  return element->HandleRequest(request) == 1 && flag != 0;
}

LElement::LElement(LPanel* parentPanel, int32_t elementId, const LFloatRect& r)
    : table(&TableStorage()), rect(r), id(elementId), parent(parentPanel) {}

LElement::LElement(LPanel* parentPanel, int32_t elementId) : LElement(parentPanel, elementId, LFloatRect{}) {}

void LElement::NotifyParent() {
  if (parent) parent->OnNotify(id, 0, nullptr);
}

void LElement::NotifyParent(int32_t code) {
  if (parent) parent->OnNotify(id, code, this);
}

int32_t LElement::CharsToPixelsX(float chars) { return parent ? parent->CharsToPixelsX(chars) : 0; }
int32_t LElement::LinesToPixelsY(float lines) { return parent ? parent->LinesToPixelsY(lines) : 0; }

void LElement::GetScreenRect(LFloatRect* out) {
  LFloatRect parentRect;
  if (parent) parent->GetScreenRect(&parentRect);
  *out = {rect.left + parentRect.left, rect.top + parentRect.top, rect.right + parentRect.left,
          rect.bottom + parentRect.top};
}

bool LElement::SetCapture(uint64_t h) { return parent && parent->SetCapture(h); }
bool LElement::ReleaseCapture() { return parent && parent->ReleaseCapture(); }
bool LElement::HasCapture(uint64_t h) { return parent && parent->HasCapture(h); }
int32_t LElement::SetFocus(uint64_t h, bool take) { return parent ? parent->SetFocus(h, take) : 0; }

// Returns 1 when the request was carried out and 0 when the code is unknown here; 5 and 6 report
// unusable arguments. Depending on the code, request.value is an address to read or write, or the
// plain value itself.
int32_t LElement::HandleRequest(LElementRequest& request) {
  switch (request.code) {
    case kReqResetCursor: {
      if (LControl* control = FindHostControl(this)) {
        control->cursor = 32512;
        PlatformSetCursor(32512);
      }
      return 1;
    }
    case kReqSetAccessibleName:
      return IsNullOrRoot(parent) ? 0 : parent->HandleRequest(request);
    case kReqGetRect:
    case kReqGetContentRect: {
      if (!request.value) return request.code == kReqGetRect ? 6 : 5;
      std::memcpy(reinterpret_cast<void*>(request.value), &rect, sizeof rect);
      return 1;
    }
    case kReqGetHandle: {
      if (!request.value) return 6;
      std::memcpy(reinterpret_cast<void*>(request.value), &handle, sizeof handle);
      return 1;
    }
    case kReqSetRect: {
      // The size must be that of four floats, since that many bytes are copied from the caller's
      // address.
      if (request.size != 16) {
        request.status = kRequestStatusWrongSize;
        return 6;
      }
      if (!request.value) return 6;
      LFloatRect next;
      std::memcpy(&next, reinterpret_cast<const void*>(request.value), sizeof next);
      if (next.left == rect.left && next.top == rect.top && next.right == rect.right && next.bottom == rect.bottom)
        return 1;
      // InvalidateSelf works from rect, so it has to run once before the assignment for the area
      // being left and once after it for the new one. An unchanged rectangle has already returned
      // without any repaint.
      if (!IsEmptyRect(rect)) InvalidateSelf();
      rect = next;
      if (parent) parent->ChildrenChanged();
      if (!IsEmptyRect(rect)) InvalidateSelf();
      return 1;
    }
    case kReqSetBackground:
      background = request.value ? *reinterpret_cast<const uint32_t*>(request.value) : kElementWhite;
      InvalidateSelf();
      return 1;
    case kReqSetBorder:
      border = request.value ? *reinterpret_cast<const uint32_t*>(request.value) : kElementWhite;
      return 1;
    case kReqGetVisible:
      if (request.value) *reinterpret_cast<uint8_t*>(request.value) = visible ? 1 : 0;
      return 1;
    case kReqHasTooltip:
      if (request.value) *reinterpret_cast<uint8_t*>(request.value) = 0;
      return 1;
    case kReqSetVisible: {
      // Only the low byte counts: a value of 256 hides the element.
      const bool flag = (request.value & 0xFF) != 0;
      if (flag != visible) {
        visible = flag;
        if (parent) parent->ChildrenChanged();
        // The area must be repainted both when it appears and when it goes.
        if (parent && !IsNullOrRoot(parent)) {
          LFloatRect area = rect;
          parent->Invalidate(area);
        }
      }
      return 1;
    }
    default:
      return 0;
  }
}

int32_t LElement::HandleEvent(LElementEvent&) { return 0; }

// The rectangle is in the parent's coordinates. It is taken by value because Invalidate may shift
// the rectangle it is given.
void LElement::InvalidateInParent(LFloatRect r) {
  if (!IsNullOrRoot(parent)) parent->Invalidate(r);
}

void LElement::InvalidateSelf() {
  if (!IsNullOrRoot(parent)) {
    LFloatRect r = rect;
    parent->Invalidate(r);
  }
}

void LElement::InvalidateInParentUnclipped(LFloatRect r) {
  if (!IsNullOrRoot(parent)) parent->InvalidateUnclipped(r);
}

void LElement::InvalidateSelfUnclipped() {
  if (!IsNullOrRoot(parent)) {
    LFloatRect r = rect;
    parent->InvalidateUnclipped(r);
  }
}

// Takes a rectangle in this element's own coordinates and shifts it in place into the parent's:
// with rect.left at 100, a span of 5 to 15 becomes 105 to 115. Callers that still need their
// rectangle must pass a copy.
void LElement::Invalidate(LFloatRect& r) {
  r.left += rect.left;
  r.right += rect.left;
  r.top += rect.top;
  r.bottom += rect.top;
  if (!IsNullOrRoot(parent)) parent->Invalidate(r);
}

void LElement::InvalidateUnclipped(LFloatRect& r) { Invalidate(r); }

int32_t LElement::RequestAction(uint32_t code) {
  LElementRequest request{code, 0, 0, 2};
  return HandleRequest(request);
}

int32_t LElement::RequestFlag(uint32_t code, bool flag) {
  LElementRequest request{code, flag ? 1u : 0u, 0, 2};
  return HandleRequest(request);
}

int32_t LElement::RequestInt(uint32_t code, int32_t value) {
  // Widening through int64_t keeps the sign, so -1 arrives with all 64 bits set and a cast back to
  // int32_t gives -1 again.
  LElementRequest request{code, static_cast<uint64_t>(static_cast<int64_t>(value)), 0, 2};
  return HandleRequest(request);
}

int32_t LElement::SendEvent(uint32_t code, uint32_t value) {
  LElementEvent event{code, value, 0, 2};
  return HandleEvent(event);
}

int32_t LElement::SetFont(const LFontSpec& font) {
  LElementRequest request{kReqSetFont, reinterpret_cast<uint64_t>(&font), sizeof(LFontSpec), 2};
  return HandleRequest(request);
}

// Asks the element itself first, then each parent. The first one to return 1 ends the search, even
// if the pointer it supplied is null.
LWindow* FindHostWindow(LElement* element) {
  for (LElement* e = element; !IsNullOrRoot(e); e = e->parent) {
    LWindow* window = nullptr;
    LElementRequest request{kReqGetOwnerWindow, reinterpret_cast<uint64_t>(&window), 8, 2};
    if (e->HandleRequest(request) == 1) return window;
  }
  return nullptr;
}

LControl* FindHostControl(LElement* element) {
  for (LElement* e = element; !IsNullOrRoot(e); e = e->parent) {
    LControl* control = nullptr;
    LElementRequest request{kReqGetHostControl, reinterpret_cast<uint64_t>(&control), 8, 2};
    if (e->HandleRequest(request) == 1) return control;
  }
  return nullptr;
}

void RedrawElementArea(LElement* element) {
  if (IsNullOrRoot(element)) return;
  LControl* control = FindHostControl(element);
  if (!control || !control->hwnd) return;
  // The rectangle in the host's space: every panel on the way adds its corner.
  LFloatRect area = element->rect;
  // Stops before the topmost panel, whose own corner is not added. An element at left 5 in a panel
  // at left 20, itself inside the topmost panel, ends up at 25.
  for (LElement* e = element->parent; !IsNullOrRoot(e) && !IsNullOrRoot(e->parent); e = e->parent) {
    area.left += e->rect.left, area.right += e->rect.left;
    area.top += e->rect.top, area.bottom += e->rect.top;
  }
  const LRect pixels{static_cast<int32_t>(area.left), static_cast<int32_t>(area.top),
                     static_cast<int32_t>(area.right), static_cast<int32_t>(area.bottom)};
  // Only marks the area, frame included, as needing paint; the painting comes later with the
  // window's normal paint handling.
  PlatformRedrawWindow(control->hwnd, &pixels, RDW_FRAME | RDW_INVALIDATE);
}

LControl* FindCursorOwner(LElement* element) { return FindHostControl(element); }

void SetBeamCursor(LElement* element) {
  LControl* owner = FindCursorOwner(element);
  if (!owner) return;
  // Kept in the control as well as applied at once, the same pair of steps that kReqResetCursor
  // uses to undo it.
  owner->cursor = 32513;  // the text beam
  PlatformSetCursor(owner->cursor);
}
