// The browse field starts the file dialog in the folder used last, or in the
// user's Documents when none is stored, and stores the folder chosen.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "ElementDoubles.h"
#include "ScratchFolder.h"
#include "base/system/SettingsAccess.h"
#include "ui/element/BrowseField.h"
#include "ui/element/ElementCreation.h"

namespace {

using namespace element_test;

std::map<std::u16string, std::u16string> gStore;

bool ReadString(const char16_t*, const char16_t* name, const char16_t* fallback, char16_t* out) {
  auto found = gStore.find(name);
  std::u16string value = found == gStore.end() ? fallback : found->second;
  value.resize(std::min<size_t>(value.size(), 259));
  std::copy(value.begin(), value.end(), out);
  out[value.size()] = 0;
  return found != gStore.end();
}
int32_t ReadInt(const char16_t*, const char16_t*, int32_t fallback) { return fallback; }
bool ReadBool(const char16_t*, const char16_t*, bool fallback) { return fallback; }
int32_t WriteString(const char16_t*, const char16_t* name, const char16_t* text) {
  gStore[name] = text;
  return 0;
}
int32_t WriteInt(const char16_t*, const char16_t*, int32_t) { return 0; }
const LSettingsFunctions kStore{ReadString, ReadInt, ReadBool, WriteString, WriteInt};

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
  SetSettingsFunctions(&kStore);
  struct Case {
    const char16_t* stored;  // null: no value at all
    std::u16string expected;
  } cases[] = {
      {nullptr, home.Path() + u"/Papers"},
      {u"", home.Path() + u"/Papers"},
      {u"/srv/footage", u"/srv/footage"},
  };
  for (const Case& c : cases) {
    gStore.clear();
    if (c.stored) gStore[u"AddFileBrowseFolder"] = c.stored;
    LTestHost host;
    auto* field = AddChildElement<LScriptedBrowse>(&host, 40);
    ASSERT_NE(field, nullptr);
    field->Browse();
    EXPECT_EQ(field->startedIn, c.expected);
    EXPECT_EQ(gStore[u"AddFileBrowseFolder"], u"/media/clips");
  }
  SetSettingsFunctions(nullptr);
}

}  // namespace
