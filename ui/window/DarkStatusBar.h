// The main window's status bar, always dark: a standard "msctls_statusbar32"
// subclassed to paint a dark face with light owner-drawn part texts, with
// two children of the main window's making in its last parts (the volume
// slider's host and the sound settings button) and a click on part 3 that
// opens the export queue window.
#pragma once

#include <cstdint>

#include "platform/Window.h"
#include "ui/window/BalloonTip.h"
#include "ui/window/WindowBase.h"

inline constexpr int32_t kVolumeHostId = 1683;
inline constexpr int32_t kSoundButtonId = 1684;
inline constexpr int32_t kSoundButtonIcon = 947;
inline constexpr int32_t kVolumeHostPart = 5;
inline constexpr int32_t kExportQueuePart = 3;
inline constexpr uint16_t kOpenExportQueueCommand = 2780;
inline constexpr uint32_t kDarkStatusFace = 0x303030;
inline constexpr uint32_t kDarkStatusText = 0xCDCDCD;
inline constexpr const char16_t* kStatusOldProcProp = u"OldWndProc";

class LStatusBar {
 public:
  PlatformWindow window = 0;
  LMessageHandler* hooks = nullptr;
  LBalloonTip* balloon = nullptr;
  PlatformWindow volumeHost = 0;
  void* volumeControl = nullptr;
  int32_t volumePart = kVolumeHostPart;
  PlatformWindow soundButton = 0;
  PlatformWindow soundOwner = 0;
  int32_t soundButtonId = kSoundButtonId;
  PlatformWindow soundTip = 0;

  // The parts, the export progress and the layout (StatusBarParts.cpp).
  bool shown = true;
  int32_t progressPart = 2;
  bool textMode = false;  // the progress bar sized next to the measured text
  int32_t maxProgressWidth = 0;
  PlatformWindow progress = 0;
  PlatformWindow owner = 0;  // its dialog units size the text-mode gap
  void SetParts(const int32_t* rightEdges);  // six edges, the last -1
  void CreateProgressBar();
  void SetExportQueueTip();
  void SetExportQueueIcon(uint64_t icon);
  void ShowProgress(bool hide);
  bool SetPartText(const char16_t* text, int32_t part);
  // The bar shows fraction x 100 and hides once that reaches its upper
  // bound minus 1.
  void SetProgress(double fraction);
  int32_t GetTextWidth() const;
  // Moves the bar to the bottom of the width and lifts bottom above it.
  void Layout(int32_t width, int32_t* bottom);
};

// Where the volume control sits in a part k pixels high: round(0.3 k - 4.3).
int32_t VolumeControlTop(int32_t k);

// Subclasses the bar: the object goes in its GWLP_USERDATA, the previous
// procedure in "OldWndProc"; both leave with WM_DESTROY.
bool SubclassDarkStatusBar(LStatusBar* bar, PlatformWindow window);
// An owner-drawn part holding a copy of the text (the previous one freed);
// the bar frees what is left when it is destroyed. Null text: no text.
bool SetStatusPartText(PlatformWindow bar, int32_t part, const char16_t* text);
// The copies alive, for leak checks.
int64_t LiveStatusPartTexts();

void CreateVolumeHost(LStatusBar* bar, void* control);
void CreateSoundButton(LStatusBar* bar, PlatformWindow owner);
void CreateSoundButtonTip(LStatusBar* bar);
// NM_CLICK or NM_RCLICK on part 3 of the bar sends the window command 2780.
bool AddStatusBarClickCommand(LStatusBar* bar, LWindowBase* window);
// WM_DRAWITEM on the main window for the bar's owner-drawn parts.
bool AddStatusBarPartDrawing(LStatusBar* bar, LWindowBase* window);
int64_t StatusBarPartDrawHandler(LWindowBase* window, LMessageArgs* args, LMessageHandlerData* data);
