// Modeless framework windows: the main loop serves them. Each carries the
// window property "LModelessWindow" = 0x7FFFFFFF, by which code holding
// only a window handle recognises them (the main window enables and
// disables them with itself).
#pragma once

#include <cstdint>

#include "platform/Window.h"
#include "ui/window/WindowBase.h"

inline constexpr const char16_t* kModelessWindowProperty = u"LModelessWindow";
inline constexpr int64_t kModelessWindowMark = 0x7FFFFFFF;

void MarkModelessWindow(PlatformWindow window);
bool IsModelessWindow(PlatformWindow window);

class LModelessWindow : public LWindow {
 public:
  // Frees the window's whole handler list, so a closed pop-up holds none.
  void OnDestroy() override;
  void Close() override;
  // Closes; the result is not kept.
  void End(int32_t result) override;

  // A drop-down or pop-up panel (thin border, no caption).
  bool CreatePopup(PlatformWindow parent);
  // On: the panel closes itself (IDCANCEL) when the focus or activation
  // goes outside it or the program loses activation, keeping the parent's
  // caption drawn active meanwhile. Off removes those nodes again.
  void SetCloseOnDeactivate(bool on);
};

// Each answers whether the window was made; the object is bound through
// WindowDialogProc and the window marked modeless.
bool CreateModelessCaptionWindow(LWindowBase* window, PlatformWindow parent);
bool CreateModelessDialog(LWindowBase* window, PlatformWindow parent, bool resizable);
bool CreateBorderlessPopup(LWindowBase* window, PlatformWindow parent);
// Activates an existing window, else makes the captioned window visible.
bool ShowModelessCaptionWindow(LWindowBase* window, PlatformWindow parent);

// Window-enumeration callbacks: enable or disable the window when it is
// marked modeless; the enumeration always goes on.
bool EnableModelessWindow(PlatformWindow window, int64_t unused);
bool DisableModelessWindow(PlatformWindow window, int64_t unused);
