// The element host: resizes, key routing through its control (first press
// and repeats), dialog navigation with Tab and Escape, unit conversions
// without an owner, and the accessible name of its window.
#include <gtest/gtest.h>

#include "ElementDoubles.h"
#include "platform/WindowConstants.h"

namespace {

using namespace element_test;

// The control's size is set by hand and OnSize called directly, so no window is needed. The
// counters show that one size change causes one relayout and one repaint, not one for each
// dimension.
TEST(ElementHost, AResizeGivesTheSizeOneRelayoutAndOneRepaint) {
  LTestHost host;
  host.control.width = 320;
  host.control.height = 200;
  host.control.OnSize();
  EXPECT_EQ(host.rect.left, 0);
  EXPECT_EQ(host.rect.top, 0);
  EXPECT_EQ(host.rect.right, 320);
  EXPECT_EQ(host.rect.bottom, 200);
  EXPECT_EQ(host.relayouts, 1);
  EXPECT_EQ(host.invalidations, 1);
}

// Key 9 is Tab. The element with the focus is asked first, and only when it does not want the key
// does the host use it to move the focus.
TEST(ElementHost, TabReachesAnElementThatAsksForItElseMovesTheFocus) {
  LTestHost host;
  std::vector<std::string> log;
  LProbe* editor = host.AddProbe(1, {0, 0, 10, 10}, &log);
  LProbe* other = host.AddProbe(2, {0, 20, 10, 30}, &log);
  host.SetFocus(editor->handle, true);
  editor->wantsTab = true;
  EXPECT_EQ(host.Key(kEvKeyDown, 9), 1);
  // A log entry is the probe's id, a colon and the event code; 980C is a first key press.
  EXPECT_EQ(log, std::vector<std::string>{"1:980C"});
  EXPECT_EQ(host.focusedHandle, editor->handle);
  editor->wantsTab = false;
  // The log is emptied here and checked once at the end, which covers both the press that moved
  // the focus and the release after it: neither probe may see them.
  log.clear();
  EXPECT_EQ(host.Key(kEvKeyDown, 9), 1);
  EXPECT_EQ(host.focusedHandle, other->handle);
  EXPECT_EQ(host.Key(kEvKeyUp, 9), 1);  // the release is swallowed
  EXPECT_TRUE(log.empty());
}

// Messages go through WindowProc here, not through the host's Key helper, because the first press
// and the repeats are told apart by the message's lParam.
TEST(ElementHost, AHeldKeySendsAFirstPressThenRepeats) {
  LTestHost host;
  std::vector<std::string> log;
  LProbe* probe = host.AddProbe(1, {0, 0, 10, 10}, &log);
  host.SetFocus(probe->handle, true);
  host.control.WindowProc(0, WM_KEYDOWN, 'A', 1);
  // Bit 30 of a key message's lParam says that the key was already down. With it clear the press
  // is sent as 980C, with it set as 980E.
  host.control.WindowProc(0, WM_KEYDOWN, 'A', 1 | (int64_t{1} << 30));
  host.control.WindowProc(0, WM_KEYDOWN, 'A', 1 | (int64_t{1} << 30));
  host.control.WindowProc(0, WM_KEYUP, 'A', 1);
  EXPECT_EQ(log, (std::vector<std::string>{"1:980C", "1:980E", "1:980E", "1:980D"}));
}

// Key 27 is Escape. The host takes it in both cases and returns 1 even when the cancel is refused,
// so the focused element does not get the key as a substitute.
TEST(ElementHost, ARefusedEscapeStaysOpenAndReachesNoElement) {
  LTestHost host;
  std::vector<std::string> log;
  LProbe* probe = host.AddProbe(1, {0, 0, 10, 10}, &log);
  host.SetFocus(probe->handle, true);
  host.allowCancel = false;
  EXPECT_EQ(host.Key(kEvKeyDown, 27), 1);
  EXPECT_TRUE(host.ended.empty());
  EXPECT_TRUE(log.empty());
  host.allowCancel = true;
  host.Key(kEvKeyDown, 27);
  // The dialog ends with 2, the usual value of IDCANCEL.
  EXPECT_EQ(host.ended, std::vector<int32_t>{2});
}

// The element is told that the focus has gone, but the host keeps its handle. When the window gets
// the focus back, the same element still has it and no search for it is needed.
TEST(ElementHost, LosingTheWindowFocusTellsTheFocusedElementAndKeepsIt) {
  LTestHost host;
  std::vector<std::string> log;
  LProbe* probe = host.AddProbe(1, {0, 0, 10, 10}, &log);
  host.SetFocus(probe->handle, true);
  host.control.OnKillFocus();
  EXPECT_EQ(probe->focusLosses, 1);
  EXPECT_EQ(host.focusedHandle, probe->handle);
  host.control.OnSetFocus();  // regaining it sends nothing
  EXPECT_EQ(probe->focusLosses, 1);
}

// A plain LElementHost is used here because the test double brings its own units. With no owner to
// measure against, the conversions give 0 and a tooltip is dropped without creating one.
TEST(ElementHost, WithoutAnOwnerNothingIsConvertedOrShown) {
  LElementHost host;
  EXPECT_EQ(host.CharsToPixelsX(1), 0);
  EXPECT_EQ(host.LinesToPixelsY(1), 0);
  host.ShowTip(u"tip", 5, 5);
  EXPECT_EQ(host.tooltip.tip, 0u);
  // The pointer starts with a value that is not null, so the null found at the end must have been
  // written by the request.
  LWindow* owner = reinterpret_cast<LWindow*>(1);
  // The third field is the size of the result buffer. A pointer takes 8 bytes here, so a request
  // that offers 4 is refused with status 4.
  LElementRequest wrong{kReqGetOwnerWindow, reinterpret_cast<uint64_t>(&owner), 4, 2};
  host.HandleRequest(wrong);
  EXPECT_EQ(wrong.status, 4);
  LElementRequest right{kReqGetOwnerWindow, reinterpret_cast<uint64_t>(&owner), 8, 2};
  EXPECT_EQ(host.HandleRequest(right), 1);
  EXPECT_EQ(owner, nullptr);
  host.Close();
}

// Handles are copied out of the inner scope because the objects are gone after it. A handle whose
// slot was freed resolves to the shared null element and not to a null pointer, which is why the
// checks compare with GetNullElement.
TEST(ElementHost, AHostDestroyedWithoutClosingFreesItsChildrensSlots) {
  uint64_t child = 0, own = 0;
  {
    LElementHost host;
    own = host.handle;
    std::vector<std::string> log;
    child = host.AddChild(new LProbe(&host, 1, {0, 0, 5, 5}, &log))->handle;
    EXPECT_NE(ResolveElement(child), GetNullElement());
  }
  EXPECT_EQ(ResolveElement(child), GetNullElement());
  EXPECT_EQ(ResolveElement(own), GetNullElement());
}

// A window whose own procedure answers WM_GETOBJECT with 77.
int64_t PlainProc(PlatformWindow window, uint32_t message, uint64_t wparam, int64_t lparam) {
  // 77 is just a value that the accessibility code would not give, so an answer of 77 shows that
  // the message reached this procedure.
  if (message == WM_GETOBJECT) return 77;
  return PlatformDefWindowProc(window, message, wparam, lparam);
}

// Takes the place of the system's accessible object. Its fixed name makes it visible when the
// proxy forwards a question and when it answers by itself.
class LStandardDouble : public LStandardAccessible {
 public:
  int32_t GetName(int32_t, std::u16string* name) override {
    *name = u"window text";
    return kAccOk;
  }
  int32_t GetDescription(int32_t, std::u16string*) override { return kAccOk; }
  int32_t GetChildCount(int32_t* count) override {
    *count = 0;
    return kAccOk;
  }
};

// Follows one proxy from installation to close: the forwarded name first, then the host's own
// name, then the window message that hands the proxy out, and last the return to the window's own
// procedure.
TEST(ElementAccessibility, TheHostsNameAndTheClientRoleAnswerForTheWindow) {
  LWindowClass windowClass;
  windowClass.name = u"ElementAccessibilityTest";
  windowClass.proc = &PlainProc;
  PlatformRegisterClass(windowClass);
  PlatformWindow window =
      PlatformCreateWindow(0, u"ElementAccessibilityTest", u"", 0, 0, 0, 10, 10, kWindowMessageOnly, 0, nullptr);
  ASSERT_NE(window, 0u);
  LElementHost host;
  // From here until Close, WM_GETOBJECT passes the accessibility code before it reaches PlainProc.
  ASSERT_TRUE(InstallAccessibility(&host.accessibility, window));
  LAccessibleProxy* proxy = host.accessibility.proxy;
  proxy->standard = new LStandardDouble;

  std::u16string name;
  EXPECT_EQ(proxy->GetName(CHILDID_SELF, &name), kAccOk);
  EXPECT_EQ(name, u"window text");  // no name yet: the standard object's
  LElementRequest named{kReqSetAccessibleName, reinterpret_cast<uint64_t>(u"Export settings"), 0, 2};
  EXPECT_EQ(host.HandleRequest(named), 1);
  EXPECT_EQ(proxy->GetName(CHILDID_SELF, &name), kAccOk);
  EXPECT_EQ(name, u"Export settings");
  // Child id 3 gets the same name as the window itself; the host answers as one object and does
  // not tell child ids apart here.
  EXPECT_EQ(proxy->GetName(3, &name), kAccOk);
  EXPECT_EQ(name, u"Export settings");
  int32_t role = 0;
  EXPECT_EQ(proxy->GetRole(3, &role), kAccOk);
  EXPECT_EQ(role, ROLE_SYSTEM_CLIENT);
  // A null result pointer is reported as an invalid argument and not written through.
  EXPECT_EQ(proxy->GetName(0, nullptr), kAccInvalidArg);

  // Only the client area belongs to the proxy. A question about another object, such as
  // OBJID_WINDOW, goes on to PlainProc and brings 77.
  EXPECT_EQ(PlatformSendMessage(window, WM_GETOBJECT, 0, OBJID_WINDOW), 77);
  const int64_t answered = PlatformSendMessage(window, WM_GETOBJECT, 0, OBJID_CLIENT);
  EXPECT_EQ(answered, reinterpret_cast<int64_t>(proxy));
  proxy->Release();  // the reference the answer carried

  // Close must come while the window still exists: it drops the proxy and takes the hook out, so
  // the next message gets PlainProc's 77 again.
  host.Close();
  EXPECT_EQ(host.accessibility.proxy, nullptr);
  EXPECT_EQ(PlatformSendMessage(window, WM_GETOBJECT, 0, OBJID_CLIENT), 77);
  PlatformDestroyWindow(window);
}

TEST(ElementAccessibility, WithoutAStandardObjectForwardedQuestionsAreDisconnected) {
  LAccessibility record;
  auto* proxy = new LAccessibleProxy(&record);
  // A new proxy holds no reference. This AddRef makes it one, so the single Release at the end
  // brings the count to 0.
  proxy->AddRef();
  int32_t count = 0;
  EXPECT_EQ(proxy->GetChildCount(&count), kAccDisconnected);
  // The old text shows that GetName clears the string when neither the host nor a standard object
  // has a name. It still reports success, unlike the child count, which can only be forwarded.
  std::u16string name = u"stale";
  EXPECT_EQ(proxy->GetName(CHILDID_SELF, &name), kAccOk);
  EXPECT_EQ(name, u"");
  EXPECT_EQ(proxy->Release(), 0u);
}

}  // namespace
