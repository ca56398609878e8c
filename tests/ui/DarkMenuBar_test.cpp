/*
 * Tests the dark menu bar's subclass: how it chains to the procedure it replaced, how it answers
 * typed letters, and how it measures and paints its titles. Two windows with different procedures
 * write into one shared record, which is cleared before each test. Only the first window gets the
 * subclass and a menu in SetUp, leaving the second free for tests that install or refuse it.
 * Keyboard tests queue steps through Run, which feeds them to the message loop and returns the
 * commands that reached the first window.
 */
#include "ui/window/DarkMenuBar.h"

#include <gtest/gtest.h>
#include <cairo.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "platform/Menu.h"
#include "platform/OffscreenDisplay.h"
#include "platform/WindowInput.h"
#include "platform/WindowPaint.h"
#include "ui/window/MenuTable.h"

namespace {

// Two window classes whose procedures record what reaches them, so that a
// message passed on by the bar's subclass shows whose previous procedure
// it went to.
struct LRecorded {
  std::vector<uint32_t> commands;
  std::vector<char> procs;  // 'A' or 'B' per WM_USER seen
};
LRecorded& Recorded() {
  static LRecorded r;
  return r;
}

// Commands are recorded here and not in ProcB, so what Run returns comes from windows of the first
// class. The low word of wparam is the command id.
int64_t ProcA(PlatformWindow w, uint32_t message, uint64_t wparam, int64_t lparam) {
  if (message == WM_USER) Recorded().procs.push_back('A');
  if (message == WM_COMMAND) Recorded().commands.push_back(static_cast<uint32_t>(wparam & 0xFFFF));
  return PlatformDefWindowProc(w, message, wparam, lparam);
}
int64_t ProcB(PlatformWindow w, uint32_t message, uint64_t wparam, int64_t lparam) {
  if (message == WM_USER) Recorded().procs.push_back('B');
  return PlatformDefWindowProc(w, message, wparam, lparam);
}

void Key(uint32_t vk, bool up) {
  LInput in;
  in.virtualKey = vk;
  in.flags = up ? KEYEVENTF_KEYUP : 0;
  PlatformSendInput(&in, 1);
}
void Press(uint32_t vk) {
  Key(vk, false);
  Key(vk, true);
}

void Pump() {
  LWindowMessage m;
  while (PlatformPeekWindowMessage(&m, 0, 0, 0, true)) {
    if (m.message == WM_QUIT) break;
    PlatformTranslateMessage(m);
    PlatformDispatchWindowMessage(m);
  }
}

// An id of -1 with a text opens a submenu and -1 without one closes the innermost. Recent is
// therefore nested in File, and the bar holds File, Edit and Help at positions 0, 1 and 2.
const LMenuTableEntry kBar[] = {
    {-1, u"&File", -1}, {101, u"&Open", -1}, {-1, u"Recent", -1}, {201, u"One", -1}, {-1, nullptr, -1},
    {-1, nullptr, -1},  {-1, u"&Edit", -1},  {301, u"Cu&t", -1},  {-1, nullptr, -1}, {-1, u"&Help", -1},
    {901, u"&About", -1}, {-1, nullptr, -1}};

class DarkMenuBars : public ::testing::Test {
 protected:
  void SetUp() override {
    PlatformStartVirtualTime();
    Recorded() = {};
    for (auto [name, proc] : {std::pair{u"DarkBarTestA", &ProcA}, std::pair{u"DarkBarTestB", &ProcB}}) {
      LWindowClass c;
      c.name = name;
      c.proc = proc;
      c.background = 0x00FFFFFF;
      PlatformRegisterClass(c);
    }
    a = PlatformCreateWindow(0, u"DarkBarTestA", u"A", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 500, 300, 0, 0,
                             nullptr);
    b = PlatformCreateWindow(0, u"DarkBarTestB", u"B", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 150, 150, 300, 200, 0, 0,
                             nullptr);
    PlatformMenu bar = PlatformCreateMenu();
    int32_t cursor = 0;
    BuildMenuFromTable(bar, kBar, &cursor, static_cast<int32_t>(std::size(kBar)), nullptr, 0, false);
    // The subclass goes in before the menu is attached, so it is already there to handle the
    // owner-drawn titles.
    ASSERT_TRUE(InstallDarkMenuBar(a));
    ASSERT_TRUE(PlatformSetMenu(a, bar));
    PlatformSetActiveWindow(a);
    PlatformSetFocus(a);
    Pump();
  }
  void TearDown() override {
    PlatformClearInputScript();
    PlatformDestroyWindow(a);
    PlatformDestroyWindow(b);
    Pump();
    PlatformStopVirtualTime();
  }
  // Steps run as the message loop asks for input, so a later step can act on a menu that an
  // earlier one opened. The loop ends when no step is pending, or after 64 rounds. The commands
  // are returned as a copy, so the next Run can clear the record.
  std::vector<uint32_t> Run(const std::vector<std::function<void()>>& steps) {
    Recorded().commands.clear();
    for (const auto& step : steps) PlatformScriptInput(step);
    for (int i = 0; i < 64 && PlatformPendingInputSteps() > 0; ++i) {
      LWindowMessage m;
      if (!PlatformGetWindowMessage(&m)) break;
      PlatformTranslateMessage(m);
      PlatformDispatchWindowMessage(m);
    }
    Pump();
    return Recorded().commands;
  }
  PlatformWindow a = 0, b = 0;
};

TEST_F(DarkMenuBars, EachWindowKeepsItsOwnPreviousProcedure) {
  ASSERT_TRUE(InstallDarkMenuBar(b));
  // The second install must not save the subclass as its own previous procedure, or passing a
  // message on would call it again without end.
  EXPECT_TRUE(InstallDarkMenuBar(a)) << "a second install changes nothing";
  EXPECT_EQ(PlatformGetWindowLong(a, GWLP_WNDPROC), reinterpret_cast<int64_t>(&MenuBarWndProc));
  EXPECT_EQ(PlatformGetProp(a, kMenuBarOldProcProp), reinterpret_cast<int64_t>(&ProcA));
  EXPECT_EQ(PlatformGetProp(b, kMenuBarOldProcProp), reinterpret_cast<int64_t>(&ProcB));
  PlatformSendMessage(a, WM_USER, 0, 0);
  PlatformSendMessage(b, WM_USER, 0, 0);
  PlatformSendMessage(a, WM_USER, 0, 0);
  EXPECT_EQ(Recorded().procs, (std::vector<char>{'A', 'B', 'A'}));
}

TEST_F(DarkMenuBars, AWindowWhoseOldProcedureSlotIsTakenIsNotSubclassed) {
  // The value only has to occupy the property. The check below then shows that a refused install
  // leaves the window's procedure as it was.
  PlatformSetProp(b, kMenuBarOldProcProp, 1234);
  EXPECT_FALSE(InstallDarkMenuBar(b));
  EXPECT_EQ(PlatformGetWindowLong(b, GWLP_WNDPROC), reinterpret_cast<int64_t>(&ProcB));
  PlatformRemoveProp(b, kMenuBarOldProcProp);
}

TEST_F(DarkMenuBars, TypingALetterOpensTheOwnerDrawnMenuThatHasIt) {
  // The letter opens the submenu with its first item selected, so Return picks that item: 901 is
  // About under Help.
  EXPECT_EQ(Run({[] { Key(VK_MENU, false); Press('H'); Key(VK_MENU, true); }, [] { Press(VK_RETURN); }}),
            (std::vector<uint32_t>{901}))
      << "Alt+H opens &Help";
  EXPECT_EQ(Run({[] { Press(VK_MENU); }, [] { Press('H'); }, [] { Press(VK_RETURN); }}),
            (std::vector<uint32_t>{901}))
      << "h with the bar active opens &Help";
  EXPECT_EQ(Run({[] { Key(VK_MENU, false); Press('E'); Key(VK_MENU, true); }, [] { Press(VK_RETURN); }}),
            (std::vector<uint32_t>{301}));
  const PlatformMenu bar = PlatformGetMenu(a);
  // The reply holds the action in the high word and the item's position in the low word, here 2
  // for Help. A lowercase h matches the capital in the title, and a letter that no title has gives
  // 0.
  EXPECT_EQ(PlatformSendMessage(a, WM_MENUCHAR, u'h', static_cast<int64_t>(bar)), (MNC_EXECUTE << 16) | 2);
  EXPECT_EQ(PlatformSendMessage(a, WM_MENUCHAR, u'z', static_cast<int64_t>(bar)), 0);
}

TEST_F(DarkMenuBars, TitlesAreMeasuredInTheMenuFontAndDrawnOnTheDarkBar) {
  LMenuBarInfo file, edit;
  // Items count from 1 in this call, so 1 is File and 2 is Edit. Index 0, used further down,
  // stands for the whole bar.
  ASSERT_TRUE(PlatformGetMenuBarInfo(a, OBJID_MENU, 1, &file));
  ASSERT_TRUE(PlatformGetMenuBarInfo(a, OBJID_MENU, 2, &edit));
  EXPECT_GT(file.bar.Width(), 20);
  EXPECT_EQ(edit.bar.left, file.bar.right);
  // Only the bar's own titles are measured: another owner-drawn item's
  // data is not ours to read.
  LMeasureItemStruct other;
  other.itemData = 42;
  EXPECT_EQ(MenuBarWndProc(a, WM_MEASUREITEM, 0, reinterpret_cast<int64_t>(&other)),
            PlatformDefWindowProc(a, WM_MEASUREITEM, 0, reinterpret_cast<int64_t>(&other)));
  EXPECT_EQ(other.itemWidth, 0u);

  const std::string png = std::string(::testing::TempDir()) + "/darkbar.png";
  PlatformRedrawWindow(a, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW);
  Pump();
  ASSERT_TRUE(PlatformSaveWindowScreenshot(a, png.c_str()));
  cairo_surface_t* shot = cairo_image_surface_create_from_png(png.c_str());
  ASSERT_EQ(cairo_surface_status(shot), CAIRO_STATUS_SUCCESS);
  LRect w;
  PlatformGetWindowRect(a, &w);
  // Reads from shot, so it may be called only until the surface is destroyed. Its coordinates
  // count from the window's corner, hence the subtraction of w.left and w.top from screen
  // positions.
  auto pixel = [&](int32_t x, int32_t y) {
    const auto* row = cairo_image_surface_get_data(shot) + static_cast<ptrdiff_t>(y) * cairo_image_surface_get_stride(shot);
    return reinterpret_cast<const uint32_t*>(row)[x] & 0xFFFFFF;
  };
  EXPECT_EQ(pixel(file.bar.left - w.left + 1, file.bar.top - w.top + 2), kMenuBarFace);
  EXPECT_EQ(pixel(edit.bar.right - w.left + 30, file.bar.top - w.top + 2), kMenuBarFace);
  LMenuBarInfo band;
  ASSERT_TRUE(PlatformGetMenuBarInfo(a, OBJID_MENU, 0, &band));
  // The rectangle's bottom is exclusive, so the bar's last row, where the line is drawn, is one
  // above it.
  EXPECT_EQ(pixel(10, band.bar.bottom - w.top - 1), kMenuBarLine);
  cairo_surface_destroy(shot);
  // The popup exists only while the menu is open, so both pictures are taken inside a scripted
  // step. The popup is a window of its own, found from the centre of its first item. Two Escapes
  // then close the popup and leave the bar.
  if (const char* out = std::getenv("RODUVIDO_DARK_MENUBAR_PNG")) {
    Run({[] { Key(VK_MENU, false); Press('F'); Key(VK_MENU, true); },
         [&] {
           LRect r;
           ASSERT_TRUE(PlatformGetMenuItemRect(PlatformGetSubMenu(PlatformGetMenu(a), 0), 0, &r));
           Pump();
           PlatformSaveWindowScreenshot(a, out);
           PlatformSaveWindowScreenshot(PlatformWindowFromPoint({(r.left + r.right) / 2, (r.top + r.bottom) / 2}),
                                        (std::string(out) + ".popup.png").c_str());
           Press(VK_ESCAPE);
           Press(VK_ESCAPE);
         }});
  }
}

}  // namespace
