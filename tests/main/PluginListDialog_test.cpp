// The Video Effect Plugins dialog in the running program: a module loaded
// in it is written to "filters64.dat" when the dialog closes, and unloading
// the last one writes the emptied list, so the next start loads nothing.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "ProgramWorld.h"
#include "base/files/DataFolders.h"
#include "base/text/CharsetConversion.h"
#include "effects/vdfilter/VdFilterHost.h"
#include "effectsui/VideoEffectPluginsDialog.h"
#include "platform/OffscreenDisplay.h"
#include "platform/WindowConstants.h"
#include "platform/WindowInput.h"
#include "platform/controls/ListView.h"
#include "ui/window/EffectDialogHooks.h"

namespace {

using namespace program_test;

// Kept at file scope because the chooser is installed as a plain function pointer and cannot
// capture the path.
std::string chosenModule;

// Answers the dialog's request for a file without showing a chooser: exactly one path, replacing
// whatever the vector held, and true for a choice made.
bool ChooseModule(PlatformWindow, std::u16string*, std::vector<std::u16string>* paths) {
  paths->assign(1, std::u16string(LWideBuf(chosenModule.c_str()).text));
  return true;
}

// A list file that does not exist reads as an empty string, just like an unavailable data folder.
std::string ListText() {
  char16_t folder[4096] = {};
  if (!GetUserDataFolder(folder)) return "";
  std::ifstream in(std::filesystem::path(LUtf8Buf(folder).text) / "filters64.dat");
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Runs the dialog through the program's opener with one scripted step.
void RunDialog(void (*step)()) {
  // Both steps are queued before the dialog opens. The second one cancels, which ends the dialog
  // if the first left it open; clearing the script afterwards keeps unused steps out of the next
  // run.
  PlatformScriptInput(step);
  PlatformScriptInput([] { PlatformSendMessage(PlatformGetActiveWindow(), WM_COMMAND, IDCANCEL, 0); });
  OpenVideoEffectPlugins(0);
  PlatformClearInputScript();
}

TEST(PluginListDialog, LoadingAndUnloadingAModuleRewritesTheList) {
  ASSERT_TRUE(World().mediaMade);
  ScratchFolder scratch;
  chosenModule = scratch.Native("invert.so");
  std::filesystem::copy_file(TEST_FILTER_MODULE_NORMAL, chosenModule);
  // Starts from a host without modules from earlier tests, so the count of 1 below refers to this
  // copy alone.
  LVdFilterHost::Instance().ResetForTesting();
  SetPluginFileChooser(&ChooseModule);

  RunDialog([] {
    PlatformSendMessage(PlatformGetActiveWindow(), WM_COMMAND, kPluginsLoad, 0);
    PlatformSendMessage(PlatformGetActiveWindow(), WM_COMMAND, IDOK, 0);
  });
  EXPECT_EQ(LVdFilterHost::Instance().Modules().size(), 1u) << "the dialog loaded the chosen module";
  EXPECT_NE(ListText().find("invert.so"), std::string::npos) << ListText();

  RunDialog([] {
    const PlatformWindow list = PlatformGetDlgItem(PlatformGetActiveWindow(), kPluginsList);
    LListViewItem state;
    // LVM_SETITEMSTATE changes only the bits named in stateMask, so the selection bit goes into
    // both fields. Row 0 is the one loaded module, and it is selected before the unload command is
    // sent.
    state.stateMask = state.state = LVIS_SELECTED;
    PlatformSendMessage(list, LVM_SETITEMSTATE, 0, reinterpret_cast<int64_t>(&state));
    PlatformSendMessage(PlatformGetActiveWindow(), WM_COMMAND, kPluginsUnload, 0);
    PlatformSendMessage(PlatformGetActiveWindow(), WM_COMMAND, IDOK, 0);
  });
  EXPECT_EQ(ListText().find("invert.so"), std::string::npos) << "the emptied list is written: " << ListText();

  // The chooser and the host are shared by the whole process, so both are put back for the tests
  // that follow.
  SetPluginFileChooser(nullptr);
  LVdFilterHost::Instance().ResetForTesting();
}

}  // namespace
