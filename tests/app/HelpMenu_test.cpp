// The Help menu: the table as built, the distributor's item, item 9002 with
// and without related programs, the Exit item and the "Beta" item.
#include "app/HelpMenu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ScopedKeyStore.h"
#include "Utf.h"
#include "app/RegistryAccess.h"

namespace {

// Stands in for the menu bar and keeps what BuildHelpMenu hands over. ids and texts grow together,
// so a position found with Index serves for both, and the texts are UTF-8 copies that do not
// depend on the table afterwards.
class RecordingBar : public LMenuBarBuilder {
 public:
  std::string title;
  std::vector<int16_t> ids;
  std::vector<std::string> texts;  // "-" for entries without text
  std::vector<std::string> firstMenu;
  std::vector<std::string> bar;

  void AppendPopup(const char16_t* t, const LMenuTableEntry* entries, int32_t count) override {
    title = U8(t);
    for (int32_t i = 0; i < count; ++i) {
      ids.push_back(entries[i].id);
      texts.push_back(entries[i].text ? U8(entries[i].text) : "-");
    }
  }
  // One string holds the whole entry: id, blank, text or "-", then a tab and the shortcut if there
  // is one. Id 801 with "E&xit" and "Alt+F4" becomes "801 E&xit\tAlt+F4".
  void AppendToFirstMenu(int16_t id, const char16_t* text, const char16_t* shortcut) override {
    firstMenu.push_back(std::to_string(id) + " " + (text ? U8(text) : "-") + (shortcut ? "\t" + U8(shortcut) : ""));
  }
  void AppendBarItem(int16_t id, const char16_t* text) override { bar.push_back(std::to_string(id) + " " + U8(text)); }

  // Gives the first match, or -1 for an absent id. Submenu marks share the id -1, so the tests
  // find a submenu through an entry with an id of its own.
  int Index(int16_t id) const {
    for (size_t i = 0; i < ids.size(); ++i)
      if (ids[i] == id) return static_cast<int>(i);
    return -1;
  }
};

TEST(HelpMenu, TableWithoutDistributor) {
  ScopedKeyStore store;
  RecordingBar bar;
  BuildHelpMenu(&bar, false, 2);
  EXPECT_EQ(bar.title, "&Help");
  EXPECT_EQ(static_cast<int32_t>(bar.ids.size()), kHelpMenuTableCount);
  EXPECT_EQ(bar.Index(9001), -1);
  EXPECT_EQ(bar.texts.front(), "&Help Contents");
  EXPECT_EQ(bar.texts.back(), "&About Roduvido...");
  // The share submenu: opened by -1 with a text, closed by -1 without.
  int share = bar.Index(9310) - 1;
  EXPECT_EQ(bar.ids[share], -1);
  EXPECT_EQ(bar.texts[share], "Share Roduvido");
  // The opener stands at share, three entries follow at share + 1 to share + 3, and the closer
  // comes fourth.
  EXPECT_EQ(bar.ids[share + 4], -1);
  EXPECT_EQ(bar.texts[share + 4], "-");
  EXPECT_NE(bar.Index(9002), -1);
  EXPECT_EQ(bar.firstMenu, (std::vector<std::string>{"0 -", "801 E&xit\tAlt+F4"}));
  EXPECT_TRUE(bar.bar.empty());
}

TEST(HelpMenu, DistributorItemStandsAboveTheHomePage) {
  ScopedKeyStore store;
  WriteRegistryString(kKeyRootLocalMachine, u"Software\\QVX Software\\Roduvido\\Distributor", u"Name", u"Acme");
  RecordingBar bar;
  BuildHelpMenu(&bar, true, 0);
  int item = bar.Index(9001);
  ASSERT_NE(item, -1);
  EXPECT_EQ(bar.texts[item], "Acme Home Page");
  EXPECT_EQ(bar.Index(9005), item + 1);
  EXPECT_EQ(bar.Index(9002), -1);  // nothing related to offer
  // The same total as without a distributor: 9001 came in and 9002 dropped out.
  EXPECT_EQ(static_cast<int32_t>(bar.ids.size()), kHelpMenuTableCount);
  EXPECT_EQ(bar.bar, std::vector<std::string>{"9011 Beta"});
}

}  // namespace
