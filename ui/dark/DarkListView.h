// Dark report list views: dark colours, a dark header with sort arrows,
// grey rows while disabled, and two companion "ScrollBar" controls (id +
// 10000 vertical, id + 20000 horizontal) laid over the list's edges in
// place of its own bars while it needs them; the list's client area gives
// way to them. Filling a list between WM_SETREDRAW false and true moves the
// bars once, at the true.
#pragma once

#include <cstdint>

#include "platform/Window.h"

class LWindowBase;
struct LMessageArgs;
struct LMessageHandlerData;

void DarkThemeReportListView(LWindowBase* window, int32_t id);
// Icon-style lists (DarkIconList.cpp): one vertical companion (id + 10000)
// while the items overflow; "AccentuateBorder" on the list marks its
// selected and focused item with a 0x7D7D7D band.
void DarkThemeListView(LWindowBase* window, int32_t id);
bool ListViewNeedsScrollBar(PlatformWindow list);
void PlaceListViewScrollBar(PlatformWindow list, bool show);
void SyncListViewScrollBar(PlatformWindow list, bool force);
int64_t ListViewScrollHandler(LWindowBase* window, LMessageArgs* args, LMessageHandlerData* data);
int64_t ListViewCustomDrawHandler(LWindowBase* window, LMessageArgs* args, LMessageHandlerData* data);
// More rows than a page; columns wider than the client area.
bool ReportListNeedsVScroll(PlatformWindow list);
bool ReportListNeedsHScroll(PlatformWindow list);
// Lays the bar over its edge (show) or parks it, and copies the list's
// range, page and position into it; nothing while the list's redraw is off.
void SyncReportListScrollBar(PlatformWindow list, PlatformWindow bar, bool force);
void PlaceReportListScrollBar(PlatformWindow list, PlatformWindow bar, bool show);
int64_t ReportListNotifyHandler(LWindowBase* window, LMessageArgs* args, LMessageHandlerData* data);
int64_t ReportListScrollHandler(LWindowBase* window, LMessageArgs* args, LMessageHandlerData* data);
