/*
 * Drives a caption toolbar through a real dialog window on the offscreen platform, checking what
 * it shows and which commands it sends. The fixture compiles a dialog table, creates the window,
 * installs the toolbar on it and then adds buttons; each test then resizes the window, injects
 * mouse input or sends hit-test messages. Input and resizing only take effect once the message
 * queue is pumped, so the helpers pump before returning. Frame modes are chosen by registering
 * fake system modules, which must be in place before the toolbar looks for them. The search box
 * tests use a recording double made through a factory.
 */
#include "ui/window/CaptionToolbar.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/Dialog.h"
#include "platform/ModuleBinder.h"
#include "platform/OffscreenDisplay.h"
#include "platform/WindowInput.h"
#include "platform/controls/Tooltip.h"
#include "platform/testing/DialogTestControls.h"
#include "ui/KeyInput.h"
#include "ui/window/FeatureSearchBox.h"
#include "ui/window/WindowBase.h"

namespace {

using namespace dialog_test;

class LCommandWindow : public LWindow {
 public:
  void OnCommand(uint16_t id, uint32_t) override { commands.push_back(id); }
  std::vector<int> commands;
};

// The frame has an icon, a sizing border and the minimise, maximise and close buttons, so the
// toolbar must share the caption with all of them.
constexpr uint32_t kFramed = WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX |
                             WS_MAXIMIZEBOX;
const LDialogTable kTable{9200, kFramed, 0, 10, 10, 400, 100, u"Captioned", 0, nullptr, 0};
// Command 1101 has no entry, which lets the tooltip test compare a button with a shortcut to one
// without. The fixture passes the entry count by hand, so a new row needs that number raised too.
constexpr LKeyTableEntry kShortcuts[] = {{kKeyCtrl | 'Z', 1100}, {kKeyCtrl | 'S', 1002}};

// Takes messages out of the queue until none are left and never blocks, so a test can go on as
// soon as everything pending is handled.
void Pump() {
  LWindowMessage m;
  while (PlatformPeekWindowMessage(&m, 0, 0, 0, true)) {
    PlatformTranslateMessage(m);
    PlatformDispatchWindowMessage(m);
  }
}

// Takes x and y as screen pixels and passes them on unscaled. Every call also moves the pointer,
// so a button flag acts at the given point, and flags of 0 make a plain move. Pumping at the end
// means the toolbar has reacted by the time the caller checks it.
void Mouse(int32_t x, int32_t y, uint32_t flags) {
  LInput in;
  in.type = INPUT_MOUSE;
  in.dx = x;
  in.dy = y;
  in.flags = flags | MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
  PlatformSendInput(&in, 1);
  Pump();
}

// The window is destroyed in TearDown while the toolbar and the window object are still alive,
// since both are members of the fixture.
class CaptionToolbar : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureTestControls();
    std::vector<uint8_t> bytes = PlatformCompileDialogTable(kTable);
    hwnd = PlatformCreateDialogIndirectParam(bytes.data(), bytes.size(), 0, &WindowDialogProc,
                                             reinterpret_cast<int64_t>(&window));
    ASSERT_NE(hwnd, 0u);
    toolbar.shortcuts = kShortcuts;
    toolbar.shortcutCount = 2;
    InstallCaptionToolbar(&toolbar, &window);
    AddCaptionButton(&toolbar, 2633, 1000, u"Create a new blank Roduvido project.");
    AddCaptionButton(&toolbar, 355, 1001, u"Load media files or a Roduvido project file");
    AddCaptionButton(&toolbar, 354, 1002, u"Save Project File");
    AddCaptionButton(&toolbar, 352, 1100, u"Undo");
    AddCaptionButton(&toolbar, 353, 1101, u"Redo");
    // Replaces the size and place given by the table. The left edge at 100 is what the click test
    // later compares against to show that the window did not move.
    Resize(700);
  }
  void TearDown() override {
    // The window covers y from 100 to 300, so this point lies outside it and the pointer is off
    // the toolbar before the window goes.
    Mouse(5, 1000, 0);
    if (PlatformIsWindow(hwnd)) PlatformDestroyWindow(hwnd);
    Pump();
  }
  // Only the width varies: the position stays at 100, 100 and the height at 200, so points worked
  // out from the top of the window hold at any width.
  void Resize(int32_t width) {
    PlatformMoveWindow(hwnd, 100, 100, width, 200, true);
    Pump();
  }
  LRect Rect() const {
    LRect r{};
    PlatformGetWindowRect(hwnd, &r);
    return r;
  }
  // Gives null for a command that was not added, and most callers use the result unchecked, so
  // pass only commands from SetUp or kOverflowCommand, which sits in the same list.
  LCaptionButton* Button(int32_t command) const {
    for (LCaptionButton* b = toolbar.buttons; b; b = b->next)
      if (b->command == command) return b;
    return nullptr;
  }
  // The screen point at the middle of a button.
  LPoint At(int32_t command) const {
    const LCaptionButton* b = Button(command);
    // A button's x counts from inside the side border, while its y counts from the window's top
    // edge, so only x needs the border added. With left 100, a side of 8 and a button at x 40 that
    // is 24 wide, the result is 100 + 8 + 40 + 12 = 160.
    const int32_t side = CaptionMeasuresOf(hwnd, toolbar.frameMode).side;
    return {Rect().left + side + b->x + b->width / 2, Rect().top + b->y + b->height / 2};
  }
  // Keeps the order of the button list, so comparing the result checks the order as well as the
  // set.
  std::vector<int32_t> Visible() const {
    std::vector<int32_t> out;
    for (LCaptionButton* b = toolbar.buttons; b; b = b->next)
      if (b->visible) out.push_back(b->command);
    return out;
  }
  LCommandWindow window;
  LCaptionToolbar toolbar;
  PlatformWindow hwnd = 0;
};

// At 700 pixels there is room for all five buttons. The overflow button has already been added to
// the list but stays invisible, which is why it is missing from the expected commands.
TEST_F(CaptionToolbar, WideEnoughEveryButtonShowsAndTheOverflowButtonDoesNot) {
  EXPECT_EQ(toolbar.frameMode, 4) << "no theme library here";
  ASSERT_TRUE(toolbar.overflowAdded);
  EXPECT_EQ(Visible(), (std::vector<int32_t>{1000, 1001, 1002, 1100, 1101}));
  EXPECT_EQ(Button(1000)->width, Button(1000)->height);
  // The window property leads from a window handle back to its toolbar; the height test relies on
  // a window without it giving 0.
  EXPECT_EQ(PlatformGetProp(hwnd, u"CaptionToolbar"), reinterpret_cast<int64_t>(&toolbar));
}

TEST_F(CaptionToolbar, NarrowingHidesButtonsFromTheRightAndTheOverflowMenuListsThem) {
  // Disabled before the menu is built, so that the menu can be checked for carrying the state over
  // as a greyed item.
  SetCaptionButtonEnabled(&toolbar, 1101, false);
  // Shrinks in steps of 10 so the test does not depend on exact button widths. The floor of 150
  // ends the loops after at most 55 steps if a button never hides, and the assertions after them
  // then fail.
  int32_t width = 700;
  while (Button(1101)->visible && width > 150) Resize(width -= 10);
  ASSERT_FALSE(Button(1101)->visible);
  while (Button(1002)->visible && width > 150) Resize(width -= 10);
  const std::vector<int32_t> visible = Visible();
  ASSERT_FALSE(Button(1002)->visible);
  EXPECT_FALSE(Button(1100)->visible) << "hidden from the right";
  EXPECT_TRUE(Button(kOverflowCommand)->visible);
  // The menu is built anew from the buttons hidden at this width, and the test destroys it when
  // done.
  PlatformMenu menu = toolbar.BuildHiddenMenu();
  ASSERT_NE(menu, 0u);
  std::vector<int32_t> listed;
  // Reading the ids by position checks their order too: the hidden buttons keep their left to
  // right order.
  for (int32_t i = 0; i < PlatformGetMenuItemCount(menu); ++i) listed.push_back(PlatformGetMenuItemID(menu, i));
  EXPECT_EQ(listed, (std::vector<int32_t>{1002, 1100, 1101}));
  EXPECT_EQ(PlatformGetMenuState(menu, 1101, MF_BYCOMMAND) & MF_GRAYED, MF_GRAYED);
  EXPECT_EQ(PlatformGetMenuState(menu, 1100, MF_BYCOMMAND) & MF_GRAYED, 0u);
  char16_t text[64] = {};
  PlatformGetMenuString(menu, 1100, text, 64, MF_BYCOMMAND);
  // The menu shows the plain text, while the tooltip for the same button adds the shortcut.
  EXPECT_EQ(std::u16string(text), u"Undo");
  PlatformDestroyMenu(menu);
}

TEST_F(CaptionToolbar, IconAndButtonsAnswerMenuTheRestOfTheCaptionDrags) {
  const LRect r = Rect();
  // Packs the point as WM_NCHITTEST expects it, with y in the high word and x in the low one. For
  // the icon at 114, 118 that is 118 * 65536 + 114 = 7733362. The mask keeps the sign bits of a
  // negative x out of y.
  auto hit = [&](int32_t x, int32_t y) {
    return PlatformSendMessage(hwnd, WM_NCHITTEST, 0, (static_cast<int64_t>(y) << 16) | (x & 0xFFFF));
  };
  EXPECT_EQ(hit(r.left + 14, r.top + 18), HTMENU) << "the icon";
  const LPoint undo = At(1100);
  EXPECT_EQ(hit(undo.x, undo.y), HTMENU);
  // In a 700 pixel window, 400 lies to the right of the five buttons and to the left of the
  // frame's own, so it is bare caption.
  EXPECT_EQ(hit(r.left + 400, r.top + 18), HTCAPTION);
  EXPECT_EQ(hit(r.right - 14, r.top + 18), HTCLOSE) << "the frame's own buttons stay";
  // Halfway down the 200 pixel window is well below the caption.
  EXPECT_EQ(hit(r.left + 200, r.top + 100), HTCLIENT);
}

TEST_F(CaptionToolbar, TooltipsNameTheShortcutAndClicksSendTheCommandUnlessDisabled) {
  LPoint undo = At(1100);
  Mouse(undo.x, undo.y, 0);
  // The tip is the button's text followed by the key found for command 1100 in kShortcuts.
  EXPECT_EQ(toolbar.ShownTooltip(), u"Undo (Ctrl+Z)");
  EXPECT_TRUE(Button(1100)->hot);
  LPoint redo = At(1101);
  Mouse(redo.x, redo.y, 0);
  EXPECT_EQ(toolbar.ShownTooltip(), u"Redo") << "no shortcut: the plain text";
  EXPECT_FALSE(Button(1100)->hot) << "the other button is cleared";
  // The command must come from a press and a release on the same button. The press alone only
  // marks the button, and the command is checked after the release.
  Mouse(undo.x, undo.y, MOUSEEVENTF_LEFTDOWN);
  EXPECT_TRUE(Button(1100)->pressed);
  Mouse(undo.x, undo.y, MOUSEEVENTF_LEFTUP);
  EXPECT_EQ(window.commands, (std::vector<int>{1100}));
  EXPECT_EQ(Rect().left, 100) << "a click on a button never drags the window";
  SetCaptionButtonEnabled(&toolbar, 1101, false);
  Mouse(redo.x, redo.y, MOUSEEVENTF_LEFTDOWN);
  Mouse(redo.x, redo.y, MOUSEEVENTF_LEFTUP);
  // The list still holds only the earlier Undo click, so the disabled Redo button added nothing.
  EXPECT_EQ(window.commands, (std::vector<int>{1100}));
  // Leaving the frame clears the hot button and the tooltip.
  Mouse(undo.x, undo.y, 0);
  EXPECT_TRUE(Button(1100)->hot);
  Mouse(Rect().left + 200, Rect().top + 100, 0);
  EXPECT_FALSE(Button(1100)->hot);
  EXPECT_TRUE(toolbar.ShownTooltip().empty());
}

TEST_F(CaptionToolbar, TheHotButtonGetsItsTipAfterTheDelayAndLosesItWithTheButton) {
  // With virtual time the tip's delay passes only when the test advances it, so the hidden and the
  // shown state can both be checked without a real wait.
  PlatformStartVirtualTime();
  const LPoint undo = At(1100);
  Mouse(undo.x, undo.y, 0);
  // The tip window exists as soon as the button is hot, but it is not yet visible.
  const PlatformWindow tip = toolbar.TooltipWindow();
  ASSERT_NE(tip, 0u);
  Mouse(undo.x + 1, undo.y, 0);
  EXPECT_FALSE(PlatformIsWindowVisible(tip)) << "the tip waits for the pointer to rest";
  // Advancing the clock makes the timer due, and the pump then delivers its message; without the
  // pump the tip would still be hidden.
  PlatformAdvanceVirtualTime(kTooltipInitialMs);
  Pump();
  ASSERT_TRUE(PlatformIsWindowVisible(tip));
  char16_t text[64] = {};
  LToolInfo current;
  // The tooltip writes its text into memory supplied by the caller, so the buffer and its size
  // must be set before the message is sent.
  current.textBuffer = text;
  current.textBufferSize = 64;
  EXPECT_EQ(PlatformSendMessage(tip, TTM_GETCURRENTTOOLW, 0, reinterpret_cast<int64_t>(&current)), 1);
  EXPECT_EQ(std::u16string(text), u"Undo (Ctrl+Z)");
  LRect r{};
  PlatformGetWindowRect(tip, &r);
  EXPECT_GT(r.top, undo.y) << "below the pointer";
  if (const char* dir = std::getenv("RODUVIDO_SHOTS"))
    PlatformSaveWindowScreenshot(tip, (std::string(dir) + "/caption-tip.png").c_str());
  // A disabled button removes the tip window; so does leaving the buttons.
  SetCaptionButtonEnabled(&toolbar, 1101, false);
  const LPoint redo = At(1101);
  Mouse(redo.x, redo.y, 0);
  EXPECT_EQ(toolbar.TooltipWindow(), 0u);
  // The old handle must be dead, not just hidden. Hovering over Undo again then yields a tip
  // window once more.
  EXPECT_FALSE(PlatformIsWindow(tip));
  Mouse(undo.x, undo.y, 0);
  EXPECT_NE(toolbar.TooltipWindow(), 0u);
  Mouse(Rect().left + 200, Rect().top + 100, 0);
  EXPECT_EQ(toolbar.TooltipWindow(), 0u);
  PlatformStopVirtualTime();
}

// A window manager that composes: the caption moves into the client area.
int32_t Composed(int32_t* on) {
  *on = 1;
  // Zero is S_OK; whether composition is on travels through the pointer, not the return value.
  return 0;
}
// A nonzero handle means that a theme is open, and a call without a window gets none.
LThemeHandle OpenTheme(PlatformWindow w, const char16_t*) { return w ? 5 : 0; }
int32_t CloseTheme(LThemeHandle) { return 0; }
// Fills the UxTheme entries that have to be present but whose results this test does not look at.
int32_t Nothing() { return 0; }

// Goes through three frame modes in turn: 4 from the fixture with no modules, 1 with composition
// reported on, and 2 with only the theme library present.
TEST_F(CaptionToolbar, TheHeightCountsOnlyForACompositedCaption) {
  EXPECT_EQ(GetCaptionToolbarHeight(hwnd), 0) << "classic frame";
  EXPECT_EQ(GetCaptionToolbarHeight(0), 0) << "no property";
  const LModuleEntry dwm[] = {{"DwmIsCompositionEnabled", reinterpret_cast<void*>(&Composed)}};
  // Registered before the second toolbar is installed, because installing is what settles its
  // frame mode. The fixture's toolbar was installed earlier, without the module.
  PlatformRegisterModule("dwmapi.dll", dwm, 1);
  {
    // The inner scope ends the composed toolbar and its window while the fake module is still
    // registered.
    LCommandWindow other;
    LCaptionToolbar composed;
    std::vector<uint8_t> bytes = PlatformCompileDialogTable(kTable);
    PlatformWindow w = PlatformCreateDialogIndirectParam(bytes.data(), bytes.size(), 0, &WindowDialogProc,
                                                         reinterpret_cast<int64_t>(&other));
    InstallCaptionToolbar(&composed, &other);
    EXPECT_EQ(composed.frameMode, 1);
    const LCaptionMeasures m = CaptionMeasuresOf(w, 1);
    // The height is the top border, 4 more pixels and the caption. With a border of 8 and a
    // caption of 23 it would be 35.
    EXPECT_EQ(GetCaptionToolbarHeight(w), m.top + 4 + m.caption);
    PlatformDestroyWindow(w);
  }
  // Composition has to be gone before the theme library is registered, so that the next toolbar
  // gets mode 2 and not mode 1.
  PlatformUnregisterModule("dwmapi.dll");
  auto other = reinterpret_cast<void*>(&Nothing);
  const LModuleEntry ux[] = {{"OpenThemeData", reinterpret_cast<void*>(&OpenTheme)},
                             {"CloseThemeData", reinterpret_cast<void*>(&CloseTheme)},
                             {"DrawThemeBackground", other},
                             {"GetThemeColor", other},
                             {"GetThemePartSize", other},
                             {"GetThemeBackgroundContentRect", other},
                             {"GetThemeFont", other}};
  PlatformRegisterModule("UxTheme.dll", ux, 7);
  LCaptionToolbar themed;
  // This toolbar is never installed. It only borrows the fixture's window to work out a frame
  // mode, and the pointer is taken back before the toolbar is destroyed.
  themed.window = &window;
  RefreshCaptionFrame(&themed);
  EXPECT_EQ(themed.frameMode, 2);
  themed.window = nullptr;
  PlatformUnregisterModule("UxTheme.dll");
}

// A search box that records what the toolbar hands it.
class LSearchBoxDouble : public LFeatureSearchBox {
 public:
  // The pointers kept here do not own anything. They dangle once the toolbar has destroyed its
  // box, so use them only while that toolbar lives.
  LSearchBoxDouble() { made.push_back(this); }
  ~LSearchBoxDouble() override { ++destroyed; }
  void Attach(LWindowBase* w, int32_t first, int32_t code, int32_t third) override {
    attachedTo = w;
    ids = {first, code, third};
  }
  // Leaves out the last 8 pixels on the right, and the right and bottom limits are exclusive. With
  // a rect from 340 to 490, x = 481 hits and x = 482 does not.
  bool HitTest(int32_t x, int32_t y) const override {
    return x >= rect.left && x < rect.right - 8 && y >= rect.top && y < rect.bottom;
  }
  // Only sets the armed flag. Nothing in this double clears it, so seeing it cleared after a
  // release shows that the caller's side did so.
  bool HandleMouseDown(int32_t x, int32_t y) override {
    if (!HitTest(x, y)) return false;
    armed = true;
    return true;
  }
  bool HandleMouseMove(int32_t x, int32_t y) override { return HitTest(x, y); }
  // The box gets its place only here, so nothing can hit it before the first paint. With a band
  // ending at 500 and no margin, it runs from 340 to 490.
  void Paint(_cairo*, const LRect& band, int32_t rightMargin) override {
    ++paints;
    rect = {band.right - rightMargin - 160, band.top + 2, band.right - rightMargin - 10, band.bottom - 2};
  }
  LWindowBase* attachedTo = nullptr;
  std::vector<int32_t> ids;
  int32_t paints = 0;
  // Static because the factory takes no arguments: it is the test's only way to reach a box that
  // the toolbar made. The values outlast a test, so a test resets them first.
  static inline std::vector<LSearchBoxDouble*> made;
  static inline int32_t destroyed = 0;
};

// The toolbar takes over the new box and deletes it, as the destroyed count shows.
LFeatureSearchBox* MakeSearchBoxDouble() { return new LSearchBoxDouble; }

TEST(CaptionSearchBox, TheBoxIsMadeAtInstallOfferedTheMouseFirstAndDestroyedWithTheToolbar) {
  EnsureTestControls();
  SetFeatureSearchBoxFactory(MakeSearchBoxDouble);
  LSearchBoxDouble::made.clear();
  LSearchBoxDouble::destroyed = 0;
  LCommandWindow window;
  std::vector<uint8_t> bytes = PlatformCompileDialogTable(kTable);
  PlatformWindow hwnd =
      PlatformCreateDialogIndirectParam(bytes.data(), bytes.size(), 0, &WindowDialogProc, reinterpret_cast<int64_t>(&window));
  ASSERT_NE(hwnd, 0u);
  {
    // The inner scope destroys the toolbar before the window, so the count after it shows the
    // toolbar releasing its box by itself.
    LCaptionToolbar toolbar;
    toolbar.withSearchBox = true;
    InstallCaptionToolbar(&toolbar, &window);
    // Cleared straight after installing: the box must already exist by now, and later toolbars do
    // not pick up this factory.
    SetFeatureSearchBoxFactory(nullptr);
    ASSERT_EQ(LSearchBoxDouble::made.size(), 1u);
    LSearchBoxDouble* box = LSearchBoxDouble::made[0];
    EXPECT_EQ(toolbar.searchBox, box);
    EXPECT_EQ(box->attachedTo, &window);
    EXPECT_EQ(box->ids, (std::vector<int32_t>{1000, 1001, 1002}));
    AddCaptionButton(&toolbar, 352, 1100, u"Undo");
    // Resizing brings on the paint that gives the box its rectangle, which all the points below
    // are worked out from.
    PlatformMoveWindow(hwnd, 100, 100, 700, 200, true);
    Pump();
    ASSERT_GT(box->paints, 0) << "painted with the band";
    ASSERT_GT(box->rect.right, box->rect.left);
    LRect r{};
    PlatformGetWindowRect(hwnd, &r);
    auto hit = [&](int32_t x, int32_t y) {
      return PlatformSendMessage(hwnd, WM_NCHITTEST, 0, (static_cast<int64_t>(y) << 16) | (x & 0xFFFF));
    };
    const int32_t boxY = r.top + (box->rect.top + box->rect.bottom) / 2;
    EXPECT_EQ(hit(r.left + box->rect.left + 20, boxY), HTMENU) << "a click in the box never drags the window";
    EXPECT_EQ(hit(r.left + box->rect.left - 40, boxY), HTCAPTION);
    // The double's HitTest ignores this flag, so the caption answer shows that the flag is checked
    // before the box's own hit test counts.
    box->hidden = true;
    EXPECT_EQ(hit(r.left + box->rect.left + 20, boxY), HTCAPTION) << "a hidden box takes no room";
    box->hidden = false;
    // A press in the box arms it and is not a button press; the release
    // there only disarms it.
    Mouse(r.left + box->rect.left + 20, boxY, MOUSEEVENTF_LEFTDOWN);
    EXPECT_TRUE(box->armed);
    Mouse(r.left + box->rect.left + 20, boxY, MOUSEEVENTF_LEFTUP);
    EXPECT_FALSE(box->armed);
    EXPECT_TRUE(window.commands.empty());
    Mouse(5, 1000, 0);
  }
  EXPECT_EQ(LSearchBoxDouble::destroyed, 1);
  PlatformDestroyWindow(hwnd);
  Pump();
}

// Asking for a search box is not enough: with no factory set, installing still succeeds and leaves
// the pointer null.
TEST(CaptionSearchBox, WithoutAFactoryThereIsNoBox) {
  EnsureTestControls();
  SetFeatureSearchBoxFactory(nullptr);
  LCommandWindow window;
  std::vector<uint8_t> bytes = PlatformCompileDialogTable(kTable);
  PlatformWindow hwnd =
      PlatformCreateDialogIndirectParam(bytes.data(), bytes.size(), 0, &WindowDialogProc, reinterpret_cast<int64_t>(&window));
  LCaptionToolbar toolbar;
  toolbar.withSearchBox = true;
  InstallCaptionToolbar(&toolbar, &window);
  EXPECT_EQ(toolbar.searchBox, nullptr);
  PlatformDestroyWindow(hwnd);
  Pump();
}

}  // namespace
