/*
 * Exercises a window's menu bar: its place in the frame, hit tests, keys, mouse and owner drawing.
 * An open menu keeps the thread in a loop of its own, so input is queued as scripted steps that
 * run one by one whenever the thread would wait. Run queues the steps, turns the message loop
 * until they are used up, and returns the command ids that the window procedure stored in
 * LBarWindow. Positions in a menu count from 0, whereas ItemRect takes 0 for the whole bar and
 * counts titles from 1.
 */
#include <gtest/gtest.h>

#include <cairo.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "platform/Menu.h"
#include "platform/OffscreenDisplay.h"
#include "platform/WindowInput.h"

namespace {

// A top-level window whose procedure records commands, menu messages and
// the owner-drawn items it is asked to measure and draw, and answers
// WM_MENUCHAR for "z" with the bar's last item.
struct LBarWindow {
  // Links the static window procedure to the record of the running test, one for each thread. Proc
  // uses the pointer unchecked, so an LBarWindow has to exist before the window is created and
  // until it is destroyed. The fixture does this by holding it as a member.
  static LBarWindow*& Current() {
    static thread_local LBarWindow* current = nullptr;
    return current;
  }
  static int64_t Proc(PlatformWindow w, uint32_t message, uint64_t wparam, int64_t lparam) {
    LBarWindow* self = Current();
    switch (message) {
      case WM_COMMAND:
        self->commands.push_back(static_cast<uint32_t>(wparam & 0xFFFF));
        return 0;
      case WM_INITMENUPOPUP:
        self->popups.push_back(static_cast<PlatformMenu>(wparam));
        return 0;
      case WM_MENUCHAR:
        self->menuChars.push_back(static_cast<char16_t>(wparam & 0xFFFF));
        // The high word says what to do and the low word which item by position, so 2 means Help
        // on this bar. The 0 returned for other letters picks nothing.
        if ((wparam & 0xFFFF) == u'z') return (MNC_EXECUTE << 16) | 2;
        return 0;
      case WM_MEASUREITEM: {
        auto* mis = reinterpret_cast<LMeasureItemStruct*>(lparam);
        self->measured.push_back(mis->itemData);
        // The tests look for these two numbers again: 90 as the width of a title on the bar, 30 as
        // the height of an item in a popup.
        mis->itemWidth = 90;
        mis->itemHeight = 30;
        return 1;
      }
      case WM_DRAWITEM: {
        auto* dis = reinterpret_cast<LDrawItemStruct*>(lparam);
        self->drawn.push_back(dis->itemData);
        self->drawnRects.push_back(dis->rcItem);
        // Pure green, which the pixel check later looks for. It reads the same whether red or blue
        // comes first in the value.
        PlatformGdiObject green = PlatformCreateSolidBrush(0x00FF00);
        PlatformFillRect(dis->dc, dis->rcItem, green);
        PlatformDeleteObject(green);
        return 1;
      }
      default:
        return PlatformDefWindowProc(w, message, wparam, lparam);
    }
  }

  LBarWindow() {
    Current() = this;
    LWindowClass c;
    c.name = u"TestMenuBarWindow";
    c.proc = &Proc;
    c.background = 0x00FFFFFF;
    PlatformRegisterClass(c);  // harmless when registered before
  }
  ~LBarWindow() { Current() = nullptr; }

  std::vector<uint32_t> commands;
  std::vector<PlatformMenu> popups;
  std::vector<char16_t> menuChars;
  std::vector<uint64_t> measured, drawn;
  std::vector<LRect> drawnRects;
};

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

// Alt held while the letter is pressed.
void AltLetter(uint32_t vk) {
  // Alt has to come up last. Pressed and released with nothing in between, it would activate the
  // bar by itself.
  Key(VK_MENU, false);
  Press(vk);
  Key(VK_MENU, true);
}

// The pointer moves to the spot before the button goes down, so that the press lands on whatever
// is there. The coordinates are screen pixels, like the rectangles that ItemRect returns.
void ClickAt(LPoint at) {
  LInput in[3];
  for (LInput& i : in) {
    i.type = INPUT_MOUSE;
    i.dx = at.x;
    i.dy = at.y;
  }
  in[0].flags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
  in[1].flags = MOUSEEVENTF_LEFTDOWN | MOUSEEVENTF_ABSOLUTE;
  in[2].flags = MOUSEEVENTF_LEFTUP | MOUSEEVENTF_ABSOLUTE;
  PlatformSendInput(in, 3);
}

void Pump() {
  LWindowMessage m;
  while (PlatformPeekWindowMessage(&m, 0, 0, 0, true)) {
    // Stops at WM_QUIT and leaves whatever is queued behind it.
    if (m.message == WM_QUIT) break;
    PlatformTranslateMessage(m);
    PlatformDispatchWindowMessage(m);
  }
}

LPoint Middle(const LRect& r) { return {(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

// A bar "&File" (Open, a Recent submenu, a greyed Close), "&Edit" (Cut,
// Paste) and "&Help" (About) on a window that has the keyboard; the
// scripted steps run as its loop waits.
class MenuBars : public ::testing::Test {
 protected:
  void SetUp() override {
    // Virtual time starts before the window exists and stops after it is gone, so everything the
    // window does falls within it.
    PlatformStartVirtualTime();
    window = PlatformCreateWindow(0, u"TestMenuBarWindow", u"Bar", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 500,
                                  300, 0, 0, nullptr);
    PlatformSetActiveWindow(window);
    PlatformSetFocus(window);
    bar = PlatformCreateMenu();
    file = PlatformCreatePopupMenu();
    recent = PlatformCreatePopupMenu();
    edit = PlatformCreatePopupMenu();
    help = PlatformCreatePopupMenu();
    // The hundreds of an id tell the menu: 1 for File, 2 for Recent, 3 for Edit and 9 for Help. A
    // command in a result thus shows where it was chosen.
    PlatformAppendMenu(recent, MF_STRING, 201, u"&One");
    PlatformAppendMenu(file, MF_STRING, 101, u"&Open\tCtrl+O");
    // With MF_POPUP the submenu's handle takes the place of the command id.
    PlatformAppendMenu(file, MF_POPUP, recent, u"&Recent");
    PlatformAppendMenu(file, MF_STRING | MF_GRAYED, 103, u"&Close");
    PlatformAppendMenu(edit, MF_STRING, 301, u"Cu&t");
    PlatformAppendMenu(edit, MF_STRING, 302, u"&Paste");
    PlatformAppendMenu(help, MF_STRING, 901, u"&About");
    PlatformAppendMenu(bar, MF_POPUP, file, u"&File");
    PlatformAppendMenu(bar, MF_POPUP, edit, u"&Edit");
    PlatformAppendMenu(bar, MF_POPUP, help, u"&Help");
    LRect before;
    PlatformGetClientRect(window, &before);
    // Measured before the bar is attached, so that a test can work out how much height the bar
    // takes.
    clientHeightWithout = before.bottom;
    ASSERT_TRUE(PlatformSetMenu(window, bar));
    Pump();
  }
  void TearDown() override {
    // Steps left over from a failed test are dropped first, or the Pump below might run them
    // without a window.
    PlatformClearInputScript();
    PlatformDestroyWindow(window);  // and its menu
    Pump();
    PlatformStopVirtualTime();
  }
  // Runs the steps, each when the thread's loop would block, then pumps.
  std::vector<uint32_t> Run(const std::vector<std::function<void()>>& steps) {
    // Just the commands are cleared; popups and menuChars keep growing from one run to the next.
    rec.commands.clear();
    for (const auto& step : steps) PlatformScriptInput(step);
    // A step runs when this loop, or the loop of a menu opened by a dispatched message, has
    // nothing to do. The limit of 64 rounds lets a test end with a failure if steps remain.
    for (int i = 0; i < 64 && PlatformPendingInputSteps() > 0; ++i) {
      LWindowMessage m;
      if (!PlatformGetWindowMessage(&m)) break;
      PlatformTranslateMessage(m);
      PlatformDispatchWindowMessage(m);
    }
    Pump();
    return rec.commands;
  }
  LRect ItemRect(int32_t item) {
    LMenuBarInfo info;
    // Item 0 is the whole bar and the titles start at 1. The rectangle is in screen coordinates,
    // ready for ClickAt.
    EXPECT_TRUE(PlatformGetMenuBarInfo(window, OBJID_MENU, item, &info)) << item;
    return info.bar;
  }

  LBarWindow rec;
  PlatformWindow window = 0;
  PlatformMenu bar = 0, file = 0, recent = 0, edit = 0, help = 0;
  int32_t clientHeightWithout = 0;
};

TEST_F(MenuBars, TheBarTakesItsHeightFromTheClientAndAnswersHitTests) {
  EXPECT_EQ(PlatformGetMenu(window), bar);
  LRect client;
  PlatformGetClientRect(window, &client);
  EXPECT_EQ(client.bottom, clientHeightWithout - kMenuBarHeight);
  const LRect whole = ItemRect(0), first = ItemRect(1), second = ItemRect(2);
  EXPECT_EQ(whole.Height(), kMenuBarHeight);
  LPoint origin{0, 0};
  PlatformClientToScreen(window, &origin);
  // The client origin is turned into screen coordinates first, because the bar's rectangle is
  // given in those.
  EXPECT_EQ(whole.bottom, origin.y) << "the client area starts under the bar";
  EXPECT_EQ(first.right, second.left);
  EXPECT_GT(first.Width(), 20);
  LMenuBarInfo none;
  EXPECT_FALSE(PlatformGetMenuBarInfo(window, OBJID_MENU, 4, &none)) << "three items";
  struct LCase {
    LPoint at;
    int64_t part;
  };
  // The second point is on the empty stretch near the bar's right end, which still belongs to the
  // menu. The last two are five pixels above and below the bar.
  const LCase cases[] = {
      {Middle(first), HTMENU},
      {{whole.right - 3, whole.top + 2}, HTMENU},
      {{second.left + 5, whole.top - 5}, HTCAPTION},
      {{second.left + 5, whole.bottom + 5}, HTCLIENT},
  };
  for (const LCase& c : cases) {
    EXPECT_EQ(PlatformSendMessage(window, WM_NCHITTEST, 0, (static_cast<int64_t>(c.at.y) << 16) | c.at.x), c.part)
        << c.at.x << "," << c.at.y;
  }
  LRect adjusted{0, 0, 500, 300};
  PlatformAdjustWindowRectEx(&adjusted, WS_OVERLAPPEDWINDOW, true, 0);
  LRect w;
  PlatformGetWindowRect(window, &w);
  // Both sides are the height outside the client area: caption, borders and bar. The 300 was the
  // client height handed to the function, so subtracting it leaves the same parts.
  EXPECT_EQ(adjusted.Height() - 300, w.Height() - client.bottom) << "the same frame as AdjustWindowRectEx's";
  ASSERT_TRUE(PlatformSetMenu(window, 0));
  PlatformGetClientRect(window, &client);
  EXPECT_EQ(client.bottom, clientHeightWithout);
  // The bar is attached again because destroying the window in TearDown destroys the menu it has
  // at that time.
  PlatformSetMenu(window, bar);
}

TEST_F(MenuBars, KeysOpenTheBarAndChooseItsCommands) {
  struct LCase {
    const char* what;
    std::vector<std::function<void()>> steps;
    std::vector<uint32_t> commands;
  };
  // A menu opened by key starts on its first item, which explains the ids. In the F10 case one
  // Down opens Edit on Cut and the next moves to Paste, 302. In the submenu case Down reaches
  // Recent, Right and Left go in and out, and Up returns to Open, 101. For Z the window answers
  // with position 2, so Help opens and Enter chooses About, 901.
  const LCase cases[] = {
      {"Alt alone, Enter opens File, Enter chooses Open", {[] { Press(VK_MENU); }, [] { Press(VK_RETURN); },
                                                          [] { Press(VK_RETURN); }}, {101}},
      {"F10, Right to Edit, Down opens it, Down, Enter", {[] { Press(VK_F10); }, [] { Press(VK_RIGHT); },
                                                          [] { Press(VK_DOWN); }, [] { Press(VK_DOWN); },
                                                          [] { Press(VK_RETURN); }}, {302}},
      {"Alt+E opens Edit, the letter chooses", {[] { AltLetter('E'); }, [] { Press('T'); }}, {301}},
      {"Right past the last menu comes round to File", {[] { AltLetter('H'); }, [] { Press(VK_RIGHT); },
                                                         [] { Press(VK_RETURN); }}, {101}},
      {"Left from File goes round to Help", {[] { AltLetter('F'); }, [] { Press(VK_LEFT); },
                                             [] { Press(VK_RETURN); }}, {901}},
      {"into the submenu and out again", {[] { AltLetter('F'); }, [] { Press(VK_DOWN); }, [] { Press(VK_RIGHT); },
                                          [] { Press(VK_LEFT); }, [] { Press(VK_UP); }, [] { Press(VK_RETURN); }},
       {101}},
      {"Esc closes the menu, then the bar", {[] { AltLetter('F'); }, [] { Press(VK_ESCAPE); },
                                             [] { Press(VK_ESCAPE); }, [] { Press(VK_RETURN); }}, {}},
      {"Esc back to the bar, Right, Enter opens Edit", {[] { AltLetter('F'); }, [] { Press(VK_ESCAPE); },
                                                        [] { Press(VK_RIGHT); }, [] { Press(VK_RETURN); },
                                                        [] { Press(VK_RETURN); }}, {301}},
      {"a greyed item is not chosen", {[] { AltLetter('F'); }, [] { Press('C'); }, [] { Press(VK_ESCAPE); },
                                       [] { Press(VK_ESCAPE); }}, {}},
      {"a letter no item has asks the window, which picks Help", {[] { AltLetter('Z'); }, [] { Press(VK_RETURN); }},
       {901}},
  };
  for (const LCase& c : cases) {
    // The cases share one window, so each has to leave the bar closed or the next would start
    // inside a menu.
    EXPECT_EQ(Run(c.steps), c.commands) << c.what;
    EXPECT_EQ(PlatformPendingInputSteps(), 0) << c.what;
    // Used as a probe: it returns false when there is no open menu to end.
    EXPECT_FALSE(PlatformEndMenu()) << c.what << ": the loop is over";
  }
  // Run does not clear this list, so letters from the cases above are still in it.
  EXPECT_FALSE(rec.menuChars.empty());
}

TEST_F(MenuBars, TheMouseOpensMenusFromTheBarAndChoosesItems) {
  rec.popups.clear();
  const LRect fileTitle = ItemRect(1), editTitle = ItemRect(2);
  // The popup opens under its title; its items are placed once it is open.
  auto clickItem = [this](PlatformMenu menu, int32_t position) {
    // Returns a step instead of clicking at once, so the rectangle is looked up when the step
    // runs, after the one before it has opened the menu. The menu and position are captured by
    // value because clickItem has returned by then.
    return [this, menu, position] {
      LRect r;
      ASSERT_TRUE(PlatformGetMenuItemRect(menu, position, &r));
      ClickAt(Middle(r));
    };
  };
  EXPECT_EQ(Run({[&] { ClickAt(Middle(fileTitle)); }, clickItem(file, 0)}), (std::vector<uint32_t>{101}));
  EXPECT_EQ(rec.popups, (std::vector<PlatformMenu>{file}));
  EXPECT_EQ(Run({[&] { ClickAt(Middle(fileTitle)); },
                 [&] {
                   // A move with no button pressed. With File open, resting on Edit is enough to
                   // switch, and the next step finds Paste at position 1 of the Edit menu.
                   LInput move;
                   move.type = INPUT_MOUSE;
                   move.flags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
                   move.dx = Middle(editTitle).x;
                   move.dy = Middle(editTitle).y;
                   PlatformSendInput(&move, 1);
                 },
                 clickItem(edit, 1)}),
            (std::vector<uint32_t>{302}))
      << "moving along the bar opens the next menu";
  EXPECT_EQ(Run({[&] { ClickAt(Middle(fileTitle)); }, [&] { ClickAt(Middle(fileTitle)); }}), (std::vector<uint32_t>{}))
      << "a second click on the title closes it";
  // The click on the greyed Close chooses nothing and leaves the menu open. The point (5, 5) is
  // outside the window, which starts at (100, 100), and that click closes the menu.
  EXPECT_EQ(Run({[&] { ClickAt(Middle(fileTitle)); }, clickItem(file, 2), [] { ClickAt({5, 5}); }}),
            (std::vector<uint32_t>{}))
      << "greyed, then outside";
}

TEST_F(MenuBars, OwnerDrawnAndBitmapItemsAreMeasuredAndDrawn) {
  // The item data is the address of this array, not its text, so the checks below compare
  // pointers. Being static, it outlives the menus that refer to it.
  static const char16_t kData[] = u"owner";
  PlatformMenu tools = PlatformCreatePopupMenu();
  PlatformAppendMenu(tools, MF_OWNERDRAW, 401, kData);
  PlatformAppendMenu(tools, MF_STRING, 402, u"&Plain");
  PlatformAppendMenu(bar, MF_POPUP | MF_OWNERDRAW, tools, kData);
  // Position 3 here and ItemRect(4) below are the same title, because the bar's rectangles count
  // from 1.
  EXPECT_EQ(PlatformGetMenuItemData(bar, 3, MF_BYPOSITION), reinterpret_cast<uint64_t>(kData));
  // A 12 x 12 opaque red bitmap on Edit.
  uint8_t* bits = nullptr;
  PlatformGdiObject bitmap = PlatformCreateDibSection(12, 12, &bits);
  for (int32_t i = 0; i < 12 * 12; ++i) {
    // A pixel is four bytes in the order blue, green, red, alpha, so offsets 2 and 3 make it red
    // and opaque.
    bits[i * 4 + 2] = 0xFF;
    bits[i * 4 + 3] = 0xFF;
  }
  ASSERT_TRUE(PlatformSetMenuItemBitmap(bar, 1, MF_BYPOSITION, bitmap));
  // The bar was changed while attached, so it has to be drawn again before its sizes and pixels
  // are checked.
  PlatformDrawMenuBar(window);
  Pump();
  EXPECT_EQ(ItemRect(4).Width(), 90) << "the width the owner gave";
  ASSERT_FALSE(rec.drawn.empty());
  EXPECT_EQ(rec.drawn.back(), reinterpret_cast<uint64_t>(kData));
  int32_t w = 0, h = 0;
  ASSERT_TRUE(PlatformWindowSurfaceSize(window, &w, &h));
  std::vector<uint8_t> pixels(static_cast<size_t>(w) * h * 4);
  ASSERT_TRUE(PlatformCaptureWindow(window, pixels.data(), w, h));
  LRect wr;
  PlatformGetWindowRect(window, &wr);
  auto at = [&](LPoint screen) {
    // Turns a screen point into an offset in the captured image, whose rows are w * 4 bytes with
    // no padding. With the window at (100, 100), the point (110, 105) is at (5 * w + 10) * 4.
    const uint8_t* p = &pixels[(static_cast<size_t>(screen.y - wr.top) * w + (screen.x - wr.left)) * 4];
    return (static_cast<uint32_t>(p[2]) << 16) | (p[1] << 8) | p[0];
  };
  EXPECT_EQ(at(Middle(ItemRect(4))), 0x00FF00u) << "the owner's drawing";
  const LRect editTitle = ItemRect(2);
  // The bitmap begins 8 pixels inside the title, and 6 more reach the middle of its 12.
  EXPECT_EQ(at({editTitle.left + 8 + 6, (editTitle.top + editTitle.bottom) / 2}), 0xFF0000u) << "the bitmap";
  // A spot near the title's top right corner, away from both text and bitmap, shows the plain
  // background.
  EXPECT_EQ(at({editTitle.right - 2, editTitle.top + 3}), 0x404040u) << "the bar's face";
  const char* out = std::getenv("RODUVIDO_MENUBAR_PNG");
  if (out) PlatformSaveWindowScreenshot(window, out);
  // The owner-drawn menu opens, its owner-drawn item sized by the owner.
  rec.measured.clear();
  EXPECT_EQ(Run({[&] { ClickAt(Middle(ItemRect(4))); },
                 [&] {
                   LRect r;
                   ASSERT_TRUE(PlatformGetMenuItemRect(tools, 0, &r));
                   EXPECT_EQ(r.Height(), 30);
                   ClickAt(Middle(r));
                 }}),
            (std::vector<uint32_t>{401}));
  // The list was cleared after the bar had been laid out, so what is in it now was measured for
  // the popup.
  EXPECT_FALSE(rec.measured.empty());
}

TEST_F(MenuBars, AMenuOpenedFromTheBarIsWhatAScreenshotShows) {
  const char* out = std::getenv("RODUVIDO_MENUBAR_OPEN_PNG");
  if (!out) GTEST_SKIP() << "set RODUVIDO_MENUBAR_OPEN_PNG to look at it";
  Run({[] { AltLetter('F'); },
       [out, this] {
         LRect r;
         ASSERT_TRUE(PlatformGetMenuItemRect(file, 0, &r));
         // The picture has to be taken inside a step, while the menu is still open. Pumping first
         // lets the popup paint.
         Pump();
         PlatformSaveWindowScreenshot(window, out);
         // The popup is a window of its own, found here through a point on its first item, so it
         // gets a second picture.
         PlatformSaveWindowScreenshot(PlatformWindowFromPoint(Middle(r)), (std::string(out) + ".popup.png").c_str());
         // The first Esc closes the popup and the second leaves the bar, which lets Run finish.
         Press(VK_ESCAPE);
         Press(VK_ESCAPE);
       }});
}

}  // namespace
