// The windowing behind the application window: the main dialog, the
// screens and placements, the info bar, the toolbar's key tips, modeless
// windows and the splash. The window subsystems put their host in with
// SetAppWindowHost; until then a headless host runs the main dialog as a
// message target without a display, on one screen of 1920 x 1080.
#pragma once

#include <cstdint>

#include "platform/MessageQueue.h"

class LAppWindow;

struct LScreenRect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
};

struct LWindowPlacement {
  LScreenRect normal;  // the restored position and size
  bool maximized = false;
};

class LAppWindowHost {
 public:
  virtual ~LAppWindowHost() = default;

  // Creates the main dialog of the window on the calling thread: sets the
  // window's dialog target and runs its WM_INITDIALOG before returning.
  // False when it cannot be made (the window then has no dialog).
  virtual bool CreateMainDialog(LAppWindow* window) = 0;
  // Runs the window's WM_DESTROY and removes its dialog target.
  virtual void DestroyMainDialog(LAppWindow* window) = 0;

  // The desktop (the primary screen), every screen's area, and the virtual
  // screen spanning them all, in pixels.
  virtual LScreenRect Desktop() = 0;
  virtual int32_t ScreenCount() = 0;
  virtual LScreenRect Screen(int32_t index) = 0;
  virtual LScreenRect VirtualScreen() = 0;
  // Dialog units of the window's font to pixels, in place.
  virtual void DialogUnitsToPixels(LAppWindow* window, int32_t* width, int32_t* height) = 0;

  virtual bool GetPlacement(LAppWindow* window, LWindowPlacement* placement) = 0;
  virtual void SetPlacement(LAppWindow* window, const LWindowPlacement& placement) = 0;
  // Restores a minimised window (keeping it maximised when it was) and
  // brings it to the front.
  virtual void RestoreAndFocus(LAppWindow* window) = 0;

  // The active window's dialog navigation: true when it took the message.
  virtual bool IsDialogMessage(const LPlatformMessage& message) = 0;
  // The tabbed toolbar's key tips: true when a key message was taken.
  virtual bool OfferToolbarKey(uint32_t message, uint64_t wparam) = 0;
  // The info bar at the top of the window: a text and a button that sends
  // the command to the window; the extra height it takes while shown.
  virtual void ShowInfoBar(LAppWindow* window, const char16_t* text, const char16_t* button, uint16_t command) = 0;
  virtual int32_t InfoBarHeight(LAppWindow* window) = 0;
  // The user's way of interacting: 0 mouse, 1 touch.
  virtual int32_t UserInteractionMode(LAppWindow* window) = 0;
  // Enables or disables the modeless windows along with the main window.
  virtual void EnableModelessWindows(LAppWindow* window, bool enable) = 0;
  // The system's text scale factor; 1.0 when it has none.
  virtual double TextScaleFactor() = 0;

  // The splash shown while the program starts; it closes by itself.
  virtual void ShowSplash() = 0;
  virtual void DestroySplash() = 0;
};

// The host in use: the registered one, else the headless host.
LAppWindowHost* GetAppWindowHost();
// Null restores the headless host. The host must outlive its windows.
void SetAppWindowHost(LAppWindowHost* host);

// Opens what the registered host shows windows on; false, after one line on
// standard error, when it cannot (no display). Registered at start-up; with
// none registered the headless host needs nothing.
using LAppDisplayOpener = bool (*)();
void SetAppDisplayOpener(LAppDisplayOpener opener);
bool OpenAppDisplay();

// The headless host's screens (tests give it several, or none in view).
void SetHeadlessScreensForTesting(const LScreenRect* screens, int32_t count);
