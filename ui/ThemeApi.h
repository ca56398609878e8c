// The visual-styles library ("UxTheme.dll") and the desktop window manager
// ("dwmapi.dll") bound by name at run time, so the system runs where either
// is missing, and a theme opened for a window. Every entry point may be
// null; each caller tests before use.
#pragma once

#include <cstdint>

#include "platform/ModuleBinder.h"
#include "platform/Window.h"

// Theme handles are integers; 0 is "no theme".
using LThemeHandle = uint64_t;
using LOpenThemeDataProc = LThemeHandle (*)(PlatformWindow window, const char16_t* classList);
using LCloseThemeDataProc = int32_t (*)(LThemeHandle theme);

class LThemeApi {
 public:
  LThemeApi();
  ~LThemeApi();
  LThemeApi(const LThemeApi&) = delete;
  LThemeApi& operator=(const LThemeApi&) = delete;

  // Closes a theme that is open, then opens the class list for the window
  // when the drawing entry points are all there (theme stays 0 otherwise).
  void Open(PlatformWindow window, const char16_t* classList);

  PlatformWindow window = 0;
  PlatformModule uxTheme = 0;
  PlatformModule dwmApi = 0;
  LThemeHandle theme = 0;
  const char16_t* classList = nullptr;  // not owned

  // "UxTheme.dll", in this order.
  LOpenThemeDataProc openThemeData = nullptr;
  LCloseThemeDataProc closeThemeData = nullptr;
  void* drawThemeBackground = nullptr;
  void* getThemeColor = nullptr;
  void* getThemeSysColorBrush = nullptr;
  void* getThemePartSize = nullptr;
  void* getThemeBackgroundContentRect = nullptr;
  void* getThemeFont = nullptr;
  void* isAppThemed = nullptr;
  void* drawThemeParentBackground = nullptr;
  void* setWindowTheme = nullptr;
  void* isThemeBackgroundPartiallyTransparent = nullptr;
  void* drawThemeTextEx = nullptr;
  void* getThemeSysFont = nullptr;
  void* isThemeActive = nullptr;
  void* drawThemeIcon = nullptr;
  void* enableThemeDialogTexture = nullptr;
  // "dwmapi.dll", in this order.
  void* dwmIsCompositionEnabled = nullptr;
  void* dwmSetWindowAttribute = nullptr;
  void* dwmExtendFrameIntoClientArea = nullptr;
  void* dwmDefWindowProc = nullptr;
};

// Visual styles on for the window: the "window" theme opens and is active.
bool IsWindowThemeActive(PlatformWindow window);
