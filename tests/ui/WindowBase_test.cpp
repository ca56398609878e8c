/*
 * Runs real dialogs and compares the order in which a window's hooks are called. LTestWindow
 * writes a line to its log for each hook, and the fixture creates dialogs from a table with the
 * object passed as the init parameter, which binds it to the window. Messages are then sent
 * directly, posted and pumped, or produced by scripted input. Creation itself already logs lines,
 * so tests interested in later messages clear the log first.
 */
#include "ui/window/WindowBase.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/OffscreenDisplay.h"
#include "platform/Resources.h"
#include "platform/WindowInput.h"
#include "platform/testing/DialogTestControls.h"

namespace {

using namespace dialog_test;

class LTestWindow : public LWindow {
 public:
  void OnInitDialog() override { seen.push_back("init"); }
  void OnUpdateControls() override { seen.push_back("update"); }
  // The flag tells whether the hook came while WM_INITDIALOG was still being handled, so a call
  // made too early shows up in the log.
  void OnFirstShow() override { seen.push_back(inInitDialog ? "first show inside init" : "first show"); }
  void OnDestroy() override { seen.push_back("destroy"); }
  bool OnOK() override {
    seen.push_back("ok");
    // The answer decides whether the dialog ends: true closes it, false keeps it open.
    return acceptOk;
  }
  void OnCommand(uint16_t id, uint32_t code) override { seen.push_back("command " + std::to_string(id) + " " + std::to_string(code)); }
  bool acceptOk = true;
  std::vector<std::string> seen;
};

constexpr uint32_t kChild = WS_CHILD | WS_VISIBLE;
const LDialogTableItem kItems[] = {
    {kEdit, 10, u"", kChild | WS_TABSTOP, 0, 7, 7, 100, 12},
    {kButton, IDOK, u"OK", kChild | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 7, 25, 50, 14},
    {kButton, IDCANCEL, u"Cancel", kChild | WS_TABSTOP, 0, 60, 25, 50, 14},
};
const LDialogTable kTable{9100, WS_POPUP | WS_VISIBLE | WS_CAPTION, 0, 0, 0, 120, 46, u"Base", 0, kItems, 3};

void Pump() {
  LWindowMessage m;
  while (PlatformPeekWindowMessage(&m, 0, 0, 0, true)) {
    PlatformTranslateMessage(m);
    PlatformDispatchWindowMessage(m);
  }
}

class WindowBase : public ::testing::Test {
 protected:
  // The table names the test control classes, so they must be registered before a dialog is
  // created.
  void SetUp() override { EnsureTestControls(); }
  // The last parameter acts as owner for a popup table and as parent for a child table.
  PlatformWindow Make(LWindowBase* object, const LDialogTable& table = kTable, PlatformWindow owner = 0) {
    std::vector<uint8_t> bytes = PlatformCompileDialogTable(table);
    PlatformWindow w = PlatformCreateDialogIndirectParam(bytes.data(), bytes.size(), owner, &WindowDialogProc,
                                                         reinterpret_cast<int64_t>(object));
    made.push_back(w);
    return w;
  }
  void TearDown() override {
    for (PlatformWindow w : made) PlatformDestroyWindow(w);
    Pump();
  }
  std::vector<PlatformWindow> made;
};

TEST_F(WindowBase, TheObjectIsBoundAtInitAndSeesItsFirstShowAfterwards) {
  LTestWindow window;
  PlatformWindow w = Make(&window);
  ASSERT_NE(w, 0u);
  EXPECT_EQ(window.hwnd, w);
  // Creation alone logs init and update. The first show is missing until the queue is pumped, so
  // it comes through a queued message.
  EXPECT_EQ(window.seen, (std::vector<std::string>{"init", "update"}));
  Pump();
  EXPECT_EQ(window.seen, (std::vector<std::string>{"init", "update", "first show"}));
  // Back at 0 once no message is being handled.
  EXPECT_EQ(CurrentWindowMessage, 0);
}

// Takes the command only for IDOK in the low word; other ids give 0 and go on to the window's own
// hooks.
int64_t TakeOk(LWindowBase*, LMessageArgs* args, LMessageHandlerData*) { return (args->wparam & 0xFFFF) == IDOK; }
int64_t Five(LWindowBase*, LMessageArgs*, LMessageHandlerData*) { return 5; }
int64_t One(LWindowBase*, LMessageArgs*, LMessageHandlerData*) { return 1; }
int64_t Seven(LWindowBase*, LMessageArgs*, LMessageHandlerData*) { return 7; }

TEST_F(WindowBase, HandlersComeBeforeTheOperations) {
  LTestWindow window;
  PlatformWindow w = Make(&window);
  window.seen.clear();
  window.AddMessageHandler(WM_COMMAND, &TakeOk, 0, 0, 0);
  PlatformSendMessage(w, WM_COMMAND, IDOK, 0);
  // With OK taken by the handler, OnOK is not asked and the window stays open, which the handle
  // check confirms.
  EXPECT_TRUE(window.seen.empty()) << "a handler taking IDOK keeps OnOK unasked";
  EXPECT_EQ(window.hwnd, w);

  struct LCase {
    std::vector<LMessageHandlerProc> handlers;
    int32_t result;
  };
  // Handlers in the order they are added, with the combined result. Five then One keeps 5, One
  // then Five keeps 1, and Five then Seven gives 7, so the result is not simply the first or the
  // last answer. Without handlers it is 0.
  const LCase cases[] = {{{&Five, &One}, 5}, {{&One, &Five}, 1}, {{&Five, &Seven}, 7}, {{}, 0}};
  // Handlers of earlier cases stay on the window, so each case uses a message number of its own.
  uint32_t message = WM_USER + 40;
  for (const LCase& c : cases) {
    for (LMessageHandlerProc h : c.handlers) window.AddMessageHandler(message, h, 0, 0, 0);
    EXPECT_EQ(window.DialogProc(message, 0, 0), c.result);
    ++message;
  }
}

TEST_F(WindowBase, RefusingOkKeepsTheWindowAndEndingRunsOnDestroyOnce) {
  LTestWindow window;
  window.acceptOk = false;
  PlatformWindow w = Make(&window);
  window.seen.clear();
  PlatformSendMessage(w, WM_COMMAND, IDOK, 0);
  // A refused OK is followed by an update of the controls, as after other commands.
  EXPECT_EQ(window.seen, (std::vector<std::string>{"ok", "update"}));
  EXPECT_TRUE(PlatformIsWindowVisible(w));
  window.acceptOk = true;
  window.seen.clear();
  PlatformSendMessage(w, WM_COMMAND, IDOK, 0);
  // An accepted OK goes straight to destroy without an update, and the object lets go of its
  // handle.
  EXPECT_EQ(window.seen, (std::vector<std::string>{"ok", "destroy"}));
  EXPECT_EQ(window.hwnd, 0u);
  PlatformDestroyWindow(w);
  EXPECT_EQ(window.seen, (std::vector<std::string>{"ok", "destroy"})) << "WM_DESTROY after End";
}

// Walks the linked list of handlers; an empty list gives 0.
int CountNodes(LWindowBase& window) {
  int n = 0;
  for (LMessageHandler* node = window.Handlers(); node; node = node->next) ++n;
  return n;
}

TEST_F(WindowBase, TheDarkNodesComeWithInitAndGoWithDisablingOrDestroying) {
  LTestWindow window;
  PlatformWindow w = Make(&window);
  EXPECT_EQ(CountNodes(window), 4) << "background and three control colours";
  window.DisableDarkTheme();
  EXPECT_EQ(CountNodes(window), 0);
  EXPECT_EQ(window.darkTheme, 0);
  LTestWindow again;
  // Called before the window exists, so it has no lasting effect: initialisation turns the theme
  // on again.
  again.DisableDarkTheme();
  PlatformWindow w2 = Make(&again);
  EXPECT_EQ(again.darkTheme, 1) << "the next WM_INITDIALOG themes the window again";
  EXPECT_EQ(CountNodes(again), 4);
  // The object outlives its window here, which allows its list to be checked after destruction.
  PlatformDestroyWindow(w2);
  EXPECT_EQ(CountNodes(again), 0);
  (void)w;
}

TEST_F(WindowBase, NotificationsMapToCommands) {
  LTestWindow window;
  PlatformWindow w = Make(&window);
  // Code 0x300 from item 10 becomes command 300 with code 0. Code 0x400 has no mapping and arrives
  // unchanged as item 10 with 1024.
  MapNotificationToCommand(&window, 10, 300, 0x300);
  window.seen.clear();
  PlatformSendMessage(w, WM_COMMAND, (uint64_t{0x300} << 16) | 10, 0);
  PlatformSendMessage(w, WM_COMMAND, (uint64_t{0x400} << 16) | 10, 0);
  EXPECT_EQ(window.seen, (std::vector<std::string>{"command 300 0", "update", "command 10 1024", "update"}));
}

int64_t ParentColours(PlatformWindow w, uint32_t m, uint64_t wp, int64_t lp) {
  // A made-up brush value that a real brush is not expected to have, so it shows who answered.
  if (m == WM_CTLCOLORDLG) return 0x1234;
  return PlatformDefWindowProc(w, m, wp, lp);
}

TEST_F(WindowBase, AChildDialogWithoutOwnerWearsItsParentsColours) {
  LWindowClass c;
  c.name = u"ColourParent";
  c.proc = &ParentColours;
  PlatformRegisterClass(c);
  PlatformWindow parent =
      PlatformCreateWindow(0, u"ColourParent", u"", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, 0, 0, nullptr);
  made.push_back(parent);
  LTestWindow child, owned;
  LDialogTable childTable = kTable;
  // The same controls, but as a child dialog; this style makes the window handed to Make its
  // parent.
  childTable.style = WS_CHILD | WS_VISIBLE | DS_CONTROL;
  PlatformWindow inner = Make(&child, childTable, parent);
  ASSERT_NE(inner, 0u);
  // The child passes the colour question to its parent and returns the parent's answer.
  EXPECT_EQ(PlatformSendMessage(inner, WM_CTLCOLORDLG, 0, 0), 0x1234);
  // The same window is passed again, but the popup style makes it an owner, so the question is not
  // passed on.
  PlatformWindow popup = Make(&owned, kTable, parent);
  const int64_t own = PlatformSendMessage(popup, WM_CTLCOLORDLG, 0, 0);
  EXPECT_NE(own, 0x1234) << "an owned window answers for itself, with its dark brush";
  EXPECT_NE(own, 0);
}

TEST_F(WindowBase, AResourceDialogClickedOnOkByScriptedInputGivesOne) {
  // Static, so a test repeated within one process adds the tables just once.
  static const bool added = PlatformAddDialogTables(&kTable, 1, nullptr);
  ASSERT_TRUE(added);
  PlatformStartVirtualTime();
  LTestWindow window;
  // DialogBoxParam returns only after the dialog has closed, so the click must be scripted
  // beforehand. The script looks for the button when it runs, with the dialog as the active
  // window.
  PlatformScriptInput([] {
    LRect r;
    PlatformGetWindowRect(PlatformGetDlgItem(PlatformGetActiveWindow(), IDOK), &r);
    LInput in[2];
    in[0].type = in[1].type = INPUT_MOUSE;
    // Four pixels inside the button's top left corner, in screen coordinates to go with the
    // absolute flag.
    in[0].dx = in[1].dx = r.left + 4;
    in[0].dy = in[1].dy = r.top + 4;
    in[0].flags = MOUSEEVENTF_LEFTDOWN | MOUSEEVENTF_ABSOLUTE;
    in[1].flags = MOUSEEVENTF_LEFTUP | MOUSEEVENTF_ABSOLUTE;
    // Press and release go out together, which makes a complete click.
    PlatformSendInput(in, 2);
  });
  // The result 1 is what OK gives; the log must end with destroy.
  EXPECT_EQ(PlatformDialogBoxParam(kTable.id, 0, &WindowDialogProc, reinterpret_cast<int64_t>(&window)), 1);
  EXPECT_EQ(window.seen.back(), "destroy");
  // Script and virtual clock are shared by the process, so both are put back for the tests that
  // follow.
  PlatformClearInputScript();
  PlatformStopVirtualTime();
}

}  // namespace
