// Application commands: where each id goes, what is counted, the Exit close
// query, toolbar tabs, and emptying the trash only after the user's yes.
#include "app/AppCommands.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ScopedKeyStore.h"
#include "ScratchFolder.h"
#include "Utf.h"
#include "app/AppCommandHost.h"
#include "app/RegistryAccess.h"
#include "app/Settings.h"
#include "app/UserConfirmation.h"
#include "platform/Trash.h"

namespace {

// Records every call as one line of text.
class RecordingHost : public LAppCommandHost {
 public:
  // Tests compare this whole list with the expected one, so an extra, missing or reordered call
  // fails just as a wrong one does.
  std::vector<std::string> calls;
  // The defaults describe a host that agrees to close, has an expanded toolbar that can collapse,
  // and takes no id itself. A test changes just the answer it is about.
  bool agreeToClose = true;
  bool collapsible = true;
  bool collapsed = false;
  bool helpMenuTakes = false;
  bool pushTakes = false;

  // The line is added before the answer is returned, so a refused close still shows that the
  // question was asked.
  bool QueryClose() override {
    calls.push_back("query close");
    return agreeToClose;
  }
  void ShowContextHelp() override { calls.push_back("help"); }
  void DispatchCommand(uint16_t id, uint16_t notification) override {
    calls.push_back("dispatch " + std::to_string(id) + " " + std::to_string(notification));
  }
  void PostEndOfRun() override { calls.push_back("end run"); }
  void CustomizeToolbarTab() override { calls.push_back("customize tab"); }
  // The two toolbar state queries add no line to the list, so the expected calls don't depend on
  // how often the state is read.
  bool ToolbarCollapsible() override { return collapsible; }
  bool ToolbarCollapsed() override { return collapsed; }
  // The new state is kept as well as recorded, because a second toggle on the same host must see
  // the result of the first.
  void SetToolbarCollapsed(bool c) override {
    collapsed = c;
    calls.push_back(c ? "collapse" : "expand");
  }
  void SelectToolbarTab(int32_t index) override { calls.push_back("tab " + std::to_string(index)); }
  void RefreshToolbarState() override { calls.push_back("refresh"); }
  // The offer is recorded whether or not it is taken. An untaken id therefore shows two lines:
  // this one, then the action that followed.
  bool HandleHelpMenuCommand(uint16_t id) override {
    calls.push_back("help menu " + std::to_string(id));
    return helpMenuTakes;
  }
  void OpenRecentFile(int32_t index) override { calls.push_back("recent " + std::to_string(index)); }
  bool OfferToPushNotifications(uint16_t id) override {
    calls.push_back("push " + std::to_string(id));
    return pushTakes;
  }
  void ShowRelatedSoftwareOffer(const char16_t* word) override { calls.push_back("related " + U8(word)); }
  void ShowOptionalProgramsDialog() override { calls.push_back("optional programs"); }
  void CheckForUpdatesNow() override { calls.push_back("update check"); }
  void OpenSuggestionForm() override { calls.push_back("suggestion"); }
  void OpenBugReportPage() override { calls.push_back("bug report"); }
  void OpenMakerPage(const char16_t* key) override { calls.push_back("maker " + U8(key)); }
  void OpenNewsletterPage() override { calls.push_back("newsletter"); }
  void ShowBetaMenu() override { calls.push_back("beta"); }
  void ShowAccountDialog(bool signUp) override { calls.push_back(signUp ? "sign up" : "log in"); }
  void LogOutAccount() override { calls.push_back("log out"); }
  void ShowAboutBox() override { calls.push_back("about"); }
  void DownloadVersionUpgrade() override { calls.push_back("upgrade"); }
  void OpenWebPage(const char16_t* address) override { calls.push_back("page " + U8(address)); }
};

using Calls = std::vector<std::string>;

// The row for 9001 expects the default page, which holds as long as no distributor URL is set in
// the store.
TEST(AppCommands, EachIdReachesItsAction) {
  ScopedKeyStore store;
  struct Case {
    uint16_t id;
    Calls calls;
  } cases[] = {
      {9, {"help"}},
      {95, {"customize tab"}},
      {98, {"related Video"}},
      {9001, {"page https://www.qvxsoftware.example/roduvido/"}},
      {9002, {"optional programs"}},
      {9003, {"update check"}},
      {9005, {"page https://www.qvxsoftware.example/roduvido/"}},
      {9006, {"page https://www.qvxsoftware.example/support/"}},
      {9007, {"suggestion"}},
      {9008, {"bug report"}},
      {9009, {"maker +index"}},
      {9010, {"newsletter"}},
      {9011, {"beta"}},
      {9040, {"sign up"}},
      {9041, {"log in"}},
      {9042, {"log out"}},
      {9045, {"page https://www.qvxsoftware.example/go/roduvido-facebook-group"}},
      {9122, {"page https://www.qvxsoftware.example/go/roduvido-facebook-group"}},
      {9090, {"about"}},
      {9120, {"page https://www.qvxsoftware.example/roduvido/tutorials/"}},
      {9130, {"upgrade"}},
      // The rest of 9000 to 9999: the Help menu's handler first.
      {9310, {"help menu 9310", "dispatch 9310 3"}},
      {9050, {"help menu 9050", "recent 0"}},
      {9059, {"help menu 9059", "recent 9"}},
      {9903, {"help menu 9903", "tab 3"}},
      {9921, {"help menu 9921", "dispatch 9921 3"}},
      // Outside that range: the push notifications first.
      {1234, {"push 1234", "dispatch 1234 3"}},
      {0, {"push 0", "dispatch 0 3"}},
  };
  // A fresh host per row keeps calls from leaking into the next comparison. The notification value
  // 3 must come back unchanged in the dispatch lines. Some rows derive an index from the id: 9059
  // gives recent file 9 (9059 - 9050), and 9903 gives tab 3 (9903 - 9900).
  for (const Case& c : cases) {
    RecordingHost host;
    EXPECT_TRUE(HandleAppCommand(&host, c.id, 3)) << c.id;
    EXPECT_EQ(host.calls, c.calls) << c.id;
  }
}

// The two handlers differ in the result: an id taken by the push notifications returns false,
// while one taken by the Help menu still returns true. Either way the list ends with the offer, so
// nothing is dispatched afterwards.
TEST(AppCommands, PushNotificationsAndHelpMenuTakeTheirIds) {
  RecordingHost host;
  host.pushTakes = true;
  EXPECT_FALSE(HandleAppCommand(&host, 4321, 0));  // taken: not counted
  EXPECT_EQ(host.calls, Calls{"push 4321"});
  // Listed ids never reach the push notifications.
  EXPECT_TRUE(HandleAppCommand(&host, 9, 0));

  RecordingHost help;
  help.helpMenuTakes = true;
  EXPECT_TRUE(HandleAppCommand(&help, 9311, 0));
  EXPECT_EQ(help.calls, Calls{"help menu 9311"});
}

// A refusal must leave the query as the sole call. The end of the run may be posted only after the
// host has agreed.
TEST(AppCommands, ExitAsksTheCloseQueryFirst) {
  RecordingHost refuses;
  refuses.agreeToClose = false;
  HandleAppCommand(&refuses, 801, 0);
  EXPECT_EQ(refuses.calls, Calls{"query close"});
  RecordingHost agrees;
  HandleAppCommand(&agrees, 801, 0);
  EXPECT_EQ(agrees.calls, (Calls{"query close", "end run"}));
}

TEST(AppCommands, ToolbarCollapseAndTabs) {
  RecordingHost host;
  // The host starts expanded, so the first command collapses it and the second, seeing the stored
  // state, expands it again. A refresh follows both.
  HandleAppCommand(&host, 9999, 0);
  HandleAppCommand(&host, 9999, 0);
  EXPECT_EQ(host.calls, (Calls{"collapse", "refresh", "expand", "refresh"}));

  RecordingHost fixed;
  // A toolbar that can't collapse gets neither collapse nor expand, but the refresh still happens.
  fixed.collapsible = false;
  HandleAppCommand(&fixed, 9999, 0);
  EXPECT_EQ(fixed.calls, Calls{"refresh"});

  RecordingHost collapsed;
  // Choosing a tab on a collapsed toolbar also opens it: 9920 selects tab 20 (9920 - 9900), then
  // expands and refreshes. With the toolbar already expanded, as in the 9903 row above, selecting
  // the tab is all that happens.
  collapsed.collapsed = true;
  HandleAppCommand(&collapsed, 9920, 0);
  EXPECT_EQ(collapsed.calls, (Calls{"help menu 9920", "tab 20", "expand", "refresh"}));
}

TEST(AppCommands, DistributorPageComesFromTheMachineKey) {
  ScopedKeyStore store;
  // The value must be in place before the command runs. It then replaces the default page that
  // 9001 opens otherwise.
  WriteRegistryString(kKeyRootLocalMachine, u"Software\\QVX Software\\Roduvido\\Distributor", u"URL",
                      u"https://acme.example/");
  RecordingHost host;
  HandleAppCommand(&host, 9001, 0);
  EXPECT_EQ(host.calls, Calls{"page https://acme.example/"});
}

// The confirm handler is a plain function with no object behind it, so its count and its reply
// live here. SetUp resets the count but not the reply, so a test that installs the handler must
// set g_answer itself.
int g_questions = 0;
bool g_answer = false;
// The checks use EXPECT because the ASSERT macros return without a value and can't be used in a
// function that returns bool.
bool Answer(const char16_t* text, const char16_t* caption) {
  ++g_questions;
  EXPECT_NE(std::u16string(text).find(u"deleted permanently"), std::u16string::npos);
  EXPECT_NE(caption, nullptr);
  return g_answer;
}

class EmptyTrashCommand : public ::testing::Test {
 protected:
  // The order matters: the data folder and the mount table must be ready before the file is moved
  // to the trash. Trashing one file gives every test something to delete, so an empty trash later
  // proves that the command emptied it.
  void SetUp() override {
    g_questions = 0;
    mkdir(folder_.Native("data").c_str(), 0700);
    WriteBytes(mounts_, "");
    SetTrashMountTableForTesting(mounts_.c_str());
    WriteBytes(folder_.Native("old.txt"), "old");
    // A fatal failure here keeps the test body from running, where an empty trash would otherwise
    // be mistaken for a result.
    ASSERT_TRUE(PlatformMoveToTrash(folder_.Path("old.txt").c_str()));
  }
  void TearDown() override {
    // Both settings outlive the fixture object, so they are cleared to keep later tests from using
    // this mount table path or the handler.
    SetTrashMountTableForTesting(nullptr);
    SetConfirmHandler(nullptr);
  }
  bool TrashEmpty() { return FolderNames(folder_.Native("data/Trash/files")).empty(); }

  ScopedKeyStore store_;
  // Keep folder_ ahead of mounts_ and data_. Members are initialized in declaration order and both
  // are built from its paths. XDG_DATA_HOME is thus set before SetUp trashes the file.
  ScratchFolder folder_;
  std::string mounts_ = folder_.Native("mounts");
  ScopedEnv data_{"XDG_DATA_HOME", folder_.Native("data")};
};

TEST_F(EmptyTrashCommand, NothingIsDeletedWithoutAYes) {
  RecordingHost host;
  EXPECT_TRUE(HandleAppCommand(&host, 9110, 0));  // no window: the answer is no
  EXPECT_FALSE(TrashEmpty());
  SetConfirmHandler(&Answer);
  g_answer = false;
  HandleAppCommand(&host, 9110, 0);
  // The count is one after two commands, because the first ran before the handler was installed.
  EXPECT_EQ(g_questions, 1);
  EXPECT_FALSE(TrashEmpty());
  // A declined command must leave the threshold unset too, not just keep the files.
  EXPECT_FALSE(SettingExists(u"Settings", u"SpaceWarningThreshold"));
  EXPECT_TRUE(host.calls.empty());
}

TEST_F(EmptyTrashCommand, AYesEmptiesTheTrashAndLowersTheWarningThreshold) {
  SetConfirmHandler(&Answer);
  g_answer = true;
  RecordingHost host;
  struct Case {
    const char16_t* stored;  // null: not set
    // The rows share one store and run in order. The unset row must come first, since nothing in
    // the loop removes the setting once it is written. Unset becomes 100, 100 and 80 drop to 50,
    // and 20 stays, so a low threshold is not raised.
    int32_t after;
  } cases[] = {{nullptr, 100}, {u"100", 50}, {u"80", 50}, {u"20", 20}};
  for (const Case& c : cases) {
    if (c.stored) WriteSettingString(u"Settings", u"SpaceWarningThreshold", c.stored);
    HandleAppCommand(&host, 9110, 0);
    EXPECT_TRUE(TrashEmpty());
    // The fallback of -1 matches no expected value, so a setting that was never written fails the
    // check.
    EXPECT_EQ(ReadSettingInt(u"Settings", u"SpaceWarningThreshold", -1), c.after);
  }
  // The trash is filled once, in SetUp, so the later rows run on an empty one. Four questions for
  // four rows show that the user is asked even then.
  EXPECT_EQ(g_questions, 4);
}

// Matching is exact: a capital letter or a trailing space makes a word unknown, which gives -1.
// Empty text is a case of its own and gives 0, not -1.
TEST(AppCommands, PushActionWords) {
  struct Case {
    const char16_t* text;
    int32_t index;
  } cases[] = {{u"", 0}, {u"webpage", 1}, {u"install", 2}, {u"later", 3}, {u"Later", -1}, {u"webpage ", -1},
               {u"other", -1}};
  for (const Case& c : cases) EXPECT_EQ(PushActionIndex(c.text), c.index) << U8(c.text);
}

}  // namespace
