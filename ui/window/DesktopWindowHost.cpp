/*
 * Hosts the application window on the desktop: it creates and destroys the main dialog, routes its
 * messages, and answers questions about screens, placement, dialog units and the information bar.
 * One static LDesktopHost owns one LMainDialog, which offers the messages it does not settle
 * itself to LAppWindow first and to the LWindowBase default second. The app pointer in that dialog
 * links the two sides: it is set before the dialog is created, because the first messages already
 * use it, and cleared when either side ends the dialog.
 */
#include "ui/window/DesktopWindowHost.h"

#include <cairo.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <vector>

#include "app/AppMessages.h"
#include "app/AppWindow.h"
#include "app/HelpMenu.h"
#include "app/ProgramRun.h"
#include "platform/Dialog.h"
#include "platform/MenuEdit.h"
#include "platform/Monitors.h"
#include "platform/WindowInput.h"
#include "platform/X11Display.h"
#include "ui/KeyInput.h"
#include "ui/control/InfoBar.h"
#include "ui/dark/DialogTemplates.h"
#include "ui/toolbar/ProgramToolbar.h"
#include "ui/window/CaptionToolbar.h"
#include "ui/window/DarkMenuBar.h"
#include "ui/window/MenuBarBuilder.h"
#include "ui/window/WindowBase.h"

namespace {

constexpr uint32_t kClientColour = 0x4B4B4B;
// The empty item of the main dialog's menu resource.
constexpr int32_t kMenuPlaceholder = 1000;

// The shortcuts the caption buttons name in their tooltips.
constexpr LKeyTableEntry kCaptionShortcuts[] = {{kKeyCtrl | 'Z', 1100}};

// The caption's command buttons, left to right.
struct LCaptionCommand {
  int32_t image;
  int32_t command;
  const char16_t* tooltip;
};
constexpr LCaptionCommand kCaptionCommands[] = {
    {2633, 1000, u"Create a new blank Roduvido project."},
    {355, 1001, u"Load media files or a Roduvido project file"},
    {354, 1002, u"Save Project File"},
    {352, 1100, u"Undo"},
    {353, 1101, u"Redo"},
};

// The main dialog's object: every message goes to the application window
// first, then to the framework's default.
class LMainDialog final : public LWindowBase {
 public:
  LAppWindow* app = nullptr;
  bool hostDestroys = false;  // the host runs WM_DESTROY itself
  LCaptionToolbar caption;
  LTableMenuBarBuilder menus;

  int32_t DialogProc(uint32_t message, uint64_t wparam, int64_t lparam) override {
    // Set ahead of the dispatch below, so the application finds its dialog while the initial
    // message is still running.
    if (message == WM_INITDIALOG && app) app->dialog = PlatformTargetOfWindow(hwnd);
    if (message == WM_INITDIALOG && !caption.window) {
      // The shortcuts are in place before the buttons are added, since the tooltips are to name
      // them: Undo is command 1100, listed as Ctrl+Z.
      caption.shortcuts = kCaptionShortcuts;
      caption.shortcutCount = static_cast<int32_t>(std::size(kCaptionShortcuts));
      InstallCaptionToolbar(&caption, this);
      for (const LCaptionCommand& c : kCaptionCommands) AddCaptionButton(&caption, c.image, c.command, c.tooltip);
      // The menus built into the bar are owner-drawn dark; the resource's
      // placeholder item makes way for them.
      InstallDarkMenuBar(hwnd);
      menus.window = hwnd;
      const PlatformMenu bar = PlatformGetMenu(hwnd);
      // Removed only when it is the sole item, so a bar that already has menus is left as it is.
      if (bar && PlatformGetMenuItemCount(bar) == 1 && PlatformGetMenuItemID(bar, 0) == kMenuPlaceholder)
        PlatformRemoveMenu(bar, 0, MF_BYPOSITION);
      BuildHelpMenu(&menus, IsBuildRecent(), 0);
    }
    if (message == WM_ERASEBKGND) {
      if (auto* cr = reinterpret_cast<cairo_t*>(wparam)) {
        cairo_save(cr);
        // Source replaces what is there, alpha included, instead of blending; save and restore
        // keep operator and colour from reaching later painting.
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_set_source_rgb(cr, ((kClientColour >> 16) & 0xFF) / 255.0, ((kClientColour >> 8) & 0xFF) / 255.0,
                             (kClientColour & 0xFF) / 255.0);
        cairo_paint(cr);
        cairo_restore(cr);
      }
      return 1;
    }
    // When the host ends the dialog, the application has already had its own destroy message and
    // must not get a second one.
    if (message == WM_DESTROY && (hostDestroys || !app)) return LWindowBase::DialogProc(message, wparam, lparam);
    int64_t result = app ? LAppWindow::Dispatch(app, message, wparam, lparam) : 0;
    if (message == WM_DESTROY && app) {
      // Reached when the window is destroyed by other means than the host: both links are cut, so
      // later messages go to LWindowBase only.
      app->dialog = 0;
      app = nullptr;
    }
    if (result) return static_cast<int32_t>(result);
    return LWindowBase::DialogProc(message, wparam, lparam);
  }
};

// The icon the desktop shows for the program's windows, at 16, 32 and 48
// pixels.
void ShareProgramIcon() {
  static const int32_t kEdges[] = {16, 32, 48};
  std::vector<std::vector<uint32_t>> images;
  std::vector<const uint32_t*> pointers;
  for (int32_t edge : kEdges) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, edge, edge);
    cairo_t* cr = cairo_create(surface);
    PaintProgramIcon(cr, 0, 0, edge);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    std::vector<uint32_t> pixels(static_cast<size_t>(edge) * edge);
    const uint8_t* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int32_t y = 0; y < edge; ++y) {
      for (int32_t x = 0; x < edge; ++x) {
        uint32_t p = reinterpret_cast<const uint32_t*>(data + static_cast<ptrdiff_t>(y) * stride)[x];
        const uint32_t a = p >> 24;
        // Cairo stores colour already multiplied by alpha, and this undoes it. With alpha 128, a
        // stored 64 becomes 64 * 255 / 128 = 127. Alpha 0 gives 0 rather than a division by zero.
        auto straight = [a](uint32_t c) { return a ? std::min<uint32_t>(255, c * 255 / a) : 0; };
        pixels[static_cast<size_t>(y) * edge + x] =
            a << 24 | straight(p >> 16 & 0xFF) << 16 | straight(p >> 8 & 0xFF) << 8 | straight(p & 0xFF);
      }
    }
    cairo_surface_destroy(surface);
    images.push_back(std::move(pixels));
  }
  for (const auto& image : images) pointers.push_back(image.data());
  PlatformSetProgramIcon(pointers.data(), kEdges, static_cast<int32_t>(pointers.size()));
}

LScreenRect ToScreen(const LRect& r) { return {r.left, r.top, r.right, r.bottom}; }

class LDesktopHost final : public LAppWindowHost {
 public:
  bool CreateMainDialog(LAppWindow* window) override {
    if (window->dialog) return true;
    ShareProgramIcon();
    main_.app = window;
    // DestroyMainDialog leaves this true; without the reset, WM_DESTROY of a second dialog would
    // not reach the application.
    main_.hostDestroys = false;
    PlatformWindow made = CreateMainDialogFromResource(&main_);
    if (!made) {
      main_.app = nullptr;
      window->dialog = 0;
      return false;
    }
    window->dialog = PlatformTargetOfWindow(made);
    return window->dialog != 0;
  }

  void DestroyMainDialog(LAppWindow* window) override {
    if (!window->dialog || main_.app != window) return;
    PlatformWindow hwnd = main_.hwnd;
    // WM_DESTROY of the application window runs while the window still
    // stands, so its placement can be read.
    LAppWindow::Dispatch(window, kMsgDestroy, 0, 0);
    window->dialog = 0;
    main_.app = nullptr;
    main_.hostDestroys = true;
    if (hwnd) PlatformDestroyWindow(hwnd);
  }

  LScreenRect Desktop() override {
    LMonitorInfo info;
    if (!PlatformGetMonitorInfo(PlatformPrimaryMonitor(), &info)) return {0, 0, 1920, 1080};
    return ToScreen(info.work);
  }
  int32_t ScreenCount() override { return PlatformMonitorCount(); }
  // The primary screen first, as the placement rules want the desktop.
  LScreenRect Screen(int32_t index) override {
    PlatformMonitor primary = PlatformPrimaryMonitor();
    auto n = static_cast<PlatformMonitor>(index < 0 ? 0 : index);
    // Monitors are numbered from 1 and the primary one is moved to the front. With three monitors
    // and number 2 primary, indexes 0, 1 and 2 give 2, 1 and 3. A negative index counts as 0, and
    // a number with no monitor gives the primary screen's area.
    PlatformMonitor monitor = n == 0 ? primary : (n < primary ? n : n + 1);
    LMonitorInfo info;
    if (!PlatformGetMonitorInfo(monitor, &info)) return Desktop();
    return ToScreen(info.work);
  }
  LScreenRect VirtualScreen() override { return ToScreen(PlatformVirtualScreen()); }
  void DialogUnitsToPixels(LAppWindow*, int32_t* width, int32_t* height) override {
    LRect r{0, 0, *width, *height};
    // Converted in place. Without a dialog, or if the mapping fails, widths go by quarters and
    // heights by eighths of the base units: 100 by 40 becomes 150 by 65, with fractions dropped.
    if (main_.hwnd && PlatformMapDialogRect(main_.hwnd, &r)) {
      *width = r.right;
      *height = r.bottom;
      return;
    }
    // Before the dialog exists: the dialog font's base units (6 x 13).
    *width = *width * 6 / 4;
    *height = *height * 13 / 8;
  }

  bool GetPlacement(LAppWindow*, LWindowPlacement* out) override {
    LPlatformPlacement p;
    if (!main_.hwnd || !PlatformGetWindowPlacement(main_.hwnd, &p)) return false;
    out->normal = ToScreen(p.normal);
    out->maximized = p.showCommand == SW_SHOWMAXIMIZED;
    return true;
  }
  void SetPlacement(LAppWindow*, const LWindowPlacement& value) override {
    if (!main_.hwnd) return;
    LPlatformPlacement p;
    p.normal = {value.normal.left, value.normal.top, value.normal.right, value.normal.bottom};
    p.showCommand = value.maximized ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL;
    PlatformSetWindowPlacement(main_.hwnd, p);
    PlatformSetActiveWindow(main_.hwnd);
  }
  void RestoreAndFocus(LAppWindow*) override {
    if (!main_.hwnd) return;
    // Only a minimized window is restored, since SW_RESTORE would shrink a maximized one to its
    // normal size.
    if (PlatformIsIconic(main_.hwnd)) PlatformShowWindow(main_.hwnd, SW_RESTORE);
    PlatformSetActiveWindow(main_.hwnd);
  }

  bool IsDialogMessage(const LPlatformMessage& message) override {
    // Input of a disabled window goes nowhere; the key state follows the rest.
    if (!PlatformTakeWindowInput(message)) return true;
    // True tells the caller the message is used up. Dialog keys are handled only for the active
    // window and its children; a message without a target gets false.
    PlatformWindow active = PlatformGetActiveWindow();
    PlatformWindow window = message.target ? PlatformWindowOfTarget(message.target) : 0;
    if (!active || !window || (window != active && !PlatformIsChild(active, window))) return false;
    return PlatformIsDialogMessage(active, {window, message.message, message.wparam, message.lparam});
  }
  bool OfferToolbarKey(uint32_t message, uint64_t wparam) override {
    return OfferKeyToProgramToolbar(message, wparam);
  }
  // The information bar along the top of the client area, below a
  // composited caption; made on the first request.
  void ShowInfoBar(LAppWindow*, const char16_t* text, const char16_t* button, uint16_t command) override {
    if (!main_.hwnd) return;
    // The bar is made again when its window is gone or belongs to an earlier main dialog;
    // otherwise a request reuses it, with new position and text.
    if (!infoBar_ || infoBar_->hwnd == 0 || PlatformGetParent(infoBar_->hwnd) != main_.hwnd) {
      infoBar_ = std::make_unique<LInfoBar>(&main_);
      if (!infoBar_->CreateIn(main_.hwnd)) return;
    }
    LRect client;
    PlatformGetClientRect(main_.hwnd, &client);
    infoBar_->Show(GetCaptionToolbarHeight(main_.hwnd), client.Width(), infoBar_->V(19));
    infoBar_->Show(text, button, command, nullptr, 0, -1);
  }
  int32_t InfoBarHeight(LAppWindow*) override {
    return infoBar_ && infoBar_->shown && infoBar_->hwnd ? infoBar_->height : 0;
  }
  LInfoBar* InfoBar() { return infoBar_.get(); }
  int32_t UserInteractionMode(LAppWindow*) override { return 0; }
  void EnableModelessWindows(LAppWindow*, bool) override {}
  double TextScaleFactor() override { return 1.0; }
  void ShowSplash() override {}
  void DestroySplash() override {}

 private:
  // Declared before infoBar_, which is built with its address, so the bar is destroyed first.
  LMainDialog main_;
  std::unique_ptr<LInfoBar> infoBar_;
};

}  // namespace

// Made on the first call and kept until the program ends; callers must not delete it.
LAppWindowHost* DesktopWindowHost() {
  static LDesktopHost host;
  return &host;
}

bool LayerEditKeyDown(LEditKey key) {
  // Every key but shift is read as Alt. Bit 0x8000 is the held state; the mask drops the toggle
  // bit.
  uint32_t vk = key == kEditKeyShift ? VK_SHIFT : VK_MENU;
  return (PlatformGetKeyState(vk) & 0x8000) != 0;
}
