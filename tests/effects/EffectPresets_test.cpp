// Presets in the settings store: listing order, built-in protection,
// renaming rules, applying, and names that would leave their key.
#include <string>
#include <vector>

#include "EffectTestSupport.h"
#include "ScopedKeyStore.h"
#include "Utf.h"
#include "app/RegistryAccess.h"
#include "app/Settings.h"
#include "base/containers/LinkedList.h"
#include "effects/EffectPresets.h"
#include "effects/EffectTypes.h"

namespace {

class EffectPresets : public ::testing::Test {
 protected:
  // A name in already goes in as the head of the list before the stored presets are added, the way
  // a caller passes in a name of its own. The texts are copied out before the nodes are freed.
  std::vector<std::string> List(int32_t type, const char16_t* already = nullptr) {
    LPresetName* list = nullptr;
    if (already) {
      list = new LPresetName;
      CopyMaxPathW(list->name, already);
    }
    ListEffectPresets(type, &list);
    std::vector<std::string> names;
    for (LPresetName* n = list; n; n = n->next) names.push_back(U8(n->name));
    FreeList(list);
    return names;
  }

  std::string Load(int32_t type, const char16_t* name) {
    LStringW text;
    // The marker keeps a preset that cannot be loaded apart from one stored with an empty text.
    if (!LoadEffectPreset(type, name, &text)) return "<none>";
    return U8(text.c_str());
  }

  // The subkeys stored under the type's key, as the store names them.
  std::vector<std::string> StoredKeys(int32_t type) {
    // Reads the store directly, so that a key written in the wrong place is not hidden by the
    // preset functions. The path ends in the type id as a decimal number.
    char16_t root[kMaxPath];
    GetSettingsKeyPath(u"EffectPresets", root);
    std::string path = U8(root) + "\\" + std::to_string(type);
    std::vector<std::string> names;
    (void)KeyStoreListSubkeys(
        kKeyRootCurrentUser, path.c_str(),
        [](void* context, const char* name) { static_cast<std::vector<std::string>*>(context)->push_back(name); },
        &names);
    return names;
  }

  // The test framework builds a new fixture for each test, so each one gets its own store object.
  ScopedKeyStore store_;
};

TEST_F(EffectPresets, ListingSortsByCodeUnitsWithTheDefaultFirst) {
  // Key names ignore case, so "a" beside "A" can only come from the caller's
  // list, which is sorted with the stored names.
  for (const char16_t* name : {u"b", u"A", u"Default Preset"}) SaveEffectPreset(59, name, u"value=1");
  EXPECT_EQ(List(59), (std::vector<std::string>{"Default Preset", "A", "b"}));
  // Code unit order puts capitals before small letters, hence A, a, b. The default preset stands
  // first regardless of its letter, but it is listed only when stored, as the empty list for type
  // 60 shows.
  EXPECT_EQ(List(59, u"a"), (std::vector<std::string>{"Default Preset", "A", "a", "b"}));
  EXPECT_TRUE(List(60).empty());
  EXPECT_EQ(List(60, u"z"), (std::vector<std::string>{"z"}));
}

TEST_F(EffectPresets, BuiltInPresetsAreNeitherOverwrittenNorRenamed) {
  SaveBuiltInEffectPreset(59, u"Soft", u"value=3.000000");
  EXPECT_TRUE(IsBuiltInEffectPreset(59, u"Soft"));
  // Saving returns nothing, so the refusal shows only in the text that is still there afterwards.
  SaveEffectPreset(59, u"Soft", u"value=40.000000");
  EXPECT_EQ(Load(59, u"Soft"), "value=3.000000");
  EXPECT_FALSE(RenameEffectPreset(59, u"Soft", u"Softer"));
  EXPECT_TRUE(EffectPresetExists(59, u"Soft"));
  EXPECT_FALSE(EffectPresetExists(59, u"Softer"));
  // The installer may write over its own presets.
  SaveBuiltInEffectPreset(59, u"Soft", u"value=4.000000");
  EXPECT_EQ(Load(59, u"Soft"), "value=4.000000");
}

// Only the first character decides: "01" is not a mark although it is not zero as a number, and
// "yes" is one.
TEST_F(EffectPresets, TheBuiltInMarkNeedsATextNotStartingWithZero) {
  char16_t root[kMaxPath];
  GetSettingsKeyPath(u"EffectPresets", root);
  struct Case {
    const char16_t* mark;
    bool builtIn;
  } cases[] = {{u"1", true}, {u"yes", true}, {u"0", false}, {u"", false}, {u"01", false}};
  for (const Case& c : cases) {
    SaveEffectPreset(2, u"P", u"value=1");
    std::u16string path = std::u16string(root) + u"\\2\\P";
    WriteRegistryString(kKeyRootCurrentUser, path.c_str(), u"BuiltIn", c.mark);
    EXPECT_EQ(IsBuiltInEffectPreset(2, u"P"), c.builtIn) << U8(c.mark);
    // Takes the mark off again, since the save at the start of the next round would be refused for
    // a built-in preset.
    WriteRegistryString(kKeyRootCurrentUser, path.c_str(), u"BuiltIn", u"0");
  }
}

TEST_F(EffectPresets, RenamingMovesAUserPreset) {
  SaveEffectPreset(59, u"Warm", u"value=7.000000");
  // Key names ignore case, so "warm" would be the same key as the source.
  EXPECT_FALSE(RenameEffectPreset(59, u"Warm", u"warm"));  // equal but for case
  EXPECT_FALSE(RenameEffectPreset(59, u"Missing", u"Other"));
  EXPECT_FALSE(RenameEffectPreset(60, u"Warm", u"Other"));
  // A rename moves the text to the new key and removes the old one, so the preset is never left
  // under both names.
  EXPECT_TRUE(RenameEffectPreset(59, u"Warm", u"Hot"));
  EXPECT_EQ(Load(59, u"Hot"), "value=7.000000");
  EXPECT_FALSE(EffectPresetExists(59, u"Warm"));
  // A name in use is not overwritten.
  SaveEffectPreset(59, u"Cold", u"value=1.000000");
  EXPECT_FALSE(RenameEffectPreset(59, u"Hot", u"Cold"));
  EXPECT_EQ(Load(59, u"Cold"), "value=1.000000");
  EXPECT_EQ(Load(59, u"Hot"), "value=7.000000");
}

TEST_F(EffectPresets, ApplyingReadsTheTextAndTakesTheName) {
  SaveEffectPreset(kEffectTypeBlur, u"Strong", u"value=45.000000");
  auto blur = MakeAs<LEffectParam>(kEffectTypeBlur);
  // A failed apply changes neither the value nor the preset name, so 12.5 is still the blur's own
  // default.
  EXPECT_FALSE(blur->ApplyPreset(u"Nothing"));
  EXPECT_EQ(blur->value, 12.5);
  EXPECT_EQ(U8(blur->GetPresetName()), "Default Preset");
  EXPECT_TRUE(blur->ApplyPreset(u"Strong"));
  EXPECT_EQ(blur->value, 45);
  EXPECT_EQ(U8(blur->GetPresetName()), "Strong");
  // Another type's preset of the same name is not this effect's.
  auto sharpen = MakeAs<LEffectParam>(kEffectTypeSharpen);
  EXPECT_FALSE(sharpen->ApplyPreset(u"Strong"));
}

TEST_F(EffectPresets, NamesStayInsideTheirTypesKey) {
  const char16_t* names[] = {u"..", u"a\\b", u"../..\\x", u"50%", u"\u00e9t\u00e9 / night", u"."};
  // Each name is also stored as its own text, so two names that ended up in one key would show as
  // a wrong text on loading.
  for (const char16_t* name : names) SaveEffectPreset(59, name, name);
  for (const char16_t* name : names) EXPECT_EQ(Load(59, name), U8(name)) << U8(name);
  // Taken as path parts, ".." or a backslash would lead to another key or a nested one and the
  // count would be off. The names are therefore stored in an escaped form and turned back when
  // listed.
  EXPECT_EQ(StoredKeys(59).size(), std::size(names));  // one key each, all under the type
  std::vector<std::string> listed = List(59);
  EXPECT_EQ(listed, (std::vector<std::string>{".", "..", "../..\\x", "50%", "a\\b", "\u00e9t\u00e9 / night"}));
  // Renaming has to escape both names as well, since a slash or backslash is allowed in either.
  EXPECT_TRUE(RenameEffectPreset(59, u"a\\b", u"c/d"));
  EXPECT_EQ(Load(59, u"c/d"), "a\\b");
  // An empty name would point at the type's own key, so nothing is stored for it.
  SaveEffectPreset(59, u"", u"value=1");
  EXPECT_EQ(Load(59, u""), "<none>");
  SaveEffectPreset(59, std::u16string(300, u'n').c_str(), u"value=1");
  EXPECT_EQ(StoredKeys(59).size(), std::size(names));  // too long for a key: refused, not cut
}

}  // namespace
