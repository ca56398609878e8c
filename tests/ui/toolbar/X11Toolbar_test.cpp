// The tabbed toolbar on a real X server and across processes: what the
// server shows equals the toolbar painted off-screen, an xdotool click on an
// item posts its command to the owner, and a second process reads back the
// Favorites the first one wrote.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ChildMode.h"
#include "ScratchFolder.h"
#include "ToolbarFixture.h"
#include "Xvfb.h"
#include "platform/KeyStore.h"
#include "platform/OffscreenDisplay.h"
#include "platform/WindowPaint.h"
#include "platform/X11Display.h"

#include <cairo.h>

namespace {

using namespace toolbar_test;

// Child: "read-toolbar-items <key store folder>" prints "Items".
int ReadItemsChild(const std::vector<std::string>& arguments) {
  // The exit codes tell the parent what failed: 2 for a missing folder argument, 3 for a value
  // that could not be read. The parent expects 0.
  if (arguments.empty()) return 2;
  // The store has to point at the parent's folder before the read, as this process shares no
  // memory with the one that wrote the value.
  SetKeyStoreFolderForTesting(kKeyRootCurrentUser, arguments[0].c_str());
  LStringW value;
  if (!ReadSettingStringAlloc(u"TabbedToolBar", u"Items", u"", &value)) return 3;
  // Printed without a line end, since the parent compares the whole output with the value.
  std::printf("%s", U8(value.c_str()).c_str());
  return 0;
}

const TestChildMode kModes[] = {{"read-toolbar-items", &ReadItemsChild}, {nullptr, nullptr}};
// The check runs while this constant is initialised, so a process started as a child gets to its
// mode ahead of the tests. The comma operator drops the result of the call and leaves true.
const bool kChildChecked = (RunTestChildModeIfAsked(kModes), true);

TEST_F(LBareToolbar, ASecondProcessReadsBackTheFavoritesTheFirstWrote) {
  ASSERT_TRUE(kChildChecked);
  AddFavorites();
  bar.AddToFavorites(2007);
  bar.AddToFavorites(2380);
  // The later addition stands first: 2007 and then 2380 give "2380,2007,".
  ASSERT_EQ(Items(), "2380,2007,");
  ScratchFolder out;
  const std::string path = out.Native("items.txt");
  const pid_t child = xvfb_test::SpawnTool({TestProgramPath(), "--test-child", "read-toolbar-items", keys.folder() + "/user"}, path);
  ASSERT_GT(child, 0);
  // The file is read only after the child has ended, when all its output is written.
  ASSERT_EQ(xvfb_test::WaitTool(child), 0);
  std::ifstream in(path);
  const std::string read((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(read, "2380,2007,");
}

// The owner dialog: once the server has the first present it captures the
// window, then clicks the item through xdotool; the posted command ends it.
class LToolbarOwner : public LOwner {
 public:
  void OnInitDialog() override {
    host.toolbar = &bar;
    host.Create(this, kTabs);
    host.AddFavoritesTab();
    bar.lookOverride = 0;
    PlatformSetWindowPos(hwnd, 0, 40, 40, 720, bar.GetHeight() + 20, SWP_NOZORDER);
    PlatformSetWindowPos(bar.hwnd, 0, 0, 0, 720, bar.GetHeight(), SWP_NOZORDER);
    // Timer 1 polls every 20 ms until something has been presented; the capture cannot be taken
    // here, before the window has been shown.
    PlatformSetWindowTimer(hwnd, 1, 20);
  }
  // Ends the dialog with 1 when the item's command arrives, 2 when the tab has no item 2004 and 3
  // when the guard timer fires. The test accepts only 1.
  int32_t DialogProc(uint32_t message, uint64_t wparam, int64_t lparam) override {
    if (message == WM_TIMER && wparam == 1 && PlatformX11PresentCount() > 0) {
      PlatformKillWindowTimer(hwnd, 1);
      // The capture reads what the server holds, so the requests still on their way have to be
      // carried out first.
      PlatformX11Sync();
      shown = xvfb_test::Xwd(PlatformX11WindowOf(hwnd), xwdPath, &shownW, &shownH);
      // The off-screen picture is painted within the same timer message as the capture and before
      // the click is sent, so the pointer cannot change the look of an item between the two.
      LCanvas canvas(bar.width, bar.height);
      bar.Draw(canvas.context);
      golden = canvas.Pixels();
      LToolbarItem* target = nullptr;
      for (LToolbarItem& item : bar.CurrentTab()->items)
        if (item.command == 2004) target = &item;
      if (!target) {
        PlatformEndDialog(hwnd, 2);
        return 1;
      }
      // A point inside the item in the bar's client coordinates, 4 pixels left of its middle and
      // 12 below its top. xdotool moves the pointer in screen coordinates, hence the conversion.
      LPoint p{target->x + target->width / 2 - 4, target->y + 12};
      PlatformClientToScreen(bar.hwnd, &p);
      helpers.push_back(xvfb_test::SpawnTool({"xdotool", "mousemove", std::to_string(p.x), std::to_string(p.y),
                                              "click", "1"}));
      // A guard only: a click that never arrives ends the run, failing.
      PlatformSetWindowTimer(hwnd, 2, 30000);
      return 1;
    }
    if (message == WM_TIMER && wparam == 2) {
      PlatformKillWindowTimer(hwnd, 2);
      PlatformEndDialog(hwnd, 3);
      return 1;
    }
    // The low 16 bits of wparam carry the command id; the high ones may hold a notification code
    // and are masked off.
    if (message == WM_COMMAND && (wparam & 0xFFFF) == 2004) {
      commands.push_back(2004);
      PlatformEndDialog(hwnd, 1);
      return 1;
    }
    return LOwner::DialogProc(message, wparam, lparam);
  }
  LTabbedToolbarHost host;
  LTabbedToolbar bar;
  std::string xwdPath;
  // The capture has four bytes per pixel and shownW pixels per row, while golden has one 32-bit
  // value per pixel and bar.width per row.
  std::vector<uint8_t> shown;
  std::vector<uint32_t> golden;
  int shownW = 0, shownH = 0;
  std::vector<pid_t> helpers;
};

TEST(X11Toolbar, TheServerShowsTheOffscreenPaintAndAClickPostsTheItemsCommand) {
  dialog_test::EnsureTestControls();
  RegisterSettingsStore();
  ScopedKeyStore keys;
  xvfb_test::LXvfb server;
  ASSERT_TRUE(server.Start()) << "Xvfb did not start (the tests need the xvfb package)";
  // DISPLAY has to name the new server before the display is opened below.
  setenv("DISPLAY", server.Name().c_str(), 1);
  std::string error;
  ASSERT_TRUE(PlatformOpenX11Display(&error)) << error;
  ScratchFolder folder;
  LToolbarOwner owner;
  owner.xwdPath = folder.Native("toolbar.xwd");
  LDialogTable table{0, WS_POPUP | WS_VISIBLE, 0, 0, 0, 480, 60, u"Toolbar", 0, nullptr, 0};
  const std::vector<uint8_t> bytes = PlatformCompileDialogTable(table);
  const int64_t result = PlatformDialogBoxIndirectParam(bytes.data(), bytes.size(), 0, &WindowDialogProc,
                                                        reinterpret_cast<int64_t>(&owner));
  // Collects the xdotool process and checks that it succeeded, while the server it talks to is
  // still running.
  for (pid_t helper : owner.helpers) EXPECT_EQ(xvfb_test::WaitTool(helper), 0);
  // The connection is closed before its server stops, and DISPLAY is removed so that later tests
  // in this process do not look for a server that is gone.
  PlatformCloseX11Display();
  unsetenv("DISPLAY");
  server.Stop();

  EXPECT_EQ(result, 1);
  EXPECT_EQ(owner.commands, (std::vector<int32_t>{2004}));
  ASSERT_FALSE(owner.shown.empty()) << "no xwd capture";
  const int32_t w = owner.bar.width, h = owner.bar.height;
  // The capture may be larger than the bar, as the dialog is 20 pixels taller; only the bar's area
  // at the top left is compared.
  ASSERT_GE(owner.shownW, w);
  ASSERT_GE(owner.shownH, h);
  int64_t differing = 0;
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) {
      const uint8_t* s = owner.shown.data() + (static_cast<size_t>(y) * owner.shownW + x) * 4;
      const uint32_t g = owner.golden[static_cast<size_t>(y) * w + x];
      // Compares blue, green and red and leaves out the fourth byte. For g = 0x336699 the capture
      // has to hold 0x99, 0x66, 0x33.
      differing += s[0] != (g & 0xFF) || s[1] != (g >> 8 & 0xFF) || s[2] != (g >> 16 & 0xFF);
    }
  }
  EXPECT_EQ(differing, 0);
  if (const char* dump = std::getenv("RODUVIDO_TOOLBAR_PNG")) {
    // Cairo uses the pixels of golden in place, so owner has to outlive the surface.
    cairo_surface_t* s = cairo_image_surface_create_for_data(reinterpret_cast<uint8_t*>(owner.golden.data()),
                                                             CAIRO_FORMAT_RGB24, w, h, w * 4);
    cairo_surface_write_to_png(s, dump);
    cairo_surface_destroy(s);
  }
}

}  // namespace
