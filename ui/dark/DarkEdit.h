// Dark edits: white text on 0x303030 through colour nodes on the owning
// window, a flat two-line border, Ctrl+A and whole-line wheel scrolling;
// a multiline edit's native bar is hidden and a dark companion "ScrollBar"
// (id + 10000) is laid over its right edge and kept in step with it.
#pragma once

#include <cstdint>

#include "platform/Window.h"

class LWindowBase;
struct LMessageArgs;
struct LMessageHandlerData;

inline constexpr int32_t kEditBarIdOffset = 10000;

void DarkThemeEdit(LWindowBase* window, int32_t id);
void DarkThemeMultilineEdit(LWindowBase* window, int32_t id);
int64_t DarkEditProc(PlatformWindow edit, uint32_t message, uint64_t wparam, int64_t lparam);
// The edit's line count, page and first line onto its companion; 0 when it
// has none.
int64_t SyncEditScrollBar(PlatformWindow edit);

// WM_CTLCOLOREDIT / WM_CTLCOLORSTATIC for the node's control: white on
// 0x303030, the DC brush.
int64_t DarkColorHandler(LWindowBase* window, LMessageArgs* args, LMessageHandlerData* data);
int64_t EditCommandScrollHandler(LWindowBase* window, LMessageArgs* args, LMessageHandlerData* data);
int64_t EditScrollBarHandler(LWindowBase* window, LMessageArgs* args, LMessageHandlerData* data);
