// The settings store: lengths, number parsing, deletion of twins, renames,
// nested sections and the machine-wide twin.
#include "app/Settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <string>

#include "ScopedKeyStore.h"
#include "Utf.h"
#include "base/text/CharsetConversion.h"

namespace {

// The tests write through the settings layer and read back either through it or straight from the
// key store underneath, so both the stored form and its interpretation are pinned down. Each test
// opens its own scoped store, which keeps values from carrying over. Readers get a default that
// differs from the expected result where it matters, to tell a parsed value from a fallback. Later
// tests work on whole keys: nesting, cutting, renaming and the separate machine-wide root.
const char kKey[] = "Software\\QVX Software\\Roduvido\\Test";

// Bypasses the settings readers to show the exact stored text. A failed read becomes "<missing>",
// so absence can be compared like a value.
std::string Stored(const char* name, const char* key = kKey, LKeyRoot root = kKeyRootCurrentUser) {
  char buffer[1024];
  if (KeyStoreReadText(root, key, name, buffer, sizeof buffer, nullptr) != kKeyStoreOk) return "<missing>";
  return buffer;
}

std::u16string ReadString(const char16_t* name, bool* read = nullptr) {
  char16_t out[260];
  bool ok = ReadSettingString(u"Test", name, u"dflt", out);
  if (read) *read = ok;
  return out;
}

TEST(Settings, LengthLimitOfTheFixedReaders) {
  ScopedKeyStore store;
  // 259 characters and the terminating null just fill a 260-character buffer; one more does not
  // fit.
  std::u16string text259(259, u'7'), text260(260, u'7');
  WriteSettingString(u"Test", u"Fits", text259.c_str());
  WriteSettingString(u"Test", u"TooLong", text260.c_str());

  bool read = false;
  EXPECT_EQ(ReadString(u"Fits", &read), text259);
  EXPECT_TRUE(read);
  EXPECT_EQ(ReadString(u"TooLong", &read), u"dflt");
  EXPECT_FALSE(read);
  // The text is all digits, so a reader that cut it to fit would return a large number. Getting -3
  // shows that the value is rejected whole.
  EXPECT_EQ(ReadSettingInt(u"Test", u"TooLong", -3), -3);
  EXPECT_EQ(ReadSettingInt64(u"Test", u"TooLong", -3), -3);
  EXPECT_TRUE(ReadSettingBool(u"Test", u"TooLong", true));
  EXPECT_EQ(ReadSettingDouble(u"Test", u"TooLong", 1.5), 1.5);
  EXPECT_TRUE(SettingExists(u"Test", u"TooLong"));
  EXPECT_FALSE(SettingExists(u"Test", u"Absent"));

  LStringW whole;
  EXPECT_TRUE(ReadSettingStringAlloc(u"Test", u"TooLong", u"dflt", &whole));
  EXPECT_EQ(std::u16string(whole.c_str()), text260);
  // On a missing value the result is false, yet the output is still set: the default replaces the
  // long text left by the previous read.
  EXPECT_FALSE(ReadSettingStringAlloc(u"Test", u"Absent", u"dflt", &whole));
  EXPECT_EQ(std::u16string(whole.c_str()), u"dflt");

  // The limit counts UTF-16 characters, not the stored UTF-8 bytes.
  std::u16string wide259(259, u'\u00e9');
  // Each accented letter takes two bytes in UTF-8, so 518 bytes are stored, and a limit counted in
  // bytes would refuse them.
  WriteSettingString(u"Test", u"Accents", wide259.c_str());
  EXPECT_EQ(ReadString(u"Accents"), wide259);
}

TEST(Settings, EmptyCountsAsMissing) {
  ScopedKeyStore store;
  WriteSettingString(u"Test", u"Empty", u"");
  EXPECT_EQ(ReadSettingInt(u"Test", u"Empty", 7), 7);
  EXPECT_EQ(ReadSettingInt64(u"Test", u"Empty", 7), 7);
  EXPECT_FALSE(ReadSettingBool(u"Test", u"Empty", false));
  EXPECT_EQ(ReadSettingFloat(u"Test", u"Empty", 0.25f), 0.25f);
  // The string reader reads the empty text as what is stored.
  bool read = false;
  EXPECT_EQ(ReadString(u"Empty", &read), u"");
  EXPECT_TRUE(read);
  LStringW whole;
  EXPECT_TRUE(ReadSettingStringAlloc(u"Test", u"Empty", u"dflt", &whole));
  EXPECT_EQ(std::u16string(whole.c_str()), u"");
}

TEST(Settings, IntegerParsing) {
  ScopedKeyStore store;
  // Leading blanks, one sign and then digits are taken up to the first other character: "12abc"
  // gives 12, while "- 5" gives 0 because a blank follows the sign. Values out of range stop at
  // the nearest limit. Text without digits gives 0 and not the default 77, which is kept for
  // missing or empty values.
  struct Case {
    const char16_t* text;
    int32_t value;
  } cases[] = {
      {u"12abc", 12},          {u"   42", 42},        {u"\t-8", -8},  {u"+9", 9},
      {u"abc", 0},             {u"99999999999", 2147483647},          {u"-99999999999", INT32_MIN},
      {u"2147483647", INT32_MAX}, {u"-2147483648", INT32_MIN},        {u"- 5", 0},
  };
  for (const Case& c : cases) {
    WriteSettingString(u"Test", u"N", c.text);
    EXPECT_EQ(ReadSettingInt(u"Test", u"N", 77), c.value) << U8(c.text);
  }
  EXPECT_EQ(ReadSettingInt(u"Test", u"Missing", 77), 77);

  WriteSettingInt(u"Test", u"W", -5);
  EXPECT_EQ(Stored("W"), "-5");
  // The magnitude of INT32_MIN is one more than INT32_MAX, so formatting that negates in 32 bits
  // would overflow.
  WriteSettingInt(u"Test", u"W", INT32_MIN);
  EXPECT_EQ(Stored("W"), "-2147483648");
  EXPECT_EQ(ReadSettingInt(u"Test", u"W", 0), INT32_MIN);
}

TEST(Settings, Integer64Parsing) {
  ScopedKeyStore store;
  // The lower limit here is -INT64_MAX, one above the smallest 64-bit number:
  // "-9223372036854775808" reads as -9223372036854775807. The 32-bit reader does reach its true
  // minimum.
  struct Case {
    const char16_t* text;
    int64_t value;
  } cases[] = {
      {u"-9223372036854775808", -INT64_MAX},
      {u"9223372036854775808", INT64_MAX},
      {u"99999999999999999999999", INT64_MAX},
      {u" 5000000000x", 5000000000LL},
      {u"x", 0},
  };
  for (const Case& c : cases) {
    WriteSettingString(u"Test", u"N", c.text);
    EXPECT_EQ(ReadSettingInt64(u"Test", u"N", 77), c.value) << U8(c.text);
  }
  WriteSettingInt64(u"Test", u"W", -9000000000LL);
  EXPECT_EQ(Stored("W"), "-9000000000");
  EXPECT_EQ(ReadSettingInt64(u"Test", u"W", 0), -9000000000LL);
}

TEST(Settings, BooleanParsing) {
  ScopedKeyStore store;
  // The first character decides: a leading '0' means false, so "01" is false, while " 0" starts
  // with a blank and is true, as is "no".
  struct Case {
    const char16_t* text;
    bool value;
  } cases[] = {{u"0", false}, {u"00", false}, {u"01", false}, {u"1", true},
               {u"yes", true}, {u"no", true},  {u" 0", true}};
  for (const Case& c : cases) {
    // Trying both defaults shows that stored text overrides either one.
    for (bool def : {false, true}) {
      WriteSettingString(u"Test", u"B", c.text);
      EXPECT_EQ(ReadSettingBool(u"Test", u"B", def), c.value) << U8(c.text);
    }
  }
  EXPECT_TRUE(ReadSettingBool(u"Test", u"Missing", true));
  EXPECT_FALSE(ReadSettingBool(u"Test", u"Missing", false));
}

TEST(Settings, DoubleParsing) {
  ScopedKeyStore store;
  WriteSettingString(u"Test", u"D", u"2.5");
  EXPECT_EQ(ReadSettingDouble(u"Test", u"D", 9.0), 2.5);
  WriteSettingString(u"Test", u"D", u"-1e3x");
  EXPECT_EQ(ReadSettingDouble(u"Test", u"D", 9.0), -1000.0);
  WriteSettingString(u"Test", u"D", u"abc");  // no number: 0, not the default
  EXPECT_EQ(ReadSettingDouble(u"Test", u"D", 9.0), 0.0);
  WriteSettingString(u"Test", u"D", u"0.1");
  EXPECT_EQ(ReadSettingFloat(u"Test", u"D", 9.0f), 0.1f);
  EXPECT_EQ(ReadSettingDouble(u"Test", u"Missing", 9.0), 9.0);
}

TEST(Settings, NumberValueReadsAsTheTextOfItsBytes) {
  ScopedKeyStore store;
  // 0x00340031: the UTF-16 units '1' and '4'.
  ASSERT_EQ(KeyStoreWriteNumber(kKeyRootCurrentUser, kKey, "Dword", 0x00340031u), kKeyStoreOk);
  // In little-endian memory the number is the bytes 31 00 34 00, so the low half comes first and
  // the text is "14".
  EXPECT_EQ(ReadSettingInt(u"Test", u"Dword", 0), 14);
  EXPECT_EQ(ReadString(u"Dword"), u"14");
  // The low half is the character with code 1 and the high half is the terminating null. The text
  // is not empty, so the integer reader gives 0 instead of the default 5.
  ASSERT_EQ(KeyStoreWriteNumber(kKeyRootCurrentUser, kKey, "One", 1u), kKeyStoreOk);
  EXPECT_EQ(ReadSettingInt(u"Test", u"One", 5), 0);  // the text "\x01": no digits
  EXPECT_TRUE(SettingExists(u"Test", u"One"));
}

TEST(Settings, DeletionRemovesTheTwinOnlyWhenTheValueIsAbsent) {
  ScopedKeyStore store;
  WriteSettingString(u"Test", u"Token", u"plain");
  WriteSettingString(u"Test", u"_Token", u"twin");
  // Deleting takes two calls to clear both: the first finds Token and stops there, the second
  // finds it absent and removes _Token. Both report 0.
  EXPECT_EQ(DeleteSetting(u"Test", u"Token"), 0);
  EXPECT_EQ(Stored("Token"), "<missing>");
  EXPECT_EQ(Stored("_Token"), "twin");  // the plain value existed: twin kept
  EXPECT_EQ(DeleteSetting(u"Test", u"Token"), 0);
  EXPECT_EQ(Stored("_Token"), "<missing>");
  EXPECT_NE(DeleteSetting(u"NoSuchSection", u"Token"), 0);

  WriteMachineSetting(u"Test", u"M", u"x");
  WriteMachineSetting(u"Test", u"_M", u"y");
  // The first call removes the value, the second its twin.
  DeleteMachineSetting(u"Test", u"M");
  DeleteMachineSetting(u"Test", u"M");
  EXPECT_EQ(Stored("M", kKey, kKeyRootLocalMachine), "<missing>");
  EXPECT_EQ(Stored("_M", kKey, kKeyRootLocalMachine), "<missing>");
}

TEST(Settings, NestedSectionsCreateTheirParents) {
  ScopedKeyStore store;
  EXPECT_EQ(WriteSettingString(u"FileProperties\\Default\\Deep", u"V", u"1"), 0);
  EXPECT_TRUE(KeyStoreKeyExists(kKeyRootCurrentUser, "Software\\QVX Software\\Roduvido\\FileProperties"));
  EXPECT_TRUE(KeyStoreKeyExists(kKeyRootCurrentUser, "Software\\QVX Software\\Roduvido\\FileProperties\\Default"));
  EXPECT_EQ(ReadSettingInt(u"FileProperties\\Default\\Deep", u"V", 0), 1);

  WriteSettingInt(u"VST Plugins", u"Count", 0);
  EXPECT_TRUE(VstPluginsSectionExists());
  // The section still holds nested sections, and they do not prevent its removal; the neighbouring
  // section stays.
  DeleteSettingsSection(u"FileProperties");
  EXPECT_FALSE(KeyStoreKeyExists(kKeyRootCurrentUser, "Software\\QVX Software\\Roduvido\\FileProperties"));
  EXPECT_TRUE(VstPluginsSectionExists());
}

TEST(Settings, LongSectionNamesAreCutAtTheKeyPathLimit) {
  ScopedKeyStore store;
  std::u16string a(300, u'a'), b = a;
  // The path prefix takes 31 characters, so 228 of the section name fit within 259. Position 290
  // lies beyond that, both names lead to the same key, and the second write replaces the first.
  b[290] = u'b';  // differs only past the cut
  WriteSettingInt(a.c_str(), u"V", 1);
  WriteSettingInt(b.c_str(), u"V", 2);
  EXPECT_EQ(ReadSettingInt(a.c_str(), u"V", 0), 2);
  char16_t path[260];
  GetSettingsKeyPath(a.c_str(), path);
  EXPECT_EQ(std::u16string(path).size(), 259u);
}

TEST(Settings, BaseCallersReachTheStore) {
  ScopedKeyStore store;
  WriteSettingBool(u"Test", u"Flag", true);  // the base shorthand
  EXPECT_EQ(Stored("Flag"), "1");
  char16_t out[260];
  EXPECT_EQ(std::u16string(ReadSettingText(u"Test", u"Flag", u"", out)), u"1");
}

TEST(Settings, RenameMovesTheWholeKeyAndIgnoresLetterCase) {
  ScopedKeyStore store;
  WriteSettingString(u"Presets\\Warm", u"Gain", u"3");
  // A nested key and, below, a number value, so that a move carrying only top-level text would be
  // noticed.
  WriteSettingString(u"Presets\\Warm\\Inner", u"Depth", u"9");
  ASSERT_EQ(KeyStoreWriteNumber(kKeyRootCurrentUser, "Software\\QVX Software\\Roduvido\\Presets\\Warm", "N", 5),
            kKeyStoreOk);

  LSettingsKey key;
  EXPECT_EQ(InitSettingsKey(&key, u"Presets\\Warm"), &key);
  EXPECT_EQ(key.root, kKeyRootLocalMachine);
  // A fresh record points at the machine root, but the presets were written to the per-user one;
  // without this the renames would address the wrong tree.
  key.root = kKeyRootCurrentUser;

  RenameSettingsKey(&key, u"presets\\WARM");  // same name, other case: nothing
  EXPECT_EQ(std::u16string(key.section), u"Presets\\Warm");
  EXPECT_EQ(ReadSettingInt(u"Presets\\Warm", u"Gain", 0), 3);

  // The record's section is the item's own name below its parent.
  CopyMaxPathW(key.section, u"Warm");
  RenameSettingsKey(&key, u"wARM");
  EXPECT_EQ(ReadSettingInt(u"Presets\\Warm", u"Gain", 0), 3);

  // Only the last part of the path is replaced, so the key stays under Presets. Section and path
  // in the record follow the move, and the same record can serve the next rename.
  RenameSettingsKey(&key, u"Cold");
  EXPECT_EQ(std::u16string(key.section), u"Cold");
  EXPECT_EQ(std::u16string(key.path), u"Software\\QVX Software\\Roduvido\\Presets\\Cold");
  EXPECT_FALSE(KeyStoreKeyExists(kKeyRootCurrentUser, "Software\\QVX Software\\Roduvido\\Presets\\Warm"));
  EXPECT_EQ(ReadSettingInt(u"Presets\\Cold", u"Gain", 0), 3);
  EXPECT_EQ(ReadSettingInt(u"Presets\\Cold\\Inner", u"Depth", 0), 9);
  uint32_t number = 0;
  EXPECT_EQ(KeyStoreReadNumber(kKeyRootCurrentUser, "Software\\QVX Software\\Roduvido\\Presets\\Cold", "N", &number),
            kKeyStoreOk);
  EXPECT_EQ(number, 5u);

  int keys = 0;
  (void)KeyStoreListSubkeys(
      kKeyRootCurrentUser, "Software\\QVX Software\\Roduvido\\Presets",
      [](void* context, const char*) { ++*static_cast<int*>(context); }, &keys);
  // One direct child means that no copy was left behind under the old name or another spelling;
  // Inner sits a level deeper and is not counted.
  EXPECT_EQ(keys, 1);

  // A name that would put the copy inside the key itself is refused.
  RenameSettingsKey(&key, u"Cold\\Inner2");
  // After a refusal both the record and the stored values are as before.
  EXPECT_EQ(std::u16string(key.section), u"Cold");
  EXPECT_EQ(ReadSettingInt(u"Presets\\Cold", u"Gain", 0), 3);
}

TEST(Settings, MachineSettingsAndTheScheduler) {
  ScopedKeyStore store;
  WriteMachineSetting(u"Scheduler", u"CacheDeleteAll", u"1");
  EXPECT_TRUE(SchedulerValueExists(u"CacheDeleteAll"));
  EXPECT_FALSE(SchedulerValueExists(u"Other"));
  EXPECT_EQ(ReadSettingInt(u"Scheduler", u"CacheDeleteAll", 0), 0);  // per-user store is separate

  GrantMachineSettingsAccess();
  char folder[4096];
  ASSERT_TRUE(KeyStoreRootFolder(kKeyRootLocalMachine, folder, sizeof folder));
  struct stat st;
  ASSERT_EQ(stat(folder, &st), 0);
  // Mask 0022 picks the write bits of group and others, which must stay clear even after access
  // has been granted.
  EXPECT_EQ(st.st_mode & 0022, 0u) << "the machine tree must not be writable by others";

  // This writer goes to Software\Microsoft in the per-user root, outside the program's own prefix.
  WriteMicrosoftKeySetting(u"StockData", u"CacheLocation", u"/tmp/x");
  EXPECT_EQ(Stored("CacheLocation", "Software\\Microsoft\\StockData"), "/tmp/x");
}

TEST(Settings, FormatIntText) {
  char16_t text[16];
  int32_t value = -123;
  // The number is passed by address, and the result counts characters without the terminating
  // null.
  EXPECT_EQ(FormatIntText(text, u"%d", &value), 4u);
  EXPECT_EQ(std::u16string(text), u"-123");
}

}  // namespace
