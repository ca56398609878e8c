// The list view's state and geometry, shared by its message handling and
// its painting (internal to the controls).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/controls/ListView.h"

namespace controls {

struct LListEntry {
  std::vector<std::u16string> texts;  // by sub-item
  int32_t image = 0;
  int64_t param = 0;
  uint32_t state = 0;
  int32_t indent = 0;
  int32_t groupId = I_GROUPIDNONE;
};

struct LListColumn {
  int32_t format = LVCFMT_LEFT;
  int32_t width = 0;
  std::u16string text;
  int32_t subItem = 0;
  int32_t image = 0;
};

struct LListGroup {
  int32_t id = 0;
  std::u16string header;
  uint32_t state = LVGS_NORMAL;
};

// One line of a report: a group's title or an item.
struct LListRow {
  bool group = false;
  int32_t index = 0;  // the item, or the group's place in groups
};

struct LListViewState {
  std::vector<LListEntry> items;
  std::vector<LListColumn> columns;
  std::vector<int32_t> order;  // columns in display order, as the header has them
  std::vector<LListGroup> groups;
  bool groupView = false;
  PlatformWindow header = 0;
  PlatformGdiObject font = 0;
  uint32_t exStyle = 0;
  uint32_t background = 0xFFFFFF;
  uint32_t textColour = 0x000000;
  uint32_t textBackground = CLR_NONE;
  uint32_t outlineColour = 0xA0A0A0;
  uint32_t insertMarkColour = 0x000000;
  LListViewInsertMark insertMark;
  PlatformGdiObject watermark = 0;
  PlatformWindow tooltips = 0;
  uint64_t imageLists[3] = {0, 0, 0};
  int32_t iconSpacingX = kListIconCellWidth;
  int32_t iconSpacingY = kListIconCellHeight;
  // Scrolling: report views scroll by rows, icon views by pixels.
  int32_t topRow = 0;
  int32_t scrollX = 0;
  int32_t scrollY = 0;
  int32_t focus = -1;
  int32_t selectionMark = -1;
  int32_t hot = -1;
  bool redraw = true;
  // A press that may become a drag.
  int32_t pressItem = -1;
  LPoint pressPoint;
  bool pressed = false;
  bool dragged = false;
  bool rightPressed = false;
  // The report's lines, rebuilt when items or groups change.
  std::vector<LListRow> rows;
  bool rowsStale = true;
};

uint32_t ViewOf(PlatformWindow w);
bool IsReport(PlatformWindow w);
int32_t HeaderHeight(PlatformWindow w, const LListViewState& s);
const std::vector<LListRow>& Rows(LListViewState* s);
int32_t RowOfItem(LListViewState* s, int32_t item);
// Columns in display order, and the x of each one's left edge before scrolling.
const std::vector<int32_t>& ColumnOrder(const LListViewState& s);
// Reads the display order back from the header after the columns change.
void RefreshColumnOrder(LListViewState* s);
int32_t ColumnLeft(const LListViewState& s, int32_t column);
int32_t ColumnsWidth(const LListViewState& s);
int32_t IconColumns(PlatformWindow w, const LListViewState& s);
// An item's rectangle part (LVIR_*) in client coordinates; false for no item.
bool ItemRect(PlatformWindow w, LListViewState* s, int32_t item, int32_t code, LRect* out);
bool SubItemRect(PlatformWindow w, LListViewState* s, int32_t item, int32_t column, int32_t code, LRect* out);
LRect CheckBoxRect(PlatformWindow w, LListViewState* s, int32_t item);
// The item under a client point, with LVHT_* flags and the column.
int32_t HitTest(PlatformWindow w, LListViewState* s, LPoint p, uint32_t* flags, int32_t* column);
const std::u16string& TextOf(const LListEntry& e, int32_t subItem);
void PaintListView(PlatformWindow w, LListViewState* s);

}  // namespace controls
