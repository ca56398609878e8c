/*
 * Drives a combined trackbar and edit field inside a small dialog and checks that thumb, text,
 * value and notices stay in step. A test builds the field, attaches it in place of a static
 * placeholder, then acts through window messages and reads the child controls back. The host
 * behind the dialog counts the commands that arrive under the placeholder's id, which the field
 * takes over.
 */
#include "ui/dark/SliderEdit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Dialog.h"
#include "platform/OffscreenDisplay.h"
#include "platform/controls/StandardControls.h"
#include "platform/controls/Tooltip.h"
#include "platform/controls/Trackbar.h"

namespace {

constexpr int32_t kPlaceholder = 500;

const LDialogTableItem kItems[] = {
    {kStaticClassName, kPlaceholder, u"", WS_CHILD | WS_VISIBLE, 0, 5, 5, 150, 14},
};
const LDialogTable kTable = {0, WS_POPUP | WS_VISIBLE, 0, 0, 0, 200, 40, u"", 0, kItems, 1};

class LHost : public LWindow {
 public:
  // Commands from other ids are ignored, so the count reflects the field alone.
  void OnCommand(uint16_t id, uint32_t) override {
    if (id == kPlaceholder) ++notices;
  }
  int notices = 0;
};

std::u16string TextOf(PlatformWindow w) {
  char16_t text[261] = {};
  PlatformGetWindowText(w, text, 261);
  return text;
}

// Returns an empty string when no tip window exists yet. Otherwise the tooltip writes its current
// text into the local buffer through the pointer in the tool info.
std::u16string BalloonText(const LBalloonTip& balloon) {
  if (!balloon.tip) return u"";
  char16_t text[260] = {};
  LToolInfo info;
  info.textBuffer = text;
  info.textBufferSize = 260;
  PlatformSendMessage(balloon.tip, TTM_GETCURRENTTOOLW, 0, reinterpret_cast<int64_t>(&info));
  return text;
}

class SliderEdits : public ::testing::Test {
 protected:
  void SetUp() override {
    PlatformRegisterStandardControls();
    std::vector<uint8_t> bytes = PlatformCompileDialogTable(kTable);
    // The host travels as the creation parameter, which is how the dialog's commands reach its
    // OnCommand; it must stay alive until TearDown destroys the dialog.
    dialog = PlatformCreateDialogIndirectParam(bytes.data(), bytes.size(), 0, &WindowDialogProc,
                                               reinterpret_cast<int64_t>(&host));
  }
  void TearDown() override {
    if (dialog) PlatformDestroyWindow(dialog);
  }
  static PlatformWindow Of(LWindowBase& field, int32_t id) { return PlatformGetDlgItem(field.hwnd, id); }
  // TBM_SETPOS by itself does not tell the parent, so the scroll message is sent by hand. It
  // carries no position in its high word, which means the field has to ask the trackbar for it.
  static void MoveTrackbar(LWindowBase& field, int32_t position) {
    PlatformWindow bar = Of(field, kSliderTrackbarId);
    PlatformSendMessage(bar, TBM_SETPOS, 1, position);
    PlatformSendMessage(field.hwnd, WM_HSCROLL, TB_THUMBPOSITION, static_cast<int64_t>(bar));
  }
  LHost host;
  PlatformWindow dialog = 0;
};

TEST_F(SliderEdits, TheIntegerFieldFollowsTheTrackbarAndWarnsOutOfRange) {
  LSliderEdit field(0, 100);
  ASSERT_TRUE(field.AttachToPlaceholder(&host, kPlaceholder));
  EXPECT_EQ(PlatformGetDlgItem(dialog, kPlaceholder), field.hwnd) << "the field takes the placeholder's place";
  MoveTrackbar(field, 37);
  EXPECT_EQ(TextOf(Of(field, kSliderEditId)), u"37");
  EXPECT_EQ(field.GetValue(), 37);
  EXPECT_EQ(host.notices, 1);
  // 250 lies above the range, so the balloon appears and the thumb stops at 100. The text reads
  // 100 after the leave command, which is sent directly here because no real focus change takes
  // place.
  PlatformSetWindowText(Of(field, kSliderEditId), u"250");
  EXPECT_EQ(BalloonText(field.balloon), u"Please enter values from 0 to 100.");
  EXPECT_EQ(PlatformSendMessage(Of(field, kSliderTrackbarId), TBM_GETPOS, 0, 0), 100);
  field.OnCommand(kSliderEditLeftCommand, 0);
  EXPECT_EQ(TextOf(Of(field, kSliderEditId)), u"100");

  // Cleared because the earlier steps may have counted notices of their own.
  host.notices = 0;
  field.SetValue(20);
  EXPECT_EQ(host.notices, 0) << "SetValue never notifies";
  EXPECT_EQ(PlatformSendMessage(Of(field, kSliderTrackbarId), TBM_GETPOS, 0, 0), 20);
  field.SetValueAndNotify(30);
  EXPECT_EQ(host.notices, 1);
}

TEST_F(SliderEdits, ANegativeMinimumAllowsALeadingMinus) {
  LSliderEdit field(-50, 50);
  ASSERT_TRUE(field.AttachToPlaceholder(&host, kPlaceholder));
  PlatformSetWindowText(Of(field, kSliderEditId), u"-20");
  EXPECT_TRUE(field.IsTextValid());
  // The limits are read when the text is checked, so the same -20 turns invalid as soon as the
  // minimum rises to 0.
  field.minimum = 0;
  EXPECT_FALSE(field.IsTextValid());
}

TEST_F(SliderEdits, TheRealFieldMapsTheTrackbarOntoItsRange) {
  LSliderNumberEdit field;
  field.realMinimum = 0.025;
  field.realMaximum = 15.0;
  field.useDecimals = 1;
  field.decimals = 3;
  ASSERT_TRUE(field.AttachToPlaceholder(&host, kPlaceholder));
  // Position 40 is 40 percent of the way: 0.025 + 0.4 * (15.0 - 0.025) = 6.015, shown with three
  // decimals.
  MoveTrackbar(field, 40);
  EXPECT_EQ(TextOf(Of(field, kSliderEditId)), u"6.015");
  // A second decimal point makes the text no number at all, which gives a different balloon from a
  // value out of range.
  PlatformSetWindowText(Of(field, kSliderEditId), u"1.2.3");
  EXPECT_EQ(BalloonText(field.balloon), u"You can only type a number here.");
  PlatformSetWindowText(Of(field, kSliderEditId), u"99");
  EXPECT_DOUBLE_EQ(field.GetValue(), 15.0) << "above the maximum answers the maximum";
}

TEST_F(SliderEdits, AnEmptyRangeGivesTheMinimumsPosition) {
  LSliderNumberEdit field;
  // Maximum minus minimum is 0 here, so a plain proportion would divide by zero; the position is
  // expected to be 0 instead.
  field.realMinimum = field.realMaximum = 2.0;
  ASSERT_TRUE(field.AttachToPlaceholder(&host, kPlaceholder));
  field.SetValue(2.0);
  EXPECT_EQ(PlatformSendMessage(Of(field, kSliderTrackbarId), TBM_GETPOS, 0, 0), 0);
}


}  // namespace
