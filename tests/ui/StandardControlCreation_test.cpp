/*
 * Creates standard child controls in a real dialog and checks what came out. The dialog procedure
 * connects the fixture's LWindow to the new window, the creation functions put controls into it,
 * and the tests read styles, texts, properties and handlers back by control id. What a creator
 * makes depends on state that the tests change between calls: the window's darkTheme flag, which
 * starts out dark, and the reported system version. The order of statements inside a test
 * therefore matters, and an id is not used twice within one.
 */
#include "ui/window/StandardControlCreation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/system/SystemVersion.h"
#include "platform/Dialog.h"
#include "platform/Menu.h"
#include "platform/WindowConstants.h"
#include "platform/controls/StandardControls.h"
#include "platform/controls/Trackbar.h"
#include "ui/window/WindowBase.h"

namespace {

class StandardControlCreation : public ::testing::Test {
 protected:
  // The address of the fixture's LWindow travels as the dialog's init parameter, which is how
  // WindowDialogProc finds the object whose hwnd the assertion reads. WS_CLIPCHILDREN is in the
  // template so that the tab control test has something to see removed.
  void SetUp() override {
    LDialogTable table{0, WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_CLIPCHILDREN, 0, 0, 0, 300, 200, u"Made",
                       0,    nullptr, 0};
    std::vector<uint8_t> bytes = PlatformCompileDialogTable(table);
    PlatformCreateDialogIndirectParam(bytes.data(), bytes.size(), 0, &WindowDialogProc,
                                      reinterpret_cast<int64_t>(&window));
    ASSERT_NE(window.hwnd, 0u);
  }
  void TearDown() override {
    PlatformDestroyWindow(window.hwnd);
    // Ends a version override that a test left in force, as the command link test does, so the
    // next test sees the real system again.
    SetSystemVersionForTesting(nullptr);
  }
  uint32_t StyleOf(int32_t id) {
    return static_cast<uint32_t>(PlatformGetWindowLong(PlatformGetDlgItem(window.hwnd, id), GWL_STYLE));
  }
  std::u16string TextOf(int32_t id) {
    // The zeroed buffer makes the result an empty string when nothing is written into it.
    char16_t text[260] = {};
    PlatformGetWindowText(PlatformGetDlgItem(window.hwnd, id), text, 260);
    return text;
  }
  // Walks the window's linked list of message handlers and counts the entries for one message,
  // which shows whether a creator registered a handler.
  int32_t Nodes(uint32_t message) {
    int32_t n = 0;
    for (LMessageHandler* node = window.Handlers(); node; node = node->next)
      n += node->message == static_cast<int32_t>(message);
    return n;
  }
  LWindow window;
};

TEST_F(StandardControlCreation, ControlsGetTheirClassesStylesAndTexts) {
  ASSERT_NE(CreateNotifyStatic(&window, 10, u"Click me"), 0u);
  EXPECT_EQ(StyleOf(10) & SS_NOTIFY, SS_NOTIFY);
  ASSERT_NE(CreateIconStatic(&window, 11, 135), 0u);
  // A resource given by number appears as "#" and its decimal digits, the usual text form of a
  // numeric resource id.
  EXPECT_EQ(TextOf(11), u"#135");
  // Static types are values in the low style bits, not independent flags, so they have to be
  // masked out and compared whole.
  EXPECT_EQ(StyleOf(11) & SS_TYPEMASK, SS_ICON);
  ASSERT_NE(CreateEtchedLine(&window, 12), 0u);
  EXPECT_EQ(StyleOf(12) & SS_TYPEMASK, SS_OWNERDRAW) << "a dark window's etched line is drawn dark";
  ASSERT_NE(CreateStaticStyled(&window, 13, u"Plain", {WS_CHILD | WS_VISIBLE | SS_RIGHT, WS_EX_CLIENTEDGE}), 0u);
  EXPECT_EQ(PlatformGetWindowLong(PlatformGetDlgItem(window.hwnd, 13), GWL_EXSTYLE) & WS_EX_CLIENTEDGE, 0)
      << "the styled form takes no extended style";

  PlatformWindow edit = CreateMultilineEdit(&window, 14);
  ASSERT_NE(edit, 0u);
  EXPECT_EQ(StyleOf(14) & (ES_MULTILINE | ES_WANTRETURN), ES_MULTILINE | ES_WANTRETURN);
  EXPECT_GT(PlatformSendMessage(edit, EM_GETLIMITTEXT, 0, 0), 30000) << "no text limit";

  CreateOkCancelHelpWithText(&window, u"Export");
  EXPECT_EQ(TextOf(IDOK), u"Export");
  EXPECT_EQ(TextOf(IDCANCEL), u"Cancel");
  EXPECT_EQ(TextOf(IDHELP), u"Help");
  // A dark window's buttons are owner-drawn; the default one stays the default.
  EXPECT_EQ(StyleOf(IDOK) & BS_TYPEMASK, BS_OWNERDRAW);
  // Owner drawing takes the same type bits that would otherwise mark a default push button, so the
  // style can no longer tell the two apart. The DefPush property carries it instead: 1 on OK, 0 on
  // Help.
  EXPECT_EQ(PlatformGetProp(PlatformGetDlgItem(window.hwnd, IDOK), u"DefPush"), 1);
  EXPECT_EQ(StyleOf(IDHELP) & BS_TYPEMASK, BS_OWNERDRAW);
  EXPECT_EQ(PlatformGetProp(PlatformGetDlgItem(window.hwnd, IDHELP), u"DefPush"), 0);

  ASSERT_NE(CreateTabControl(&window, 15), 0u);
  EXPECT_EQ(PlatformGetWindowLong(window.hwnd, GWL_STYLE) & WS_CLIPCHILDREN, 0) << "the window stops clipping";
}

TEST_F(StandardControlCreation, CombosAreOwnerDrawnWithTheDarkThemeAndMeasuredOnRequest) {
  ASSERT_NE(CreateComboBoxControl(&window, 20), 0u);
  EXPECT_EQ(StyleOf(20) & (CBS_OWNERDRAWFIXED | CBS_HASSTRINGS), CBS_OWNERDRAWFIXED | CBS_HASSTRINGS);
  // The flag is read when a control is created, so clearing it here affects combo 21 and those
  // after it.
  window.darkTheme = 0;
  ASSERT_NE(CreateComboBoxControl(&window, 21), 0u);
  EXPECT_EQ(StyleOf(21) & CBS_OWNERDRAWFIXED, 0u);

  // Height 0 has to come first: the count of 0 is what makes the later count of 1 attributable to
  // the list with height -1.
  ASSERT_NE(CreateOwnerDrawList(&window, 22, 0), 0u);
  EXPECT_EQ(Nodes(WM_MEASUREITEM), 0) << "height 0: no measure handler";
  ASSERT_NE(CreateOwnerDrawList(&window, 23, -1), 0u);
  EXPECT_EQ(Nodes(WM_MEASUREITEM), 1);
  // Sends by hand the request a system would make for an owner-drawn combo, with the control id
  // both in wparam and in the structure.
  LMeasureItemStruct measure;
  measure.ctlType = ODT_COMBOBOX;
  measure.ctlId = 23;
  PlatformSendMessage(window.hwnd, WM_MEASUREITEM, 23, reinterpret_cast<int64_t>(&measure));
  // The expected height is 16 vertical dialog units turned into pixels by the dialog itself, so
  // the test holds for whatever font the dialog uses.
  LRect dlu{0, 0, 0, 16};
  PlatformMapDialogRect(window.hwnd, &dlu);
  EXPECT_EQ(measure.itemHeight, static_cast<uint32_t>(dlu.bottom));
}

TEST_F(StandardControlCreation, TrackbarsHaveNoTicksAndAFixedThumbUnlessStyledOtherwise) {
  // A dark window's trackbar is drawn dark, with a thumb of its own size.
  ASSERT_NE(CreateTrackbar(&window, 32), 0u);
  EXPECT_EQ(StyleOf(32) & (TBS_NOTICKS | TBS_FIXEDLENGTH), TBS_NOTICKS);
  window.darkTheme = 0;
  ASSERT_NE(CreateTrackbar(&window, 30), 0u);
  // TBS_VERT is in the mask so that the comparison also proves the plain trackbar is horizontal.
  EXPECT_EQ(StyleOf(30) & (TBS_NOTICKS | TBS_FIXEDLENGTH | TBS_VERT), TBS_NOTICKS | TBS_FIXEDLENGTH);
  // The caller's style replaces the defaults here: TBS_NOTICKS is not added, or the automatic
  // ticks would be lost.
  ASSERT_NE(CreateTrackbarStyled(&window, 31, {WS_CHILD | WS_VISIBLE | TBS_VERT | TBS_AUTOTICKS, 0}), 0u);
  EXPECT_EQ(StyleOf(31) & (TBS_NOTICKS | TBS_VERT | TBS_AUTOTICKS), TBS_VERT | TBS_AUTOTICKS);
}

TEST_F(StandardControlCreation, CommandLinksBecomeRadioButtonsWithANoteWhereTheSystemHasNone) {
  ASSERT_NE(CreateCommandLink(&window, 40, u"Export now", u"Uses the last settings"), 0u);
  // Drawn as a dark command link: owner-drawn, user data bit 2.
  EXPECT_EQ(StyleOf(40) & BS_TYPEMASK, BS_OWNERDRAW);
  EXPECT_EQ(PlatformGetWindowLong(PlatformGetDlgItem(window.hwnd, 40), GWLP_USERDATA) & 4, 4);
  EXPECT_EQ(TextOf(40), u"Export now\nUses the last settings");
  // The note is the second line of the button's own text here, so no separate static with id 40 +
  // 1000 exists.
  EXPECT_EQ(PlatformGetDlgItem(window.hwnd, 1040), 0u);

  // Version 5.1 predates command links, which Windows has had since 6.0.
  const LSystemVersion xp{5, 1, 2600, 3, u"", u"", false};
  // Starts from the current version and changes just the flag, so the flag alone must bring on the
  // fallback.
  LSystemVersion wine = CurrentSystemVersion();
  wine.wine = true;
  for (const LSystemVersion* version : {&xp, static_cast<const LSystemVersion*>(&wine)}) {
    SetSystemVersionForTesting(version);
    // Separate ids, with notes at 1041 and 1042, keep the second pass from finding a control of
    // the first.
    const int32_t id = version == &xp ? 41 : 42;
    PlatformWindow button = CreateCommandLink(&window, id, u"Export now", u"Uses the last settings");
    ASSERT_NE(button, 0u);
    EXPECT_EQ(StyleOf(id) & BS_TYPEMASK, BS_AUTORADIOBUTTON);
    // BS_VCENTER is BS_TOP and BS_BOTTOM together, so this mask tells top alignment from centring.
    EXPECT_EQ(StyleOf(id) & BS_VCENTER, BS_TOP);
    EXPECT_EQ(TextOf(id), u"Export now");
    EXPECT_EQ(TextOf(id + 1000), u"Uses the last settings");
    EXPECT_EQ(PlatformGetProp(button, u"SubControlId"), id + 1000);
    EXPECT_EQ(PlatformGetProp(button, u"DialogParent"), static_cast<int64_t>(window.hwnd));

    // The note follows the button.
    PlatformMoveWindow(button, 30, 40, 150, 20, false);
    // Both rectangles are in screen coordinates and compare directly. The button was moved to a
    // width of 150, and the note must take over that width, the left edge, and the button's bottom
    // as its top.
    LRect b, note;
    PlatformGetWindowRect(button, &b);
    PlatformGetWindowRect(PlatformGetDlgItem(window.hwnd, id + 1000), &note);
    EXPECT_EQ(note.top, b.bottom);
    EXPECT_EQ(note.left, b.left);
    EXPECT_EQ(note.Width(), 150);
    PlatformDestroyWindow(button);
  }
  // The loop ended with the other version, so the old system is set again to reach the fallback,
  // this time with an empty note.
  SetSystemVersionForTesting(&xp);
  ASSERT_NE(CreateCommandLink(&window, 43, u"Alone", u""), 0u);
  EXPECT_EQ(PlatformGetDlgItem(window.hwnd, 1043), 0u) << "no note, no static";
}

}  // namespace
