// Filling and reading a dialog's list views, combo boxes and tree views
// through the framework window.
#pragma once

#include <cstdint>

#include "platform/controls/TreeView.h"

class LWindowBase;

// The controls some operations always work on.
inline constexpr int32_t kRichListId = 1305;
inline constexpr int32_t kIndentedListId = 3002;
inline constexpr int32_t kSubItemImage = 15;

// Appends an unselected item; the group counts only while groups are shown.
int32_t AppendListViewItem(LWindowBase* window, int32_t id, const char16_t* text, int32_t image, int64_t data,
                           int32_t group);
int64_t GetListViewItemParam(LWindowBase* window, int32_t id, int32_t index);
int32_t GetListItemImage(LWindowBase* window, int32_t id, int32_t index);
// Selects and shows the first item with the text (any case); false when none has it.
bool SelectListItemByText(LWindowBase* window, int32_t id, const char16_t* text);
// The bitmap resource shown under the items at the bottom right.
bool SetListWatermark(LWindowBase* window, int32_t id, int32_t bitmapId);
int32_t InsertRichListItem(LWindowBase* window, int32_t index, const char16_t* text, int64_t data);
int32_t AppendIndentedItem(LWindowBase* window, const char16_t* text, int32_t image, int64_t data, int32_t indent);
void SetItemSubImage(LWindowBase* window, int32_t index);

// Empties the combo box and forgets its separators.
void ClearComboBoxItems(LWindowBase* window, int32_t id);
int32_t AddComboBoxString(LWindowBase* window, int32_t id, const char16_t* text);
// 0 for an item that is not there.
int64_t GetComboItemData(LWindowBase* window, int32_t id, int32_t index);
// Selects the item with exactly the text, or item 0 when none has it.
void SelectComboBoxString(LWindowBase* window, int32_t id, const char16_t* text);
int32_t FindComboString(LWindowBase* window, int32_t id, const char16_t* text);
// The item's text into a buffer of 260 characters (also for "Extended"
// combos); empty when there is no such item.
void GetComboItemText(LWindowBase* window, int32_t id, int32_t index, char16_t* buffer);

// Inserts under the parent after the given item and shows the new item.
LTreeItemHandle InsertTreeItem(LWindowBase* window, int32_t id, LTreeItemHandle parent, LTreeItemHandle after,
                               const char16_t* text, int32_t image, int32_t selectedImage, int64_t data);
// Makes the item the caret and shows it; TVI_ROOT (no item) does nothing.
void SelectTreeItem(LWindowBase* window, int32_t id, LTreeItemHandle item);
// The item's text in the buffer of 260 characters, or null.
char16_t* GetTreeItemText(LWindowBase* window, int32_t id, LTreeItemHandle item, char16_t* buffer);
