// Frequent commands for the toolbar: which usage counters become entries.
#include "app/FrequentCommands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "ScopedKeyStore.h"
#include "Utf.h"
#include "app/Settings.h"

namespace {

// Checks which usage counters become toolbar entries. Catalog stands in for the toolbar, telling
// which command is already shown and which captions exist; CollectFrequentCommands reads the
// counters and builds a linked list, which Flatten turns into sorted tuples for comparison.
class Catalog : public LToolbarCatalog {
 public:
  std::map<int32_t, std::u16string> captions{{5, u"Split"}, {12, u"Crop"}, {41, u"Shown"}, {77, u"Zoom"},
                                             {123, u"Listed"}, {9, u"Listed too"}, {13, u""}};
  bool IsCommandShown(int32_t command) override { return command == 41; }
  bool FindCaption(int32_t command, char16_t* caption) override {
    auto it = captions.find(command);
    if (it == captions.end()) return false;
    std::copy(it->second.begin(), it->second.end(), caption);
    // The copy above brings no terminator, so it is added here.
    caption[it->second.size()] = 0;
    return true;
  }
};

using Entry = std::tuple<std::string, int32_t, int32_t>;

std::vector<Entry> Flatten(const LFrequentCommand* head) {
  std::vector<Entry> out;
  for (; head; head = head->next) out.emplace_back(U8(head->caption), head->command, head->uses);
  // Sorting by command id keeps the comparison independent of the order of the list.
  std::sort(out.begin(), out.end(), [](const Entry& a, const Entry& b) { return std::get<1>(a) < std::get<1>(b); });
  return out;
}

TEST(FrequentCommands, CountersBecomeEntriesUnlessPlacedShownOrUnknown) {
  ScopedKeyStore store;
  for (auto [name, count] : std::vector<std::pair<const char16_t*, const char16_t*>>{
           {u"cmd5", u"3"}, {u"cmd12", u"7"}, {u"cmd123", u"2"}, {u"cmd9", u"1"}, {u"cmd41", u"4"},
           {u"cmd42", u"5"}, {u"cmd13", u"6"}, {u"xcmd77", u"8"}, {u"cmd", u"9"}, {u"cmdx", u"9"},
           {u"cmd40", u""}, {u"foo5", u"9"}})
    WriteSettingString(u"UsageStats", name, count);
  // The user placed 123 and 9 already; "12" is not "123".
  WriteSettingString(u"TabbedToolBar", u"Items", u"123,9");

  LSettingsKey key;
  InitSettingsKey(&key, u"UsageStats");
  key.root = kKeyRootCurrentUser;
  Catalog catalog;
  LFrequentCommand* head = nullptr;
  CollectFrequentCommands(&catalog, &head, key);
  // 41 is shown already, 42 has no caption and 13 an empty one, 123 and 9 are placed, and cmd,
  // cmdx and foo5 give no entry. xcmd77 does count, so "cmd" needn't start the name.
  EXPECT_EQ(Flatten(head), (std::vector<Entry>{{"Split", 5, 3}, {"Crop", 12, 7}, {"Zoom", 77, 8}}));
  // The list belongs to the caller, and Flatten has copied what the test needs.
  FreeFrequentCommands(head);

  // A missing key leaves the list alone.
  LSettingsKey missing;
  InitSettingsKey(&missing, u"NoSuchSection");
  missing.root = kKeyRootCurrentUser;
  head = nullptr;
  CollectFrequentCommands(&catalog, &head, missing);
  EXPECT_EQ(head, nullptr);
}

}  // namespace
