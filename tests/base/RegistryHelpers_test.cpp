// Settings keys, the settings shorthands and the registry-style helpers over
// the key store.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <sys/stat.h>

#include "ScopedKeyStore.h"
#include "ScratchFolder.h"
#include "base/system/RegistryHelpers.h"
#include "base/system/SettingsAccess.h"
#include "base/system/SettingsKey.h"

namespace {

// Keeps the low byte of each unit, so it suits ASCII text alone. A null pointer gives an empty
// string.
std::string Narrow(const char16_t* text) {
  std::string s;
  for (; text && *text; ++text) s += static_cast<char>(*text);
  return s;
}

// Any result other than kKeyStoreOk reads as "<missing>", which keeps an absent value apart from
// an empty one.
std::string ReadText(LKeyRoot root, const char* key, const char* name) {
  char buffer[512];
  if (KeyStoreReadText(root, key, name, buffer, sizeof buffer, nullptr) != kKeyStoreOk) return "<missing>";
  return buffer;
}

TEST(SettingsKey, SubkeysWriteIntAndHasSubkey) {
  ScopedKeyStore store;
  LSettingsKey app;
  app.root = kKeyRootCurrentUser;
  const char16_t* path = u"Software\\QVX Software\\Roduvido\\Components";
  // Copies no terminating zero, so the rest of app.path has to be zero already.
  for (int i = 0; path[i]; ++i) app.path[i] = path[i];

  LSettingsKey sub;
  LSettingsKey::InitSubkey(&sub, app, u"ffmpeg23x64");
  EXPECT_EQ(Narrow(sub.section), "ffmpeg23x64");
  EXPECT_EQ(Narrow(sub.path), "Software\\QVX Software\\Roduvido\\Components\\ffmpeg23x64");
  sub.WriteInt(u"Version", -42);
  // The number is stored as decimal text, so it is read back through the text reader.
  EXPECT_EQ(ReadText(kKeyRootCurrentUser, "Software\\QVX Software\\Roduvido\\Components\\ffmpeg23x64", "Version"),
            "-42");
  EXPECT_TRUE(app.HasSubkey(u"ffmpeg23x64"));
  // Subkey names match without regard to case.
  EXPECT_TRUE(app.HasSubkey(u"FFMPEG23X64"));
  EXPECT_FALSE(app.HasSubkey(u"dav1dx64"));

  LSettingsKey copy;
  LSettingsKey::Copy(&copy, sub);
  EXPECT_EQ(Narrow(copy.path), Narrow(sub.path));
  EXPECT_EQ(copy.root, sub.root);

  // Longer than both fields can hold. The section keeps 259 units of the name. The path is 41
  // units, a backslash and then 217 of the 300 letters, 259 in all, so its first 44 units end in
  // two of them.
  std::u16string longName(300, u'n');
  LSettingsKey::InitSubkey(&sub, app, longName.c_str());
  EXPECT_EQ(std::u16string(sub.section), longName.substr(0, 259));
  EXPECT_EQ(std::u16string(sub.path).size(), 259u);
  EXPECT_EQ(Narrow(sub.path).substr(0, 44), "Software\\QVX Software\\Roduvido\\Components\\nn");
}

// Backs the double below, keyed "section/name". It is global because the table holds plain
// function pointers, whose lambdas cannot capture.
std::map<std::u16string, std::u16string> g_settings;

// Entries go by position. Just the text reader and the text writer are filled in; the null ones
// let the test see how the shorthands behave when a function is absent.
const LSettingsFunctions kDouble = {
    [](const char16_t* section, const char16_t* name, const char16_t* def, char16_t* out) {
      auto it = g_settings.find(std::u16string(section) + u"/" + name);
      std::u16string value = it == g_settings.end() ? def : it->second;
      // Leaves room for the zero in the caller's 260 units.
      value = value.substr(0, 259);
      std::copy(value.begin(), value.end(), out);
      out[value.size()] = 0;
      return it != g_settings.end();
    },
    nullptr,
    nullptr,
    [](const char16_t* section, const char16_t* name, const char16_t* text) {
      g_settings[std::u16string(section) + u"/" + name] = text;
      return 0;
    },
    nullptr,
};

TEST(SettingsAccess, ShorthandsGoThroughTheRegisteredFunctions) {
  char16_t out[260];
  SetSettingsFunctions(nullptr);
  WriteSettingBool(u"S", u"B", true);  // nowhere to go
  // With no table registered, each reader answers with the default it was given.
  EXPECT_EQ(std::u16string(ReadSettingText(u"S", u"B", u"dflt", out)), u"dflt");
  EXPECT_EQ(ReadSettingInt(u"S", u"I", 9), 9);
  EXPECT_TRUE(ReadSettingBool(u"S", u"I", true));

  g_settings.clear();
  SetSettingsFunctions(&kDouble);
  WriteSettingBool(u"S", u"On", true);
  WriteSettingBool(u"S", u"Off", false);
  // Floats are written with eight decimals, so 0.1f, which is really 0.10000000149, ends as
  // 0.10000000.
  WriteSettingFloat(u"S", u"F", 0.1f);
  WriteSettingFloat(u"S", u"Inf", -INFINITY);
  EXPECT_EQ(g_settings[u"S/On"], u"1");
  EXPECT_EQ(g_settings[u"S/Off"], u"0");
  EXPECT_EQ(g_settings[u"S/F"], u"0.10000000");
  EXPECT_EQ(g_settings[u"S/Inf"], u"-inf");
  EXPECT_EQ(std::u16string(ReadSettingText(u"S", u"On", u"x", out)), u"1");
  EXPECT_EQ(ReadSettingInt(u"S", u"On", 5), 5);  // the double has no integer reader
  // The table is shared by the whole process, so it is taken out again before other tests run.
  SetSettingsFunctions(nullptr);
}

TEST(RegistryHelpers, ClassifyBrowserCommand) {
  struct Case {
    const char16_t* command;
    int32_t kind;
  } cases[] = {
      {u"", kBrowserNone},
      {u"\"C:\\Program Files\\Mozilla Firefox\\FIREFOX.EXE\" -osint -url \"%1\"", kBrowserFirefox},
      {u"C:\\Program Files\\Internet Explorer\\iexplore.exe %1", kBrowserInternetExplorer},
      {u"\"C:\\...\\Google\\Chrome\\Application\\chrome.exe\" -- \"%1\"", kBrowserChrome},
      {u"firefox-esr.desktop", kBrowserFirefox},
      {u"google-chrome.desktop", kBrowserChrome},
      {u"chromium.desktop", kBrowserChrome},
      {u"microsoft-edge.desktop", kBrowserEdge},
      {u"org.gnome.Epiphany.desktop", kBrowserOther},
  };
  // The table shows that case is ignored, that Chromium counts as Chrome, and that an unknown
  // browser is kBrowserOther while an empty command is kBrowserNone.
  for (const Case& c : cases) EXPECT_EQ(ClassifyBrowserCommand(c.command), c.kind) << Narrow(c.command);
}

// Runs with the desktop's lists in a temporary folder only.
TEST(RegistryHelpers, DefaultBrowserFromTheDesktopLists) {
  ScratchFolder scratch;
  std::string root = scratch.Native();
  // These variables point the whole lookup into the scratch folder, so the machine's own browser
  // choice cannot leak in. None of the folders exist yet, hence the first answer of kBrowserNone.
  ScopedEnv configHome("XDG_CONFIG_HOME", root + "/config");
  ScopedEnv configDirs("XDG_CONFIG_DIRS", root + "/xdg");
  ScopedEnv dataHome("XDG_DATA_HOME", root + "/data");
  ScopedEnv dataDirs("XDG_DATA_DIRS", root + "/share");
  ScopedEnv desktop("XDG_CURRENT_DESKTOP", "ubuntu:GNOME");
  EXPECT_EQ(GetDefaultBrowserKind(), kBrowserNone);

  mkdir((root + "/share").c_str(), 0700);
  mkdir((root + "/share/applications").c_str(), 0700);
  // The Firefox line stands under Added Associations, which is not a default, so it must be passed
  // over. The answer comes from text/html in the right section.
  WriteBytes(root + "/share/applications/mimeapps.list",
        "[Added Associations]\nx-scheme-handler/http=firefox.desktop;\n"
        "[Default Applications]\ntext/html=chromium.desktop\n");
  EXPECT_EQ(GetDefaultBrowserKind(), kBrowserChrome);  // only text/html is set
  mkdir((root + "/config").c_str(), 0700);
  // Several rules meet here: the file name takes GNOME, the second entry of the desktop list, in
  // lower case; the config folder goes before the shared one; blanks around the equals sign and
  // the empty first entry are skipped; and the first named browser wins.
  WriteBytes(root + "/config/gnome-mimeapps.list",
        "[Default Applications]\nx-scheme-handler/http = ;firefox-esr.desktop;chromium.desktop;\n");
  EXPECT_EQ(GetDefaultBrowserKind(), kBrowserFirefox);
}

TEST(RegistryHelpers, InternetExplorerAndUninstallSize) {
  ScopedKeyStore store;
  // The store is still empty, and a missing version passes no check, not even for 1.
  EXPECT_FALSE(IsInternetExplorerVersionAtLeast(1));
  ASSERT_EQ(KeyStoreWriteText(kKeyRootLocalMachine, "Software\\Microsoft\\Internet Explorer", "Version", "9.11.19041.0"),
            kKeyStoreOk);
  EXPECT_TRUE(IsInternetExplorerVersionAtLeast(9));
  // The major number 9 decides; the 11 after the dot must not count.
  EXPECT_FALSE(IsInternetExplorerVersionAtLeast(10));
  // "Version" stays at 9.11 while this is added, so passing the check for 11 shows that svcVersion
  // is consulted as well.
  ASSERT_EQ(
      KeyStoreWriteText(kKeyRootLocalMachine, "Software\\Microsoft\\Internet Explorer", "svcVersion", "11.1.19041.0"),
      kKeyStoreOk);
  EXPECT_TRUE(IsInternetExplorerVersionAtLeast(11));

  SetUninstallEstimatedSize(kKeyRootCurrentUser, 123456);
  uint32_t size = 0;
  EXPECT_EQ(KeyStoreReadNumber(kKeyRootCurrentUser, "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Roduvido",
                               "EstimatedSize", &size),
            kKeyStoreOk);
  EXPECT_EQ(size, 123456u);
}

std::u16string g_started;

TEST(RegistryHelpers, VolumeControlAndClipboardGoThroughTheirHooks) {
  // Without a start function nothing can be launched, and the result is 0.
  EXPECT_EQ(OpenVolumeControl(), 0);
  // Answers 32 for a show value of 1 alone, so the result below also proves which value was
  // passed.
  SetStartProcessFunction([](const char16_t* command, int32_t show) -> int32_t {
    g_started = command;
    return show == 1 ? 32 : 0;
  });
  EXPECT_EQ(OpenVolumeControl(), 32);
  EXPECT_EQ(g_started, u"pavucontrol");
  SetStartProcessFunction(nullptr);

  LStringA rtf;
  EXPECT_FALSE(ReadClipboardRtf(&rtf));
  SetClipboardFormatReader([](const char* format, LStringA* out) {
    if (std::string(format) != "Rich Text Format") return false;
    // The zero in the middle ends the RTF; the bytes after it stand for leftovers in the clipboard
    // block.
    static const char data[] = "{\\rtf1 hi}\0garbage";
    out->Assign(data);
    out->length = sizeof data;  // the whole block, as the clipboard hands it over
    return true;
  });
  ASSERT_TRUE(ReadClipboardRtf(&rtf));
  EXPECT_EQ(std::string(rtf.c_str()), "{\\rtf1 hi}");
  // The reader reported 19 bytes, the whole array. The length must be cut back to the 10
  // characters before the first zero, to agree with the text.
  EXPECT_EQ(rtf.length, 10u);
  SetClipboardFormatReader(nullptr);
}

}  // namespace
