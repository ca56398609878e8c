#include "ui/dark/DarkListView.h"

#include "platform/Dialog.h"
#include "platform/WindowPaint.h"
#include "platform/controls/CustomDraw.h"
#include "platform/controls/ListView.h"
#include "platform/controls/StandardControls.h"
#include "ui/dark/DarkControlCommon.h"
#include "ui/window/WindowBase.h"

namespace {

// Custom draw of a report list: a disabled list paints its rows 0x7D7D7D
// on 0x303030.
int64_t ReportListCustomDraw(PlatformWindow list, LNotifyListViewCustomDraw* cd) {
  const bool disabled = !PlatformIsWindowEnabled(list);
  if (cd->draw.drawStage == CDDS_PREPAINT) {
    if (disabled && cd->draw.dc) PlatformFillRect(cd->draw.dc, cd->draw.rect, SharedDarkBrush(kDarkField));
    return CDRF_NOTIFYITEMDRAW;
  }
  if (cd->draw.drawStage == CDDS_ITEMPREPAINT && cd->itemType == LVCDI_ITEM && disabled) {
    cd->textColour = DarkRgb(kDarkHeaderFrame);
    cd->textBackColour = DarkRgb(kDarkField);
    if (cd->draw.dc) PlatformFillRect(cd->draw.dc, cd->draw.rect, SharedDarkBrush(kDarkField));
    return CDRF_NEWFONT;
  }
  return 0;
}

}  // namespace

void DarkThemeReportListView(LWindowBase* window, int32_t id) {
  PlatformWindow list = DarkControlOf(window, id);
  if (!list) return;
  PlatformSendMessage(list, LVM_SETBKCOLOR, 0, DarkRgb(kDarkDialog));
  PlatformSendMessage(list, LVM_SETTEXTBKCOLOR, 0, DarkRgb(kDarkDialog));
  PlatformSendMessage(list, LVM_SETTEXTCOLOR, 0, DarkRgb(kDarkText));
  window->AddMessageHandler(WM_NOTIFY, &ReportListNotifyHandler, static_cast<uint64_t>(id), 0, 0);
  PlatformInvalidateRect(list, nullptr, true);
}

int64_t ReportListNotifyHandler(LWindowBase* window, LMessageArgs* args, LMessageHandlerData* data) {
  auto* header = reinterpret_cast<LNotifyHeader*>(args->lparam);
  if (!window || !window->hwnd || !header || header->id != data->key || header->code != NM_CUSTOMDRAW) return 0;
  const int64_t r = ReportListCustomDraw(header->from, reinterpret_cast<LNotifyListViewCustomDraw*>(args->lparam));
  if (r) PlatformSetWindowLong(window->hwnd, DWLP_MSGRESULT, r);
  return 1;
}
