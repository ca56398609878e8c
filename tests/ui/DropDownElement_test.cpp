// Drop-down lists and their pop-up lists: opening, committing a choice,
// separators in heights and hit tests, the requests on items.
#include <gtest/gtest.h>

#include <string>

#include "ElementDoubles.h"
#include "ui/element/DropDownElement.h"
#include "ui/element/ElementCreation.h"

namespace {

using namespace element_test;

// Fixture with an empty drop-down, id 7, at left 10, top 10, right 110 and bottom 30 in a test
// host of 400 by 300. Tests mostly drive it through the numeric requests and through events, then
// look at its list, its pop-up state and the notifications that the host collects.
class DropDownTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LElementEvent resize{kEvHostResized, 400, 300, 2};
    host.HandleEvent(resize);
    dropDown = AddChildElement<LDropDownElement>(&host, 7, {10, 10, 110, 30});
    ASSERT_NE(dropDown, nullptr);
  }
  void Add(const char16_t* text) {
    // An empty text stands for a separator, which is added by an action of its own and not as a
    // text item.
    if (!text[0]) {
      dropDown->RequestAction(0x0600084E);
      return;
    }
    LElementRequest add{0x0A000403, reinterpret_cast<uint64_t>(text), 0, 2};
    dropDown->HandleRequest(add);
  }
  std::u16string CurrentText() {
    // The question mark tells a buffer that was not written from one that was filled with an empty
    // text.
    char16_t text[260] = {u'?'};
    LElementRequest get{0x08000402, reinterpret_cast<uint64_t>(text), 0, 2};
    dropDown->HandleRequest(get);
    return text;
  }
  // Looks the list up by its handle on each call instead of keeping a pointer, so callers check
  // the result for null.
  LDropListElement* List() { return static_cast<LDropListElement*>(ResolveElement(dropDown->listHandle)); }

  LTestHost host;
  LDropDownElement* dropDown = nullptr;
};

TEST_F(DropDownTest, AnEmptyListNeverOpens) {
  dropDown->RequestAction(0x06000859);
  EXPECT_FALSE(dropDown->PopupOpen());
  // (20, 20) lies inside the element, so the press does reach it and is refused for want of items,
  // just as the request was.
  host.Point(kEvLeftDown, 20, 20);
  EXPECT_FALSE(dropDown->PopupOpen());
  Add(u"one");
  host.Point(kEvLeftDown, 20, 20);
  EXPECT_TRUE(dropDown->PopupOpen());
}

TEST_F(DropDownTest, SelectingByTextIgnoresLetterCase) {
  Add(u"Alpha");
  Add(u"Beta");
  LElementRequest select{0x0A000401, reinterpret_cast<uint64_t>(u"bETA"), 0, 2};
  EXPECT_EQ(dropDown->HandleRequest(select), 1);
  EXPECT_EQ(dropDown->list.current, 1);
  LElementRequest missing{0x0A000401, reinterpret_cast<uint64_t>(u"Gamma"), 0, 2};
  // A text that isn't found returns 0 and keeps the current choice instead of clearing it.
  EXPECT_EQ(dropDown->HandleRequest(missing), 0);
  EXPECT_EQ(dropDown->list.current, 1);
}

TEST_F(DropDownTest, AnIndexAtTheCountShowsNoText) {
  Add(u"a");
  Add(u"b");
  // With two items, 2 is one past the end. It is accepted, so current can equal the item count and
  // must be checked before it is used as an index.
  dropDown->RequestInt(0x0E000409, 2);
  EXPECT_EQ(dropDown->list.current, 2);
  EXPECT_EQ(CurrentText(), u"");
}

TEST_F(DropDownTest, TwoSeparatorsInARowAddOneSeparatorHeight) {
  // Rows are 18 + 5 = 23 pixels, a separator 2 * 2 + 5 = 9 at 13 pixels a line.
  struct Case {
    std::vector<std::u16string> items;
    float height;
  } cases[] = {
      {{u"a", u"b"}, 46},
      {{u"a", u"", u"b"}, 55},
      {{u"a", u"", u"", u"b"}, 55},
      {{u"a", u"", u"b", u"", u"c"}, 87},
  };
  // Worked heights: a, separator, b is 23 + 9 + 23 = 55, and a second separator next to the first
  // adds nothing. Three rows with two separators apart from each other give 69 + 18 = 87.
  for (const Case& c : cases) {
    // Empties the list, so that the items of the last case don't add to this one.
    dropDown->RequestAction(0x0600084D);
    for (const auto& text : c.items) Add(text.c_str());
    const LFloatRect popup = dropDown->PopupRect(LFloatRect{0, 0, 1920, 1040});
    EXPECT_FLOAT_EQ(popup.bottom - popup.top, c.height) << c.items.size();
    EXPECT_FLOAT_EQ(popup.top, 31);  // one pixel below the element
  }
}

TEST_F(DropDownTest, APopupThatWouldPassTheWorkAreaGoesAbove) {
  Add(u"a");
  Add(u"b");
  // Below the element the list would end at 31 + 46 = 77, past the area's 60. Above, it ends at
  // the element's top edge, even though its own top is then -36 and outside the area.
  const LFloatRect popup = dropDown->PopupRect(LFloatRect{0, 0, 1920, 60});
  EXPECT_FLOAT_EQ(popup.bottom, 10);
  EXPECT_FLOAT_EQ(popup.top, 10 - 46);
}

TEST_F(DropDownTest, IndexFromYSkipsTheSecondSeparator) {
  LDropItemList items;
  for (const char16_t* text : {u"a", u"", u"", u"b"}) {
    LDropItem item;
    CopyShortText(item.text, text);
    items.items.push_back(item);
  }
  struct Case {
    float y;
    int32_t index;
  } cases[] = {{1, 0}, {23, 0}, {25, 1}, {28.5f, 3}, {51, 3}, {400, 3}};
  // Row a covers 0 to 23, the separator 23 to 28 and row b 28 to 51. The second separator has no
  // height, so 28.5 already gives index 3. A y on a boundary belongs to the row above, and one
  // past the end gives the last item.
  for (const Case& c : cases) EXPECT_EQ(DropIndexFromY(&items, c.y, 23, 5), c.index) << c.y;
  LDropItemList empty;
  // An empty list gives -1 but a null one gives 0, so 0 alone doesn't prove that there is an item.
  EXPECT_EQ(DropIndexFromY(&empty, 3, 23, 5), -1);
  EXPECT_EQ(DropIndexFromY(nullptr, 3, 23, 5), 0);
}

TEST_F(DropDownTest, AReleaseOnAnItemCommitsAndOneOnASeparatorNotifiesNothing) {
  Add(u"a");
  Add(u"");
  Add(u"b");
  dropDown->RequestAction(0x06000859);
  ASSERT_TRUE(dropDown->PopupOpen());
  LDropListElement* list = List();
  ASSERT_NE(list, nullptr);
  // Hit tests use these heights, and as nothing is painted here to measure them, the test sets
  // them itself.
  list->itemHeight = 23;
  list->separatorHeight = 5;
  // 25 falls on the separator, between 23 and 28. The selection moves there, but the release must
  // neither commit it nor close the list.
  LElementEvent press = MakePointEvent(kEvLeftDown, 5, 25);
  list->HandleEvent(press);
  LElementEvent release = MakePointEvent(kEvLeftUp, 5, 25);
  list->HandleEvent(release);
  EXPECT_EQ(list->selectedIndex, 1);
  EXPECT_TRUE(dropDown->PopupOpen());
  EXPECT_TRUE(host.notifications.empty());

  // 40 falls on b, from 28 to 51. Its index is 2, because separators take up an index like other
  // items.
  LElementEvent pressB = MakePointEvent(kEvLeftDown, 5, 40);
  list->HandleEvent(pressB);
  LElementEvent releaseB = MakePointEvent(kEvLeftUp, 5, 40);
  list->HandleEvent(releaseB);
  EXPECT_FALSE(dropDown->PopupOpen());
  EXPECT_EQ(dropDown->list.current, 2);
  EXPECT_EQ(CurrentText(), u"b");
  ASSERT_EQ(host.notifications.size(), 1u);
  EXPECT_EQ(host.notifications[0], "7:0");
}

TEST_F(DropDownTest, ARecordWithAnExistingTextOnlyChangesTheValue) {
  Add(u"a");
  LDropItem record;
  CopyShortText(record.text, u"a");
  record.value = 42;
  LElementRequest put{0x12000856, reinterpret_cast<uint64_t>(&record), sizeof record, 2};
  // Items are matched by text, so the record updates the value in place and the count stays at 1.
  EXPECT_EQ(dropDown->HandleRequest(put), 1);
  EXPECT_EQ(dropDown->list.items.size(), 1u);
  int64_t value = 0;
  EXPECT_TRUE(DropDownItemValue(dropDown, 0, &value));
  EXPECT_EQ(value, 42);
  EXPECT_FALSE(DropDownItemValue(dropDown, 1, &value));
  const char16_t* text = nullptr;
  ASSERT_TRUE(DropDownItemText(dropDown, 0, &text));
  EXPECT_EQ(std::u16string(text), u"a");
}

TEST_F(DropDownTest, AWrongSizedItemListClearsTheListsPointer) {
  Add(u"a");
  dropDown->RequestAction(0x06000859);
  LDropListElement* list = List();
  ASSERT_NE(list, nullptr);
  EXPECT_NE(list->items, nullptr);
  // The size of 4 doesn't match an item list. The request fails and also drops the pointer held
  // before, so code in the list has to cope with null items.
  LElementRequest wrong{0x12000860, reinterpret_cast<uint64_t>(&dropDown->list), 4, 2};
  list->HandleRequest(wrong);
  EXPECT_EQ(wrong.status, kRequestStatusWrongSize);
  EXPECT_EQ(list->items, nullptr);
  // Closing must still work while the list has no items pointer.
  dropDown->RequestAction(0x0600084F);
  EXPECT_FALSE(dropDown->PopupOpen());
}

}  // namespace
