/*
 * Sends command ids to a main window with recording commands and compares the handler calls,
 * written as text, with the expected ones. A table of cases covers the routes an id can take, such
 * as aliases, numeric ranges and hints for disabled items, and checks the usage count kept for an
 * id. Single tests cover what a command leaves behind: window fields, the ring of recent commands,
 * run-time lists, stored settings and launched files. Toolbar items must be added before the
 * command is sent, because counting and the hints depend on their state.
 */
#include <gtest/gtest.h>

#include "MainWindowDoubles.h"
#include "base/system/SettingsAccess.h"
#include "mainwindow/SettingsAccessors.h"
#include "platform/WindowConstants.h"

namespace {

using Calls = std::vector<std::string>;

struct DispatchCase {
  const char* name;
  uint16_t id;
  bool toolbar;          // a toolbar exists
  bool itemEnabled;      // the item of the counted id is enabled and labelled
  // Differs from the id sent for an alias: command 1812 is counted under 1225, and 1813 under
  // 1287.
  uint16_t countedId;    // the id whose "cmd" value is checked
  Calls calls;
  int count;             // the "cmd" value afterwards
  // Chooses between the two join hints. The default 2 gives "Must select more than one video
  // clip.", and 1 gives "Only video clips can be joined."
  int32_t joinState = 2;
  uint8_t selected = 0;
};

class CommandDispatchTest : public ::testing::TestWithParam<DispatchCase> {};

// The call list is compared as a whole, so an extra handler fails the case just as a missing one
// does. The count is read after a single command and is therefore 0 or 1.
TEST_P(CommandDispatchTest, RunsOneHandlerAndCountsAsTheRouteSays) {
  const DispatchCase& c = GetParam();
  MainWindowWorld world(c.toolbar);
  world.toolbar.Add(c.countedId, c.itemEnabled);
  world.toolbar.Add(2003, true);
  world.window->selection.joinState = c.joinState;
  world.window->selection.selected = c.selected;
  world.window->OnCommand(c.id);
  EXPECT_EQ(world.commands.calls, c.calls);
  EXPECT_EQ(world.UsageCount(c.countedId), c.count);
}

// The hint expected when 1812 is sent while item 1225 is disabled: the alias is held back by the
// state of the item it stands for.
const char kAutoCutHint[] = "Select a video or audio clip from the bin or sequence to use the Auto Cut tool.";

// Several rows sit on the edges of ranges. Id 7017 is the last gallery item and gives index 16,
// while 7018 runs no handler but is still counted. Ids 1602 and 1642 both reach the fade handler
// uncounted, and 1643 just past them goes to the effect chooser and is counted. An empty call list
// with a count of 1 thus means that nothing ran although the use was recorded. The row names
// become test names, so they must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Routes, CommandDispatchTest,
    ::testing::Values(
        DispatchCase{"AliasRunsAutoCut", 1812, true, true, 1225, {"AutoTrimOrCut(0)"}, 1},
        DispatchCase{"AliasGuardText", 1812, true, false, 1225, {std::string("ShowBinHint(3002)|") + kAutoCutHint}, 0},
        DispatchCase{"AutoSplitAlias", 1813, true, true, 1287, {"AutoSplit(1287)"}, 1},
        DispatchCase{"FreezeFrameOfSequence", 1265, true, true, 1265, {"NewFreezeFrame(7,1,0)"}, 1},
        DispatchCase{"FreezeFrameCustom", 1257, true, true, 1257, {"NewFreezeFrame(6,0,1)"}, 1},
        DispatchCase{"ScreenshotDelay", 1020, true, true, 1020, {"OnCaptureScreenshot(1020)"}, 1},
        DispatchCase{"GalleryPastItsEnd", 7018, true, true, 7018, {}, 1},
        DispatchCase{"GalleryLastItem", 7017, true, true, 7017, {"ApplyGalleryEffect(7000,16)"}, 1},
        DispatchCase{"EffectRangeNotCounted", 6150, true, true, 6150, {"OnEffectCommand(6150)"}, 0},
        DispatchCase{"FadeRangeNotCounted", 1602, true, true, 1602, {"OnFadeCommand(1602)"}, 0},
        DispatchCase{"FadeRangeEndNotCounted", 1642, true, true, 1642, {"OnFadeCommand(1642)"}, 0},
        DispatchCase{"InsideBeforeRanges", 1643, true, true, 1643, {"EffectChooserCommand(1023)"}, 1},
        DispatchCase{"JustAboveTransitions", 1760, true, true, 1760, {}, 1},
        DispatchCase{"Transition", 1703, true, true, 1703, {"AddTransitionByIndex(2,0,1)"}, 0},
        DispatchCase{"TableTwoHandlers", 1106, true, true, 1106, {"SelectAllInBin(1106)", "SelectAllInSequence(1106)"}, 1},
        DispatchCase{"TableArguments", 1231, true, true, 1231, {"PlaceBinClipOnSequence(3)"}, 1},
        DispatchCase{"TableText", 2337, true, true, 2337, {"InsertSilence(0)|Silence at Beginning"}, 1},
        DispatchCase{"NotAToolbarItem", 1000, true, false, 1000, {"OnNewProject(1000)"}, 0},
        DispatchCase{"NoToolbarJoin", 1207, false, false, 1207, {"ShowBinHint(3002)|Must select more than one video clip."}, 0},
        DispatchCase{"NoToolbarJoinKinds", 1207, false, false, 1207, {"ShowBinHint(3002)|Only video clips can be joined."}, 0, 1},
        DispatchCase{"NoToolbarCrop", 2212, false, false, 2212,
                     {"ShowBinHint(3002)|Select an image or video clip from the bin or sequence to use the Crop tool."}, 0},
        DispatchCase{"NoToolbarDeleteFromEmptyBin", 2052, false, false, 2052,
                     {"ShowBinHint(3002)|There are no files to delete."}, 0},
        DispatchCase{"NoToolbarCopyFromEmptyBin", 2056, false, false, 2056,
                     {"ShowBinHint(3002)|There are no files to copy."}, 0},
        DispatchCase{"EnabledCrop", 2212, true, true, 2212, {"AddVideoEffect(17)"}, 1},
        DispatchCase{"TutorialRow", 1080, true, true, 1080, {"OpenTutorialRow(3)"}, 0},
        DispatchCase{"ExportDestination", 8100, true, true, 8100,
                     {"ShowSequenceHint()|From the file bins, drag and drop your clip here to use the Export Video tool."}, 0},
        DispatchCase{"EffectTemplateDeclined", 15001, true, true, 15001, {"ApplyEffectTemplate(15001)"}, 1}),
    [](const ::testing::TestParamInfo<DispatchCase>& info) { return info.param.name; });

// A disabled Auto Cut item normally leads to the hint about selecting a clip. With no media in the
// project, the question about adding files has to win, since there is nothing to select.
TEST(CommandDispatch, EmptyProjectAsksToAddFilesBeforeTheSelectionText) {
  MainWindowWorld world;
  world.commands.hasMedia = false;
  world.toolbar.Add(1225, false);
  world.window->OnCommand(1225);
  EXPECT_EQ(world.commands.calls,
            Calls{"AskAddFilesOrOpenProject()|Open an existing project or add media files to start using the Auto Cut "
                  "tool."});
  // Clearing the calls lets the second comparison see command 1003 alone. The item disabled for it
  // is 2014, a different id.
  world.commands.calls.clear();
  world.toolbar.Add(2014, false);
  world.window->OnCommand(1003);
  EXPECT_EQ(world.commands.calls,
            Calls{"AskAddFilesOrOpenProject()|Open an existing project or add media files before saving the project."});
}

// The call text for 1020 carries only the id, so the delay index 3 has to be read from the window.
// Command 5001 likewise leaves paste mode 2 there.
TEST(CommandDispatch, DelayIndexAndPasteModeAreKept) {
  MainWindowWorld world;
  world.window->OnCommand(1020);
  EXPECT_EQ(world.window->screenshotDelayIndex, 3);
  world.window->OnCommand(5001);
  EXPECT_EQ(world.window->pasteMode, 2);
}

// Here the handler reports that it took the template, and nothing is counted. The table row for
// 15001 covers the other outcome, where a declined template is counted once.
TEST(CommandDispatch, EffectTemplateTakenIsNotCounted) {
  MainWindowWorld world;
  world.toolbar.Add(15002, true);
  world.commands.takes["ApplyEffectTemplate"] = true;
  world.window->OnCommand(15002);
  EXPECT_EQ(world.UsageCount(15002), 0);
}

TEST(CommandDispatch, UnlabelledOrMissingItemsAreNotCounted) {
  MainWindowWorld world;
  // The item is enabled but has an empty label, which is enough to keep both commands out of the
  // count.
  world.toolbar.Add(1000, true, "");
  world.window->OnCommand(1000);
  world.window->OnCommand(1000);
  EXPECT_EQ(world.UsageCount(1000), 0);
  world.toolbar.Add(1000, true, "New");
  world.window->OnCommand(1000);
  world.window->OnCommand(1000);
  // Only the two commands sent after the item got its label count; the earlier two are not made up
  // for.
  EXPECT_EQ(world.UsageCount(1000), 2);
}

TEST(CommandDispatch, SixtyFifthCommandEvictsTheFirst) {
  MainWindowWorld world;
  for (int i = 0; i < 65; ++i) {
    // The ids travel as a window message through DialogProc, with the id in the first message
    // parameter.
    world.window->DialogProc(WM_COMMAND, static_cast<uint64_t>(1000 + i), 0);
  }
  // Ids 1000 to 1064 were sent and the ring keeps 64, so 1000 is gone. Index 0 is the oldest
  // entry, 1001, and index 63 the newest, 1064.
  const LCommandRing& ring = world.window->Ring();
  ASSERT_EQ(ring.Count(), 64);
  EXPECT_EQ(ring.At(0), 1001);
  EXPECT_EQ(ring.At(63), 1064);
}

TEST(CommandDispatch, RunTimeListsHaveRangesOfTheirOwn) {
  MainWindowWorld world;
  ASSERT_TRUE(world.window->AddHelpPage(u"Help", u"index"));
  ASSERT_TRUE(world.window->AddExternalTool(u"Tool", u"/usr/bin/tool"));
  ASSERT_TRUE(world.window->AddTutorialItem(u"Intro", u"https://example.org/intro"));
  world.window->OnCommand(kHelpPageFirstId);
  world.window->OnCommand(kExternalToolFirstId);
  world.window->OnCommand(kTutorialItemFirstId);
  // Each list numbers its entries from its own first id, so all three report index 0.
  EXPECT_EQ(world.commands.calls, (Calls{"OpenWebHelpPage(0)|index", "RunExternalTool(0)|/usr/bin/tool",
                                         "OpenTutorialItem(0)|https://example.org/intro"}));
  // A list must start at or after the end of the one before it, or an id could belong to two
  // lists.
  EXPECT_GE(kExternalToolFirstId, kHelpPageFirstId + kRunTimeListSize);
  EXPECT_GE(kTutorialItemFirstId, kExternalToolFirstId + kRunTimeListSize);
}

TEST(CommandDispatch, DeviceItemsAddTheirFolder) {
  MainWindowWorld world;
  ASSERT_TRUE(world.window->AddDeviceItem(8300, u"/media/phone/DCIM"));
  // An item with an empty folder can be added, but running it must not start an import.
  ASSERT_TRUE(world.window->AddDeviceItem(8301, u""));
  world.window->OnCommand(8300);
  world.window->OnCommand(8301);
  EXPECT_EQ(world.commands.calls, Calls{"AddFilesFromDevice(0)|/media/phone/DCIM"});
}

// Filled by lambdas that capture nothing. It outlives a single test, so the test that uses it
// clears it first.
std::vector<std::u16string> g_launched;

TEST(CommandDispatch, LastExportIsOpenedAsOneArgument) {
  MainWindowWorld world;
  g_launched.clear();
  world.window->openWithDesktop = [](const char16_t* path) {
    g_launched.push_back(u"open " + std::u16string(path));
    return true;
  };
  world.window->showInFileManager = [](const char16_t* path) {
    g_launched.push_back(u"show " + std::u16string(path));
    return true;
  };
  // Quotes, an ampersand and spaces would break the path up if it went through a shell command
  // line. It has to reach both launchers unchanged.
  const std::u16string path = u"/tmp/a\" & rm -rf ~ \".mp4";
  // No terminating zero is copied; the test relies on the rest of the array being zero.
  std::copy(path.begin(), path.end(), world.window->lastExportedFile);
  world.window->OnCommand(2612);
  world.window->OnCommand(2613);
  EXPECT_EQ(g_launched, (std::vector<std::u16string>{u"open " + path, u"show " + path}));
}

TEST(CommandDispatch, SortColumnIsStored) {
  MainWindowWorld world;
  world.window->OnCommand(2153);
  // The fallbacks -1 and true differ from the expected values, so a setting that was never written
  // fails the test.
  EXPECT_EQ(ReadSettingIntOrDefault(u"ProjectWindow", u"SortColumn", -1), 3);
  world.window->OnCommand(2161);
  EXPECT_FALSE(ReadSettingBool(u"ProjectWindow", u"SortAscending", true));
}

}  // namespace
