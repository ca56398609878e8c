// The browse field starts the file dialog in the folder used last, or in the
// user's Documents when none is stored, and stores the folder chosen.
#include <gtest/gtest.h>

#include <string>

#include "ElementDoubles.h"
#include "ScopedKeyStore.h"
#include "ScratchFolder.h"
#include "app/Settings.h"
#include "base/system/SettingsAccess.h"
#include "ui/element/BrowseField.h"
#include "ui/element/ElementCreation.h"

namespace {

using namespace element_test;

class LScriptedBrowse : public LBrowseField {
 public:
  using LBrowseField::LBrowseField;
  bool ChooseFile(std::u16string* path, std::u16string* folder) override {
    startedIn = *folder;
    *path = u"/media/clips/a.mp4";
    *folder = u"/media/clips";
    return true;
  }
  std::u16string startedIn;
};

TEST(BrowseField, StartsInTheFolderUsedLastOrInDocuments) {
  ScratchFolder home;
  WriteBytes(home.Native("user-dirs.dirs"), "XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n");
  ScopedEnv homeEnv("HOME", home.Native());
  ScopedEnv configEnv("XDG_CONFIG_HOME", home.Native());
  RegisterSettingsStore();  // other tests may have taken it away
  struct Case {
    const char16_t* stored;  // null: no value at all
    std::u16string expected;
  } cases[] = {
      {nullptr, home.Path() + u"/Papers"},
      {u"", home.Path() + u"/Papers"},
      {u"/srv/footage", u"/srv/footage"},
  };
  for (const Case& c : cases) {
    ScopedKeyStore keys;
    if (c.stored) WriteSettingString(u"Settings", u"AddFileBrowseFolder", c.stored);
    LTestHost host;
    auto* field = AddChildElement<LScriptedBrowse>(&host, 40);
    ASSERT_NE(field, nullptr);
    field->Browse();
    EXPECT_EQ(field->startedIn, c.expected);
    char16_t stored[260] = {};
    ReadSettingString(u"Settings", u"AddFileBrowseFolder", u"", stored);
    EXPECT_EQ(std::u16string(stored), u"/media/clips");
  }
}

}  // namespace
