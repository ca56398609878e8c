// An element host in a dialog on a real X server: a fill, three buttons and
// a line laid out by an element box. "xdotool key Tab Tab Right" moves the
// focus as the same keys sent straight to an unattached copy of the tree
// do, and the window on the server looks exactly as the layer rendered it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "PumpUntil.h"
#include "ScratchFolder.h"
#include "XFocus.h"
#include "Xvfb.h"
#include "platform/DialogTemplate.h"
#include "platform/OffscreenDisplay.h"
#include "platform/WindowInput.h"
#include "platform/X11Display.h"
#include "ui/control/LpcWindowClass.h"
#include "ui/element/ButtonElement.h"
#include "ui/element/ElementHost.h"
#include "ui/element/ElementLayoutBox.h"
#include "ui/element/FillElements.h"
#include "ui/window/WindowBase.h"

namespace {

constexpr int32_t kHostId = 100;

// Builds the same small tree whether it is attached to a dialog or stands alone, and counts the
// key presses so the test can tell when the last one has been handled.
class LDemoHost : public LElementDialogHost {
 public:
  void Init() override {
    background = 0x303030;
    // The elements get empty rectangles because the layout box assigns their places later, in
    // Relayout.
    if (LElement* band = AddChild(new LColorFillElement(this, 10, LFloatRect{}))) band->background = 0x7A4A20;
    CreateButtonElement(this, 1, LFloatRect{}, u"One");
    CreateButtonElement(this, 2, LFloatRect{}, u"Two");
    CreateButtonElement(this, 3, LFloatRect{}, u"Three");
    AddChild(new LLineElement(this, 11, LFloatRect{}));
    box.InitForElement(this);
    // The outer box holds one nested box, whose rows are the band, the row of buttons and the
    // line, with gaps in between.
    LElementLayoutBox* inner = box.AddNestedBoxRow(8, 8, 8, 8);
    inner->AddFillElementCell(10, 0, 40);
    inner->EndRow();
    inner->AddGap(8);
    // The buttons in a box of their own, so they do not share the band's column.
    LElementLayoutBox* buttons = inner->AddNestedBoxCell();
    inner->EndRow();
    for (int32_t id = 1; id <= 3; ++id) {
      buttons->AddElementCell(id, 70, 26);
      buttons->AddFixedSpacer(6, 0);
    }
    // Takes up the width left over, so the buttons keep to the left.
    buttons->AddFillSpacer();
    buttons->EndRow();
    inner->AddGap(4);
    inner->AddFillElementCell(11, 0, 9);
    inner->EndRow();
  }
  void Relayout() override { box.ArrangeInRect(this, rect); }
  int32_t HandleKeyEvent(LElementEvent& event) override {
    const int32_t result = LElementDialogHost::HandleKeyEvent(event);
    // Counted after the base class has handled the key, so a count of 3 means the focus has
    // already moved. The present count noted here is the mark that a later repaint has to pass.
    if (event.code == kEvKeyDown && ++keyDowns == 3) presentsAtLastKey = PlatformX11PresentCount();
    return result;
  }
  int32_t FocusedId() {
    LElement* focused = ResolveElement(focusedHandle);
    // Gives -1 when no element, or just the root, has the focus, so it cannot be mistaken for one
    // of the ids.
    return IsNullOrRoot(focused) ? -1 : focused->id;
  }
  LElementLayoutBox box;
  int32_t keyDowns = 0;
  // Starts at the largest value, so no present count can exceed it before the third key has come.
  uint64_t presentsAtLastKey = ~uint64_t{0};
};

class LHostDialog : public LWindow {
 public:
  void OnInitDialog() override {
    host.AttachToDialog(this, kHostId);
    PlatformMoveWindow(host.control.hwnd, 0, 0, 360, 150, false);
    // The control's size fields are set by hand to match the moved window before OnSize is called.
    host.control.width = 360;
    host.control.height = 150;
    host.control.OnSize();
  }
  LDemoHost host;
};

// The result is the number of differing pixels, judged by three of their four bytes, or -1 when
// the buffers differ in length. Callers check for empty buffers first, as two of those count as
// equal.
int64_t Differing(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  if (a.size() != b.size()) return -1;
  int64_t count = 0;
  for (size_t i = 0; i < a.size(); i += 4) count += a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2];
  return count;
}

TEST(X11ElementHost, TabTabRightMovesTheFocusAsOffscreenAndShowsAsRendered) {
  // The offscreen script: the same keys straight to an unattached tree.
  LDemoHost offscreen;
  offscreen.Init();
  // 9 is Tab and 39 is the Right arrow, the same three keys that xdotool sends later.
  for (uint32_t key : {9u, 9u, 39u}) {
    LElementEvent event{kEvKeyDown, key, 0, 2};
    offscreen.HandleEvent(event);
  }
  const int32_t expected = offscreen.FocusedId();
  // The tree is closed once its focus has been read, and the id kept in expected is what the real
  // run must match.
  offscreen.Close();
  EXPECT_EQ(expected, 3);

  // The dialog's item is of this class, so it has to be registered before the dialog is created.
  RegisterLpcWindowClass();
  xvfb_test::LXvfb server;
  ASSERT_TRUE(server.Start()) << "Xvfb did not start (the tests need the xvfb package)";
  setenv("DISPLAY", server.Name().c_str(), 1);
  std::string error;
  ASSERT_TRUE(PlatformOpenX11Display(&error)) << error;
  ScratchFolder folder;
  const std::vector<LDialogTableItem> items = {
      {kLpcClassName, kHostId, u"", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, 0, 0, 10, 10}};
  // The table points into items, which therefore has to outlive the compile step below.
  const LDialogTable table{9301, WS_POPUP | WS_CAPTION | WS_VISIBLE, 0, 0, 0, 240, 80, u"Elements", 0, items.data(),
                           static_cast<int32_t>(items.size())};
  std::vector<uint8_t> bytes = PlatformCompileDialogTable(table);
  LHostDialog dialog;
  const PlatformWindow window = PlatformCreateDialogIndirectParam(bytes.data(), bytes.size(), 0, &WindowDialogProc,
                                                                  reinterpret_cast<int64_t>(&dialog));
  ASSERT_NE(window, 0u);
  PlatformSetWindowPos(window, 0, 40, 40, 360, 180, SWP_NOZORDER);
  PlatformSetActiveWindow(window);
  PlatformSetFocus(dialog.host.control.hwnd);
  // xdotool sends its keys to whichever window has the X focus, so they would be lost if sent
  // earlier. Either the dialog or the host control may hold it, and the xid test rejects a window
  // that is not on the server yet.
  EXPECT_TRUE(PumpDialogUntil(window, [&] {
    const uint64_t xid = PlatformX11WindowOf(window);
    const uint64_t focus = FocusedXWindow();
    return xid && PlatformX11PresentCount() > 0 && (focus == xid || focus == PlatformX11WindowOf(dialog.host.control.hwnd));
  })) << "the dialog never had the X focus: " << FocusedXWindow() << " " << PlatformX11WindowOf(window) << " "
      << PlatformX11WindowOf(dialog.host.control.hwnd) << " presents " << PlatformX11PresentCount();
  const pid_t keys = xvfb_test::SpawnTool({"xdotool", "key", "Tab", "Tab", "Right"});
  // Messages are pumped until the third key has been handled, and the tool's exit status is
  // collected afterwards.
  EXPECT_TRUE(PumpDialogUntil(window, [&] { return dialog.host.keyDowns >= 3; }));
  EXPECT_EQ(xvfb_test::WaitTool(keys), 0);
  // A present later than the one noted at the last key means that the moved focus has reached the
  // server; without this wait the capture could show the older picture.
  EXPECT_TRUE(PumpDialogUntil(window, [&] { return PlatformX11PresentCount() > dialog.host.presentsAtLastKey; }));
  // Read now, because the tree is closed before the checks are made.
  const int32_t focused = dialog.host.FocusedId();

  PlatformX11Sync();
  int shownW = 0, shownH = 0;
  const std::string xwdPath = folder.Native("elements.xwd");
  std::vector<uint8_t> shown = xvfb_test::Xwd(PlatformX11WindowOf(window), xwdPath, &shownW, &shownH);
  int32_t w = 0, h = 0;
  std::vector<uint8_t> rendered;
  if (PlatformWindowSurfaceSize(window, &w, &h)) {
    rendered.assign(static_cast<size_t>(w) * h * 4, 0);
    // Emptied on failure so that the check below reports a missing picture instead of comparing a
    // blank one.
    if (!PlatformCaptureWindow(window, rendered.data(), w, h)) rendered.clear();
  }
  // When the variable names a file, the capture is copied there, as the scratch copy is a
  // temporary one.
  if (const char* keep = std::getenv("RODUVIDO_KEEP_XWD"))
    std::filesystem::copy_file(xwdPath, keep, std::filesystem::copy_options::overwrite_existing);
  // The element tree is closed while its window still exists; the window, the display connection
  // and the server follow in that order.
  dialog.host.Close();
  PlatformDestroyWindow(window);
  PlatformX11Sync();
  PlatformCloseX11Display();
  unsetenv("DISPLAY");
  server.Stop();

  EXPECT_EQ(focused, expected);
  ASSERT_FALSE(shown.empty()) << "no xwd capture";
  ASSERT_FALSE(rendered.empty());
  EXPECT_EQ(shownW, w);
  EXPECT_EQ(shownH, h);
  EXPECT_EQ(Differing(shown, rendered), 0);
}

}  // namespace
