// The dark dialog controls in a dialog run from a table: the walk themes
// them at WM_INITDIALOG, as for every dialog from a resource.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/Dialog.h"
#include "platform/OffscreenDisplay.h"
#include "platform/WindowInput.h"
#include "platform/WindowPaint.h"
#include "platform/controls/StandardControls.h"
#include "platform/controls/TabControl.h"
#include "platform/controls/ListView.h"
#include "ui/dark/DarkCheckBox.h"
#include "ui/dark/DarkComboBox.h"
#include "ui/dark/DarkControlCommon.h"
#include "ui/dark/DarkEdit.h"
#include "ui/dark/DarkListView.h"
#include "ui/dark/DarkPushButton.h"
#include "ui/dark/DarkStatic.h"
#include "ui/dark/DarkTabControl.h"
#include "ui/dark/DarkTabStrip.h"
#include "ui/window/WindowBase.h"

namespace {

// One dialog holds each kind of themed control, and most tests send it the messages a user or the
// system would cause. The fixture compiles the table, creates the dialog, which is when the
// controls get their dark procedures, and drains the queue. Tests then look in two places: the
// state kept with a window, such as style bits, user data and properties, and the pixels of the
// dialog as drawn. Ids are the link between table, helpers and tests. The last two tests build
// their own list dialog and a bare bitmap.
enum : int32_t {
  kOk = 1,
  kPlain = 20,
  kDefault = 21,
  kCheck = 22,
  kRadioA = 23,
  kRadioB = 24,
  kRadioC = 25,
  kRadioOther = 26,
  kStatic = 27,
  kGroup = 28,
  kEdit = 29,
  kReadOnly = 30,
  kMultiline = 31,
  kPushLike = 32,
  kTabs = 33,
  kCombo = 34,
};

// Order matters for the radio buttons: WS_GROUP on A opens a group that runs through B and C, and
// WS_GROUP on D starts the next one. Moving an entry between them changes which buttons exclude
// each other.
const LDialogTableItem kItems[] = {
    {kButtonClassName, kOk, u"OK", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, 5, 5, 40, 14},
    {kButtonClassName, kPlain, u"Plain", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, 50, 5, 40, 14},
    {kButtonClassName, kDefault, u"Default", WS_CHILD | WS_VISIBLE | BS_DEFPUSHBUTTON, 0, 95, 5, 40, 14},
    {kButtonClassName, kCheck, u"Check", WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX, 0, 5, 25, 60, 10},
    {kButtonClassName, kRadioA, u"A", WS_CHILD | WS_VISIBLE | WS_GROUP | BS_AUTORADIOBUTTON, 0, 5, 40, 30, 10},
    {kButtonClassName, kRadioB, u"B", WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON, 0, 40, 40, 30, 10},
    {kButtonClassName, kRadioC, u"C", WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON, 0, 75, 40, 30, 10},
    {kButtonClassName, kRadioOther, u"D", WS_CHILD | WS_VISIBLE | WS_GROUP | BS_AUTORADIOBUTTON, 0, 110, 40, 30, 10},
    {kStaticClassName, kStatic, u"Label", WS_CHILD | WS_VISIBLE, 0, 5, 55, 60, 10},
    {kButtonClassName, kGroup, u"Group", WS_CHILD | WS_VISIBLE | BS_GROUPBOX, 0, 150, 20, 80, 60},
    {kEditClassName, kEdit, u"text", WS_CHILD | WS_VISIBLE | WS_TABSTOP, WS_EX_CLIENTEDGE, 5, 70, 60, 12},
    {kEditClassName, kReadOnly, u"read", WS_CHILD | WS_VISIBLE | ES_READONLY, WS_EX_CLIENTEDGE, 70, 70, 60, 12},
    {kEditClassName, kMultiline, u"", WS_CHILD | WS_VISIBLE | ES_MULTILINE | WS_VSCROLL, WS_EX_CLIENTEDGE, 5, 90,
     120, 60},
    {kButtonClassName, kPushLike, u"Push", WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX | BS_PUSHLIKE, 0, 150, 90, 40, 14},
    {kTabControlClassName, kTabs, u"", WS_CHILD | WS_VISIBLE, 0, 140, 110, 95, 40},
    {kComboBoxClassName, kCombo, u"", WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST | WS_VSCROLL, 0, 5, 160, 80, 60},
};
// The item count is worked out from the array, so it follows the table when entries are added.
const LDialogTable kTable = {0, WS_POPUP | WS_VISIBLE, 0, 0, 0, 240, 185, u"", 0, kItems,
                             sizeof kItems / sizeof kItems[0]};

void Pump() {
  LWindowMessage m;
  while (PlatformPeekWindowMessage(&m, 0, 0, 0, true)) {
    PlatformTranslateMessage(m);
    PlatformDispatchWindowMessage(m);
  }
}

// Masking x to 16 bits keeps a negative value from spilling into y, so Point(-20, 3) still has 3
// in the upper half.
int64_t Point(int32_t x, int32_t y) { return (static_cast<int64_t>(y & 0xFFFF) << 16) | (x & 0xFFFF); }

class DarkControls : public ::testing::Test {
 protected:
  void SetUp() override {
    PlatformRegisterStandardControls();
    window.DisableDarkTheme();  // a resource dialog: the walk themes it
    std::vector<uint8_t> bytes = PlatformCompileDialogTable(kTable);
    // The window member is handed over as the init parameter and must live as long as the dialog,
    // so TearDown destroys the dialog before the fixture goes.
    dialog = PlatformCreateDialogIndirectParam(bytes.data(), bytes.size(), 0, &WindowDialogProc,
                                               reinterpret_cast<int64_t>(&window));
    Pump();
  }
  void TearDown() override {
    // The handle is 0 if creation failed, and then there is nothing to destroy.
    if (dialog) PlatformDestroyWindow(dialog);
    Pump();
  }
  PlatformWindow Item(int32_t id) const { return PlatformGetDlgItem(dialog, id); }
  // 0xRRGGBB of a pixel of the control as the dialog shows it.
  uint32_t PixelOf(int32_t id, int32_t x, int32_t y) {
    // Pending painting has to be finished first, or the capture would show the state before the
    // change.
    PlatformUpdateWindow(dialog);
    Pump();
    LRect o, root;
    // x and y count from the outer corner of the control, border included, since both rectangles
    // are window rectangles. Their difference places the control inside the picture of the dialog.
    PlatformGetWindowRect(Item(id), &o);
    PlatformGetWindowRect(dialog, &root);
    int32_t w = 0, h = 0;
    PlatformWindowSurfaceSize(dialog, &w, &h);
    std::vector<uint32_t> pixels(static_cast<size_t>(w) * h);
    PlatformCaptureWindow(dialog, reinterpret_cast<uint8_t*>(pixels.data()), w, h);
    // The mask drops the top byte, which is no part of the colour.
    return pixels[static_cast<size_t>(o.top - root.top + y) * w + (o.left - root.left + x)] & 0xFFFFFF;
  }
  LWindow window;
  PlatformWindow dialog = 0;
};

TEST_F(DarkControls, TheOkButtonShowsItsFaceForEachState) {
  const struct {
    const char* name;
    bool hot, pressed, disabled;
    uint32_t face;
  } cases[] = {
      {"idle", false, false, false, 0x4370CB},
      {"hot", true, false, false, 0x568AEE},
      {"pressed", false, true, false, 0x3463C2},
      {"disabled", false, false, true, 0x404040},
  };
  PlatformWindow ok = Item(kOk);
  for (const auto& c : cases) {
    PlatformEnableWindow(ok, !c.disabled);
    // Sets the pressed look without a real press, so the OK button sends no command that could
    // close the dialog.
    PlatformSendMessage(ok, BM_SETSTATE, c.pressed ? 1 : 0, 0);
    // The hot button is one value shared by all dark buttons. A case that isn't hot must first
    // make the current one see the mouse leave, or the pressed and disabled cases would inherit
    // the hot state.
    if (c.hot) PlatformSendMessage(ok, WM_MOUSEMOVE, 0, Point(3, 3));
    else if (HotButton()) PlatformSendMessage(HotButton(), WM_MOUSELEAVE, 0, 0);
    PlatformInvalidateRect(ok, nullptr, true);
    EXPECT_EQ(PixelOf(kOk, 6, 3), c.face) << c.name;
    EXPECT_EQ(PixelOf(kOk, 0, 0), 0x202020u) << c.name << ": the dark frame";
  }
  PlatformSendMessage(ok, BM_SETSTATE, 0, 0);
  PlatformInvalidateRect(Item(kPlain), nullptr, true);
  // An ordinary button at rest has a face of its own, different from that of the OK button.
  EXPECT_EQ(PixelOf(kPlain, 6, 3), 0x646464u);
}

TEST_F(DarkControls, MovingBetweenButtonsMovesTheHotButtonAndLeavingClearsIt) {
  PlatformSendMessage(Item(kOk), WM_MOUSEMOVE, 0, Point(2, 2));
  EXPECT_EQ(HotButton(), Item(kOk));
  PlatformSendMessage(Item(kPlain), WM_MOUSEMOVE, 0, Point(2, 2));
  // The second button takes over even though the first never got a leave message.
  EXPECT_EQ(HotButton(), Item(kPlain));
  PlatformSendMessage(Item(kPlain), WM_MOUSELEAVE, 0, 0);
  EXPECT_EQ(HotButton(), 0u);
}

TEST_F(DarkControls, ADarkDefaultButtonStaysOwnerDrawnAndAnswersAsTheDefault) {
  PlatformWindow b = Item(kDefault);
  // Dialogs send this style change when the default button moves. Taken as it is, it would replace
  // the owner-drawn type and the standard look would return.
  PlatformSendMessage(b, BM_SETSTYLE, BS_PUSHBUTTON, 1);
  EXPECT_EQ(PlatformGetWindowLong(b, GWL_STYLE) & BS_TYPEMASK, BS_OWNERDRAW);
  // The dialog finds the button for Enter through this answer. As the style no longer says that
  // the button is the default, the answer has to.
  EXPECT_EQ(PlatformSendMessage(b, WM_GETDLGCODE, 0, 0), DLGC_DEFPUSHBUTTON);
  // Any button kind becomes owner-drawn, not a command link.
  EXPECT_EQ(PlatformGetWindowLong(Item(kPlain), GWL_STYLE) & BS_TYPEMASK, BS_OWNERDRAW);
}

TEST_F(DarkControls, APushLikeCheckBoxFlipsOnlyWhenReleasedInside) {
  PlatformWindow b = Item(kPushLike);
  // The dark push-like box keeps its checked state in the lowest bit of the window's user data.
  auto bit = [&] { return PlatformGetWindowLong(b, GWLP_USERDATA) & 1; };
  PlatformSendMessage(b, WM_LBUTTONDOWN, MK_LBUTTON, Point(3, 3));
  // Released 20 pixels left of the button: the press is given up and the bit stays 0.
  PlatformSendMessage(b, WM_LBUTTONUP, 0, Point(-20, 3));
  EXPECT_EQ(bit(), 0);
  PlatformSendMessage(b, WM_LBUTTONDOWN, MK_LBUTTON, Point(3, 3));
  PlatformSendMessage(b, WM_LBUTTONUP, 0, Point(3, 3));
  EXPECT_EQ(bit(), 1);
  EXPECT_TRUE(IsCheckBoxChecked(&window, kPushLike));
}

TEST_F(DarkControls, LongTextsShrinkToTwoDotsUntilTheyFit) {
  PlatformDc dc = PlatformCreateCompatibleDc(0);
  const struct {
    const char16_t* text;
    int32_t right;
  } cases[] = {
      {u"abcdefghijklmnopqrstuvwxyz0123", 60},
      {u"abcdefghijklmnopqrstuvwxyz0123", 4},
      {u"short", 200},
  };
  for (const auto& c : cases) {
    // The text is shortened in place, so it needs a writable buffer. Copying at most 259
    // characters leaves the terminating zero.
    char16_t text[260] = {};
    std::u16string(c.text).copy(text, 259);
    const int32_t n = FitTextWithDots(text, {0, 0, c.right, 20}, dc);
    LSize size;
    PlatformGetTextExtentPoint(dc, text, n, &size);
    const std::u16string was(c.text), now(text, static_cast<size_t>(n));
    if (now == was) {
      // Text may use the width less 4 pixels. One that is returned unchanged must already have
      // fitted.
      EXPECT_LE(size.cx, c.right - 4);
      continue;
    }
    EXPECT_EQ(now.substr(now.size() - 2), u"..");
    // With a right edge of 4 there are 0 pixels to fit into, so shortening stops at three
    // characters, one letter and two dots, although even that is too wide.
    EXPECT_TRUE(size.cx <= c.right - 4 || n == 3) << n;
    // What comes before the dots is an unchanged start of the text.
    EXPECT_EQ(now.substr(0, now.size() - 2), was.substr(0, now.size() - 2));
  }
  PlatformDeleteDc(dc);
}

// The two procedures do the same, but their different addresses tell which of them is installed.
int64_t FirstProc(PlatformWindow w, uint32_t m, uint64_t wp, int64_t lp) { return CallKeptProc(w, m, wp, lp); }
int64_t SecondProc(PlatformWindow w, uint32_t m, uint64_t wp, int64_t lp) { return CallKeptProc(w, m, wp, lp); }

TEST_F(DarkControls, SubclassingTwiceReplacesTheFirstSubclass) {
  PlatformWindow b = Item(kPlain);
  const int64_t before = PlatformGetProp(b, u"OldWndProc");  // the class's own procedure
  SubclassDlgItem(&window, kPlain, &FirstProc);
  SubclassDlgItem(&window, kPlain, &SecondProc);
  EXPECT_EQ(PlatformGetWindowLong(b, GWLP_WNDPROC), reinterpret_cast<int64_t>(&SecondProc));
  // The kept procedure must still be the class's own. If the second call stored FirstProc here, a
  // message passed on by FirstProc through CallKeptProc would come back to itself without end.
  EXPECT_EQ(PlatformGetProp(b, u"OldWndProc"), before);
  EXPECT_EQ(PlatformGetProp(b, u"Parent"), reinterpret_cast<int64_t>(&window));
}

TEST_F(DarkControls, SetCheckBoxKeepsTheDarkStateAndLeavesTheNativeOne) {
  EXPECT_EQ(SetCheckBox(&window, kCheck, 1), 1);
  EXPECT_TRUE(IsCheckBoxChecked(&window, kCheck));
  // The dark state is kept apart from the native one, so BM_GETCHECK still says unchecked. Code
  // that wants the state must ask IsCheckBoxChecked.
  EXPECT_EQ(PlatformSendMessage(Item(kCheck), BM_GETCHECK, 0, 0), BST_UNCHECKED);
  SetCheckBox(&window, kCheck, 0);
  EXPECT_FALSE(IsCheckBoxChecked(&window, kCheck));
}

TEST_F(DarkControls, CheckingARadioButtonUnchecksTheRestOfItsGroupOnly) {
  // B is set after A in the same group, and D belongs to the next group. Setting C below must
  // clear B and leave D alone.
  for (int32_t id : {kRadioA, kRadioB, kRadioOther}) DarkButtonOf(Item(id))->SetChecked(1);
  DarkButtonOf(Item(kRadioC))->SetChecked(1);
  EXPECT_EQ(DarkButtonOf(Item(kRadioA))->check, 0);
  EXPECT_EQ(DarkButtonOf(Item(kRadioB))->check, 0);
  EXPECT_EQ(DarkButtonOf(Item(kRadioC))->check, 1);
  EXPECT_EQ(DarkButtonOf(Item(kRadioOther))->check, 1);
  // A click checks, and never unchecks its own button.
  PlatformWindow a = Item(kRadioA);
  // Two clicks in a row, since a plain check box would be off again after the second.
  for (int i = 0; i < 2; ++i) {
    PlatformSendMessage(a, WM_LBUTTONDOWN, MK_LBUTTON, Point(2, 2));
    PlatformSendMessage(a, WM_LBUTTONUP, 0, Point(2, 2));
  }
  EXPECT_EQ(DarkButtonOf(a)->check, 1);
  EXPECT_EQ(DarkButtonOf(Item(kRadioC))->check, 0);
}

TEST_F(DarkControls, ACheckBoxToggleNeedsPressAndReleaseOnIt) {
  PlatformWindow c = Item(kCheck);
  LDarkButton* s = DarkButtonOf(c);
  ASSERT_NE(s, nullptr);
  // Pressed, then the mouse leaves: no toggle.
  PlatformSendMessage(c, WM_MOUSEMOVE, 0, Point(2, 2));
  PlatformSendMessage(c, WM_LBUTTONDOWN, MK_LBUTTON, Point(2, 2));
  // Moving out with the button held gives up the press, so the release that follows finds nothing
  // to complete.
  PlatformSendMessage(c, WM_MOUSEMOVE, MK_LBUTTON, Point(-30, 2));
  PlatformSendMessage(c, WM_LBUTTONUP, 0, Point(-30, 2));
  EXPECT_EQ(s->check, 0);
  // A double click is two toggles.
  PlatformSendMessage(c, WM_LBUTTONDOWN, MK_LBUTTON, Point(2, 2));
  PlatformSendMessage(c, WM_LBUTTONUP, 0, Point(2, 2));
  EXPECT_EQ(s->check, 1);
  // Comes in place of a second press, and the release after it toggles back from 1 to 0.
  PlatformSendMessage(c, WM_LBUTTONDBLCLK, MK_LBUTTON, Point(2, 2));
  PlatformSendMessage(c, WM_LBUTTONUP, 0, Point(2, 2));
  EXPECT_EQ(s->check, 0);
}

TEST_F(DarkControls, DisabledStaticColoursAndPaint) {
  EXPECT_EQ(DisabledStaticText(0xFFFFFF), 0x727272u);
  EXPECT_EQ(DisabledStaticShadow(0x303030), 0x323232u);
  // This point lies to the right of the text and shows the background only.
  EXPECT_EQ(PixelOf(kStatic, 40, 8), 0x4B4B4Bu);
  PlatformEnableWindow(Item(kStatic), false);
  // Some pixel of the label shows the disabled text colour.
  bool sawText = false, sawShadow = false;
  for (int32_t y = 0; y < 14; ++y) {
    for (int32_t x = 0; x < 30; ++x) {
      const uint32_t p = PixelOf(kStatic, x, y);
      // Where the letters fall depends on the font, so the whole area is searched for one pixel of
      // each colour. Each PixelOf call captures the dialog anew, which makes a larger area
      // noticeably slower.
      sawText |= p == 0x727272;
      sawShadow |= p == 0x323232;
    }
  }
  EXPECT_TRUE(sawText);
  EXPECT_TRUE(sawShadow);
}

TEST_F(DarkControls, AClickOnAGroupBoxGoesToWhatLiesBeneath) {
  // This answer makes the system go on to the window underneath, so controls inside the frame can
  // be clicked although the box lies over them.
  EXPECT_EQ(PlatformSendMessage(Item(kGroup), WM_NCHITTEST, 0, 0), HTTRANSPARENT);
  // At half height the left edge is a light line with a dark one beside it.
  EXPECT_EQ(PixelOf(kGroup, 0, 40), 0x646464u);
  EXPECT_EQ(PixelOf(kGroup, 1, 40), 0x202020u);
}

TEST_F(DarkControls, AWalkThemedReadOnlyEditTakesTheDialogBrush) {
  PlatformDc dc = PlatformCreateCompatibleDc(0);
  // A read-only edit asks its parent for colours with the message for statics, an editable one
  // with WM_CTLCOLOREDIT. The answer is the brush for the background, so the brush handles can be
  // compared directly.
  const auto readOnly = PlatformSendMessage(dialog, WM_CTLCOLORSTATIC, dc, static_cast<int64_t>(Item(kReadOnly)));
  EXPECT_EQ(static_cast<PlatformGdiObject>(readOnly), SharedDarkBrush(0x4B4B4B));
  const auto edit = PlatformSendMessage(dialog, WM_CTLCOLOREDIT, dc, static_cast<int64_t>(Item(kEdit)));
  // The stock DC brush takes its colour from the device context, so here the handle alone says
  // nothing about the colour; the pixel check below covers that.
  EXPECT_EQ(static_cast<PlatformGdiObject>(edit), PlatformGetStockObject(DC_BRUSH));
  PlatformDeleteDc(dc);
  EXPECT_EQ(PixelOf(kEdit, 40, 5), 0x303030u);
  EXPECT_EQ(PixelOf(kReadOnly, 40, 5), 0x4B4B4Bu);
}

TEST_F(DarkControls, TheMultilineEditsCompanionFollowsItsLines) {
  PlatformWindow edit = Item(kMultiline);
  PlatformDc dc = PlatformCreateCompatibleDc(0);
  // Text is measured with the edit's own font, because the default font of a new device context
  // may have another line height.
  PlatformSelectObject(dc, static_cast<PlatformGdiObject>(PlatformSendMessage(edit, WM_GETFONT, 0, 0)));
  LTextMetric tm;
  PlatformGetTextMetrics(dc, &tm);
  PlatformDeleteDc(dc);
  LRect r;
  PlatformGetWindowRect(edit, &r);
  LRect c;
  PlatformGetClientRect(edit, &c);
  // Window height less client height is what the borders take. Adding ten line heights to it makes
  // the client area exactly ten lines tall, whatever the font.
  PlatformSetWindowPos(edit, 0, 0, 0, r.Width(), r.Height() - c.Height() + 10 * tm.height,
                       SWP_NOMOVE | SWP_NOZORDER);
  std::u16string text;
  for (int i = 0; i < 50; ++i) text += u"line\r\n";
  text.resize(text.size() - 2);
  PlatformSetWindowText(edit, text.c_str());
  // The dark scroll bar is a control of its own, found under the edit's id plus a fixed offset.
  PlatformWindow bar = Item(kMultiline + kEditBarIdOffset);
  ASSERT_NE(bar, 0u);
  SyncEditScrollBar(edit);
  LScrollInfo info;
  ASSERT_TRUE(PlatformGetScrollInfo(bar, SB_CTL, &info));
  EXPECT_EQ(info.min, 0);
  // Lines count from 0, so 50 lines give a maximum of 49, and the page is the ten lines that fit.
  EXPECT_EQ(info.max, 49);
  EXPECT_EQ(info.page, 10u);
  EXPECT_EQ(info.pos, 0);
  // One wheel notch towards the user scrolls three lines. The bar must follow by itself, as no
  // sync call is made after this.
  PlatformSendMessage(edit, WM_MOUSEWHEEL, static_cast<uint64_t>(static_cast<uint16_t>(-120)) << 16, 0);
  EXPECT_EQ(PlatformSendMessage(edit, EM_GETFIRSTVISIBLELINE, 0, 0), 3);
  ASSERT_TRUE(PlatformGetScrollInfo(bar, SB_CTL, &info));
  EXPECT_EQ(info.pos, 3);
}

TEST_F(DarkControls, ThreeTabsPaintTheFirstSelectedAndTheSelectionFollowsDeletions) {
  PlatformWindow tabs = Item(kTabs);
  LDarkTabStrip* strip = DarkTabStripOf(tabs);
  ASSERT_NE(strip, nullptr) << "the walk themed the tab control";
  // No tab exists yet, so none is selected.
  EXPECT_EQ(strip->selected, -1);
  for (const char16_t* text : {u"One", u"Two", u"Three"}) {
    LTabControlItem item;
    item.text = text;
    // Index 99 is past the end, so each tab is appended; the first one inserted becomes the
    // selected one.
    PlatformSendMessage(tabs, TCM_INSERTITEMW, 99, reinterpret_cast<int64_t>(&item));
  }
  EXPECT_EQ(strip->selected, 0);
  PlatformSendMessage(tabs, WM_KEYDOWN, VK_RIGHT, 0);
  PlatformSendMessage(tabs, WM_KEYDOWN, VK_RIGHT, 0);
  // The selection goes 0, 1, 2, and this third step has nowhere to go.
  PlatformSendMessage(tabs, WM_KEYDOWN, VK_RIGHT, 0);
  EXPECT_EQ(strip->selected, 2) << "kept within the tabs";
  // Removes the selected tab, so the selection has to move to a tab that still exists.
  PlatformSendMessage(tabs, TCM_DELETEITEM, 2, 0);
  EXPECT_EQ(strip->selected, 1) << "the new last tab";
}

TEST_F(DarkControls, APlainComboIsMadeAnewOwnerDrawnAndKeepsItsSelectionQuiet) {
  // Looked up after theming on purpose: the combo box was created again, and only the id leads to
  // the window now in place.
  PlatformWindow combo = Item(kCombo);
  ASSERT_NE(DarkComboStateOf(combo), nullptr);
  EXPECT_EQ(PlatformGetWindowLong(combo, GWL_STYLE) & (CBS_OWNERDRAWFIXED | CBS_HASSTRINGS),
            CBS_OWNERDRAWFIXED | CBS_HASSTRINGS);
  EXPECT_EQ(PlatformSendMessage(combo, CB_GETCOUNT, 0, 0), 0);
  for (const char16_t* text : {u"Low", u"Medium", u"High"})
    PlatformSendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<int64_t>(text));
  EXPECT_EQ(PlatformSendMessage(combo, CB_SETCURSEL, 1, 0), 1);
  // The first selection has to be painted before the next call, or its update region would still
  // be pending and hide whether the repeated selection adds one.
  PlatformUpdateWindow(dialog);
  Pump();
  EXPECT_EQ(PlatformSendMessage(combo, CB_SETCURSEL, 1, 0), 1) << "the index already selected";
  LRect update;
  EXPECT_FALSE(PlatformGetUpdateRect(combo, &update)) << "and nothing to repaint";
  EXPECT_EQ(PixelOf(kCombo, 3, 3), 0x303030u);
  // Adds the indices 0 to 10, one more than are kept.
  for (int i = 0; i < 11; ++i) AddComboSeparator(&window, kCombo, i);
  EXPECT_EQ(reinterpret_cast<const uint8_t*>(PlatformGetProp(combo, u"Separator"))[40], 10) << "the eleventh is ignored";
  // A look at the whole dark dialog: DARK_CONTROLS_PNG names the picture.
  if (const char* shot = std::getenv("DARK_CONTROLS_PNG")) {
    // Runs only when the variable is set and checks nothing. It fills the dialog with varied
    // states, after the checks above are done.
    for (const char16_t* text : {u"General", u"Audio", u"Video"}) {
      LTabControlItem item;
      item.text = text;
      PlatformSendMessage(Item(kTabs), TCM_INSERTITEMW, 99, reinterpret_cast<int64_t>(&item));
    }
    SetCheckBox(&window, kCheck, 1);
    DarkButtonOf(Item(kRadioB))->SetChecked(1);
    PlatformSetWindowText(Item(kMultiline), u"First line\r\nSecond line\r\nThird line");
    PlatformEnableWindow(Item(kPlain), false);
    // Repaints the dialog and all its children at once, so that the picture shows the states just
    // set.
    PlatformRedrawWindow(dialog, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    Pump();
    PlatformSaveWindowScreenshot(dialog, shot);
  }
}

class LListWindow : public LWindow {
 public:
  // Themes the list while the dialog starts, before the test adds its column and row.
  void OnInitDialog() override { DarkThemeReportListView(this, 40); }
};

TEST(DarkReportList, ADisabledListPaintsItsRowsGreyOnTheFieldColour) {
  PlatformRegisterStandardControls();
  const LDialogTableItem items[] = {
      {kListViewClassName, 40, u"", WS_CHILD | WS_VISIBLE | LVS_REPORT, 0, 5, 5, 150, 80},
  };
  const LDialogTable table = {0, WS_POPUP | WS_VISIBLE, 0, 0, 0, 160, 90, u"", 0, items, 1};
  LListWindow window;
  std::vector<uint8_t> bytes = PlatformCompileDialogTable(table);
  PlatformWindow dialog = PlatformCreateDialogIndirectParam(bytes.data(), bytes.size(), 0, &WindowDialogProc,
                                                            reinterpret_cast<int64_t>(&window));
  PlatformWindow list = PlatformGetDlgItem(dialog, 40);
  char16_t name[] = u"Name", row[] = u"WWWWWWWWWWWW";
  LListViewColumn column;
  column.mask = LVCF_TEXT | LVCF_WIDTH;
  column.text = name;
  // Wider than the 100 pixels searched below, so the searched part lies within the column.
  column.width = 200;
  PlatformSendMessage(list, LVM_INSERTCOLUMNW, 0, reinterpret_cast<int64_t>(&column));
  LListViewItem item;
  item.mask = LVIF_TEXT;
  item.text = row;
  PlatformSendMessage(list, LVM_INSERTITEMW, 0, reinterpret_cast<int64_t>(&item));
  PlatformEnableWindow(list, false);
  PlatformUpdateWindow(dialog);
  Pump();
  int32_t w = 0, h = 0;
  PlatformWindowSurfaceSize(dialog, &w, &h);
  std::vector<uint32_t> pixels(static_cast<size_t>(w) * h);
  PlatformCaptureWindow(dialog, reinterpret_cast<uint8_t*>(pixels.data()), w, h);
  LRect bounds{};
  // The left field is read as the choice of rectangle and then overwritten with the result, so it
  // has to be set before each call.
  bounds.left = 0;  // LVIR_BOUNDS
  PlatformSendMessage(list, LVM_GETITEMRECT, 0, reinterpret_cast<int64_t>(&bounds));
  LPoint corner{bounds.left, bounds.top};
  // The row's rectangle is relative to the list, whereas the captured pixels count from the
  // dialog's corner.
  PlatformMapWindowPoints(list, dialog, &corner, 1);
  int field = 0, grey = 0;
  for (int32_t y = corner.y; y < corner.y + bounds.Height(); ++y) {
    for (int32_t x = corner.x; x < corner.x + 100; ++x) {
      const uint32_t p = pixels[static_cast<size_t>(y) * w + x] & 0xFFFFFF;
      field += p == 0x303030;
      // Counts exact matches only, so blended pixels at the edges of letters fall into neither
      // sum.
      grey += p == 0x7D7D7D;
    }
  }
  EXPECT_GT(field, 0);
  EXPECT_GT(grey, 0) << "the row's text";
  PlatformDestroyWindow(dialog);
}

TEST(DarkSizeGrip, SixDotsOnTheDialogColour) {
  PlatformDc dc = PlatformCreateCompatibleDc(0);
  uint8_t* bits = nullptr;
  PlatformGdiObject bitmap = PlatformCreateDibSection(17, 17, &bits);
  PlatformGdiObject old = PlatformSelectObject(dc, bitmap);
  PaintSizeGripPattern(dc, {0, 0, 17, 17});
  // The bitmap has to be out of the device context before it is deleted below.
  PlatformSelectObject(dc, old);
  int dots = 0, face = 0;
  for (int i = 0; i < 17 * 17; ++i) {
    // Each pixel takes four bytes in the order blue, green, red and one unused, and is put
    // together here as 0xRRGGBB.
    const uint32_t p = (bits[i * 4 + 2] << 16) | (bits[i * 4 + 1] << 8) | bits[i * 4];
    dots += p == 0xC8C8C8;
    face += p == 0x4B4B4B;
  }
  // Six dots of 2 by 2 pixels make 24. The other 289 - 24 = 265 pixels must be plain background,
  // so together the two counts leave room for no third colour.
  EXPECT_EQ(dots, 6 * 4);
  EXPECT_EQ(face, 17 * 17 - 6 * 4);
  PlatformDeleteObject(bitmap);
  PlatformDeleteDc(dc);
}

}  // namespace
