// Grey prompt ("cue") text in empty edits: the edit holds the prompt as its
// own text while empty, but code reading the text gets "" and the user
// cannot select or move inside it. In the focused mode the prompt stays
// while the edit has the focus: the first typed character replaces it and
// deleting everything brings it back.
#pragma once

#include <cstdint>

#include "platform/Window.h"

class LWindowBase;

inline constexpr int32_t kPromptTextMax = 259;
inline constexpr uint32_t kPromptTextColour = 0x555555;
inline constexpr uint32_t kDarkPromptTextColour = 0xA0A0A0;

// Subclasses the edit once and sets its prompt (cut at 259 characters).
void SetEditPrompt(PlatformWindow edit, const char16_t* text, bool whenFocused);
// SetEditPrompt plus the window's colour record for the grey text.
void SetEditCueText(LWindowBase* window, PlatformWindow edit, const char16_t* text, bool whenFocused = true);
// A new prompt for an edit that has one; shown at once while it shows.
void ChangeEditPrompt(PlatformWindow edit, const char16_t* text);
// 1 while the edit shows its prompt.
bool EditPromptActive(PlatformWindow edit);
