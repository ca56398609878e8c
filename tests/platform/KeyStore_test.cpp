/*
 * Exercises a registry-like store that keeps each key as a folder with its values in a text file
 * named .values. The fixture points both trees at a scratch folder and installs a damage handler
 * that collects reports in g_reports. Tests write and read through the KeyStore calls, then look
 * at the files directly, or alter them, to check permissions, concurrent writers and recovery from
 * damage. Handler and reports are shared by the process, so they are reset around each test.
 */
#include "platform/KeyStore.h"

#include "ChildProcesses.h"
#include "ScopedKeyStore.h"
#include "ScratchFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

// Pairs of the damaged file's path and the path it was set aside under. It is global because the
// handler is a plain function with no context argument.
std::vector<std::pair<std::string, std::string>> g_reports;

void RecordDamage(const char* damaged, const char* aside) {
  // A null second path is stored as an empty string, since a std::string cannot be built from
  // null.
  g_reports.emplace_back(damaged, aside ? aside : "");
}

// Each test gets its own two trees in a fresh temporary folder.
class KeyStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(store_.folder().empty());
    g_reports.clear();
    SetKeyStoreDamageHandler(RecordDamage);
  }
  // The handler is taken out again so that it does not stay installed after the test.
  void TearDown() override { SetKeyStoreDamageHandler(nullptr); }

  // Returns the text, or the result code in angle brackets, so that a failed read shows its reason
  // in a comparison instead of passing for an empty value. Texts here must be shorter than 256
  // bytes or they come back cut.
  std::string ReadText(const char* key, const char* name, LKeyStoreResult* rc = nullptr) {
    char buffer[256];
    LKeyStoreResult result = KeyStoreReadText(kKeyRootCurrentUser, key, name, buffer, sizeof buffer, nullptr);
    if (rc) *rc = result;
    return result == kKeyStoreOk ? buffer : "<" + std::to_string(static_cast<int>(result)) + ">";
  }

  ScopedKeyStore store_;
  // Bound to store_, which therefore has to be declared before it.
  const std::string& folder_ = store_.folder();
};

constexpr const char* kKey = "Software\\QVX Software\\Roduvido\\MainWindow";

TEST_F(KeyStoreTest, TextAndNumberValuesRoundTrip) {
  // The value holds the characters the file format uses itself: a tab separates name and value, a
  // newline ends an entry and a percent sign starts an escape. They must come back unchanged, as
  // must the two bytes of the accented letter.
  ASSERT_EQ(KeyStoreWriteText(kKeyRootCurrentUser, kKey, "Title", "caf\xC3\xA9 100%\tline\none"), kKeyStoreOk);
  ASSERT_EQ(KeyStoreWriteNumber(kKeyRootCurrentUser, kKey, "Width", 0xFFFFFFFFu), kKeyStoreOk);
  // A null name stands for the key's default value, which is read below under the empty name.
  ASSERT_EQ(KeyStoreWriteText(kKeyRootCurrentUser, kKey, nullptr, "default"), kKeyStoreOk);
  ASSERT_EQ(KeyStoreWriteText(kKeyRootCurrentUser, kKey, "Empty", ""), kKeyStoreOk);

  EXPECT_EQ(ReadText(kKey, "Title"), "caf\xC3\xA9 100%\tline\none");
  EXPECT_EQ(ReadText(kKey, ""), "default");
  EXPECT_EQ(ReadText(kKey, "Empty"), "");
  // Names of keys and values match without regard to case, as in the registry.
  EXPECT_EQ(ReadText("software\\qvx software\\RODUVIDO\\mainwindow", "TITLE"), "caf\xC3\xA9 100%\tline\none");
  uint32_t width = 0;
  EXPECT_EQ(KeyStoreReadNumber(kKeyRootCurrentUser, kKey, "width", &width), kKeyStoreOk);
  EXPECT_EQ(width, 0xFFFFFFFFu);

  LKeyStoreResult rc;
  ReadText(kKey, "Width", &rc);
  EXPECT_EQ(rc, kKeyStoreWrongType);
  EXPECT_EQ(KeyStoreReadNumber(kKeyRootCurrentUser, kKey, "Title", &width), kKeyStoreWrongType);
  ReadText(kKey, "Missing", &rc);
  EXPECT_EQ(rc, kKeyStoreNotFound);
  ReadText("Software\\Nowhere", "Title", &rc);
  EXPECT_EQ(rc, kKeyStoreNotFound);

  // A write of the other type replaces the value; a rewrite keeps one entry.
  ASSERT_EQ(KeyStoreWriteText(kKeyRootCurrentUser, kKey, "WIDTH", "wide"), kKeyStoreOk);
  EXPECT_EQ(ReadText(kKey, "Width"), "wide");
  std::vector<std::string> names;
  (void)KeyStoreListValues(
      kKeyRootCurrentUser, kKey,
      [](void* c, const char* name, int, const char*, size_t, uint32_t) {
        static_cast<std::vector<std::string>*>(c)->push_back(name);
      },
      &names);
  // Entries keep the order of their first write. Writing WIDTH replaced the value in place and
  // kept the first spelling, Width.
  EXPECT_EQ(names, (std::vector<std::string>{"Title", "Width", "", "Empty"}));

  EXPECT_EQ(KeyStoreDeleteValue(kKeyRootCurrentUser, kKey, "title"), kKeyStoreOk);
  EXPECT_EQ(KeyStoreDeleteValue(kKeyRootCurrentUser, kKey, "title"), kKeyStoreNotFound);
  ReadText(kKey, "Title", &rc);
  EXPECT_EQ(rc, kKeyStoreNotFound);
}

TEST_F(KeyStoreTest, LongTextIsCutAtACharacterBoundaryAndReportsItsLength) {
  ASSERT_EQ(KeyStoreWriteText(kKeyRootCurrentUser, kKey, "T", "ab\xE2\x82\xAC"), kKeyStoreOk);  // "ab€"
  // Four bytes fit beside the terminator. The text is 2 + 3 bytes, so the three-byte character
  // would be split after two and is left out whole, while length still tells the full 5.
  char buffer[5];
  size_t length = 0;
  ASSERT_EQ(KeyStoreReadText(kKeyRootCurrentUser, kKey, "T", buffer, sizeof buffer, &length), kKeyStoreOk);
  EXPECT_STREQ(buffer, "ab");
  EXPECT_EQ(length, 5u);
}

TEST_F(KeyStoreTest, KeysFormATreeWithAnyNames) {
  ASSERT_EQ(KeyStoreCreateKey(kKeyRootCurrentUser, "Software\\Components\\ffmpeg"), kKeyStoreOk);
  ASSERT_EQ(KeyStoreWriteNumber(kKeyRootCurrentUser, "Software\\Components\\a/b", "n", 1), kKeyStoreOk);
  // The last part would be the parent folder if used as a file name, and .values would collide
  // with the store's own file. Different numbers under n show whether two of these keys share a
  // file.
  ASSERT_EQ(KeyStoreWriteNumber(kKeyRootCurrentUser, "Software\\Components\\..", "n", 2), kKeyStoreOk);
  ASSERT_EQ(KeyStoreWriteNumber(kKeyRootCurrentUser, "Software\\Components\\.values", "n", 3), kKeyStoreOk);
  ASSERT_EQ(KeyStoreWriteNumber(kKeyRootCurrentUser, "Software\\Components", "n", 4), kKeyStoreOk);
  // Doubled and trailing separators are ignored.
  EXPECT_TRUE(KeyStoreKeyExists(kKeyRootCurrentUser, "Software\\\\Components\\"));
  EXPECT_FALSE(KeyStoreKeyExists(kKeyRootCurrentUser, "Software\\Other"));

  std::vector<std::string> keys;
  ASSERT_EQ(KeyStoreListSubkeys(
                kKeyRootCurrentUser, "Software\\Components",
                [](void* c, const char* name) { static_cast<std::vector<std::string>*>(c)->push_back(name); },
                &keys),
            kKeyStoreOk);
  // Sorted first, so the test does not depend on the order in which subkeys are listed.
  std::sort(keys.begin(), keys.end());
  EXPECT_EQ(keys, (std::vector<std::string>{"..", ".values", "a/b", "ffmpeg"}));

  // Names that look like paths stay inside the tree.
  struct stat st;
  // A slash in a key name must not create a folder a with b inside it.
  EXPECT_NE(stat((folder_ + "/user/Software/Components/a").c_str(), &st), 0);
  uint32_t n = 0;
  EXPECT_EQ(KeyStoreReadNumber(kKeyRootCurrentUser, "Software\\Components\\..", "n", &n), kKeyStoreOk);
  EXPECT_EQ(n, 2u);
  EXPECT_EQ(KeyStoreReadNumber(kKeyRootCurrentUser, "Software\\Components", "n", &n), kKeyStoreOk);
  EXPECT_EQ(n, 4u);

  EXPECT_EQ(KeyStoreDeleteKey(kKeyRootCurrentUser, "Software\\Components"), kKeyStoreOk);
  EXPECT_FALSE(KeyStoreKeyExists(kKeyRootCurrentUser, "Software\\Components\\ffmpeg"));
  EXPECT_TRUE(KeyStoreKeyExists(kKeyRootCurrentUser, "Software"));
  // The empty path is the root of the tree, which cannot be deleted.
  EXPECT_EQ(KeyStoreDeleteKey(kKeyRootCurrentUser, ""), kKeyStoreFailed);
}

TEST_F(KeyStoreTest, FilesArePrivateToTheUser) {
  ASSERT_EQ(KeyStoreWriteText(kKeyRootCurrentUser, kKey, "Token", "secret"), kKeyStoreOk);
  struct stat st;
  ASSERT_EQ(stat((folder_ + "/user/Software/QVX Software/Roduvido/MainWindow/.values").c_str(), &st), 0);
  // The mask drops the file type bits: the file is readable and writable by its owner and by
  // nobody else. Folders also need the execute bit to be entered, hence 0700 below.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(stat((folder_ + "/user/Software").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(KeyStoreTest, MachineTreeIsReadOnlyForAnOrdinaryUser) {
  // Written while the tree is still writable; the permissions are changed afterwards.
  ASSERT_EQ(KeyStoreWriteText(kKeyRootLocalMachine, "SOFTWARE\\Vendor", "Version", "11"), kKeyStoreOk);
  // The tree as a package installs it: owned by another user, readable by all.
  for (const char* sub : {"", "/machine", "/machine/SOFTWARE", "/machine/SOFTWARE/Vendor"}) {
    ASSERT_EQ(chmod((folder_ + sub).c_str(), 0755), 0);
  }
  ASSERT_EQ(chmod((folder_ + "/machine/SOFTWARE/Vendor/.values").c_str(), 0644), 0);
  // True if the value can be read but neither a new key nor an existing one can be written. It
  // returns a bool instead of using EXPECT because it also runs in a child process, whose answer
  // comes back as success or failure.
  auto readOnlyChecks = [] {
    char buffer[16];
    return KeyStoreReadText(kKeyRootLocalMachine, "SOFTWARE\\Vendor", "Version", buffer, sizeof buffer,
                            nullptr) == kKeyStoreOk &&
           std::strcmp(buffer, "11") == 0 &&
           KeyStoreWriteText(kKeyRootLocalMachine, "SOFTWARE\\Other", "Version", "12") == kKeyStoreDenied &&
           KeyStoreWriteText(kKeyRootLocalMachine, "SOFTWARE\\Vendor", "Version", "12") == kKeyStoreDenied;
  };
  if (geteuid() != 0) {
    for (const char* sub : {"/machine", "/machine/SOFTWARE", "/machine/SOFTWARE/Vendor"}) {
      // Folders without write permission stop even their owner from adding or replacing files. The
      // loop below gives the permission back so that the scratch folder can be cleaned up.
      ASSERT_EQ(chmod((folder_ + sub).c_str(), 0555), 0);
    }
    EXPECT_TRUE(readOnlyChecks());
    for (const char* sub : {"/machine", "/machine/SOFTWARE", "/machine/SOFTWARE/Vendor"}) {
      chmod((folder_ + sub).c_str(), 0755);
    }
    return;
  }
  // Run as root: check as the unprivileged user "nobody" in a child.
  auto asNobody = [] { return setgid(65534) == 0 && setuid(65534) == 0; };
  std::string machine = folder_ + "/machine";
  // A first child finds out whether that user can reach the folder, so that a closed parent folder
  // leads to a skip and not to a false failure.
  if (!RunInChildProcesses(1, [&](int) { return asNobody() && access(machine.c_str(), R_OK | X_OK) == 0; })) {
    GTEST_SKIP() << "the scratch folder is out of reach of an unprivileged user";
  }
  EXPECT_TRUE(RunInChildProcesses(1, [&](int) { return asNobody() && readOnlyChecks(); }));
}

// Each child writes 60 values of its own, a0 to a59 or b0 to b59, into the same file. If a writer
// read the file, and then replaced it without holding the other off, values of the other would be
// lost.
TEST_F(KeyStoreTest, TwoProcessesWritingOneKeyKeepBothValues) {
  constexpr int kWrites = 60;
  EXPECT_TRUE(RunInChildProcesses(2, [](int c) {
    bool ok = true;
    for (int i = 0; i < kWrites; ++i) {
      char name[32], text[32];
      std::snprintf(name, sizeof name, "%c%d", 'a' + c, i);
      std::snprintf(text, sizeof text, "value %d of %d", i, c);
      // After a first failure the && skips the remaining writes, and the child reports false.
      ok = ok && KeyStoreWriteText(kKeyRootCurrentUser, kKey, name, text) == kKeyStoreOk;
      // Both also keep rewriting one shared value.
      ok = ok && KeyStoreWriteNumber(kKeyRootCurrentUser, kKey, "Shared", static_cast<uint32_t>(c)) == kKeyStoreOk;
    }
    return ok;
  }));
  for (int c = 0; c < 2; ++c) {
    for (int i = 0; i < kWrites; ++i) {
      char name[32], text[32];
      std::snprintf(name, sizeof name, "%c%d", 'a' + c, i);
      std::snprintf(text, sizeof text, "value %d of %d", i, c);
      EXPECT_EQ(ReadText(kKey, name), text);
    }
  }
  uint32_t shared = 9;
  EXPECT_EQ(KeyStoreReadNumber(kKeyRootCurrentUser, kKey, "Shared", &shared), kKeyStoreOk);
  // Either writer may have been last, so 0 and 1 are both right; the initial 9 would mean that
  // nothing was read.
  EXPECT_LE(shared, 1u);
  EXPECT_TRUE(g_reports.empty());
}

TEST_F(KeyStoreTest, TruncatedFileIsReportedSetAsideAndItsWholeLinesKept) {
  ASSERT_EQ(KeyStoreWriteText(kKeyRootCurrentUser, kKey, "First", "one"), kKeyStoreOk);
  ASSERT_EQ(KeyStoreWriteText(kKeyRootCurrentUser, kKey, "Second", "two"), kKeyStoreOk);
  ASSERT_EQ(KeyStoreWriteText(kKeyRootCurrentUser, kKey, "Third", "three"), kKeyStoreOk);
  std::string path = folder_ + "/user/Software/QVX Software/Roduvido/MainWindow/.values";
  std::string full = ReadBytes(path);
  // Keeps "th" of "three", so the last entry has neither its full text nor its line end, and the
  // closing line is gone too.
  std::string cut = full.substr(0, full.find("three") + 2);  // inside the last value
  ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(cut.size())), 0);

  EXPECT_EQ(ReadText(kKey, "First"), "one");
  // The first read finds the damage, moves the file aside and rebuilds it from the whole lines.
  // Later reads meet the repaired file and add no report.
  ASSERT_EQ(g_reports.size(), 1u);
  EXPECT_EQ(g_reports[0].first, path);
  EXPECT_EQ(ReadBytes(g_reports[0].second), cut);  // the damaged file is kept for the user
  EXPECT_EQ(ReadText(kKey, "Second"), "two");
  LKeyStoreResult rc;
  ReadText(kKey, "Third", &rc);
  EXPECT_EQ(rc, kKeyStoreNotFound);  // never half a value
  EXPECT_EQ(g_reports.size(), 1u);   // repaired: reported once

  ASSERT_EQ(KeyStoreWriteText(kKeyRootCurrentUser, kKey, "Third", "again"), kKeyStoreOk);
  EXPECT_EQ(ReadText(kKey, "Third"), "again");
  EXPECT_EQ(ReadText(kKey, "First"), "one");
}

TEST_F(KeyStoreTest, DamagedFilesOfEveryKindAreReportedNeverFatal) {
  std::string folder = folder_ + "/user/Software/QVX Software/Roduvido/MainWindow";
  // A sound file has a heading, one line per value with a type letter, name, tab and value, and a
  // closing line with the number of values. Each case breaks one of these rules; 4294967296 is
  // 2^32, one more than a 32-bit number holds.
  const char* cases[] = {
      "",                                             // emptied
      "garbage\x01\x02",                              // not a key file
      "roduvido-keys 1\nt A\tone\n",                  // no closing line
      "roduvido-keys 1\nt A\tone\nend 2\n",           // wrong count
      "roduvido-keys 1\nt A\tone\nend 1\nextra\n",    // text after the end
      "roduvido-keys 1\nt A\tbad%Z1\nend 1\n",        // bad escape
      "roduvido-keys 1\nn A\t4294967296\nend 1\n",    // number too large
  };
  for (const char* text : cases) {
    SCOPED_TRACE(text);
    g_reports.clear();
    // Creates the key's folder again, since the end of the previous round deleted it and the file
    // is written into it directly.
    ASSERT_EQ(KeyStoreCreateKey(kKeyRootCurrentUser, kKey), kKeyStoreOk);
    WriteBytes(folder + "/.values", text);
    uint32_t number;
    (void)KeyStoreReadNumber(kKeyRootCurrentUser, kKey, "A", &number);
    EXPECT_EQ(g_reports.size(), 1u);
    // The key must be usable again right after the report, and neither this write nor the read may
    // report a second time.
    ASSERT_EQ(KeyStoreWriteNumber(kKeyRootCurrentUser, kKey, "B", 7), kKeyStoreOk);
    ASSERT_EQ(KeyStoreReadNumber(kKeyRootCurrentUser, kKey, "B", &number), kKeyStoreOk);
    EXPECT_EQ(number, 7u);
    EXPECT_EQ(g_reports.size(), 1u);
    (void)KeyStoreDeleteKey(kKeyRootCurrentUser, kKey);
  }
}

TEST_F(KeyStoreTest, UserTreeFollowsXdgConfigHome) {
  // Drops the test folder for the user tree alone, so its place is worked out from the
  // environment. The machine tree stays in the scratch folder, as the last check shows.
  SetKeyStoreFolderForTesting(kKeyRootCurrentUser, nullptr);
  ScopedEnv env("XDG_CONFIG_HOME", folder_ + "/config");
  char root[4096];
  ASSERT_TRUE(KeyStoreRootFolder(kKeyRootCurrentUser, root, sizeof root));
  EXPECT_EQ(std::string(root), folder_ + "/config/roduvido/keys");
  {
    // Hides the outer setting until the end of the block. A relative path is ignored, as the XDG
    // rules ask, so the root must not contain it.
    ScopedEnv relative("XDG_CONFIG_HOME", "relative/ignored");
    ASSERT_TRUE(KeyStoreRootFolder(kKeyRootCurrentUser, root, sizeof root));
    EXPECT_EQ(std::string(root).find("relative"), std::string::npos);
  }
  ASSERT_TRUE(KeyStoreRootFolder(kKeyRootLocalMachine, root, sizeof root));
  EXPECT_EQ(std::string(root), folder_ + "/machine");
}

}  // namespace
