/*
 * Binds the Windows theme and desktop composition functions at run time and keeps one theme handle
 * open at a time. The constructor fills the function pointers, Open replaces the current theme and
 * the destructor closes the last one.
 */
#include "ui/ThemeApi.h"

namespace {

// A library that did not load gives null pointers, so each function must be tested before it is
// called.
void* Bind(PlatformModule module, const char* name) { return module ? PlatformGetModuleProc(module, name) : nullptr; }

}  // namespace

LThemeApi::LThemeApi() {
  uxTheme = PlatformLoadModule("UxTheme.dll");
  dwmApi = PlatformLoadModule("dwmapi.dll");
  openThemeData = reinterpret_cast<LOpenThemeDataProc>(Bind(uxTheme, "OpenThemeData"));
  closeThemeData = reinterpret_cast<LCloseThemeDataProc>(Bind(uxTheme, "CloseThemeData"));
  drawThemeBackground = Bind(uxTheme, "DrawThemeBackground");
  getThemeColor = Bind(uxTheme, "GetThemeColor");
  getThemeSysColorBrush = Bind(uxTheme, "GetThemeSysColorBrush");
  getThemePartSize = Bind(uxTheme, "GetThemePartSize");
  getThemeBackgroundContentRect = Bind(uxTheme, "GetThemeBackgroundContentRect");
  getThemeFont = Bind(uxTheme, "GetThemeFont");
  isAppThemed = Bind(uxTheme, "IsAppThemed");
  drawThemeParentBackground = Bind(uxTheme, "DrawThemeParentBackground");
  setWindowTheme = Bind(uxTheme, "SetWindowTheme");
  isThemeBackgroundPartiallyTransparent = Bind(uxTheme, "IsThemeBackgroundPartiallyTransparent");
  drawThemeTextEx = Bind(uxTheme, "DrawThemeTextEx");
  getThemeSysFont = Bind(uxTheme, "GetThemeSysFont");
  isThemeActive = Bind(uxTheme, "IsThemeActive");
  drawThemeIcon = Bind(uxTheme, "DrawThemeIcon");
  enableThemeDialogTexture = Bind(uxTheme, "EnableThemeDialogTexture");
  dwmIsCompositionEnabled = Bind(dwmApi, "DwmIsCompositionEnabled");
  dwmSetWindowAttribute = Bind(dwmApi, "DwmSetWindowAttribute");
  dwmExtendFrameIntoClientArea = Bind(dwmApi, "DwmExtendFrameIntoClientArea");
  dwmDefWindowProc = Bind(dwmApi, "DwmDefWindowProc");
}

LThemeApi::~LThemeApi() {
  // A theme still open is closed with the binding.
  if (theme && closeThemeData) closeThemeData(theme);
}

void LThemeApi::Open(PlatformWindow openWindow, const char16_t* openClassList) {
  window = openWindow;
  classList = openClassList;
  // The old handle is closed before a new one is opened; theme stays 0 if the opening below is
  // skipped.
  if (theme) {
    if (closeThemeData) closeThemeData(theme);
    theme = 0;
  }
  // A theme is opened only when the main drawing functions are all present, so a nonzero theme
  // implies that these seven can be called.
  bool complete = openThemeData && closeThemeData && drawThemeBackground && getThemeColor && getThemePartSize &&
                  getThemeBackgroundContentRect && getThemeFont;
  if (window && complete) theme = openThemeData(window, classList);
}

// Needs both an opened theme for the window and a system answer of 1. The local binding closes its
// theme on return.
bool IsWindowThemeActive(PlatformWindow window) {
  LThemeApi api;
  api.Open(window, u"window");
  using LIsThemeActive = int32_t (*)();
  auto active = reinterpret_cast<LIsThemeActive>(api.isThemeActive);
  return api.theme != 0 && active && active() == 1;
}
