// Element menus: placement in the work area, keys and clicks through nested
// pop-ups, the dismiss command, widths and disabled rows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/KeyInput.h"
#include "ui/element/ElementMenuPopup.h"
#include "ui/element/LabelElement.h"
#include "ui/window/KeyTable.h"

namespace {

// Runs the real menu logic without a window. Units and work area are fixed numbers, and posted
// commands and end values are only recorded, so a test can look at the menu after it has "ended".
class LTestMenuPopup : public LElementMenuPopup {
 public:
  using LElementMenuPopup::LElementMenuPopup;
  // Closing here, and not in a base destructor, means that virtual calls made on the way still
  // reach the overrides below and that the recording vectors still exist.
  ~LTestMenuPopup() override { Close(); }
  int32_t CharsToPixelsX(float chars) override { return static_cast<int32_t>(chars * 6); }
  // The cast cuts off the fraction: 1.5 lines are 19.5 and give 19.
  int32_t LinesToPixelsY(float lines) override { return static_cast<int32_t>(lines * 13); }
  void PostCommand(int32_t command) override { posted.push_back(command); }
  // The window ends after the event that chose; its tree goes then.
  void End(int32_t value) override { ended.push_back(value); }
  LFloatRect WorkArea() override { return {0, 0, 800, 600}; }
  int32_t HandleEvent(LElementEvent& event) override {
    // Counted before the base class handles it. A choice made in a nested menu has to arrive at
    // the top pop-up once, not once for each level.
    if (event.code == kEvMenuChosen) ++choiceEvents;
    return LElementMenuPopup::HandleEvent(event);
  }
  int32_t Key(uint32_t key) {
    LElementEvent event{kEvKeyDown, key, 0, 2};
    return HandleKeyEvent(event);
  }

  std::vector<int32_t> posted;
  std::vector<int32_t> ended;
  int32_t choiceEvents = 0;
};

// Ctrl+O runs command 5, the same command as "Open", which is how that row gets its shortcut text.
const LKeyTableEntry kKeys[] = {{'O' | kKeyCtrl, 5}};

class ElementMenuTest : public ::testing::Test {
 protected:
  // The tests find rows by position: 0 "Open", 1 the long text, 2 the separator, 3 "More". Inside
  // "More", 0 is "Seven" and 1 is "Deeper", which holds "Eight" and "Nine". A new entry in between
  // shifts these numbers.
  void SetUp() override {
    model.keys = kKeys;
    model.keyCount = 1;
    model.dismissCommand = 77;
    AddMenuItem(&model, 5, u"Open");
    AddMenuItem(&model, 6, u"A much longer text");
    AddMenuSeparator(&model);
    // The returned menu belongs to its entry in `model`; the pointer is only borrowed for adding
    // items.
    LElementMenu* more = AddNestedMenu(&model, 50, u"More");
    AddMenuItem(more, 7, u"Seven");
    LElementMenu* deeper = AddNestedMenu(more, 60, u"Deeper");
    AddMenuItem(deeper, 8, u"Eight");
    AddMenuItem(deeper, 9, u"Nine");
  }
  // The pop-up keeps working on `model`, a fixture member that outlives the pop-up local to each
  // test. Init builds and places the list, so it has to run before a test sends events.
  std::unique_ptr<LTestMenuPopup> Open(float x, float y) {
    auto popup = std::make_unique<LTestMenuPopup>(&model, x, y);
    popup->Init();
    return popup;
  }
  LElementMenu model;
};

// Opened at 790, 590 the menu would pass the 800 x 600 work area, so it is moved until its right
// and bottom edges touch the limits. The width check rules out that it was squeezed to nothing
// instead. At 10, 20 it fits and stays.
TEST_F(ElementMenuTest, AMenuAtTheBottomRightMovesInsideTheWorkArea) {
  auto popup = Open(790, 590);
  const LFloatRect r = popup->nesting.screenRect;
  EXPECT_FLOAT_EQ(r.right, 800);
  EXPECT_FLOAT_EQ(r.bottom, 600);
  EXPECT_GT(r.right - r.left, 0);
  auto inside = Open(10, 20);
  EXPECT_FLOAT_EQ(inside->nesting.screenRect.left, 10);
  EXPECT_FLOAT_EQ(inside->nesting.screenRect.top, 20);
}

TEST_F(ElementMenuTest, EscapePostsTheDismissCommandAndEndsWithTwo) {
  auto popup = Open(10, 10);
  popup->Key(27);
  EXPECT_EQ(popup->posted, std::vector<int32_t>{77});
  EXPECT_EQ(popup->ended, std::vector<int32_t>{2});
}

// Down twice selects the second item and Enter chooses it. With a slot set, command 6 is written
// there and nothing is posted. A choice ends with 1, a dismissal with 2.
TEST_F(ElementMenuTest, AResultSlotTakesTheCommandInsteadOfAPost) {
  auto popup = Open(10, 10);
  int32_t chosen = 0;
  popup->resultSlot = &chosen;
  popup->Key(40);
  popup->Key(40);
  popup->Key(13);
  EXPECT_EQ(chosen, 6);
  EXPECT_TRUE(popup->posted.empty());
  EXPECT_EQ(popup->ended, std::vector<int32_t>{1});
}

TEST_F(ElementMenuTest, AClickTwoLevelsDeepReachesTheTopAndClosesAll) {
  auto popup = Open(10, 10);
  LElementMenuList* list = popup->List();
  ASSERT_NE(list, nullptr);
  // The 2 added to the row's top puts the point inside the row and not on the edge it shares with
  // the row above.
  list->OnButtonUp(5, list->rows[3].rect.top + 2);  // "More"
  ASSERT_NE(popup->nesting.nested, nullptr);
  LElementSubmenuPopup* more = popup->nesting.nested.get();
  more->List()->OnButtonUp(5, more->List()->rows[1].rect.top + 2);  // "Deeper"
  ASSERT_NE(more->nesting.nested, nullptr);
  LElementSubmenuPopup* deeper = more->nesting.nested.get();
  // A click given to the top pop-up at the screen point of "Nine".
  const LFloatRect nine = deeper->List()->rows[1].rect;
  // Turns a point of the deepest menu into the top pop-up's coordinates through the screen: with
  // the top one at 10 and the deepest at 300, x becomes 300 - 10 + 5 = 295. Such a point may lie
  // outside the top pop-up itself.
  const int32_t x = static_cast<int32_t>(deeper->nesting.screenRect.left - popup->nesting.screenRect.left + 5);
  const int32_t y = static_cast<int32_t>(deeper->nesting.screenRect.top - popup->nesting.screenRect.top + nine.top + 2);
  LElementEvent press = MakePointEvent(kEvLeftDown, x, y);
  popup->HandleEvent(press);
  EXPECT_TRUE(popup->ended.empty()) << "a press inside a nested menu does not dismiss";
  LElementEvent release = MakePointEvent(kEvLeftUp, x, y);
  popup->HandleEvent(release);
  EXPECT_EQ(popup->posted, std::vector<int32_t>{9});
  EXPECT_EQ(popup->ended, std::vector<int32_t>{1});
  EXPECT_EQ(popup->choiceEvents, 1);
  // End is only recorded in this double, so the test itself runs the teardown, which has to drop
  // the whole chain of nested menus.
  popup->Teardown();
  EXPECT_EQ(popup->nesting.nested, nullptr);
}

TEST_F(ElementMenuTest, LeftClosesOnlyTheNestedMenuAndRightOpensASubmenu) {
  auto popup = Open(10, 10);
  popup->Key(40);  // Open
  popup->Key(39);  // Right on a command: nothing
  EXPECT_EQ(popup->nesting.nested, nullptr);
  popup->Key(40);
  popup->Key(40);  // More (the separator is skipped)
  popup->Key(39);
  ASSERT_NE(popup->nesting.nested, nullptr);
  // This pointer is good only until Left is pressed below, which destroys the nested pop-up
  // together with its list.
  LElementMenuList* nestedList = popup->nesting.nested->List();
  ASSERT_NE(nestedList->hot, nullptr);
  EXPECT_EQ(nestedList->hot->entry->command, 7) << "opened by key, the first entry is selected";
  popup->Key(37);
  EXPECT_EQ(popup->nesting.nested, nullptr);
  EXPECT_TRUE(popup->ended.empty());
  // The parent list keeps "More" selected, so the keys go on from the entry whose menu was closed.
  EXPECT_EQ(popup->List()->hot->entry->command, 50);
}

// The first row counts with its text and shortcut added together, the second with its text alone.
// The larger sum, plus a fixed 24 + 48 + 12 = 84 pixels, is the width of both the list and the
// pop-up.
TEST_F(ElementMenuTest, TheWidthIsTheWiderOfTextWithShortcutAndText) {
  auto popup = Open(10, 10);
  LElementMenuList* list = popup->List();
  EXPECT_EQ(std::u16string(list->rows[0].entry->keyText), u"Ctrl+O");
  const int32_t withKey = MeasureTextWidthIn(list->font, u"Open") + MeasureTextWidthIn(list->font, u"Ctrl+O");
  const int32_t plain = MeasureTextWidthIn(list->font, u"A much longer text");
  EXPECT_FLOAT_EQ(list->MeasureWidth(), static_cast<float>(24 + 48 + 12 + std::max(withKey, plain)));
  EXPECT_FLOAT_EQ(popup->nesting.screenRect.right - popup->nesting.screenRect.left, list->MeasureWidth());
}

TEST_F(ElementMenuTest, ADisabledCommandIsGreyAndRunsNothing) {
  // Command 8 sits two levels down, so the search has to go through the nested menus: entry 3
  // "More", then entry 1 "Deeper", then entry 0.
  EnableElementMenuItem(&model, 8, false);
  LElementMenu* deeper = model.entries[3]->nested->entries[1]->nested.get();
  EXPECT_FALSE(deeper->entries[0]->enabled) << "disabled in nested menus too";
  EnableElementMenuItem(&model, 6, false);
  auto popup = Open(10, 10);
  LElementMenuList* list = popup->List();
  EXPECT_EQ(LElementMenuList::RowTextColour(list->rows[1]), 0xA0A0A0u);
  EXPECT_EQ(LElementMenuList::RowTextColour(list->rows[0]), 0xFFFFFFu);
  list->OnButtonUp(5, list->rows[1].rect.top + 2);
  // A click on a disabled row still selects it, but no command is posted and the menu stays open.
  EXPECT_EQ(list->hot, &list->rows[1]);
  EXPECT_TRUE(popup->posted.empty());
  EXPECT_TRUE(popup->ended.empty());
}

TEST_F(ElementMenuTest, AClickOutsideDismisses) {
  auto popup = Open(10, 10);
  // The point lies far outside the menu and the work area. The press alone dismisses, without
  // waiting for the release, and has the same result as Escape.
  LElementEvent press = MakePointEvent(kEvLeftDown, 5000, 5000);
  popup->HandleEvent(press);
  EXPECT_EQ(popup->posted, std::vector<int32_t>{77});
  EXPECT_EQ(popup->ended, std::vector<int32_t>{2});
}

TEST_F(ElementMenuTest, HoverOpensANestedMenuAfterTheTimerAndACommandHoverClosesIt) {
  auto popup = Open(10, 10);
  LElementMenuList* list = popup->List();
  LElementEvent move = MakePointEvent(kEvPointerMove, 5, static_cast<int32_t>(list->rows[3].rect.top + 2));
  list->HandleEvent(move);
  // The timer is fired by hand, so the test does not wait. The pointer move only selects the row;
  // the nested menu opens or closes when the timer runs.
  list->OnTimer(kMenuHoverTimer);
  ASSERT_NE(popup->nesting.nested, nullptr);
  LElementEvent moveOpen = MakePointEvent(kEvPointerMove, 5, static_cast<int32_t>(list->rows[0].rect.top + 2));
  list->HandleEvent(moveOpen);
  list->OnTimer(kMenuHoverTimer);
  EXPECT_EQ(popup->nesting.nested, nullptr);
}

}  // namespace
