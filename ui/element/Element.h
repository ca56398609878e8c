// Windowless elements: one node of a tree painted inside a single host
// window. An element owns a rectangle in its parent's space, an id and a
// handle in the process-wide element table; it talks to the tree through
// property requests, events and upward calls that each container passes on
// until the host answers them.
#pragma once

#include <cstdint>
#include <memory>

#include "ui/draw/DrawContext.h"
#include "ui/element/ElementRecords.h"

class LElement;
class LPanel;
class LElementTable;
class LWindow;
class LControl;

inline constexpr uint32_t kElementWhite = 0xFFFFFF;

bool IsEmptyRect(const LFloatRect& rect);

class LElement {
 public:
  LElement(LPanel* parent, int32_t id, const LFloatRect& rect);
  LElement(LPanel* parent, int32_t id);
  virtual ~LElement() = default;
  LElement(const LElement&) = delete;
  LElement& operator=(const LElement&) = delete;

  virtual void Paint(LDrawContext& context) = 0;
  virtual void NotifyParent();
  virtual void NotifyParent(int32_t code);
  virtual int32_t CharsToPixelsX(float chars);
  virtual int32_t LinesToPixelsY(float lines);
  virtual void GetScreenRect(LFloatRect* out);
  virtual bool SetCapture(uint64_t handle);
  virtual bool ReleaseCapture();
  virtual bool HasCapture(uint64_t handle);
  virtual int32_t SetFocus(uint64_t handle, bool take);
  virtual int32_t HandleRequest(LElementRequest& request);
  virtual int32_t HandleEvent(LElementEvent& event);
  // Called once the element is linked and registered (and again when its
  // container rebuilds it).
  virtual void Init() {}
  // Called after the table slot was freed, before destruction.
  virtual void Teardown() {}
  virtual void InvalidateInParent(LFloatRect rect);
  virtual void InvalidateSelf();
  virtual void InvalidateInParentUnclipped(LFloatRect rect);
  virtual void InvalidateSelfUnclipped();
  // rect is in the own space; it is moved into the parent's in place.
  virtual void Invalidate(LFloatRect& rect);
  virtual void InvalidateUnclipped(LFloatRect& rect);

  // Requests and events to the element itself.
  int32_t RequestAction(uint32_t code);
  int32_t RequestFlag(uint32_t code, bool flag);
  int32_t RequestInt(uint32_t code, int32_t value);
  int32_t SendEvent(uint32_t code, uint32_t value);
  int32_t SetFont(const LFontSpec& font);

  float Width() const { return rect.right - rect.left; }
  float Height() const { return rect.bottom - rect.top; }

  LElement* nextSibling = nullptr;
  uint64_t handle = 0;
  LElementTable* table = nullptr;
  LFloatRect rect;
  int32_t id = 0;
  LPanel* parent = nullptr;
  bool hovered = false;
  bool visible = true;
  uint32_t background = kElementWhite;
  uint32_t border = kElementWhite;
};

// Slot i holds the element of handle i; slot 0 and every freed slot hold the
// null element. Handles grow upward until the array is full once; then
// freed slots are reused before the array doubles.
class LElementTable {
 public:
  explicit LElementTable(LElement* nullElement = nullptr);
  ~LElementTable();
  LElementTable(const LElementTable&) = delete;
  LElementTable& operator=(const LElementTable&) = delete;

  // The handle stored; 0 (nothing stored) when the array could not grow.
  uint64_t Add(LElement* element);
  // A handle above highest, a freed slot and 0 give the null element.
  LElement* Resolve(uint64_t handle) const { return handle > highest ? nullElement : slots[handle]; }
  void Free(uint64_t handle);
  void SetNullElement(LElement* element);
  // For tests of the full table: every later growth fails.
  void RefuseGrowthForTesting() { growthRefused = true; }

  LElement** slots = nullptr;
  LElement* nullElement = nullptr;
  uint64_t nextFree = 1;
  uint64_t highest = 1;
  uint64_t scanStart = 1;
  uint64_t capacity = 0;

 private:
  bool growthRefused = false;
};

// The process-wide table, made on first use with the null element in slot 0.
LElementTable* GetElementTable();
// The shared stand-in of stale handles: paints nothing, answers nothing.
LElement* GetNullElement();
// The top of every tree: the parent of every host and of the null element.
LPanel* GetRootPanel();
bool IsNullOrRoot(const LElement* element);
LElement* ResolveElement(uint64_t handle);
// Asks a yes-or-no request of the element (a 1-byte answer preset to 0):
// true when it answered 1 with a non-zero byte.
bool AskElementFlag(LElement* element, uint32_t code);

// The owner window of the element's host, asked of each ancestor in turn
// (request 0x1000010C); null outside a hosted tree.
LWindow* FindHostWindow(LElement* element);
// The host's embedded control (request 0x1000010D); null outside a tree.
LControl* FindHostControl(LElement* element);
// The object keeping the pointer shape of the element's tree: its host's
// control (the first ancestor answering request 0x1000010D).
LControl* FindCursorOwner(LElement* element);
// The text beam as the pointer shape of the element's host.
void SetBeamCursor(LElement* element);
// Repaints the element's area, frame included, in its host's window;
// nothing outside a hosted tree or before the host has a window.
void RedrawElementArea(LElement* element);
