// Commands and private notifications from a framework window to its
// parent (the private range starts at kPrivateNotifyBase).
#pragma once

#include <cstdint>

#include "platform/Window.h"

class LWindowBase;

// WM_COMMAND with the wparam to the parent, posted. A post that fails
// while the parent still exists is tried again; once the parent is gone it
// gives up (false), so closing windows never hang on it.
bool PostCommandToParent(LWindowBase* window, uint64_t wparam);
// Sends or posts kPrivateNotifyBase + code.
int64_t NotifyParentWindow(LWindowBase* window, uint32_t code, uint64_t wparam, int64_t lparam);
bool PostToParentWindow(LWindowBase* window, uint32_t code, uint64_t wparam);
bool PostToWindow(PlatformWindow target, uint32_t code, uint64_t wparam, int64_t lparam);
