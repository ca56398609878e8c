// Dark tree views: dark colours, expand and collapse glyphs shared by every
// dark tree for the process, and two companion "ScrollBar" controls (id +
// 10000 vertical, id + 20000 horizontal) in place of the tree's own bars,
// laid over its edges while it needs them; a tree showing both has a
// 0x4B4B4B corner between them. Dialogs that show trees call the installer
// themselves.
#pragma once

#include <cstdint>

#include "platform/Window.h"

class LWindowBase;
struct LMessageArgs;
struct LMessageHandlerData;

void DarkThemeTreeView(LWindowBase* window, int32_t id);
// The tree's own bar of that direction has a page and a range past it.
bool TreeNeedsVScroll(PlatformWindow tree);
bool TreeNeedsHScroll(PlatformWindow tree);
void SyncTreeScrollBar(PlatformWindow tree, PlatformWindow bar, bool forceShow);
void PlaceTreeScrollBar(PlatformWindow tree, PlatformWindow bar, bool show);
int64_t TreeViewScrollHandler(LWindowBase* window, LMessageArgs* args, LMessageHandlerData* data);
int64_t TreeViewNotifyHandler(LWindowBase* window, LMessageArgs* args, LMessageHandlerData* data);
