/*
 * Checks the picker that lists the title types and tells its owner window which one was clicked.
 * The fixture owns a modeless window that records the picker's private messages. Choose opens a
 * picker on it, finds an entry by caption, selects it and sends the click, so a test reads the
 * outcome from owner.seen and closed. The table of entries and the lookups by id are also checked
 * directly.
 */
#include "effectsui/TitleTypePicker.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "DialogScript.h"
#include "platform/OffscreenDisplay.h"
#include "platform/WindowInput.h"
#include "platform/controls/ListView.h"
#include "platform/controls/StandardControls.h"
#include "ui/window/ModelessWindow.h"

namespace {

// The main window's stand-in: keeps the private messages it is sent.
class LOwner : public LModelessWindow {
 public:
  int32_t DialogProc(uint32_t message, uint64_t wparam, int64_t lparam) override {
    // The test compares the numbers as a range, so kAddScrollingTextMessage has to lie between
    // these two to be recorded.
    if (message >= kAddTitleMessage && message <= kAddEndCreditsMessage) seen.push_back({message, wparam});
    return LModelessWindow::DialogProc(message, wparam, lparam);
  }
  std::vector<std::pair<uint32_t, uint64_t>> seen;
};

class TitleTypePicker : public ::testing::Test {
 protected:
  void SetUp() override {
    PlatformRegisterStandardControls();
    ASSERT_TRUE(CreateModelessDialog(&owner, 0, false));
  }
  void TearDown() override {
    if (owner.hwnd) PlatformDestroyWindow(owner.hwnd);
  }
  // Opens a picker, selects the entry with the caption and clicks.
  void Choose(const std::u16string& caption) {
    LTitleTypePicker picker;
    // A failed ASSERT leaves only Choose, and the calling test goes on with the old value of
    // closed.
    ASSERT_TRUE(picker.Open(owner.hwnd));
    const int64_t count = PlatformSendMessage(picker.list, LVM_GETITEMCOUNT, 0, 0);
    for (int64_t i = 0; i < count; ++i) {
      char16_t text[64] = {};
      LListViewItem item;
      item.mask = LVIF_TEXT;
      item.item = static_cast<int32_t>(i);
      item.text = text;
      item.textMax = 64;
      PlatformSendMessage(picker.list, LVM_GETITEMW, 0, reinterpret_cast<int64_t>(&item));
      if (caption != text) continue;
      LListViewItem state;
      // The mask names the bits to change, so the entry's other state bits stay as they are.
      state.stateMask = state.state = LVIS_SELECTED;
      PlatformSendMessage(picker.list, LVM_SETITEMSTATE, static_cast<uint64_t>(i), reinterpret_cast<int64_t>(&state));
    }
    // Sent after the loop whether or not a caption matched. With no match nothing is selected,
    // which makes it a click between entries.
    LNotifyHeader click{picker.list, kTitleTypeListId, NM_CLICK};
    PlatformSendMessage(picker.hwnd, WM_NOTIFY, kTitleTypeListId, reinterpret_cast<int64_t>(&click));
    // A closed picker may have cleared its handle or still hold that of a destroyed window, so
    // both count as closed.
    closed = !picker.hwnd || !PlatformIsWindow(picker.hwnd);
  }
  LOwner owner;
  bool closed = false;
};

TEST_F(TitleTypePicker, ListsEighteenEntriesInSixGroupsHorizontalFirst) {
  int32_t count = 0;
  const LTitleTypeEntry* entries = TitleTypeEntries(&count);
  ASSERT_EQ(count, 18);
  std::set<int32_t> groups;
  // The set drops repeats, so its size is the number of different groups.
  for (int32_t i = 0; i < count; ++i) groups.insert(entries[i].group);
  EXPECT_EQ(groups.size(), 6u);
  EXPECT_EQ(std::u16string(entries[13].caption), u"Horizontal");
  // The value 9 is what the owner receives as wparam when Horizontal is chosen in the next test.
  EXPECT_EQ(entries[13].value, 9);
  LTitleTypePicker picker;
  ASSERT_TRUE(picker.Open(owner.hwnd));
  EXPECT_EQ(PlatformSendMessage(picker.list, LVM_GETITEMCOUNT, 0, 0), 18);
  dialog_script::Shot(picker.hwnd, "title-type-picker");
  picker.Close();
}

TEST_F(TitleTypePicker, EachChoiceTellsTheOwnerAndCloses) {
  struct Case {
    const char16_t* caption;
    uint32_t message;
    uint64_t wparam;
  } cases[] = {
      {u"Scrolling Bottom to Top", kAddScrollingTextMessage, 2},
      {u"Scrolling Top to Bottom", kAddScrollingTextMessage, 1},
      {u"Simple Text Overlay", kAddScrollingTextMessage, 0},
      {u"Scroll", kAddEndCreditsMessage, 0},
      {u"Horizontal", kAddTitleMessage, 9},
      {u"Digital Timer", kAddTitleMessage, 7},
  };
  for (const Case& c : cases) {
    // The owner lives through the whole loop, so old messages are removed before counting this
    // choice's single one.
    owner.seen.clear();
    Choose(c.caption);
    // Five characters of the caption are enough to name the failing case, and each caption here is
    // at least that long.
    ASSERT_EQ(owner.seen.size(), 1u) << std::string(c.caption, c.caption + 5);
    EXPECT_EQ(owner.seen[0].first, c.message);
    EXPECT_EQ(owner.seen[0].second, c.wparam);
    EXPECT_TRUE(closed);
  }
}

TEST_F(TitleTypePicker, AClickBetweenEntriesChoosesNothingAndDescriptionsCoverTheCentreScrolls) {
  // With nothing selected, the click sends no message and leaves the picker open.
  Choose(u"no such entry");
  EXPECT_TRUE(owner.seen.empty());
  EXPECT_FALSE(closed);
  EXPECT_EQ(TitleTypeDescription(1013), u"Scrolling Bottom to Center\nAdd text scrolling from bottom to center");
  // An id that names no entry gives an empty description.
  EXPECT_EQ(TitleTypeDescription(42), u"");
  EXPECT_EQ(TitleTypeNoticeOf(1013).wparam, 12u);
  EXPECT_TRUE(TitleTypeNoticeOf(1005).post);
}

}  // namespace
