// Report list views and combo boxes of dialogs: columns fitted to the
// client width from a table (stretching columns share what is left, user
// widths kept in the settings store), columns hidden without removing them,
// row colours read from hidden text cells in custom draw, combo items by
// their data, and the VST folder combo kept in the settings.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/Window.h"
#include "ui/window/ListViewColumns.h"

class LWindowBase;
struct LNotifyListViewCustomDraw;

// Columns 0..31 can be hidden (one bit each).
inline constexpr int32_t kHideableColumns = 32;
// Folder lists longer than this in the settings are read this far only.
inline constexpr int32_t kVstFolderListMax = 1000;
inline constexpr int32_t kVstFolderCombo = 104;

// Pixel widths of the table's columns for a client width: fixed columns
// (units + 2) x unit pixels, stretching ones share the leftover in
// proportion (the last taking the remainder), each one pixel narrower;
// hidden columns -1 (untouched). saved (may be null): a width of 0 or more
// replaces the column's own and keeps it out of the share.
std::vector<int32_t> ListColumnPixelWidths(const LListViewColumnSpec* columns, int32_t count, int32_t unit,
                                           int32_t clientWidth, uint32_t hiddenMask, const int32_t* saved);
// Fits the list's columns; with a section, widths stored under "Col%u"
// there win.
void FitListViewColumnsSaved(LWindowBase* window, PlatformWindow list, const LListViewColumnSpec* columns, int32_t count,
                             const char16_t* section);
// Hides (width 0, moved to the left, its divider locked) or shows (its old
// width back) a column. Columns from 32 on are refused (false).
bool ShowListViewColumn(LWindowBase* window, int32_t id, int32_t column, bool show);
uint32_t HiddenListViewColumns(PlatformWindow list);

// The row's background colour cell (a hidden column made on first use).
void SetListViewRowColor(LWindowBase* window, int32_t id, int32_t item, uint32_t colour);
// "r.g.b" to a COLORREF, each part clamped to 0..255; false for "".
bool ParseRowColour(const char16_t* text, uint32_t* colour);
// The custom-draw answer that colours rows from their colour cells; rows
// without one alternate with the default colour.
int64_t PaintListViewRowColors(PlatformWindow list, LNotifyListViewCustomDraw* draw, uint32_t defaultColour);
// Registers that answer for the list's NM_CUSTOMDRAW.
bool AddRowColorsCustomDraw(LWindowBase* window, int32_t id, uint32_t defaultColour);

// A grey prompt shown while the list has no items, 36 dialog lines below
// its top, centred and wrapped (cut at 259 characters).
void SetListViewPrompt(LWindowBase* window, int32_t id, const char16_t* text);

// Combo boxes.
int32_t FindComboItemByData(LWindowBase* window, int32_t id, int64_t data);
void LoadVstFolderList(LWindowBase* window);
void SaveVstFolderList(LWindowBase* window);
