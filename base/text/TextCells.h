// Counted arrays of fixed text cells, the rows of list and table views: each
// cell holds a text of up to 259 wide characters (a table cell also a value).
#pragma once

#include <cstdint>

#include "base/containers/CountedArray.h"

struct LTextCell {
  char16_t text[260] = {0};
};

struct LTableCell {
  char16_t text[260] = {0};
  int64_t value = 0;
};

// n empty table cells stored into the field; a previous array is not freed.
inline void NewTableCellArray(LTableCell*& field, uint64_t n) { field = NewCountedArray<LTableCell>(n); }

// The same after freeing the previous array.
inline void ResetTableCellArray(LTableCell*& field, uint64_t n) { ResetCountedArray(field, n); }
inline void ResetTextCellArray(LTextCell*& field, uint64_t n) { ResetCountedArray(field, n); }
