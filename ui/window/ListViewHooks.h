// List views hooked onto a framework window: sorting by a clicked column
// (ascending, and reversed by a second click on the same column) and hot
// tracking with the pointer leaving the list.
#pragma once

#include <cstdint>

#include "platform/Window.h"

class LWindowBase;

class LListSorter {
 public:
  LListSorter() = default;
  virtual ~LListSorter() = default;
  LListSorter(const LListSorter&) = delete;
  LListSorter& operator=(const LListSorter&) = delete;

  virtual void BeforeSort() {}
  virtual void AfterSort() {}
  // Natural order (runs of digits by value, letters without regard to
  // case), reversed when descending. The two items' params are in
  // firstParam and secondParam meanwhile.
  virtual int32_t Compare(const char16_t* first, const char16_t* second);

  // Binds the list view (the window's control) and appends the node that
  // sorts on its column clicks; false when it could not be added.
  bool Attach(LWindowBase* owner, int32_t listId);
  // Sorts the rows by the text of sortColumn and marks that column's
  // header with the direction's arrow (none with LVS_NOSORTHEADER).
  void Sort();

  PlatformWindow listWindow = 0;
  LWindowBase* window = nullptr;
  int32_t sortColumn = 0;
  bool ascending = true;
  int64_t firstParam = 0;
  int64_t secondParam = 0;
};

// Natural order of two texts: <0, 0 or >0.
int32_t CompareTextsNaturally(const char16_t* first, const char16_t* second);

// What hot tracking tells its user.
class LListHoverHandler {
 public:
  virtual ~LListHoverHandler() = default;
  virtual void OnHoverNone(int32_t item, const void* notification) = 0;
  virtual void OnMouseLeave() = 0;
  virtual void OnHoverItem(int32_t item, int32_t subItem, LPoint point) = 0;
};
// Appends a node for LVN_HOTTRACK of the list (answering 0, so others
// see it too) and subclasses the list once for the pointer leaving it;
// a list attached again keeps its first procedure.
bool AttachListViewHover(LListHoverHandler* handler, LWindowBase* window, int32_t listId);
