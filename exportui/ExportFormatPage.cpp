/*
 * Runs a modal page around one LExportFormatPanel and returns the chosen preset's key.
 * RunExportFormatPage builds a small template holding just OK and Cancel; OnInitDialog then sizes
 * the window, creates the panel and fills it from the request. OnOK lets the panel validate and
 * commit into the export state, and the key is read from the page object after the dialog has
 * closed.
 */
#include "exportui/ExportFormatPage.h"

#include <iterator>
#include <vector>

#include "exportui/ExportFormatPanel.h"
#include "platform/Dialog.h"
#include "platform/DialogTemplate.h"
#include "platform/controls/StandardControls.h"
#include "ui/window/WindowBase.h"
#include "ui/window/WindowPlacement.h"

namespace {

class LFormatPage final : public LWindow {
 public:
  LFormatPage(LExportConfig* state, const LFormatPageRequest& request)
      : request_(request),
        panel_(request.variant, request.presetListName, request.content, nullptr, true, state) {}

  void OnInitDialog() override {
    const int32_t kPageWidth = request_.width, kPageHeight = request_.height;
    // The page is sized in pixels: the frame around the client area is kept.
    LRect outer, client;
    PlatformGetWindowRect(hwnd, &outer);
    PlatformGetClientRect(hwnd, &client);
    PlatformMoveWindow(hwnd, outer.left, outer.top, kPageWidth + outer.Width() - client.Width(),
                       kPageHeight + outer.Height() - client.Height(), false);
    // OK and Cancel are 80 wide with gaps of 8: on a page 560 wide they start at 384 and 472, and
    // Cancel ends at 552.
    PlatformMoveWindow(PlatformGetDlgItem(hwnd, IDOK), kPageWidth - 176, kPageHeight - 36, 80, 26, false);
    PlatformMoveWindow(PlatformGetDlgItem(hwnd, IDCANCEL), kPageWidth - 88, kPageHeight - 36, 80, 26, false);
    // Without a panel the remaining steps have nothing to act on, and the opened callback is not
    // called.
    if (!panel_.Create(this)) return;
    PlatformMoveWindow(panel_.hwnd, 0, 0, kPageWidth, kPageHeight - 48, true);
    panel_.Layout(0, 0, kPageWidth, kPageHeight - 48);
    PlatformShowWindow(panel_.hwnd, SW_SHOW);
    panel_.SelectPreset(request_.presetKey);
    panel_.SetFreeSpace(request_.drive, request_.freeMB);
    CenterOnParent(hwnd);
    // Called last, so the callback finds the preset selected and the page in place.
    if (request_.opened) request_.opened(hwnd, &panel_);
  }

  bool OnOK() override { return panel_.ValidateAndCommit(&key); }

  std::u16string key;

 private:
  // A reference to the caller's request, which must stay alive until the modal call returns.
  const LFormatPageRequest& request_;
  LExportFormatPanel panel_;
};

}  // namespace

bool RunExportFormatPage(PlatformWindow owner, LExportConfig* state, const LFormatPageRequest& request,
                         std::u16string* presetKey) {
  LFormatPage page(state, request);
  // Cleared so that the page's controls take the dark theme as it starts.
  page.darkTheme = 0;
  const LDialogTableItem items[] = {
      {kButtonClassName, IDOK, u"OK", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 0, 0, 50, 14},
      {kButtonClassName, IDCANCEL, u"Cancel", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, 0, 0, 50, 14},
  };
  LDialogTable table;
  table.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
  // A nominal size only; OnInitDialog replaces it with the request's pixel size.
  table.cx = 10;
  table.cy = 10;
  table.caption = u"Export Settings";
  table.items = items;
  table.itemCount = static_cast<int32_t>(std::size(items));
  const std::vector<uint8_t> bytes = PlatformCompileDialogTable(table);
  const int64_t result = PlatformDialogBoxIndirectParam(bytes.data(), bytes.size(), owner, &WindowDialogProc,
                                                        reinterpret_cast<int64_t>(&page));
  if (result != IDOK) return false;
  *presetKey = page.key;
  return true;
}
