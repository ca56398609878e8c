// Start-up suggestions: one per start in a fixed order, each kind once, its
// turn taken even when its switch is off.
#include "app/StartupSuggestions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ScopedKeyStore.h"
#include "Utf.h"
#include "app/AppCommandHost.h"
#include "app/Settings.h"
#include "app/SplitTests.h"

namespace {

// A recording host stands in for the program's window: it notes each dialog, info bar and page as
// text, so a start can be compared with an expected list. The switches are stored beforehand,
// which fixes which suggestions are on. Progress from one start to the next lives in the settings
// store and not in the host, so a test repeats the call with new hosts on one store.
class SuggestionHost : public LAppCommandHost {
 public:
  // 2 acts as closing the tips; a test sets 1 to ask for the full list.
  int32_t dialogResult = 2;
  std::vector<std::string> calls;

  int32_t RunShortcutTipsDialog() override {
    calls.push_back("shortcut tips");
    return dialogResult;
  }
  void ShowInfoBar(const char16_t* text, const char16_t* button, uint16_t command) override {
    calls.push_back("info bar " + U8(text) + " [" + U8(button) + "] " + std::to_string(command));
  }
  void OpenWebPage(const char16_t* address) override { calls.push_back("page " + U8(address)); }
};

using Calls = std::vector<std::string>;

TEST(StartupSuggestions, AdvanceOverSuccessiveStarts) {
  ScopedKeyStore store;
  WriteSettingString(u"Software", u"SVar", u"IscdZQvgSt7g");
  std::vector<Calls> starts;
  for (int i = 0; i < 4; ++i) {
    // A new host for each start keeps its calls apart from those of earlier starts.
    SuggestionHost host;
    host.dialogResult = 1;  // "View All Shortcuts"
    ShowStartupSuggestion(&host);
    starts.push_back(host.calls);
  }
  EXPECT_EQ(starts[0],
            (Calls{"shortcut tips", "page https://www.qvxsoftware.example/roduvido/help/shortcuts.html"}));
  EXPECT_EQ(starts[1], Calls{"info bar Watch video tutorials to maximize your Roduvido experience. [Watch Here] 9120"});
  EXPECT_EQ(starts[2], Calls{"info bar Join a thriving Facebook community for Roduvido tips, tricks and questions. "
                             "[Join Now] 9122"});
  // All three kinds have been used up, so a fourth start stays silent.
  EXPECT_TRUE(starts[3].empty());
  for (const char16_t* kind : {u"SubscribedUsersSuggestShortcut", u"SubscribedUsersSuggestTutorial",
                               u"SubscribedUsersSuggestJoinFacebook"}) {
    char16_t value[260];
    ReadSettingString(u"Software", kind, u"", value);
    // "0" marks a kind whose turn is over; the last test value of a kind not yet reached would be
    // the default.
    EXPECT_EQ(U8(value), "0") << U8(kind);
  }
}

TEST(StartupSuggestions, SwitchedOffKindsStillTakeTheirTurn) {
  ScopedKeyStore store;
  WriteSettingString(u"Software", u"SVar", u"IscpZQvsSt7s");  // all three off
  for (int i = 0; i < 3; ++i) {
    SuggestionHost host;
    ShowStartupSuggestion(&host);
    EXPECT_TRUE(host.calls.empty()) << "start " << i;
  }
  // The default is true, so false proves that the third start stored the flag although nothing was
  // shown.
  EXPECT_FALSE(ReadSettingBool(u"Software", u"SubscribedUsersSuggestJoinFacebook", true));
}

TEST(StartupSuggestions, ClosingTheTipsOpensNothing) {
  ScopedKeyStore store;
  WriteSettingString(u"Software", u"SVar", u"Iscd");
  SuggestionHost host;
  ShowStartupSuggestion(&host);
  // The dialog result is left at 2, so no page follows, and the other kinds wait for later starts.
  EXPECT_EQ(host.calls, Calls{"shortcut tips"});
}

}  // namespace
