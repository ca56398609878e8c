// The dialog item functions every framework window uses on its controls:
// creating them at run time in the dialog font, placing, enabling,
// showing, reading and writing them, and the standard buttons' places.
#pragma once

#include <cstdint>

#include "platform/Window.h"

class LWindowBase;

// A child control of the class with the text (259 characters at most),
// style and extended style, at 0, 0 sized 0, in the window's font.
PlatformWindow CreateDialogControl(LWindowBase* window, int32_t id, const char16_t* className, const char16_t* text,
                                   uint32_t style, uint32_t exStyle);
// Pixels, in the window's client coordinates.
bool MoveDialogItem(LWindowBase* window, int32_t id, int32_t x, int32_t y, int32_t width, int32_t height);
// Control id + 1 left of the scroll bar id, which takes the right edge.
void MoveListWithScrollBar(LWindowBase* window, int32_t id, int32_t x, int32_t y, int32_t width, int32_t height);
// Disabling the focused control first moves the focus to the previous tab
// stop, so the keyboard never ends on nothing.
void EnableDialogItem(LWindowBase* window, int32_t id, bool enable);
void EnableDialogItemRange(LWindowBase* window, int32_t firstId, int32_t lastId, bool enable);
void ShowDialogItemRange(LWindowBase* window, int32_t firstId, int32_t lastId, bool show);
// OK, Cancel and Help right-aligned at the rectangle's bottom inside 7-DLU
// margins, 4 DLU apart, 14 DLU high; Help 50 DLU wide, OK and Cancel 50 or
// 80 when their text is wider than 50. Missing buttons take no room.
void PlaceStandardButtons(LWindowBase* window, int32_t x, int32_t y, int32_t width, int32_t height);
// The same in (0, 0, width, height), and the left control at the left
// margin on the same line, as wide as its text.
void PlaceStandardButtonsAndLeftButton(LWindowBase* window, int32_t leftId, int32_t width, int32_t height);
// The control's text in a buffer of 260 characters (empty first).
inline constexpr int32_t kDialogItemTextSize = 260;
void GetDialogItemText(LWindowBase* window, int32_t id, char16_t* buffer);
void GetDialogItemTextAlloc(LWindowBase* window, int32_t id, char16_t* buffer, int32_t capacity);
void SetDialogItemText(LWindowBase* window, int32_t id, const char16_t* text);
// Stores value in the user data of the object's own child window (its
// GWLP_USERDATA; the object itself is bound through DWLP_USER, which this
// leaves alone). Nothing happens before the window exists.
void SetChildUserData(LWindowBase* object, int64_t value);
// The width of the control's text in its font, in dialog units of the window.
int32_t DialogItemTextWidth(LWindowBase* window, int32_t id);
