/*
 * Checks helpers for lists and combos on two levels. Column widths and colour cells come from
 * plain functions and are compared with worked tables, while column hiding, row painting, combo
 * lookup, the stored folder list and the empty-list prompt run against controls in a small dialog.
 * The fixture creates that dialog and keeps the handles the tests send messages to. The prompt
 * test has no text to read back, so it compares captured pixels.
 */
#include "ui/control/ListViewFunctions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ScopedKeyStore.h"
#include "app/Settings.h"
#include "base/system/SettingsAccess.h"
#include "ItemDialog.h"
#include "platform/Dialog.h"
#include "platform/DialogTemplate.h"
#include "platform/OffscreenDisplay.h"
#include "platform/WindowPaint.h"
#include "platform/WindowConstants.h"
#include "platform/controls/CustomDraw.h"
#include "platform/controls/Header.h"
#include "platform/controls/ListView.h"
#include "platform/controls/StandardControls.h"
#include "platform/testing/DialogTestControls.h"
#include "ui/dark/DarkComboBox.h"
#include "ui/window/WindowBase.h"

namespace {

TEST(ListColumnWidths, StretchColumnsShareTheLeftover) {
  const LListViewColumnSpec table[] = {{u"Name", 10, 0, false}, {u"Path", 10, 0, true}, {u"Size", 0, 0, false}};
  // The third and fourth arguments are the column count and the pixels per character, so a width
  // of 10 gives (10 + 2) x 6 = 72, while 0 stays 0. With client 300 the columns take 72 + 72 + 0 =
  // 144, and Path grows to 72 + 156 - 1 = 227. With client 100 nothing is left, yet the 1 still
  // comes off: 71. Bit n of hidden stands for column n; with bit 0 set, Path gets 72 + 228 - 1 =
  // 299.
  struct Case {
    int32_t client;
    uint32_t hidden;
    std::vector<int32_t> widths;
  } cases[] = {
      {300, 0, {72, 72 + (300 - 144) - 1, 0}},  // 12 units plus the leftover minus 1 px
      {100, 0, {72, 71, 0}},                      // nothing left over to share
      {300, 1u << 0, {-1, 72 + (300 - 72) - 1, 0}},  // a hidden column neither counts nor changes
  };
  for (const Case& c : cases)
    EXPECT_EQ(ListColumnPixelWidths(table, 3, 6, c.client, c.hidden, nullptr), c.widths) << c.client;
  // A saved -1 means that no width is saved and the computed one holds. The saved 50 replaces the
  // 227 the stretch column would get otherwise.
  const int32_t saved[] = {-1, 50, -1};
  EXPECT_EQ(ListColumnPixelWidths(table, 3, 6, 300, 0, saved), (std::vector<int32_t>{72, 50, 0}));
  // A width of 0 wins over the stretch flag: column B stays at 0 although all 300 pixels are free.
  const LListViewColumnSpec zeros[] = {{u"A", 0, 0, false}, {u"B", 0, 0, true}};
  EXPECT_EQ(ListColumnPixelWidths(zeros, 2, 6, 300, 0, nullptr), (std::vector<int32_t>{0, 0}));
}

TEST(ListRowColours, CellsParseClampedToBytes) {
  // The first number lands in the low byte: 0.128.255 is 128 << 8 plus 255 << 16, or 0xFF8000.
  // Parts outside a byte are clamped one by one, so 300.-5.7 becomes 255, 0, 7 and thus 0x0700FF.
  // The eleven-digit part does not fit in 32 bits and still ends at 255 instead of wrapping.
  struct Case {
    const char16_t* text;
    bool ok;
    uint32_t colour;
  } cases[] = {{u"255.0.0", true, 0x0000FF}, {u"0.128.255", true, 0xFF8000}, {u"300.-5.7", true, 0x0700FF},
               {u"99999999999.1.1", true, 0x0101FF}, {u"", false, 0}};
  for (const Case& c : cases) {
    // The start value matches no expected colour, so a parse that reports success without writing
    // the result would fail.
    uint32_t colour = 0xDEAD;
    EXPECT_EQ(ParseRowColour(c.text, &colour), c.ok);
    // The label takes the first three characters, which the empty text does not have; testing c.ok
    // first keeps that case away from it.
    if (c.ok) EXPECT_EQ(colour, c.colour) << std::string(c.text, c.text + 3);
  }
}

constexpr int32_t kList = 80, kCombo = 81;

// One report list and two drop-down combos. The folder combo's handle is not kept, because the
// folder functions take just the window and find the combo by its fixed id.
class ListFunctions : public ::testing::Test {
 protected:
  void SetUp() override {
    static const LDialogTableItem items[] = {
        {kListViewClassName, kList, u"", WS_CHILD | WS_VISIBLE | LVS_REPORT, 0, 10, 10, 200, 80},
        {kComboBoxClassName, kCombo, u"", WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, 0, 10, 100, 100, 60},
        {kComboBoxClassName, kVstFolderCombo, u"", WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, 0, 10, 120, 100, 60}};
    dialog = item_dialog::MakeItemDialog(&window, items, 3, 240, 160);
    ASSERT_NE(dialog, 0u);
    list = PlatformGetDlgItem(dialog, kList);
    combo = PlatformGetDlgItem(dialog, kCombo);
  }
  void TearDown() override { PlatformDestroyWindow(dialog); }
  int64_t Width(int32_t column) { return PlatformSendMessage(list, LVM_GETCOLUMNWIDTH, static_cast<uint64_t>(column), 0); }
  LWindow window;
  PlatformWindow dialog = 0, list = 0, combo = 0;
};

TEST_F(ListFunctions, AHiddenColumnCannotBeDraggedAndComesBackAtItsWidth) {
  const LListViewColumnSpec table[] = {{u"A", 8, 0, false}, {u"B", 8, 0, false}, {u"C", 8, 0, false}, {u"D", 8, 0, true}};
  InitListViewColumns(&window, kList, table, 4);
  const int64_t before = Width(2);
  ASSERT_GT(before, 0);
  EXPECT_TRUE(ShowListViewColumn(&window, kList, 2, false));
  EXPECT_EQ(Width(2), 0);
  // The result is a bit mask by column index: column 2 alone gives 1 << 2 = 4.
  EXPECT_EQ(HiddenListViewColumns(list), 1u << 2);
  // A header sends its notifications to its parent, the list, so the test sends this one straight
  // to the list. A non-zero answer to HDN_BEGINTRACKW refuses the drag; the visible column 1 gets
  // 0 and may be resized.
  LNotifyHeaderItem track;
  track.header.code = HDN_BEGINTRACKW;
  track.item = 2;
  EXPECT_EQ(PlatformSendMessage(list, WM_NOTIFY, 0, reinterpret_cast<int64_t>(&track)), 1) << "tracking refused";
  track.item = 1;
  EXPECT_EQ(PlatformSendMessage(list, WM_NOTIFY, 0, reinterpret_cast<int64_t>(&track)), 0);
  EXPECT_TRUE(ShowListViewColumn(&window, kList, 2, true));
  EXPECT_EQ(Width(2), before);
  // The mask has 32 bits, so column 40 has none. The call is refused and the mask stays 0, where a
  // wrapped shift could have marked column 40 - 32 = 8.
  EXPECT_FALSE(ShowListViewColumn(&window, kList, 40, false)) << "no bit for column 40";
  EXPECT_EQ(HiddenListViewColumns(list), 0u);
}

TEST_F(ListFunctions, AColourCellPaintsItsRow) {
  const LListViewColumnSpec table[] = {{u"A", 8, 0, true}};
  InitListViewColumns(&window, kList, table, 1);
  for (const char16_t* text : {u"one", u"two", u"three"}) {
    LListViewItem item;
    item.mask = LVIF_TEXT;
    // An index past the end appends, so the three rows keep the order of the loop.
    item.item = 1000;
    item.text = const_cast<char16_t*>(text);
    PlatformSendMessage(list, LVM_INSERTITEMW, 0, reinterpret_cast<int64_t>(&item));
  }
  // The table defines column 0 alone; the colour sits in a cell of column 1, which takes no width
  // on screen.
  SetListViewRowColor(&window, kList, 1, 0x0000FF);
  EXPECT_EQ(Width(1), 0) << "the colour column is hidden";
  LNotifyListViewCustomDraw draw;
  // Custom drawing starts with one call for the whole list. The answer CDRF_NOTIFYITEMDRAW asks
  // for a further call per item; without it the row stage below would not be reached in real
  // painting.
  draw.draw.drawStage = CDDS_PREPAINT;
  EXPECT_EQ(PaintListViewRowColors(list, &draw, 0xEEEEEE), CDRF_NOTIFYITEMDRAW);
  struct Case {
    uint64_t item;
    uint32_t background;
  } cases[] = {{0, 0xEEEEEE}, {1, 0x0000FF}, {2, 0xEEEEEE}};
  for (const Case& c : cases) {
    draw.draw.drawStage = CDDS_ITEMPREPAINT;
    draw.draw.itemSpec = c.item;
    // Set afresh for each row to a value no row expects. Otherwise row 2 could pass or fail on the
    // colour left behind by row 1 instead of on what the call wrote.
    draw.textBackColour = 0x123456;
    EXPECT_EQ(PaintListViewRowColors(list, &draw, 0xEEEEEE), CDRF_NEWFONT);
    EXPECT_EQ(draw.textBackColour, c.background) << c.item;
  }
}

TEST_F(ListFunctions, CombosFindItemsByDataAndSeparatorsAddThreePixels) {
  for (const char16_t* text : {u"a", u"b", u"c"}) PlatformSendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<int64_t>(text));
  // The other two items keep their default data 0, so a search for 0 finds the first of them, item
  // 0.
  PlatformSendMessage(combo, CB_SETITEMDATA, 2, 77);
  EXPECT_EQ(FindComboItemByData(&window, kCombo, 77), 2);
  EXPECT_EQ(FindComboItemByData(&window, kCombo, 0), 0);
  const int64_t height = PlatformSendMessage(combo, CB_GETITEMHEIGHT, 0, 0);
  // The combo holds three entries while the indices run to 10. Neither the repeats nor the indices
  // without an entry add to the height a second time.
  for (int i = 0; i < 11; ++i) AddComboSeparator(&window, kCombo, i);
  EXPECT_EQ(PlatformSendMessage(combo, CB_GETITEMHEIGHT, 0, 0), height + 3) << "once, however many";
}

TEST_F(ListFunctions, TheVstFolderCountIsCapped) {
  ScopedKeyStore keys;
  RegisterSettingsStore();
  // Just Item 1 is stored, yet the combo ends up with kVstFolderListMax entries: the loading
  // follows the capped count and does not stop at a missing item.
  WriteSettingInt(u"VSTFolders", u"Count", 2000000000);
  WriteSettingString(u"VSTFolders", u"Item 1", u"/opt/vst");
  LoadVstFolderList(&window);
  const PlatformWindow folders = PlatformGetDlgItem(dialog, kVstFolderCombo);
  EXPECT_EQ(PlatformSendMessage(folders, CB_GETCOUNT, 0, 0), kVstFolderListMax);
  WriteSettingInt(u"VSTFolders", u"Count", 1);
  // One entry after the second load shows that the combo is emptied before it is filled, not added
  // to.
  LoadVstFolderList(&window);
  EXPECT_EQ(PlatformSendMessage(folders, CB_GETCOUNT, 0, 0), 1);
  SaveVstFolderList(&window);
  EXPECT_EQ(ReadSettingInt(u"VSTFolders", u"Count", 0), 1);
}

}  // namespace

namespace {

// Repaints the whole list before the capture, so the pixels show its present state and not an
// earlier one. The buffer holds four bytes per pixel, and an empty result means that the capture
// failed.
std::vector<uint8_t> Shot(PlatformWindow list) {
  PlatformInvalidateRect(list, nullptr, true);
  PlatformUpdateWindow(list);
  int32_t w = 0, h = 0;
  PlatformWindowSurfaceSize(list, &w, &h);
  std::vector<uint8_t> pixels(static_cast<size_t>(w) * h * 4);
  if (!PlatformCaptureWindow(list, pixels.data(), w, h)) pixels.clear();
  return pixels;
}

// Counts bytes, not pixels, so one changed pixel can add up to four. Just the shorter length is
// compared, which makes an empty image differ from nothing.
int64_t Differing(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  int64_t n = 0;
  for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) n += a[i] != b[i];
  return n;
}

// The prompt is what a list with an empty prompt lacks.
TEST_F(ListFunctions, AnEmptyListShowsItsPromptUntilTheFirstItem) {
  const LListViewColumnSpec table[] = {{u"A", 8, 0, true}};
  InitListViewColumns(&window, kList, table, 1);
  SetListViewPrompt(&window, kList, u"");
  const std::vector<uint8_t> bare = Shot(list);
  SetListViewPrompt(&window, kList, u"Drop files here");
  // A failed capture would make the comparison below return 0 and look like a missing prompt; this
  // stops the test at the real cause.
  ASSERT_FALSE(bare.empty());
  EXPECT_GT(Differing(bare, Shot(list)), 20) << "the prompt is drawn";
  LListViewItem item;
  item.mask = LVIF_TEXT;
  char16_t text[] = u"x";
  item.text = text;
  PlatformSendMessage(list, LVM_INSERTITEMW, 0, reinterpret_cast<int64_t>(&item));
  const std::vector<uint8_t> withItem = Shot(list);
  // The prompt is still set in the picture with the item. Taking it away must change no byte,
  // which shows that it was not being drawn.
  SetListViewPrompt(&window, kList, u"");
  EXPECT_EQ(Differing(withItem, Shot(list)), 0) << "the first item hides it";
}

}  // namespace
