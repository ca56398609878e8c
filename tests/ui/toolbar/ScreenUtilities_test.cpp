/*
 * Tests four small helpers that do not depend on each other: monitor rectangles by index, URL
 * decoding into a growing string, hover areas in a dialog, and the list of recent VST folders in
 * the settings. The hover areas post their commands to a dialog whose owner collects them, so the
 * messages are pumped before the list is compared. The folder history is checked by reading the
 * stored settings back after each change.
 */
#include "ui/window/ScreenUtilities.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ToolbarFixture.h"
#include "platform/SystemMetrics.h"
#include "ui/control/HotAreas.h"
#include "ui/window/VstFolderHistory.h"
#include "base/system/SettingsAccess.h"

namespace {

using namespace toolbar_test;

TEST(MonitorRects, IndexZeroSpansTheVirtualScreenAndBeyondTheCountIsZeros) {
  // The monitors are whatever the display has, so the test checks relations between the rectangles
  // and not fixed numbers.
  const int32_t count = PlatformGetSystemMetrics(SM_CMONITORS);
  ASSERT_GE(count, 1);
  const LRect beyond = GetMonitorRect(count + 1);
  // Joined by a bitwise or, the four edges give 0 only when each of them is 0.
  EXPECT_EQ(beyond.left | beyond.top | beyond.right | beyond.bottom, 0);
  const LRect negative = GetMonitorRect(-1);
  EXPECT_EQ(negative.left | negative.top | negative.right | negative.bottom, 0);
  const LRect all = GetMonitorRect(0);
  const LRect first = GetMonitorRect(1);
  EXPECT_GT(first.right - first.left, 0);
  EXPECT_LE(all.left, first.left);
  EXPECT_GE(all.right, first.right);
}

// Returns the decoded text and, if asked, how many input characters were used. The empty case is
// answered without reading the buffer of a string that has none of its own text.
std::u16string Decoded(const char* text, uint64_t* consumed = nullptr) {
  LStringW out;
  const uint64_t n = AppendUrlDecoded(&out, text, std::strlen(text));
  if (consumed) *consumed = n;
  return out.IsEmpty() ? u"" : out.c_str();
}

TEST(UrlDecoding, DecodesUtf8EscapesPlusesAndStopsAtTheEnd) {
  EXPECT_EQ(Decoded("a%C3%A9b"), u"a\u00e9b");
  // The plus from %2b stays a plus: only one written as such in the input becomes a space.
  EXPECT_EQ(Decoded("one+two%2b"), u"one two+");
  EXPECT_EQ(Decoded("x%00y"), u"xy") << "a decoded 0 adds nothing";
  uint64_t consumed = 0;
  EXPECT_EQ(Decoded("ab%4", &consumed), u"ab") << "a cut escape ends the decoding";
  // The count stops before the percent sign, so a caller could go on from there once the rest of
  // the escape is at hand.
  EXPECT_EQ(consumed, 2u);
  // The length bounds the read even without a NUL at the end.
  const char unterminated[] = {'h', 'i', '%', '4', '1', 'Z'};
  LStringW out;
  // The limit of 5 takes in h, i and the escape %41, which is A; the Z after it must not be
  // touched.
  EXPECT_EQ(AppendUrlDecoded(&out, unterminated, 5), 5u);
  EXPECT_EQ(std::u16string(out.c_str()), u"hiA");
  // Long input grows the target as it goes.
  std::string big;
  for (int i = 0; i < 5000; ++i) big += "%C3%A9";
  // 30000 characters of input hold 10000 encoded bytes, which make 5000 characters of two bytes
  // each.
  EXPECT_EQ(Decoded(big.c_str()).size(), 5000u);
}

TEST(HotAreas, AHotAreaPostsItsHoverCommandOnceAndNothingUnderTheHelpCursor) {
  dialog_test::EnsureTestControls();
  LOwner owner;
  LDialogTable table{0, WS_POPUP, 0, 0, 0, 200, 100, u"Areas", 0, nullptr, 0};
  const std::vector<uint8_t> bytes = PlatformCompileDialogTable(table);
  const PlatformWindow dialog = PlatformCreateDialogIndirectParam(bytes.data(), bytes.size(), 0, &WindowDialogProc,
                                                                  reinterpret_cast<int64_t>(&owner));
  ASSERT_NE(dialog, 0u);
  {
    // The areas refer to the dialog, so their block ends before the dialog is destroyed.
    LHotAreas areas(dialog);
    // The last two numbers are the commands for a click and for hovering, in this order: the first
    // move posts 601 and the click posts 501.
    areas.Add({1, 10, 10, 50, 20, 501, 601});
    EXPECT_TRUE(areas.OnMouseMove(20, 15));
    EXPECT_FALSE(areas.OnMouseMove(25, 16)) << "still inside: no second post";
    EXPECT_EQ(PlatformGetCursor(), kCursorHand);
    EXPECT_FALSE(areas.OnMouseMove(100, 90));
    // Leaving clears the hovered id, so re-entering would post again; that the move under the help
    // cursor posts nothing is therefore due to the cursor.
    EXPECT_EQ(areas.hoveredId, 0);
    PlatformSetCursor(kCursorHelp);
    EXPECT_FALSE(areas.OnMouseMove(20, 15));
    EXPECT_EQ(PlatformGetCursor(), kCursorHelp);
    PlatformSetCursor(kCursorArrow);
    EXPECT_TRUE(areas.OnClick(11, 11));
    EXPECT_FALSE(areas.OnClick(0, 0));
    // The commands are posted, not sent, so they reach the owner here.
    Pump();
  }
  EXPECT_EQ(owner.commands, (std::vector<int32_t>{601, 501}));
  PlatformDestroyWindow(dialog);
  Pump();
}

}  // namespace

namespace {

// Reads the list back as stored, newest first, and adds the stored count as a last entry, so one
// comparison covers both. Reading stops at the first missing item or after nine.
std::vector<std::string> History() {
  std::vector<std::string> out;
  const int32_t count = ReadSettingInt(u"VSTFolders", u"Count", 0);
  for (int32_t j = 1; j <= 9; ++j) {
    char16_t name[16];
    const std::string n = "Item " + std::to_string(j);
    // The loop runs one step past the text to write the closing 0.
    for (size_t i = 0; i <= n.size(); ++i) name[i] = static_cast<char16_t>(i < n.size() ? n[i] : 0);
    char16_t value[260];
    if (!ReadSettingString(u"VSTFolders", name, u"", value)) break;
    out.push_back(U8(value));
  }
  out.push_back("count " + std::to_string(count));
  return out;
}

TEST(VstFolderHistory, NewestFirstMovesUpAndTheTenthDropsTheOldest) {
  RegisterSettingsStore();
  ScopedKeyStore keys;
  AddVstFolderTextToHistory(u"/a");
  AddVstFolderTextToHistory(u"/b");
  AddVstFolderTextToHistory(u"/c");
  EXPECT_EQ(History(), (std::vector<std::string>{"/c", "/b", "/a", "count 3"}));
  AddVstFolderTextToHistory(u"/c");
  EXPECT_EQ(History(), (std::vector<std::string>{"/c", "/b", "/a", "count 3"})) << "already first";
  AddVstFolderTextToHistory(u"/a");
  EXPECT_EQ(History(), (std::vector<std::string>{"/a", "/c", "/b", "count 3"})) << "moved to the top";
  // Three folders and seven new ones make ten, one more than the list holds. The order before was
  // /a, /c, /b, so /b falls out and /c becomes the ninth.
  for (const char16_t* f : {u"/d", u"/e", u"/f", u"/g", u"/h", u"/i", u"/j"}) AddVstFolderTextToHistory(f);
  const std::vector<std::string> h = History();
  // Nine folders and the count entry.
  ASSERT_EQ(h.size(), 10u);
  EXPECT_EQ(h[0], "/j");
  EXPECT_EQ(h[8], "/c") << "the oldest, /b, dropped";
  AddVstFolderTextToHistory(u"");
  EXPECT_EQ(History(), h) << "an empty text adds nothing";
}

}  // namespace
