/*
 * Checks the window core: handles, stored values, properties, subclassing, message delivery,
 * hooks, the window tree and geometry. A test creates windows through a recorder, acts on them,
 * and compares return values and recorded messages with what it expects. Sent messages run the
 * window procedure at once, while posted ones wait for Pump or a message loop. Procedures and
 * hooks are plain functions that cannot capture anything, so they share state with their tests
 * through the g_ globals, which a test must set or clear before relying on them.
 */
#include "platform/Window.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/Thread.h"
#include "platform/testing/WindowRecorder.h"

namespace {

TEST(WindowHandles, StaleHandleResolvesToNothingAfterItsSlotIsReused) {
  LWindowRecorder recorder;
  PlatformWindow first = recorder.Create(0, 0, 0, 10, 10);
  ASSERT_NE(first, 0u);
  // A value the next window in this slot must not inherit.
  PlatformSetWindowLong(first, GWLP_USERDATA, 42);
  ASSERT_TRUE(PlatformDestroyWindow(first));
  PlatformWindow second = recorder.Create(0, 0, 0, 10, 10);
  ASSERT_NE(second, 0u);
  EXPECT_NE(first, second);
  // The low 32 bits name the slot and the rest tells its successive users apart, so the old and
  // new handles differ although the slot is the same.
  EXPECT_EQ(first & 0xFFFFFFFF, second & 0xFFFFFFFF) << "the slot is reused";
  EXPECT_FALSE(PlatformIsWindow(first));
  EXPECT_EQ(PlatformGetWindowLong(first, GWLP_USERDATA), 0);
  // The write through the old handle must not reach the new window either: its user data is
  // checked below to be 0, not 42 or 7.
  EXPECT_EQ(PlatformSetWindowLong(first, GWLP_USERDATA, 7), 0);
  EXPECT_FALSE(PlatformPostWindowMessage(first, WM_USER, 0, 0));
  EXPECT_EQ(PlatformGetWindowLong(second, GWLP_USERDATA), 0);
  EXPECT_FALSE(PlatformDestroyWindow(first));
  EXPECT_TRUE(PlatformIsWindow(second));
  PlatformDestroyWindow(second);
}

TEST(WindowLongs, FieldsExtraBytesAndDialogSlots) {
  LWindowRecorder recorder;
  PlatformWindow parent = recorder.Create(WS_OVERLAPPEDWINDOW, 0, 0, 100, 100);
  PlatformWindow child = recorder.Create(WS_CHILD | WS_TABSTOP, 1, 2, 3, 4, parent, 77);
  ASSERT_NE(child, 0u);
  EXPECT_EQ(PlatformGetWindowLong(child, GWLP_ID), 77);
  EXPECT_EQ(PlatformGetDlgItem(parent, 77), child);
  // Reads back exactly the style given at creation, with nothing added for a child.
  EXPECT_EQ(PlatformGetWindowLong(child, GWL_STYLE), static_cast<int64_t>(WS_CHILD | WS_TABSTOP));
  EXPECT_EQ(PlatformGetWindowLong(child, GWLP_HWNDPARENT), static_cast<int64_t>(parent));
  struct LCase {
    int32_t index;
    int64_t value;
  };
  // Setting returns the previous value, so the expected 0 shows that the slots start empty and
  // that none of these writes spills into another one. 0x123456789 does not fit in 32 bits, so it
  // would be cut if a slot were narrower than 64.
  for (LCase c : {LCase{GWLP_USERDATA, -5}, LCase{DWLP_MSGRESULT, 1}, LCase{DWLP_USER, 0x123456789},
                  LCase{DWLP_DLGPROC, 9}, LCase{40, 99}}) {
    EXPECT_EQ(PlatformSetWindowLong(child, c.index, c.value), 0) << c.index;
    EXPECT_EQ(PlatformGetWindowLong(child, c.index), c.value) << c.index;
  }
  // Past the extra bytes nothing is read or written.
  EXPECT_EQ(PlatformSetWindowLong(child, 41, 1), 0);
  EXPECT_EQ(PlatformGetWindowLong(child, 48), 0);
  EXPECT_EQ(PlatformGetWindowLong(child, -100), 0);
  PlatformSetWindowLong(child, GWL_EXSTYLE, WS_EX_CLIENTEDGE);
  EXPECT_EQ(PlatformGetWindowLong(child, GWL_EXSTYLE), static_cast<int64_t>(WS_EX_CLIENTEDGE));
  // One message for the one style change: storing user data and dialog slots above sent none.
  EXPECT_EQ(recorder.Count(child, WM_STYLECHANGED), 1);
  PlatformDestroyWindow(parent);
  EXPECT_FALSE(PlatformIsWindow(child)) << "children go with their parent";
}

TEST(WindowProperties, SetReplaceGetAndRemoveByNameWithoutCase) {
  LWindowRecorder recorder;
  PlatformWindow w = recorder.Create(0, 0, 0, 10, 10);
  EXPECT_TRUE(PlatformSetProp(w, u"OldWndProc", 11));
  EXPECT_TRUE(PlatformSetProp(w, u"CaptionToolbar", 22));
  // The same name in other case replaces the 11. Were it kept as a second entry, removing one
  // would leave the other behind and the lookup after the removal would not give 0.
  EXPECT_TRUE(PlatformSetProp(w, u"oldwndproc", 33));
  EXPECT_EQ(PlatformGetProp(w, u"OLDWNDPROC"), 33);
  EXPECT_EQ(PlatformRemoveProp(w, u"OldWndProc"), 33);
  EXPECT_EQ(PlatformGetProp(w, u"OldWndProc"), 0);
  EXPECT_EQ(PlatformGetProp(w, u"CaptionToolbar"), 22);
  EXPECT_FALSE(PlatformSetProp(w, u"", 1));
  PlatformDestroyWindow(w);
  // Properties go with the window, so the one never removed reads as 0 too.
  EXPECT_EQ(PlatformGetProp(w, u"CaptionToolbar"), 0);
}

// Three procedures that each remember the one they replaced.
std::vector<int> g_calls;
// Entry N belongs to Layer<N>. The geometry tests reuse entries 0 and 1 for their own procedures,
// so an entry holds good just for the test that filled it last.
PlatformWindowProc g_saved[3];
// A template because each layer must be a function of its own with its own saved entry. It notes
// itself before passing the message on, so g_calls lists the outermost layer first. Other messages
// are passed on without a note, as they would disturb the expected order.
template <int N>
int64_t Layer(PlatformWindow w, uint32_t m, uint64_t wp, int64_t lp) {
  if (m == WM_USER) g_calls.push_back(N);
  return PlatformCallWindowProc(g_saved[N], w, m, wp, lp);
}

TEST(WindowSubclassing, ThreeStackedProceduresUnwindInReverseOrder) {
  LWindowRecorder recorder;
  recorder.only = {WM_USER};
  PlatformWindow w = recorder.Create(0, 0, 0, 10, 10);
  auto original = reinterpret_cast<PlatformWindowProc>(PlatformGetWindowLong(w, GWLP_WNDPROC));
  PlatformWindowProc layers[3] = {&Layer<0>, &Layer<1>, &Layer<2>};
  for (int i = 0; i < 3; ++i) {
    // Setting the procedure returns the one it replaces: layer 0 saves the original, layer 1 saves
    // layer 0, and layer 2 saves layer 1.
    g_saved[i] = reinterpret_cast<PlatformWindowProc>(
        PlatformSetWindowLong(w, GWLP_WNDPROC, reinterpret_cast<int64_t>(layers[i])));
  }
  g_calls.clear();
  PlatformSendMessage(w, WM_USER, 0, 0);
  EXPECT_EQ(g_calls, (std::vector<int>{2, 1, 0}));
  // The original procedure is reached once, at the end of the chain.
  EXPECT_EQ(recorder.Count(w, WM_USER), 1);
  // Taken off from the top down, because a saved entry is right only while its own layer is
  // outermost. Putting g_saved[0] back first would drop all three layers at once.
  for (int i = 2; i >= 0; --i) {
    auto previous = PlatformSetWindowLong(w, GWLP_WNDPROC, reinterpret_cast<int64_t>(g_saved[i]));
    EXPECT_EQ(previous, reinterpret_cast<int64_t>(layers[i]));
  }
  EXPECT_EQ(PlatformGetWindowLong(w, GWLP_WNDPROC), reinterpret_cast<int64_t>(original));
  PlatformDestroyWindow(w);
}

// One function serves all the subclasses here, told apart by the id they were added with.
// PlatformDefSubclassProc passes on to the next older one and finally to the window procedure.
int64_t ChainLink(PlatformWindow w, uint32_t m, uint64_t wp, int64_t lp, uint64_t id, uint64_t) {
  if (m == WM_USER) g_calls.push_back(static_cast<int>(id));
  return PlatformDefSubclassProc(w, m, wp, lp);
}

TEST(WindowSubclassing, RemovingTheMiddleSubclassKeepsTheChain) {
  LWindowRecorder recorder;
  recorder.only = {WM_USER};
  PlatformWindow w = recorder.Create(0, 0, 0, 10, 10);
  for (uint64_t id = 1; id <= 3; ++id) ASSERT_TRUE(PlatformSetWindowSubclass(w, &ChainLink, id, 0));
  g_calls.clear();
  PlatformSendMessage(w, WM_USER, 0, 0);
  // The newest subclass is called first.
  EXPECT_EQ(g_calls, (std::vector<int>{3, 2, 1}));
  ASSERT_TRUE(PlatformRemoveWindowSubclass(w, &ChainLink, 2));
  g_calls.clear();
  PlatformSendMessage(w, WM_USER, 0, 0);
  EXPECT_EQ(g_calls, (std::vector<int>{3, 1}));
  EXPECT_EQ(recorder.Count(w, WM_USER), 2) << "the window procedure ends each chain";
  // Function and id together name a subclass, and this pair is already gone, so a second removal
  // fails without touching ids 1 and 3.
  EXPECT_FALSE(PlatformRemoveWindowSubclass(w, &ChainLink, 2));
  PlatformDestroyWindow(w);
}

// Atomic because the block may be freed on the posting thread as well as on the window's.
std::atomic<int> g_freed{0};
// Takes over the string whose address travels in lparam. It must run once for each message that is
// not delivered: twice would delete the string twice, and not at all would leak it.
void FreeCarried(const LPlatformMessage& m) {
  delete reinterpret_cast<std::string*>(m.lparam);
  g_freed++;
}

TEST(WindowPosting, PostToADestroyedWindowFailsAtOnceAndFreesWhatItCarries) {
  LWindowRecorder recorder;
  PlatformWindow w = recorder.Create(0, 0, 0, 10, 10);
  g_freed = 0;
  // Queued, then the window goes: the carried block is freed undelivered.
  ASSERT_TRUE(PlatformPostWindowMessageOwned(w, WM_USER, 0, reinterpret_cast<int64_t>(new std::string("a")),
                                             &FreeCarried));
  PlatformDestroyWindow(w);
  // Nothing was pumped, so the block was freed by the destruction itself.
  EXPECT_EQ(g_freed, 1);
  // Posted after: fails at once and frees, from another thread too.
  EXPECT_FALSE(PlatformPostWindowMessageOwned(w, WM_USER, 0, reinterpret_cast<int64_t>(new std::string("b")),
                                              &FreeCarried));
  std::thread poster([w] {
    PlatformPostWindowMessageOwned(w, WM_USER, 0, reinterpret_cast<int64_t>(new std::string("c")), &FreeCarried);
  });
  poster.join();
  // One each for a, b and c.
  EXPECT_EQ(g_freed, 3);
  LWindowRecorder::Pump();
  EXPECT_EQ(recorder.Count(w, WM_USER), 0);
}

TEST(WindowMessages, SendRunsOnlyOnTheOwningThreadAndPostsArriveFromAnyThread) {
  LWindowRecorder recorder;
  recorder.only = {WM_USER, WM_USER + 1};
  PlatformWindow w = recorder.Create(0, 0, 0, 10, 10);
  // Starts at -1 so that the 0 checked later must have come from the call.
  int64_t sentElsewhere = -1;
  std::thread other([&] {
    sentElsewhere = PlatformSendMessage(w, WM_USER, 0, 0);
    PlatformPostWindowMessage(w, WM_USER + 1, 5, 6);
  });
  // Joined before the checks: the thread writes sentElsewhere through a reference, and its post
  // has to be queued before pumping.
  other.join();
  EXPECT_EQ(sentElsewhere, 0);
  EXPECT_EQ(recorder.Count(w, WM_USER), 0) << "no cross-thread sends";
  LWindowRecorder::Pump();
  // Just the posted message arrives; the refused send was not put off and delivered later.
  ASSERT_EQ(recorder.messages.size(), 1u);
  EXPECT_EQ(recorder.messages[0].message, WM_USER + 1u);
  EXPECT_EQ(recorder.messages[0].wparam, 5u);
  PlatformDestroyWindow(w);
}

TEST(WindowMessages, RegisteredMessagesAreSharedByName) {
  uint32_t a = PlatformRegisterWindowMessage(u"RoduvidoTestMessage");
  // Registered numbers start at a fixed bound, which tells them from message numbers chosen by
  // hand.
  EXPECT_GE(a, kFirstRegisteredMessage);
  EXPECT_EQ(PlatformRegisterWindowMessage(u"roduvidotestmessage"), a);
  EXPECT_NE(PlatformRegisterWindowMessage(u"RoduvidoOtherMessage"), a);
  EXPECT_EQ(PlatformRegisterWindowMessage(u""), 0u);
}

TEST(WindowMessages, MessageOnlyWindowsTakePostsButStayOutOfTheTree) {
  LWindowRecorder recorder;
  recorder.only = {WM_USER};
  // WS_VISIBLE is asked for on purpose: under this parent the window must still not count as
  // visible or be found by its class.
  PlatformWindow w = recorder.Create(WS_VISIBLE, 0, 0, 10, 10, kWindowMessageOnly);
  ASSERT_NE(w, 0u);
  EXPECT_TRUE(PlatformIsMessageOnlyWindow(w));
  EXPECT_FALSE(PlatformIsWindowVisible(w));
  EXPECT_EQ(PlatformFindWindow(recorder.ClassName(), nullptr), 0u);
  // Joined at once, so the post is in the queue before Pump runs.
  std::thread([w] { PlatformPostWindowMessage(w, WM_USER, 1, 2); }).join();
  LWindowRecorder::Pump();
  EXPECT_EQ(recorder.Count(w, WM_USER), 1);
  PlatformDestroyWindow(w);
}

TEST(WindowMessages, QueuedMessagesArriveInOrderAndQuitEndsTheLoop) {
  LWindowRecorder recorder;
  recorder.only = {WM_USER, WM_USER + 1, WM_TIMER};
  PlatformWindow w = recorder.Create(0, 0, 0, 10, 10);
  PlatformPostWindowMessage(w, WM_USER, 0, 0);
  PlatformPostWindowMessage(w, WM_USER + 1, 0, 0);
  PlatformPostQuitMessage(3);
  LWindowMessage m;
  while (PlatformGetWindowMessage(&m)) PlatformDispatchWindowMessage(m);
  // The loop ends because taking WM_QUIT returns false, but m is filled in all the same and
  // carries the exit code in wparam.
  EXPECT_EQ(m.message, WM_QUIT);
  EXPECT_EQ(m.wparam, 3u);
  EXPECT_EQ(recorder.MessagesOf(w), (std::vector<uint32_t>{WM_USER, WM_USER + 1}));
  PlatformDestroyWindow(w);
}

TEST(WindowTree, DestroyOrderOwnedWindowsAndZOrder) {
  LWindowRecorder recorder;
  recorder.only = {WM_DESTROY, WM_NCDESTROY};
  PlatformWindow owner = recorder.Create(WS_OVERLAPPEDWINDOW, 0, 0, 200, 200);
  PlatformWindow a = recorder.Create(WS_CHILD, 0, 0, 10, 10, owner, 1);
  PlatformWindow b = recorder.Create(WS_CHILD, 0, 0, 10, 10, owner, 2);
  PlatformWindow grandchild = recorder.Create(WS_CHILD, 0, 0, 5, 5, a, 3);
  // Created with the child a as its parent, but a popup is owned by a top-level window, so the
  // owner is looked up from a.
  PlatformWindow popup = recorder.Create(WS_POPUP, 0, 0, 50, 50, a);
  EXPECT_EQ(PlatformGetWindow(popup, GW_OWNER), owner) << "the owner is the top-level window";
  EXPECT_EQ(PlatformGetAncestor(grandchild, GA_ROOT), owner);
  EXPECT_EQ(PlatformGetAncestor(grandchild, GA_PARENT), a);
  EXPECT_TRUE(PlatformIsChild(owner, grandchild));
  // Newest child on top; moving one to the bottom.
  EXPECT_EQ(PlatformGetWindow(owner, GW_CHILD), b);
  // The flags make the four zeros meaningless, so the call changes the stacking order and nothing
  // else.
  PlatformSetWindowPos(b, kWindowBottom, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  EXPECT_EQ(PlatformGetWindow(owner, GW_CHILD), a);
  EXPECT_EQ(PlatformGetWindow(a, GW_HWNDNEXT), b);
  std::vector<PlatformWindow> seen;
  PlatformEnumChildWindows(
      owner,
      [](PlatformWindow w, int64_t p) {
        // The callback cannot capture, so the list comes in through the parameter as an address.
        // Returning true keeps the enumeration going.
        reinterpret_cast<std::vector<PlatformWindow>*>(p)->push_back(w);
        return true;
      },
      reinterpret_cast<int64_t>(&seen));
  // Depth first and from the top of the stacking order: a, then what is inside a, then b.
  EXPECT_EQ(seen, (std::vector<PlatformWindow>{a, grandchild, b}));
  PlatformDestroyWindow(owner);
  for (PlatformWindow w : {owner, a, b, grandchild, popup}) EXPECT_FALSE(PlatformIsWindow(w));
  // Owned windows first; then the parent's WM_DESTROY before its children's,
  // and WM_NCDESTROY children first.
  std::vector<std::pair<PlatformWindow, uint32_t>> order;
  for (const LRecordedMessage& m : recorder.messages) order.emplace_back(m.window, m.message);
  // From the owner down, WM_DESTROY visits owner, a, grandchild, b, and WM_NCDESTROY comes back in
  // exactly the reverse order. The popup has received both messages before the owner gets its
  // first.
  std::vector<std::pair<PlatformWindow, uint32_t>> expected = {
      {popup, WM_DESTROY},        {popup, WM_NCDESTROY},    {owner, WM_DESTROY},   {a, WM_DESTROY},
      {grandchild, WM_DESTROY},   {b, WM_DESTROY},          {b, WM_NCDESTROY},     {grandchild, WM_NCDESTROY},
      {a, WM_NCDESTROY},          {owner, WM_NCDESTROY}};
  EXPECT_EQ(order, expected);
}

// A nonzero answer to HCBT_CREATEWND stops the window from being made; other codes get 0 and go
// ahead.
int64_t RefuseCreation(int32_t code, uint64_t, int64_t) { return code == HCBT_CREATEWND ? 1 : 0; }
std::vector<uint32_t> g_hooked;
int64_t SeeSent(int32_t, uint64_t, int64_t lparam) {
  g_hooked.push_back(reinterpret_cast<const LCallWndProcInfo*>(lparam)->message);
  return 0;
}

TEST(WindowHooks, CbtRefusesCreationAndCallWndProcSeesSentMessages) {
  LWindowRecorder recorder;
  uint64_t cbt = PlatformSetWindowsHook(WH_CBT, &RefuseCreation);
  EXPECT_EQ(recorder.Create(0, 0, 0, 10, 10), 0u);
  // Taken off before the next creation, which would be refused as well.
  PlatformUnhookWindowsHook(cbt);
  PlatformWindow w = recorder.Create(0, 0, 0, 10, 10);
  ASSERT_NE(w, 0u);
  g_hooked.clear();
  uint64_t seen = PlatformSetWindowsHook(WH_CALLWNDPROC, &SeeSent);
  PlatformSendMessage(w, WM_USER + 9, 0, 0);
  PlatformUnhookWindowsHook(seen);
  // Sent after the hook is gone, so it must be missing from the list below.
  PlatformSendMessage(w, WM_USER + 10, 0, 0);
  EXPECT_EQ(g_hooked, (std::vector<uint32_t>{WM_USER + 9}));
  PlatformDestroyWindow(w);
}

TEST(WindowGeometry, AdjustWindowRectForTheStandardFrames) {
  struct LCase {
    uint32_t style, exStyle;
    LRect expected;
  };
  // The expected rectangles surround a client area of 100 by 50. The standard frame adds 8 at the
  // left, right and bottom and 31 at the top, so 16 across and 39 down; a border adds 1 a side and
  // a client edge 2.
  const LCase cases[] = {
      {WS_OVERLAPPEDWINDOW, 0, {-8, -31, 108, 58}},
      {WS_CHILD, 0, {0, 0, 100, 50}},
      {WS_CHILD | WS_BORDER, 0, {-1, -1, 101, 51}},
      {WS_CHILD, WS_EX_CLIENTEDGE, {-2, -2, 102, 52}},
  };
  for (const LCase& c : cases) {
    LRect r{0, 0, 100, 50};
    PlatformAdjustWindowRectEx(&r, c.style, false, c.exStyle);
    EXPECT_EQ(r.left, c.expected.left);
    EXPECT_EQ(r.top, c.expected.top);
    EXPECT_EQ(r.right, c.expected.right);
    EXPECT_EQ(r.bottom, c.expected.bottom);
  }
}

// Changes the proposed position in place before passing it on, and the caller then uses the
// changed values: a width of 400 becomes 300. With SWP_NOSIZE set, cx carries no request and is
// left alone.
int64_t ClampWidth(PlatformWindow w, uint32_t m, uint64_t wp, int64_t lp) {
  if (m == WM_WINDOWPOSCHANGING) {
    auto* pos = reinterpret_cast<LWindowPos*>(lp);
    if (!(pos->flags & SWP_NOSIZE) && pos->cx > 300) pos->cx = 300;
  }
  return PlatformCallWindowProc(g_saved[0], w, m, wp, lp);
}

TEST(WindowGeometry, SetWindowPosShowAndMaximiseWithTheirMessages) {
  LWindowRecorder recorder;
  recorder.only = {WM_SIZE, WM_MOVE, WM_SHOWWINDOW};
  PlatformWindow w = recorder.Create(WS_OVERLAPPEDWINDOW, 10, 20, 200, 100);
  g_saved[0] = reinterpret_cast<PlatformWindowProc>(
      PlatformSetWindowLong(w, GWLP_WNDPROC, reinterpret_cast<int64_t>(&ClampWidth)));
  // The result tells whether the window was visible before the call, so the first is false and the
  // second true.
  EXPECT_FALSE(PlatformShowWindow(w, SW_SHOW));
  EXPECT_TRUE(PlatformShowWindow(w, SW_SHOW));
  EXPECT_TRUE(PlatformSetWindowPos(w, 0, 50, 60, 400, 150, SWP_NOZORDER));
  LRect r;
  PlatformGetWindowRect(w, &r);
  EXPECT_EQ(r.left, 50);
  EXPECT_EQ(r.Width(), 300) << "the procedure's change of WM_WINDOWPOSCHANGING counts";
  LRect client;
  PlatformGetClientRect(w, &client);
  // The frame takes 16 across and 39 down, leaving 284 by 111 of the 300 by 150 window.
  EXPECT_EQ(client.right, 300 - 16);
  EXPECT_EQ(client.bottom, 150 - 39);
  ASSERT_FALSE(recorder.messages.empty());
  EXPECT_EQ(recorder.messages.back().message, WM_SIZE);
  // The client height is in the high half and the width in the low half. WM_SIZE comes last, so it
  // follows the WM_MOVE of the same call.
  EXPECT_EQ(recorder.messages.back().lparam, (int64_t{150 - 39} << 16) | (300 - 16));
  PlatformShowWindow(w, SW_SHOWMAXIMIZED);
  PlatformGetWindowRect(w, &r);
  EXPECT_TRUE(PlatformIsZoomed(w));
  EXPECT_EQ(r.bottom, 1040) << "maximised to the work area";
  PlatformShowWindow(w, SW_RESTORE);
  PlatformGetWindowRect(w, &r);
  EXPECT_EQ(r.left, 50);
  EXPECT_FALSE(PlatformIsZoomed(w));
  LPlatformPlacement placement;
  ASSERT_TRUE(PlatformGetWindowPlacement(w, &placement));
  EXPECT_EQ(placement.showCommand, SW_SHOWNORMAL);
  PlatformShowWindow(w, SW_SHOWMAXIMIZED);
  ASSERT_TRUE(PlatformGetWindowPlacement(w, &placement));
  EXPECT_EQ(placement.showCommand, SW_SHOWMAXIMIZED);
  // While maximised, the placement reports the rectangle to go back to, not the one on the screen.
  EXPECT_EQ(placement.normal.left, 50) << "the restore rectangle survives maximising";
  placement.normal = {70, 80, 270, 180};
  placement.showCommand = SW_SHOWNORMAL;
  // One call both ends the maximised state and moves the window. The new width, 270 - 70 = 200, is
  // under the limit of ClampWidth and passes unchanged.
  ASSERT_TRUE(PlatformSetWindowPlacement(w, placement));
  PlatformGetWindowRect(w, &r);
  EXPECT_EQ(r.left, 70);
  EXPECT_EQ(r.Width(), 200);
  EXPECT_FALSE(PlatformIsZoomed(w));
  EXPECT_TRUE(PlatformShowWindow(w, SW_HIDE));
  EXPECT_FALSE(PlatformIsWindowVisible(w));
  // One for the first show and one for the hide. Showing a visible window again, maximising and
  // restoring add none.
  EXPECT_EQ(recorder.Count(w, WM_SHOWWINDOW), 2);
  PlatformDestroyWindow(w);
}

// A child that gives up a strip at its right while asked to.
int32_t g_strip = 0;
// The saved procedure runs first so that the rectangle already holds the usual client area; the
// strip is then cut from its right. With g_strip at 0 the answer is the usual one.
int64_t TakeStrip(PlatformWindow w, uint32_t m, uint64_t wp, int64_t lp) {
  const int64_t r = PlatformCallWindowProc(g_saved[1], w, m, wp, lp);
  if (m == WM_NCCALCSIZE && lp) reinterpret_cast<LRect*>(lp)->right -= g_strip;
  return r;
}

TEST(WindowGeometry, AChildsCalcSizeAnswerNarrowsItsClientUntilItsFrameChangesAgain) {
  LWindowRecorder recorder;
  recorder.only = {WM_SIZE};
  PlatformWindow parent = recorder.Create(WS_POPUP | WS_VISIBLE, 0, 0, 300, 200);
  PlatformWindow child = recorder.Create(WS_CHILD | WS_VISIBLE | WS_BORDER, 10, 10, 100, 50, parent, 7);
  g_saved[1] = reinterpret_cast<PlatformWindowProc>(
      PlatformSetWindowLong(child, GWLP_WNDPROC, reinterpret_cast<int64_t>(&TakeStrip)));
  // The steps depend on their order, since each starts from the client the one before left. The
  // border takes 1 a side, so the full client is 100 - 2 = 98 wide, and with the strip gone 98 -
  // 17 = 81.
  const struct {
    int32_t strip;
    uint32_t flags;
    int32_t width;  // of the client afterwards
    int sizes;      // WM_SIZE heard
  } steps[] = {
      {17, SWP_NOMOVE | SWP_NOSIZE, 98, 0},                     // not asked: nothing changes
      {17, SWP_NOMOVE | SWP_NOSIZE | SWP_FRAMECHANGED, 81, 1},  // asked: the strip goes
      {17, SWP_NOMOVE | SWP_NOSIZE | SWP_FRAMECHANGED, 81, 0},  // the same answer: no WM_SIZE
      {0, SWP_NOMOVE | SWP_NOSIZE, 81, 0},                      // kept until asked again
      {0, SWP_NOMOVE | SWP_NOSIZE | SWP_FRAMECHANGED, 98, 1},
  };
  for (const auto& s : steps) {
    // Set before the call, because TakeStrip reads it while the position is being changed.
    g_strip = s.strip;
    // Cleared so that the count of WM_SIZE covers this step alone.
    recorder.messages.clear();
    PlatformSetWindowPos(child, 0, 0, 0, 0, 0, SWP_NOZORDER | s.flags);
    LRect client;
    PlatformGetClientRect(child, &client);
    EXPECT_EQ(client.Width(), s.width) << "strip " << s.strip << " flags " << s.flags;
    EXPECT_EQ(recorder.Count(child, WM_SIZE), s.sizes) << "strip " << s.strip << " flags " << s.flags;
  }
  g_strip = 17;
  // Without SWP_NOSIZE the width really changes, and that alone makes the window ask again, with
  // no SWP_FRAMECHANGED: 120 - 2 - 17 = 101.
  PlatformSetWindowPos(child, 0, 0, 0, 120, 50, SWP_NOZORDER | SWP_NOMOVE);
  LRect client;
  PlatformGetClientRect(child, &client);
  EXPECT_EQ(client.Width(), 120 - 2 - 17) << "a child being sized is asked too";
  PlatformDestroyWindow(parent);
}

TEST(WindowGeometry, WindowFromPointFindsTheDeepestVisibleWindow) {
  LWindowRecorder recorder;
  PlatformWindow top = recorder.Create(WS_POPUP | WS_VISIBLE, 100, 100, 200, 200);
  PlatformWindow child = recorder.Create(WS_CHILD | WS_VISIBLE, 10, 10, 50, 50, top, 1);
  PlatformWindow hidden = recorder.Create(WS_CHILD, 100, 100, 50, 50, top, 2);
  PlatformWindow disabled = recorder.Create(WS_CHILD | WS_VISIBLE | WS_DISABLED, 10, 100, 50, 50, top, 3);
  // Children are placed relative to top at 100, 100, so on the screen the visible child covers 110
  // to 160, the hidden one 200 to 250, and the disabled one 110 to 160 across and 200 to 250 down.
  EXPECT_EQ(PlatformWindowFromPoint({115, 115}), child);
  EXPECT_EQ(PlatformWindowFromPoint({205, 205}), top) << "hidden children are not hit";
  EXPECT_EQ(PlatformWindowFromPoint({115, 205}), top) << "a disabled child gives its parent";
  // Left of and above top, where no window of this test lies.
  EXPECT_EQ(PlatformWindowFromPoint({50, 50}), 0u);
  LPoint p{0, 0};
  PlatformClientToScreen(child, &p);
  // The child's own origin on the screen is 100 + 10.
  EXPECT_EQ(p.x, 110);
  PlatformMapWindowPoints(child, top, &p, 1);
  (void)hidden;
  (void)disabled;
  PlatformDestroyWindow(top);
}

}  // namespace
