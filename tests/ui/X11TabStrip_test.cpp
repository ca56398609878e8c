// The tab strip on a real X server: each state drawn shows on the server
// exactly as the layer rendered it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "PumpUntil.h"
#include "ScratchFolder.h"
#include "Xvfb.h"
#include "platform/OffscreenDisplay.h"
#include "platform/X11Display.h"
#include "platform/testing/DialogTestControls.h"
#include "ui/control/ControlsTestDialog.h"

namespace {

// Draws a tab strip in four states and checks for each that an xwd capture from the server equals
// the window's own surface. Every round applies a state, redraws, pumps messages until a new
// present is counted, and then takes both pictures. The states build on each other, as one dialog
// serves them all: the light one is still scrolled to the last tab. Differing counts the pixels
// whose first three bytes differ and gives -1 for unequal sizes, so a wrong size cannot pass as 0
// differences.
int64_t Differing(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  if (a.size() != b.size()) return -1;
  int64_t count = 0;
  for (size_t i = 0; i < a.size(); i += 4) count += a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2];
  return count;
}

TEST(X11TabStrip, EveryStateShowsAsRendered) {
  dialog_test::EnsureTestControls();
  xvfb_test::LXvfb server;
  ASSERT_TRUE(server.Start()) << "Xvfb did not start (the tests need the xvfb package)";
  setenv("DISPLAY", server.Name().c_str(), 1);
  std::string error;
  ASSERT_TRUE(PlatformOpenX11Display(&error)) << error;
  ScratchFolder folder;
  {
    // The inner block destroys the dialog before the display is closed below.
    LControlsTestDialog dialog;
    ASSERT_TRUE(dialog.Create(0));
    LTabStrip& strip = dialog.strip;
    for (int i = 0; i < 8; ++i) strip.AddItem(u"More tabs", 0);  // overflowing: the zones show
    struct State {
      const char* name;
      void (*apply)(LControlsTestDialog&);
    } states[] = {
        {"dark, first current", [](LControlsTestDialog&) {}},
        {"hot and close hot", [](LControlsTestDialog& d) {
           LTabItem* second = d.strip.ItemAt(1);
           d.strip.OnMouseMove(second->labelRect.left + 2, second->labelRect.top + 2);
           // The first move lands just inside the label, the second on the middle of the same
           // tab's close button.
           d.strip.OnMouseMove((second->closeRect.left + second->closeRect.right) / 2,
                               (second->closeRect.top + second->closeRect.bottom) / 2);
         }},
        {"scrolled to the last", [](LControlsTestDialog& d) { d.strip.SetCurrentItem(d.strip.ItemAt(11)); }},
        {"light", [](LControlsTestDialog& d) { d.darkTheme = 0; }},
    };
    for (const State& state : states) {
      state.apply(dialog);
      // Read after the state is applied but before Redraw, so a present from this redraw always
      // counts as new.
      const uint64_t presented = PlatformX11PresentCount();
      strip.Redraw();
      ASSERT_TRUE(PumpMessagesUntil([&] { return PlatformX11PresentCount() > presented; })) << state.name;
      PlatformX11Sync();
      int shownW = 0, shownH = 0;
      const std::vector<uint8_t> shown =
          xvfb_test::Xwd(PlatformX11WindowOf(dialog.hwnd), folder.Native("strip.xwd"), &shownW, &shownH);
      ASSERT_FALSE(shown.empty()) << state.name;
      int32_t w = 0, h = 0;
      ASSERT_TRUE(PlatformWindowSurfaceSize(dialog.hwnd, &w, &h));
      std::vector<uint8_t> rendered(static_cast<size_t>(w) * h * 4);
      ASSERT_TRUE(PlatformCaptureWindow(dialog.hwnd, rendered.data(), w, h));
      EXPECT_EQ(shownW, w);
      EXPECT_EQ(shownH, h);
      EXPECT_EQ(Differing(shown, rendered), 0) << state.name;
      // Pictures are kept only when the variable names a folder. state refers into the array, so
      // the pointer difference is its index: the first state goes to strip-0.png.
      if (const char* dir = std::getenv("RODUVIDO_SHOTS"))
        PlatformSaveWindowScreenshot(dialog.hwnd, (std::string(dir) + "/strip-" + std::to_string(&state - states) + ".png").c_str());
    }
  }
  PlatformX11Sync();
  PlatformCloseX11Display();
  unsetenv("DISPLAY");
  server.Stop();
}

}  // namespace
