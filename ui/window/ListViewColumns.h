// Report list views of dialogs: columns given in character widths with one
// column stretched over what the others leave, and the small readers of a
// dialog's track or file list (control 106) and its three option combos.
#pragma once

#include <cstdint>
#include <string>

class LWindowBase;

struct LListViewColumnSpec {
  const char16_t* title;
  int32_t widthUnits;  // a column is (units + 2) × 4 dialog units wide
  int32_t format;      // LVCFMT_*
  bool stretch;        // takes the width the others leave
};

// Inserts the columns, sets full-row selection and double buffering and
// fits the columns to the client width.
void InitListViewColumns(LWindowBase* window, int32_t id, const LListViewColumnSpec* columns, int32_t count);
void FitListViewColumns(LWindowBase* window, int32_t id, const LListViewColumnSpec* columns, int32_t count);

// The list view every dialog of this kind keeps its items in.
inline constexpr int32_t kItemListId = 106;
// The longest text read back from a list item.
inline constexpr int32_t kListItemTextMax = 16384;

// The text of the item's second column (sub-item 1) of list 106, cut at
// kListItemTextMax characters.
void GetListViewItemText(LWindowBase* window, int32_t item, std::u16string* out);
// The first selected item of list 106, -1 when none.
int32_t GetListViewSelection(LWindowBase* window);
// Selects entry 0 in the combo boxes 10001, 10003 and 10005.
void SelectFirstComboEntries(LWindowBase* window);
