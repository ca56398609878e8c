/*
 * Loads and unloads a filter module through the plugins dialog and compares the dialog's list with
 * the modules held by LVdFilterHost. The tests are compiled only when the build defines
 * TEST_FILTER_MODULE_NORMAL as the module's path. A replaced file chooser supplies that path, so
 * Load needs no file dialog.
 */
#include "effectsui/VideoEffectPluginsDialog.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <mutex>
#include <string>

#include "DialogScript.h"
#include "effects/vdfilter/VdFilterHost.h"
#include "platform/OffscreenDisplay.h"
#include "platform/controls/ListView.h"
#include "ui/res/DialogResources.h"

using namespace dialog_script;

#ifdef TEST_FILTER_MODULE_NORMAL
namespace {

bool ChooseTestModule(PlatformWindow, std::u16string*, std::vector<std::u16string>* paths) {
  const std::string path = TEST_FILTER_MODULE_NORMAL;
  // Each byte becomes one UTF-16 unit, which is correct only for an ASCII path.
  paths->assign(1, std::u16string(path.begin(), path.end()));
  return true;
}

class PluginsDialog : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    // The host is one shared instance, so modules left by another test would show up as extra
    // rows; it is reset before and after each test.
    LVdFilterHost::Instance().ResetForTesting();
    SetPluginFileChooser(&ChooseTestModule);
  }
  void TearDown() override {
    SetPluginFileChooser(nullptr);
    DialogTest::TearDown();
    LVdFilterHost::Instance().ResetForTesting();
  }
  static int64_t Rows() { return Send(kPluginsList, LVM_GETITEMCOUNT); }
  static size_t UserModules() {
    size_t n = 0;
    // Temporary modules are left out, so the count covers just the ones that should match the
    // list.
    for (const auto& m : LVdFilterHost::Instance().Modules()) n += m->temporary ? 0 : 1;
    return n;
  }
};

TEST_F(PluginsDialog, LoadingListsTheModuleOnceAndUnloadingTakesItAway) {
  int64_t before = -1, loaded = -1, again = -1, after = -1;
  bool unloadBefore = true, unloadSelected = false;
  size_t modulesLoaded = 0;
  PlatformScriptInput([&] {
    before = Rows();
    unloadBefore = PlatformIsWindowEnabled(PlatformGetDlgItem(Dialog(), kPluginsUnload));
    Command(kPluginsLoad);
    loaded = Rows();
    Shot(Dialog(), "video-effect-plugins");
    modulesLoaded = UserModules();
    Command(kPluginsLoad);  // the same file again: no second item
    again = Rows();
    LListViewItem state;
    // Only the state bits named in stateMask are changed. Selecting row 0 is what enables Unload,
    // which was disabled while nothing was selected.
    state.stateMask = state.state = LVIS_SELECTED;
    Send(kPluginsList, LVM_SETITEMSTATE, 0, reinterpret_cast<int64_t>(&state));
    unloadSelected = PlatformIsWindowEnabled(PlatformGetDlgItem(Dialog(), kPluginsUnload));
    Command(kPluginsUnload);
    after = Rows();
    Command(IDOK);
  });
  EXPECT_TRUE(RunVideoEffectPluginsDialog(0));
  EXPECT_EQ(before, 0);
  EXPECT_FALSE(unloadBefore) << "nothing selected";
  EXPECT_EQ(loaded, 1);
  EXPECT_EQ(modulesLoaded, 1u);
  EXPECT_EQ(again, 1);
  EXPECT_TRUE(unloadSelected);
  EXPECT_EQ(after, 0);
  EXPECT_EQ(UserModules(), 0u);
}

}  // namespace
#endif
