// The headless host: the main dialog is a message target of the thread that
// creates it; placements are kept in memory; one screen of 1920 x 1080 (or
// the screens a test sets); dialog units are 2 pixels; no info bar, toolbar,
// splash or modeless windows to show.
#include <atomic>

#include "app/AppMessages.h"
#include "app/AppWindow.h"
#include "app/AppWindowHost.h"

namespace {

constexpr int32_t kMaxScreens = 8;

// A single instance serves callers while no other host is registered. The placement and the
// screens are plain members without a lock.
class LHeadlessHost final : public LAppWindowHost {
 public:
  bool CreateMainDialog(LAppWindow* window) override {
    // A window that already has its target counts as created, and no second init message is sent.
    if (window->dialog) return true;
    window->dialog = PlatformCreateTarget(Proc, window, Drop);
    if (!window->dialog) return false;
    // A new dialog starts from the default placement, not the one left by an earlier dialog.
    placement = LWindowPlacement();
    // The handle is stored before this direct call, so the init handler can already use
    // window->dialog.
    LAppWindow::Dispatch(window, kMsgInitDialog, 0, 0);
    return true;
  }

  void DestroyMainDialog(LAppWindow* window) override {
    PlatformTarget dialog = window->dialog;
    if (!dialog) return;
    // The handler runs while the handle is still set. The handle is cleared before the target is
    // destroyed, so a later call finds 0 and returns.
    LAppWindow::Dispatch(window, kMsgDestroy, 0, 0);
    window->dialog = 0;
    PlatformDestroyTarget(dialog);
  }

  LScreenRect Desktop() override { return Screen(0); }
  int32_t ScreenCount() override { return screenCount; }
  LScreenRect Screen(int32_t index) override {
    // An index out of range gets the default screen instead of an error.
    return index >= 0 && index < screenCount ? screens[index] : LScreenRect{0, 0, 1920, 1080};
  }
  // The smallest rectangle around all screens: {0, 0, 1920, 1080} and {-1280, 0, 0, 1024} give
  // {-1280, 0, 1920, 1080}.
  LScreenRect VirtualScreen() override {
    LScreenRect all = Screen(0);
    for (int32_t i = 1; i < screenCount; ++i) {
      const LScreenRect& s = screens[i];
      if (s.left < all.left) all.left = s.left;
      if (s.top < all.top) all.top = s.top;
      if (s.right > all.right) all.right = s.right;
      if (s.bottom > all.bottom) all.bottom = s.bottom;
    }
    return all;
  }
  void DialogUnitsToPixels(LAppWindow*, int32_t* width, int32_t* height) override {
    *width *= 2;
    *height *= 2;
  }

  // One placement is kept for the whole host, whichever window asks.
  bool GetPlacement(LAppWindow*, LWindowPlacement* out) override {
    *out = placement;
    return true;
  }
  void SetPlacement(LAppWindow*, const LWindowPlacement& value) override { placement = value; }
  void RestoreAndFocus(LAppWindow*) override {}

  bool IsDialogMessage(const LPlatformMessage&) override { return false; }
  bool OfferToolbarKey(uint32_t, uint64_t) override { return false; }
  void ShowInfoBar(LAppWindow*, const char16_t*, const char16_t*, uint16_t) override {}
  int32_t InfoBarHeight(LAppWindow*) override { return 0; }
  int32_t UserInteractionMode(LAppWindow*) override { return 0; }
  void EnableModelessWindows(LAppWindow*, bool) override {}
  double TextScaleFactor() override { return 1.0; }
  void ShowSplash() override {}
  void DestroySplash() override {}

  // Takes at most the first 8 screens. A null or empty list restores the default one, so
  // screenCount stays from 1 to 8 and index 0 is valid.
  void SetScreens(const LScreenRect* list, int32_t count) {
    screenCount = 0;
    for (int32_t i = 0; list && i < count && i < kMaxScreens; ++i) screens[screenCount++] = list[i];
    if (screenCount == 0) {
      screens[0] = LScreenRect{0, 0, 1920, 1080};
      screenCount = 1;
    }
  }

 private:
  // The context is the window given to PlatformCreateTarget, so it must outlive its target.
  static int64_t Proc(PlatformTarget, uint32_t message, uint64_t wparam, int64_t lparam, void* context) {
    return LAppWindow::Dispatch(static_cast<LAppWindow*>(context), message, wparam, lparam);
  }

  static void Drop(const LPlatformMessage& message) { DiscardAppMessage(message); }

  LWindowPlacement placement;
  LScreenRect screens[kMaxScreens] = {{0, 0, 1920, 1080}};
  int32_t screenCount = 1;
};

// Built on first use; C++ makes the initialization of a local static thread-safe.
LHeadlessHost* Headless() {
  static LHeadlessHost host;
  return &host;
}

std::atomic<LAppWindowHost*> g_host{nullptr};
std::atomic<LAppDisplayOpener> g_opener{nullptr};

}  // namespace

// Registering null brings the headless host back.
LAppWindowHost* GetAppWindowHost() {
  LAppWindowHost* host = g_host.load();
  return host ? host : Headless();
}

void SetAppWindowHost(LAppWindowHost* host) { g_host.store(host); }

void SetHeadlessScreensForTesting(const LScreenRect* screens, int32_t count) { Headless()->SetScreens(screens, count); }

void SetAppDisplayOpener(LAppDisplayOpener opener) { g_opener.store(opener); }

bool OpenAppDisplay() {
  LAppDisplayOpener opener = g_opener.load();
  // Without a registered opener the display counts as opened.
  return !opener || opener();
}
