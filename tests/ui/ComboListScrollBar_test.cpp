/*
 * These tests cover the scroll bar added to the drop-down list of a combo box, from its thumb
 * arithmetic to real mouse messages. The geometry functions are pure and are tested on fixed
 * numbers. The other tests fill a real combo box, drop its list and install the bar on that list
 * window. They then read the list's top index to see what a click, a drag or the wheel did.
 */
#include "ui/dark/ComboListScrollBar.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/OffscreenDisplay.h"
#include "platform/WindowInput.h"
#include "platform/WindowPaint.h"
#include "platform/controls/StandardControls.h"

namespace {

class ComboListBars : public ::testing::Test {
 protected:
  void SetUp() override {
    PlatformRegisterStandardControls();
    parent = PlatformCreateWindow(0, kStaticClassName, u"", WS_POPUP | WS_VISIBLE, 100, 100, 300, 300, 0, 0, nullptr);
    combo = PlatformCreateWindow(0, kComboBoxClassName, u"", WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, 10, 10, 150, 30,
                                 parent, 7, nullptr);
    // Ten rows is the limit that decides whether a bar is needed: 3 items fit, 100 do not.
    PlatformSendMessage(combo, CB_SETMINVISIBLE, 10, 0);
  }
  void TearDown() override { PlatformDestroyWindow(parent); }
  void Fill(int n) {
    for (int i = 0; i < n; ++i) {
      std::u16string text = u"Item " + std::u16string(1, static_cast<char16_t>(u'0' + i % 10));
      PlatformSendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<int64_t>(text.c_str()));
    }
  }
  // The dropped list is a window separate from the combo box. The bar is installed on it and mouse
  // messages go to it, so its handle has to be looked up.
  PlatformWindow List() {
    LComboBoxInfo info;
    PlatformGetComboBoxInfo(combo, &info);
    return info.list;
  }
  PlatformWindow parent = 0, combo = 0;
};

TEST(ComboListGeometry, ThumbOfTheExample) {
  // 100 items, 10 visible, a 200-pixel strip with 17-pixel arrow boxes.
  EXPECT_EQ(ComboListThumbLength(10, 100, 17, 183), 17);
  EXPECT_EQ(ComboListThumbTop(10, 100, 0, 17, 183), 17);
  // Item 90 is the highest possible top item, 100 - 10. The thumb is 17 pixels long there, so it
  // ends exactly at 183, where the track ends.
  EXPECT_EQ(ComboListThumbTop(10, 100, 90, 17, 183), 183 - 17);
  EXPECT_EQ(ComboListThumbTop(10, 5, 0, 17, 183), 17) << "everything fits: the thumb stays at the top";
  EXPECT_EQ(ComboListThumbLength(10, 0, 17, 183), 166) << "an empty list divides by nothing";
}

TEST_F(ComboListBars, NoBarWhileTheItemsFit) {
  Fill(3);
  PlatformSendMessage(combo, CB_SHOWDROPDOWN, 1, 0);
  ASSERT_TRUE(InstallComboListScrollBar(List()));
  EXPECT_FALSE(InstallComboListScrollBar(List())) << "once per list";
  EXPECT_FALSE(ComboListNeedsScrollBar(List()));
}

TEST_F(ComboListBars, TrackClicksScrollOneItemAndTheThumbDragsToTheEnd) {
  Fill(100);
  PlatformSendMessage(combo, CB_SHOWDROPDOWN, 1, 0);
  PlatformWindow list = List();
  ASSERT_TRUE(InstallComboListScrollBar(list));
  ASSERT_TRUE(ComboListNeedsScrollBar(list));
  PlatformUpdateWindow(list);
  // A picture of the list is written only when this environment variable names a file; no check
  // depends on it.
  if (const char* shot = std::getenv("RODUVIDO_COMBO_SHOT")) PlatformSaveWindowScreenshot(list, shot);
  LRect c;
  PlatformGetClientRect(list, &c);
  // Five pixels inside the right edge lies within the bar. The messages below pack this x into the
  // low 16 bits of lparam and y into the high bits.
  const int32_t x = c.right - 5;
  EXPECT_EQ(PlatformSendMessage(list, LB_GETTOPINDEX, 0, 0), 0);
  // Below the thumb, in the track: one item, not a page.
  PlatformSendMessage(list, WM_LBUTTONDOWN, MK_LBUTTON, (static_cast<int64_t>(c.bottom - 30) << 16) | x);
  PlatformSendMessage(list, WM_LBUTTONUP, 0, (static_cast<int64_t>(c.bottom - 30) << 16) | x);
  EXPECT_EQ(PlatformSendMessage(list, LB_GETTOPINDEX, 0, 0), 1);
  EXPECT_TRUE(PlatformSendMessage(combo, CB_GETDROPPEDSTATE, 0, 0)) << "a click on the bar keeps the list down";
  // The thumb dragged past the bottom: the last page.
  int32_t visible = ComboListVisibleItems(list);
  // The press at y = 20 lands on the thumb, near the top because the top item is only 1. The
  // release is far below the list, yet the drag still counts and stops at the last full page, for
  // example 90 with 10 visible rows.
  PlatformSendMessage(list, WM_LBUTTONDOWN, MK_LBUTTON, (int64_t{20} << 16) | x);
  PlatformSendMessage(list, WM_MOUSEMOVE, MK_LBUTTON, (static_cast<int64_t>(c.bottom + 50) << 16) | x);
  PlatformSendMessage(list, WM_LBUTTONUP, 0, (static_cast<int64_t>(c.bottom + 50) << 16) | x);
  EXPECT_EQ(PlatformSendMessage(list, LB_GETTOPINDEX, 0, 0), 100 - visible);
  // The wheel at the end leaves the top where it is.
  PlatformSendMessage(list, WM_MOUSEWHEEL, static_cast<uint64_t>(static_cast<uint16_t>(-120)) << 16, 0);
  // The high word of wparam holds the wheel delta; -120 is one notch down, cast through 16 bits to
  // keep the sign out of the higher bits.
  EXPECT_EQ(PlatformSendMessage(list, LB_GETTOPINDEX, 0, 0), 100 - visible);
}

}  // namespace
