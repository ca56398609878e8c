/*
 * Gives a dock a panel to host: CreatePanel makes the object, CreatePanelWindow its child window,
 * and DestroyPanelWindow or the destructor takes the window down again. The methods share hwnd,
 * where zero means no window, so creating or destroying twice does no harm. A double click goes to
 * the dock, which switches between docked and floating.
 */
#include "mainwindow/StandInPanel.h"

#include <new>

#include "platform/WindowConstants.h"
#include "platform/WindowPaint.h"
#include "platform/gdi/Gdi.h"
#include "ui/control/LpcWindowClass.h"

namespace {

constexpr uint32_t kPanelFace = 0x3C3C3C;
constexpr uint32_t kPanelText = 0xB4B4B4;

}  // namespace

LStandInPanel::LStandInPanel(const char16_t* panelName) : name(panelName) { RegisterLpcWindowClass(); }

LStandInPanel::~LStandInPanel() { DestroyPanelWindow(); }

bool LStandInPanel::CreatePanelWindow(PlatformWindow parent) {
  // Logged before the check, so a repeated create is recorded too; a destroy is recorded only when
  // there was a window.
  calls.emplace_back("Create");
  if (hwnd) return true;
  hwnd = PlatformCreateWindow(0, kLpcClassName, name.c_str(), WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, 0, 0, 0,
                              parent, 0, nullptr);
  if (!hwnd) return false;
  // The cast to LControl comes first because the class has two bases and their addresses may
  // differ; the stored integer carries no type to correct that later.
  PlatformSetWindowLong(hwnd, GWLP_USERDATA, reinterpret_cast<int64_t>(static_cast<LControl*>(this)));
  return true;
}

void LStandInPanel::DestroyPanelWindow() {
  if (!hwnd) return;
  calls.emplace_back("Destroy");
  PlatformWindow window = hwnd;
  // Cleared before the window goes, so a nested call during the destruction finds no window and
  // returns at once.
  hwnd = 0;
  PlatformSetWindowLong(window, GWLP_USERDATA, 0);
  PlatformDestroyWindow(window);
}

void LStandInPanel::OnPaint() {
  LPaintStruct ps;
  PlatformBeginPaint(hwnd, &ps);
  if (PlatformDc dc = ps.cairo ? PlatformCreateDcOverCairo(ps.cairo) : 0) {
    LRect client;
    PlatformGetClientRect(hwnd, &client);
    PlatformGdiObject brush = PlatformCreateSolidBrush(kPanelFace);
    PlatformFillRect(dc, client, brush);
    PlatformDeleteObject(brush);
    PlatformGdiObject old = PlatformSelectObject(dc, PlatformGetStockObject(DEFAULT_GUI_FONT));
    PlatformSetBkMode(dc, TRANSPARENT);
    PlatformSetTextColor(dc, kPanelText);
    PlatformDrawText(dc, name.data(), static_cast<int32_t>(name.size()), &client,
                     DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    // The previous object goes back before the context is deleted; the stock font is not ours to
    // delete.
    PlatformSelectObject(dc, old);
    PlatformDeleteDc(dc);
  }
  PlatformEndPaint(hwnd, &ps);
}

void LStandInPanel::OnLButtonDblClk(int32_t, int32_t) {
  calls.emplace_back("DoubleClick");
  if (!dock) return;
  if (dock->IsDocked()) {
    dock->Undock();
  } else {
    dock->Dock();
  }
}

void LStandInPanel::Paint(LDrawContext& context) { (void)context; }

LDockPanel* LStandInPanels::CreatePanel(int32_t kind) {
  if (kind < 0 || kind >= kDockCount) return nullptr;
  return new (std::nothrow) LStandInPanel(DockInfo(static_cast<LDockKind>(kind)).title);
}
