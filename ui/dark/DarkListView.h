// Dark report list views: dark colours and, while the list is disabled,
// grey rows on the field colour, through the list's custom draw.
#pragma once

#include <cstdint>

class LWindowBase;
struct LMessageArgs;
struct LMessageHandlerData;

void DarkThemeReportListView(LWindowBase* window, int32_t id);
int64_t ReportListNotifyHandler(LWindowBase* window, LMessageArgs* args, LMessageHandlerData* data);
