// Questions asked before the program does something that cannot be undone.
// The window layer registers the question box; without one (no display, or
// before the windows exist) every question is answered "no".
#pragma once

// Shows the question with Yes and No; true for Yes.
using LConfirmHandler = bool (*)(const char16_t* text, const char16_t* caption);
// Null removes the handler.
void SetConfirmHandler(LConfirmHandler handler);
bool AskUserToConfirm(const char16_t* text, const char16_t* caption);
