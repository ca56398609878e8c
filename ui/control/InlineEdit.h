// The inline edit: an edit placed over a list item or label to rename it.
// While shown it keeps Tab, Enter and Escape from the dialog: Tab and Enter
// (unless the edit wants returns) send the accept command to the owning
// window, Escape the cancel command; a click outside it or the loss of the
// focus accepts. The commands live in the edit's properties
// "CommandIDAccept" and "CommandIDCancel" (0: none), which the caller sets.
#pragma once

#include <cstdint>

#include "platform/Window.h"

class LWindowBase;

// Subclasses the window's edit (its previous procedure in
// "OldWndProcInlineEdit", the window in "Window") and hides it. Call once
// per control.
void InitInlineEdit(LWindowBase* window, int32_t id);
int64_t InlineEditProc(PlatformWindow edit, uint32_t message, uint64_t wparam, int64_t lparam);
