// Tile grids: captions, automatic columns, selection by click, Ctrl and
// Shift, removal and drag reordering.
#include <gtest/gtest.h>

#include "ElementDoubles.h"
#include "ui/element/ElementCreation.h"
#include "ui/element/TileGrid.h"

namespace {

using namespace element_test;

// Both kinds of slash end a component, and so does the colon of a bare drive. A name that ends in
// a separator therefore gives an empty caption.
TEST(TileCaption, IsTheLastPathComponent) {
  struct Case {
    const char16_t* name;
    const char16_t* caption;
  } cases[] = {
      {u"C:\\Media\\clip.mp4", u"clip.mp4"}, {u"/home/a/b.png", u"b.png"}, {u"C:", u""},
      {u"C:\\Media\\", u""},                 {u"plain", u"plain"},
  };
  for (const Case& c : cases) EXPECT_EQ(TileCaptionOf(c.name), std::u16string(c.caption));
}

TEST(TileColumns, FiftyUnitsGiveOneColumnAndSeventyTwo) {
  // Tiles 30 units, gaps 3.
  EXPECT_EQ(TileColumnsFor(50, 30, 3), 1);
  // Two tiles and a gap need 63 units and three tiles with two gaps need 96, so 70 holds two and
  // 50 holds one. A width of 10 is narrower than a tile and still gives one column.
  EXPECT_EQ(TileColumnsFor(70, 30, 3), 2);
  EXPECT_EQ(TileColumnsFor(10, 30, 3), 1);
}

// Gives each test a grid with id 10 inside a resized host, filled with five tiles named a to e.
class TileGridTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LElementEvent resize{kEvHostResized, 800, 600, 2};
    host.HandleEvent(resize);
    grid = AddChildElement<LTileGrid>(&host, 10, {0, 0, 700, 500});
    ASSERT_NE(grid, nullptr);
    for (const char16_t* name : {u"a", u"b", u"c", u"d", u"e"}) {
      LTileRecord record;
      CopyShortText(record.name, name);
      // Each add is preceded by a RequestChild call that must return 0; the add request then
      // carries the record's address and size and must return 1.
      ASSERT_EQ(grid->RequestChild(0, 0, 0, 0), 0);
      LElementRequest add{0x12000B6E, reinterpret_cast<uint64_t>(&record), sizeof record, 2};
      ASSERT_EQ(grid->HandleRequest(add), 1);
    }
  }
  // Gives one character per tile in grid order: the first letter of its name if selected, a dot if
  // not. Tiles b and d selected read as ".b.d.".
  std::string Selected() {
    std::string out;
    for (LTileElement* tile : grid->Tiles()) out += tile->selected ? static_cast<char>(tile->record.name[0]) : '.';
    return out;
  }
  int32_t Id(int32_t index) { return grid->firstTileId + index; }
  LTestHost host;
  LTileGrid* grid = nullptr;
};

// The steps build on each other, so their order matters. Ctrl on tile 1 takes b out and leaves d;
// the Shift click on tile 1 that follows then selects the range from 1 to 3.
TEST_F(TileGridTest, ClicksSelectWithCtrlAndShift) {
  struct Step {
    int32_t index;
    bool ctrl, shift;
    const char* selected;
  } steps[] = {
      {2, false, true, "abc.."},  // no anchor: from the first tile
      {1, false, false, ".b..."}, {3, true, false, ".b.d."}, {1, true, false, "...d."},
      {1, false, true, ".bcd."},  {4, false, false, "....e"}, {4, false, true, "....e"},
  };
  for (const Step& s : steps) {
    grid->OnTileClicked(Id(s.index), s.ctrl, s.shift);
    EXPECT_EQ(Selected(), s.selected) << s.index << s.ctrl << s.shift;
  }
}

TEST_F(TileGridTest, CtrlWithoutMultiSelectIsAPlainClick) {
  grid->RequestFlag(0x1A000B6F, false);
  grid->OnTileClicked(Id(0), false, false);
  grid->OnTileClicked(Id(2), true, false);
  EXPECT_EQ(Selected(), "..c..");
  // Each click sends one notification, even the Ctrl click that is treated as plain. The text
  // starts with the grid's id, 10.
  EXPECT_EQ(host.notifications, (std::vector<std::string>{"10:100", "10:100"}));
}

TEST_F(TileGridTest, RemovingSelectedTilesAndDragReordering) {
  grid->OnTileClicked(Id(1), false, false);
  const LFloatRect d = grid->FindChild(Id(3))->rect;
  // The clicked tile b is the one that moves. Dropped 2 units inside d's top left corner it lands
  // just before d, which turns abcde into acbde.
  grid->MoveAnchorTileTo(d.left + 2, d.top + 2);
  std::string order;
  for (LTileElement* tile : grid->Tiles()) order += static_cast<char>(tile->record.name[0]);
  EXPECT_EQ(order, "acbde");
  grid->RequestAction(0x06000B6D);
  // Deferred deletions are flushed before the count is read. Only b was selected, so five tiles
  // become four.
  host.FlushDeferredDeletions();
  int32_t count = 0;
  LElementRequest get{0x0C000B6D, reinterpret_cast<uint64_t>(&count), 4, 2};
  grid->HandleRequest(get);
  EXPECT_EQ(count, 4);
  EXPECT_FALSE(AskElementFlag(grid, 0x18000B6E));
  grid->RequestAction(0x06000B6E);
  EXPECT_TRUE(AskElementFlag(grid, 0x18000B6E));
}

TEST_F(TileGridTest, TheDeleteKeyOnATileReachesTheGridsParent) {
  LElementEvent key{kEvKeyDown, 0x2E, 0, 2};
  grid->FindChild(Id(0))->HandleEvent(key);
  EXPECT_EQ(host.notifications, std::vector<std::string>{"10:101"});
}

}  // namespace
