// Protected values: the stored form, round trips of long and non-ASCII text,
// the plain fall-back and privacy of the files.
#include "app/ProtectedValues.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "ScopedKeyStore.h"
#include "Utf.h"
#include "app/RegistryAccess.h"
#include "app/Settings.h"

namespace {

// The same key that the section name u"Account" leads to in the settings calls; the two spellings
// must stay in step, or Stored looks in the wrong place.
const char kKey[] = "Software\\QVX Software\\Roduvido\\Account";

// Reads the raw value past the protected layer. Failures come back as marker texts, so a test can
// compare against "<missing>" directly. The longest value here, 10004 characters, fits the buffer.
std::string Stored(const char* name) {
  static char buffer[65536];
  size_t length = 0;
  if (KeyStoreReadText(kKeyRootCurrentUser, kKey, name, buffer, sizeof buffer, &length) != kKeyStoreOk)
    return "<missing>";
  return length < sizeof buffer ? buffer : "<too long>";
}

class ProtectedValues : public ::testing::Test {
 protected:
  // Done here and not at the end of the test, so the cipher comes back even when an ASSERT leaves
  // the test early.
  void TearDown() override { SetRegistryCipherUnavailableForTesting(false); }
  ScopedKeyStore store_;
};

TEST_F(ProtectedValues, RoundTripKeepsOnlyTheEncipheredTwin) {
  struct Case {
    std::string text;
  } cases[] = {{"token-123"}, {""}, {"Grüße, 東京 🎬"}, {std::string(5000, 'x') + "é"}};
  for (const Case& c : cases) {
    std::u16string text = U16(c.text);
    LStringW whole(text.c_str());
    WriteProtectedSettingAlloc(u"Account", u"AccessToken", whole);
    EXPECT_EQ(Stored("AccessToken"), "<missing>");
    std::string twin = Stored("_AccessToken");
    // Two characters stand for each byte: "token-123" has 9 bytes and gives 18, and the 5002-byte
    // text gives 10004. For the empty text this also proves that the twin exists, since the marker
    // "<missing>" is not of length 0.
    EXPECT_EQ(twin.size(), 2 * c.text.size()) << "one enciphered byte per UTF-8 byte";
    // An empty string is found in any string, so the search would fail for that case.
    if (!c.text.empty()) {
      EXPECT_EQ(twin.find(c.text), std::string::npos);
    }

    LStringW back;
    EXPECT_TRUE(ReadProtectedSettingAlloc(u"Account", u"AccessToken", &back));
    EXPECT_EQ(std::u16string(back.c_str()), text);

    // The fixed forms store the text whole and read at most 259 characters.
    WriteProtectedSetting(u"Account", u"RefreshToken", text.c_str());
    EXPECT_TRUE(ReadProtectedSettingAlloc(u"Account", u"RefreshToken", &back));
    EXPECT_EQ(std::u16string(back.c_str()), text);
    char16_t fixed[260];
    EXPECT_TRUE(ReadProtectedSetting(u"Account", u"RefreshToken", fixed));
    // The buffer's 260 units include the terminator, which leaves 259. Shorter texts come back
    // whole, since substr stops at their end.
    EXPECT_EQ(std::u16string(fixed), text.substr(0, 259));
  }
}

TEST_F(ProtectedValues, PairsAreNeverSplitWhenCut) {
  // 258 letters and two surrogate pairs make 262 units. A plain cut at 259 would keep half of the
  // first pair, so the reader stops at 258.
  std::u16string text = std::u16string(258, u'a') + U16("🎬🎬");
  WriteProtectedSetting(u"Account", u"Token", text.c_str());
  char16_t fixed[260];
  EXPECT_TRUE(ReadProtectedSetting(u"Account", u"Token", fixed));
  EXPECT_EQ(std::u16string(fixed), std::u16string(258, u'a'));
}

TEST_F(ProtectedValues, PlainFallBackWithoutACipher) {
  SetRegistryCipherUnavailableForTesting(true);
  EXPECT_EQ(GetRegistryCipher(), nullptr);
  WriteProtectedSetting(u"Account", u"SMTPPassword", u"s3cret");
  EXPECT_EQ(Stored("SMTPPassword"), "s3cret");
  EXPECT_EQ(Stored("_SMTPPassword"), "<missing>");
  char16_t fixed[260];
  EXPECT_TRUE(ReadProtectedSetting(u"Account", u"SMTPPassword", fixed));
  EXPECT_EQ(std::u16string(fixed), u"s3cret");

  // A later run with a cipher still finds the plain value.
  SetRegistryCipherUnavailableForTesting(false);
  // Without a cipher the reads below would only repeat the plain case above.
  ASSERT_NE(GetRegistryCipher(), nullptr);
  LStringW back;
  EXPECT_TRUE(ReadProtectedSettingAlloc(u"Account", u"SMTPPassword", &back));
  EXPECT_EQ(std::u16string(back.c_str()), u"s3cret");
  // And a value that is not in the enciphered form is not taken for one.
  WriteSettingString(u"Account", u"_Broken", u"zz");
  WriteSettingString(u"Account", u"Broken", u"plain");
  EXPECT_TRUE(ReadProtectedSetting(u"Account", u"Broken", fixed));
  EXPECT_EQ(std::u16string(fixed), u"plain");
  // The buffer still holds "plain" here; a failed read empties it, unlike DecryptRegistryValue,
  // which leaves its output alone.
  EXPECT_FALSE(ReadProtectedSetting(u"Account", u"Absent", fixed));
  EXPECT_EQ(std::u16string(fixed), u"");
}

// Checks what lies below the folder, not the folder itself. It returns void because ASSERT macros
// need that, and a failed one leaves only the current level of the recursion.
void ExpectPrivate(const std::string& folder) {
  DIR* dir = opendir(folder.c_str());
  ASSERT_NE(dir, nullptr) << folder;
  while (dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    // Following "." would never end, and ".." would climb out of the tree.
    if (name == "." || name == "..") continue;
    std::string path = folder + "/" + name;
    struct stat st;
    ASSERT_EQ(lstat(path.c_str(), &st), 0);
    // 077 covers all rights of group and others: 0700 gives 0, while 0755 leaves 055.
    EXPECT_EQ(st.st_mode & 077, 0u) << path;
    if (S_ISDIR(st.st_mode)) ExpectPrivate(path);
  }
  closedir(dir);
}

TEST_F(ProtectedValues, ReadableOnlyByTheirUser) {
  char root[4096];
  ASSERT_TRUE(KeyStoreRootFolder(kKeyRootCurrentUser, root, sizeof root));
  std::string user = store_.folder() + "/user";
  // Creation must succeed, so nothing may be written to the store before this.
  ASSERT_EQ(mkdir(user.c_str(), 0755), 0);  // a tree left open by someone
  // The umask can take bits away from mkdir's mode; chmod sets 0755 regardless, so the write
  // really meets an open folder.
  chmod(user.c_str(), 0755);
  WriteProtectedSetting(u"Account", u"AccessToken", u"abc");
  struct stat st;
  ASSERT_EQ(stat(root, &st), 0);
  EXPECT_EQ(st.st_mode & 077, 0u);
  ExpectPrivate(root);
}

TEST_F(ProtectedValues, ThePassPhraseIsASetting) {
  const LRegistryCipher* cipher = GetRegistryCipher();
  ASSERT_NE(cipher, nullptr);
  char16_t path[260];
  GetSettingsKeyPath(u"Account", path);
  EXPECT_TRUE(EncryptRegistryValue(cipher, path, u"_V", u"hello"));
  std::string stored = Stored("_V");
  // A cipher under another pass phrase reads something else.
  LRegistryCipher other = *cipher;
  // Changes one bit in a copy, so the shared cipher stays as it was.
  other.key[0] ^= 1;
  char16_t out[260] = u"unchanged";
  // True here says that a value was read, not that the key matched; only the text tells the two
  // ciphers apart.
  EXPECT_TRUE(DecryptRegistryValue(&other, path, u"_V", out));
  EXPECT_NE(std::u16string(out), u"hello");
  EXPECT_TRUE(DecryptRegistryValue(cipher, path, u"_V", out));
  EXPECT_EQ(std::u16string(out), u"hello");
  char16_t kept[260] = u"unchanged";
  EXPECT_FALSE(DecryptRegistryValue(cipher, path, u"_Missing", kept));
  EXPECT_EQ(std::u16string(kept), u"unchanged");
}

}  // namespace
