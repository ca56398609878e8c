// The format panel on a real X server: ".mkv" chosen with the keyboard in
// the file-format list changes the encoder link, and the window on the
// server looks exactly as it was rendered.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "PanelFixture.h"
#include "PumpUntil.h"
#include "XFocus.h"
#include "Xvfb.h"
#include "export/settings/BuiltInPresets.h"
#include "exportui/ExportFormatPanel.h"
#include "platform/DialogTemplate.h"
#include "platform/OffscreenDisplay.h"
#include "platform/WindowInput.h"
#include "platform/WindowPaint.h"
#include "platform/X11Display.h"
#include "platform/controls/StandardControls.h"
#include "ui/control/LpcWindowClass.h"
#include "ui/window/WindowBase.h"

namespace {

// A dialog that owns the panel as a member and builds it while the dialog initialises. The test
// therefore finds the panel's window and model ready as soon as the dialog has been created.
class LPanelHost : public LWindow {
 public:
  explicit LPanelHost(LExportConfig* state)
      : panel(LPanelVariant::kComputer, u"ComputerPresets", nullptr, nullptr, false, state) {}
  void OnInitDialog() override {
    panel.Create(this);
    PlatformMoveWindow(panel.hwnd, 0, 0, 560, 240, false);
    // The layout gets the same 560 by 240 as the move above; the two sizes have to agree for the
    // controls to fill the panel.
    panel.Layout(0, 0, 560, 240);
    PlatformShowWindow(panel.hwnd, SW_SHOW);
    panel.SelectPreset(u"Default");
    panel.model.settings.video.useQualityScale = false;
    // The flag above is written directly into the model, so the link text is refreshed by hand to
    // start from a known value.
    panel.model.UpdateEncoderLink();
  }
  LExportFormatPanel panel;
};

// Counts differing pixels, not bytes, and skips the fourth byte of each: {1,2,3,0} against
// {1,2,9,255} counts once. Buffers of unequal size give -1, so they cannot pass for a match with 0
// differences.
int64_t Differing(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  if (a.size() != b.size()) return -1;
  int64_t count = 0;
  for (size_t i = 0; i < a.size(); i += 4) count += a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2];
  return count;
}

class X11FormatPanel : public PanelStore {};

TEST_F(X11FormatPanel, KeyboardChoiceOfMkvChangesTheLinkAndShowsAsRendered) {
  // The presets have to be stored before the dialog exists, because its initialisation selects
  // "Default".
  ASSERT_TRUE(WriteBuiltInExportPresets(u"ComputerPresets"));
  RegisterLpcWindowClass();
  xvfb_test::LXvfb server;
  ASSERT_TRUE(server.Start()) << "Xvfb did not start (the tests need the xvfb package)";
  // The display name is known once the server runs, and it has to be in the environment before the
  // connection is opened.
  setenv("DISPLAY", server.Name().c_str(), 1);
  std::string error;
  ASSERT_TRUE(PlatformOpenX11Display(&error)) << error;
  ScratchFolder folder;
  const LDialogTable table{9302, WS_POPUP | WS_CAPTION | WS_VISIBLE, 0, 0, 0, 200, 100, u"Export Settings", 0,
                           nullptr, 0};
  std::vector<uint8_t> bytes = PlatformCompileDialogTable(table);
  LPanelHost host(&state_);
  host.darkTheme = 0;
  const PlatformWindow window = PlatformCreateDialogIndirectParam(bytes.data(), bytes.size(), 0, &WindowDialogProc,
                                                                  reinterpret_cast<int64_t>(&host));
  ASSERT_NE(window, 0u);
  // The template's own size is replaced here; 580 by 280 leaves room for the 560 by 240 panel.
  PlatformSetWindowPos(window, 0, 40, 40, 580, 280, SWP_NOZORDER);
  PlatformSetActiveWindow(window);
  const PlatformWindow formats = PlatformGetDlgItem(host.panel.hwnd, kPanelFormatListId);
  PlatformSetFocus(formats);
  const std::u16string before = host.panel.model.encoderLink;
  // The key tool sends to whichever X window has the focus, so no key may go out until something
  // has been presented and the focus is on the dialog or the list.
  EXPECT_TRUE(PumpDialogUntil(window, [&] {
    const uint64_t focus = FocusedXWindow();
    return PlatformX11PresentCount() > 0 && focus != 0 &&
           (focus == PlatformX11WindowOf(window) || focus == PlatformX11WindowOf(formats));
  })) << "the page never had the X focus";
  // ".mp4" is selected; ".mov" and then ".mkv" stand above it.
  const pid_t keys = xvfb_test::SpawnTool({"xdotool", "key", "Up", "Up"});
  // The tool runs as a separate process while this loop handles the key events. Its exit status is
  // collected only afterwards, since waiting for it first would leave the events unhandled in the
  // meantime.
  EXPECT_TRUE(PumpDialogUntil(window, [&] { return host.panel.model.formats.Text() == u".mkv"; }));
  EXPECT_EQ(xvfb_test::WaitTool(keys), 0);
  // The count is read before the redraw is requested, so the wait below ends only on a newer
  // present and not on one left over from the key presses.
  const uint64_t presents = PlatformX11PresentCount();
  PlatformRedrawWindow(window, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  EXPECT_TRUE(PumpDialogUntil(window, [&] { return PlatformX11PresentCount() > presents; }));

  PlatformX11Sync();
  int shownW = 0, shownH = 0;
  const std::string xwdPath = folder.Native("panel.xwd");
  std::vector<uint8_t> shown = xvfb_test::Xwd(PlatformX11WindowOf(window), xwdPath, &shownW, &shownH);
  int32_t w = 0, h = 0;
  std::vector<uint8_t> rendered;
  if (PlatformWindowSurfaceSize(window, &w, &h)) {
    rendered.assign(static_cast<size_t>(w) * h * 4, 0);
    // A failed capture empties the buffer, which the assertion after the teardown reports.
    if (!PlatformCaptureWindow(window, rendered.data(), w, h)) rendered.clear();
  }
  const std::string renderedPath = folder.Native("panel.png");
  const bool saved = PlatformSaveWindowScreenshot(window, renderedPath.c_str());
  // When this variable names a folder, both pictures are also kept there, since the originals lie
  // in a scratch folder.
  if (const char* keep = std::getenv("RODUVIDO_SHOTS")) {
    std::filesystem::copy_file(xwdPath, std::string(keep) + "/format-panel.xwd",
                               std::filesystem::copy_options::overwrite_existing);
    PlatformSaveWindowScreenshot(window, (std::string(keep) + "/format-panel-x11.png").c_str());
  }
  // The text is copied while the window still exists. The results are judged only after the
  // teardown, because a failing ASSERT returns at once and would skip closing the display and
  // stopping the server.
  const std::u16string after = host.panel.model.encoderLink;
  PlatformDestroyWindow(window);
  PlatformX11Sync();
  PlatformCloseX11Display();
  unsetenv("DISPLAY");
  server.Stop();

  EXPECT_EQ(before, u"MP4 Encoding Settings / Custom");
  EXPECT_EQ(after, u"MKV Encoding Settings / Custom");
  ASSERT_FALSE(shown.empty()) << "no xwd capture";
  ASSERT_FALSE(rendered.empty());
  EXPECT_EQ(shownW, w);
  EXPECT_EQ(shownH, h);
  EXPECT_EQ(Differing(shown, rendered), 0);
  // ImageMagick's judgement of the same two pictures: no differing pixel.
  ASSERT_TRUE(saved);
  // The "xwd:" prefix tells ImageMagick the input format, and "null:" discards the difference
  // picture, so the exit status alone carries the verdict: 0 means the pictures match.
  EXPECT_EQ(xvfb_test::WaitTool(xvfb_test::SpawnTool({"compare", "-metric", "AE", "xwd:" + xwdPath, renderedPath, "null:"})), 0);
}

}  // namespace
