// Reading and setting a dialog's controls through the framework window:
// texts and numbers, check boxes, visibility, places, scroll pages,
// trackbar ranges, tabs and level edits.
#pragma once

#include <cstdint>
#include <string>

#include "platform/Window.h"

class LWindowBase;

void SetWindowTitle(LWindowBase* window, const char16_t* text);
void SetItemText(LWindowBase* window, int32_t id, const char16_t* text);
void SetOkButtonText(LWindowBase* window, const char16_t* text);
// The control's whole text, however long.
void GetItemTextString(LWindowBase* window, int32_t id, std::u16string* out);
// The edit beside an up-down control (id + 1) read as a number.
int64_t GetBuddyEditInt(LWindowBase* window, int32_t id);
double GetBuddyEditDouble(LWindowBase* window, int32_t id);
// Selects start..end and scrolls the caret into view.
void SetEditSelection(LWindowBase* window, int32_t id, int32_t start, int32_t end);
// A grey prompt in the empty edit, also while it has the focus.
void SetCueText(PlatformWindow edit, const char16_t* text);
bool IsFocusInEdit();
// True when the handle is the window or lies inside it.
bool IsDescendant(LWindowBase* window, PlatformWindow handle);

void SetChecked(LWindowBase* window, int32_t id, bool checked);
bool IsChecked(LWindowBase* window, int32_t id);
// Shows or hides the control with its dark companions when themed.
void ShowItem(LWindowBase* window, int32_t id, bool show);
void SetDialogItemHeight(LWindowBase* window, int32_t id, int32_t height);
void SetDialogItemWidth(LWindowBase* window, int32_t id, int32_t width);
void MoveItemTo(LWindowBase* window, int32_t id, int32_t x, int32_t y);
void BringItemToTop(LWindowBase* window, int32_t id);
// A scroll bar control's page is the visible count; it keeps page + 1.
void SetScrollPage(LWindowBase* window, int32_t id, int32_t page);
int32_t GetScrollPage(LWindowBase* window, int32_t id);
// The range with a tick every 50.
void SetTrackbarRange(LWindowBase* window, int32_t id, int32_t minimum, int32_t maximum);
void SelectTabItem(LWindowBase* window, int32_t id, int32_t index);

// Level (dB) edits keep their level in word 0 of their extra bytes and
// their range in words 2 (maximum), 4 (minimum) and 6 (the warning level).
void SetLevelRange(LWindowBase* window, int32_t id, int8_t minimum, int8_t maximum, int8_t reference);
void SetLevel(LWindowBase* window, int32_t id, int8_t level);
// -127 at least: -128 is no level and reads as the quietest one.
int32_t GetLevel(LWindowBase* window, int32_t id);
