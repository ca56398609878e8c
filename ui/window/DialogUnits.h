// Sizes in a window's dialog units and texts measured in a window's or a
// control's font: what dialogs lay their controls out with.
#pragma once

#include <cstdint>

#include "platform/Window.h"

class LWindowBase;

// Dialog units of the window converted to pixels.
int32_t CharsToPixelsX(LWindowBase* window, int32_t chars);              // 4 units a character
int32_t CharWidthsToPixels(LWindowBase* window, float chars);            // the same for fractions
int32_t CharHeightsToPixels(LWindowBase* window, float heights);         // 8 units a character height
int32_t TextColumnWidth(LWindowBase* window, uint32_t chars);            // room for the characters plus 5
int32_t LabelHeight(LWindowBase* window);                                // 10 vertical units
int32_t EditHeight(LWindowBase* window);                                 // 12 vertical units and 2 pixels
int32_t MarginWidth(LWindowBase* window);                                // 7 horizontal units
int32_t GetAverageCharWidth(LWindowBase* window);                        // 4 horizontal units
int32_t GapHeight(LWindowBase* window);                                  // 4 vertical units
int32_t Height15Dlu(LWindowBase* window);
int32_t Width16Dlu(LWindowBase* window);

// Word-wrapped width of the text in the font of the given window.
int32_t MeasureTextWidth(PlatformWindow window, const char16_t* text);
// One line of the text in the dialog's font plus 20 horizontal units.
int32_t ButtonWidthForText(LWindowBase* window, const char16_t* text);
int32_t ButtonWidthForItem(LWindowBase* window, int32_t id);
// The control's text in the dialog's font plus 13 horizontal units (the box).
int32_t CheckBoxWidth(LWindowBase* window, int32_t id);
// Height of the text wrapped at the width, in the dialog's font or the control's.
int32_t MeasureTextHeight(LWindowBase* window, const char16_t* text, int32_t width);
int32_t ItemTextHeightAtWidth(LWindowBase* window, int32_t id, const char16_t* text, int32_t width);
int32_t ItemOwnTextHeightAtWidth(LWindowBase* window, int32_t id, int32_t width);
// One line in the control's font.
int32_t ItemTextWidth(LWindowBase* window, int32_t id);
int32_t ItemTextWidthOf(LWindowBase* window, int32_t id, const char16_t* text);
// Control 101's text wrapped at the width; 0 when it is empty.
int32_t FirstItemTextHeight(LWindowBase* window, int32_t width);
// OK (1) and Cancel (2): 50 horizontal units, or 80 when the text needs more.
int32_t OkButtonWidth(LWindowBase* window);
int32_t CancelButtonWidth(LWindowBase* window);
// Shortens the text in place with an ellipsis to fit the rectangle's width,
// in the control's font (id -1: the window's). The buffer holds capacity
// characters with the terminator.
void EllipsizeText(LWindowBase* window, char16_t* text, int32_t capacity, const LRect& rect, int32_t id);
