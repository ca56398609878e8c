/*
 * Exercises parameter sets kept as URL-encoded pairs in ".dat" files, from opening through editing
 * to saving. A test usually writes a file by hand, opens it as an LDatParamFile, changes entries
 * and then compares the bytes on disk after Close or SaveDatParamFile. GoogleTest builds a new
 * fixture for each test, so each starts with its own scratch folder. A save applies the entries
 * changed in this object to what the file holds by then, which lets several openers, even in
 * different processes, share one set.
 */
#include "base/formats/ParamFile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <string>

#include "ChildProcesses.h"
#include "ScratchFolder.h"

namespace {

class ParamFileTest : public ::testing::Test {
 protected:
  std::string PathOf(const std::string& name) { return folder_.Native(name + ".dat"); }
  void WriteSet(const std::string& name, const std::string& text) { WriteBytes(PathOf(name), text); }
  std::string ReadSet(const std::string& name) { return ReadBytes(PathOf(name)); }

  static std::u16string Get(const LDatParamFile& file, const char16_t* key, const char16_t* fallback = u"<default>") {
    // Values come back in a buffer of 260 units, so a longer one is cut to 259 and a terminator.
    char16_t out[260];
    file.GetString(key, fallback, out);
    return out;
  }

  ScratchFolder folder_;
  // Must stay declared after folder_, because members are initialised in declaration order and
  // this one reads folder_.
  std::u16string dir_ = folder_.Path();
};

TEST_F(ParamFileTest, LoadsPairsInFileOrder) {
  // "c" has no "=" and loads with an empty value, "=skipped" has no key and is dropped, and "&&"
  // adds nothing. That leaves four entries: a, b, c and d.
  WriteSet("set", "a=1&b=x%20y&c&=skipped&&d=p+q%3D");
  LDatParamFile file;
  ASSERT_TRUE(OpenExistingDatParamFile(dir_.c_str(), &file, u"set"));
  EXPECT_EQ(Get(file, u"a"), u"1");
  EXPECT_EQ(Get(file, u"b"), u"x y");
  EXPECT_EQ(Get(file, u"c"), u"");
  EXPECT_EQ(Get(file, u"d"), u"p q=");
  int count = 0;
  for (LDatEntry* e = file.entries; e; e = e->next) ++count;
  EXPECT_EQ(count, 4);
  EXPECT_EQ(std::u16string(file.entries->next->next->key), u"c");
  EXPECT_EQ(std::u16string(file.storedName), u"set");
  EXPECT_TRUE(file.Close());
  EXPECT_EQ(ReadSet("set"), "a=1&b=x%20y&c&=skipped&&d=p+q%3D");  // unchanged: not written

  LDatParamFile missing;
  EXPECT_FALSE(OpenExistingDatParamFile(dir_.c_str(), &missing, u"nothing"));
  EXPECT_EQ(missing.saver, nullptr);
  EXPECT_FALSE(OpenExistingDatParamFile(dir_.c_str(), &missing, u""));
}

TEST_F(ParamFileTest, WritesEncodedTextAndReadsItBack) {
  LDatParamFile file;
  ASSERT_TRUE(OpenDatParamFile(dir_.c_str(), &file, u"preset"));
  EXPECT_EQ(std::u16string(file.storedName), u"");  // no file yet
  file.SetString(u"VIDEO_BITRATE", u"4000");
  file.SetString(u"Title", u"a&b=c 100% caf\u00e9!~");
  file.SetString(u"key with space", u"");
  ASSERT_TRUE(file.Close());
  // A space is written as %20 rather than "+", and the separators and "%" are escaped, but the
  // accented letter stays as its two raw UTF-8 bytes.
  EXPECT_EQ(ReadSet("preset"), "VIDEO_BITRATE=4000&Title=a%26b%3Dc%20100%25%20caf\xC3\xA9!~&key%20with%20space=");

  ASSERT_TRUE(OpenExistingDatParamFile(dir_.c_str(), &file, u"preset"));
  EXPECT_EQ(Get(file, u"Title"), u"a&b=c 100% caf\u00e9!~");
  EXPECT_EQ(Get(file, u"key with space"), u"");
}

TEST_F(ParamFileTest, SaveMergesWhatAnotherWriterChanged) {
  WriteSet("set", "a=1&b=2&c=3");
  // Opened before the other writer saves, so this object still holds b=2 and knows nothing of
  // "new". Its save must write only "a", the one entry it changed: b stays "two", "new" survives,
  // and "a" goes to whoever saves last.
  LDatParamFile mine;
  ASSERT_TRUE(OpenDatParamFile(dir_.c_str(), &mine, u"set"));
  {
    LDatParamFile theirs;
    ASSERT_TRUE(OpenDatParamFile(dir_.c_str(), &theirs, u"set"));
    theirs.SetString(u"b", u"two");
    theirs.SetString(u"new", u"x");
    theirs.SetString(u"a", u"theirs");
    ASSERT_TRUE(theirs.Close());
  }
  mine.SetString(u"a", u"mine");
  ASSERT_TRUE(mine.Close());
  EXPECT_EQ(ReadSet("set"), "a=mine&b=two&c=3&new=x");
}

TEST_F(ParamFileTest, TwoProcessesSavingOneSetKeepEachOthersValues) {
  WriteSet("shared", "");
  constexpr int kRounds = 40;
  std::u16string dir = dir_;
  // Each Close has to read, merge and write the file without the other process getting in between.
  // Otherwise one save would overwrite the other and some of the 80 keys would be missing.
  EXPECT_TRUE(RunInChildProcesses(2, [&](int c) {
    bool ok = true;
    for (int i = 0; i < kRounds; ++i) {
      LDatParamFile file;
      ok = OpenDatParamFile(dir.c_str(), &file, u"shared") && ok;
      // The second character runs from '0' to 'W' over the 40 rounds. At i = 13 it is '=', so that
      // key survives only if keys are escaped on writing.
      char16_t key[3] = {static_cast<char16_t>(u'a' + c), static_cast<char16_t>(u'0' + i), 0};
      file.SetInt64(key, i);
      ok = file.Close() && ok;
    }
    return ok;
  }));
  LDatParamFile file;
  ASSERT_TRUE(OpenExistingDatParamFile(dir_.c_str(), &file, u"shared"));
  for (int c = 0; c < 2; ++c) {
    for (int i = 0; i < kRounds; ++i) {
      char16_t key[3] = {static_cast<char16_t>(u'a' + c), static_cast<char16_t>(u'0' + i), 0};
      EXPECT_EQ(file.GetInt(key, -1), i);
    }
  }
}

TEST_F(ParamFileTest, NamingRules) {
  WriteSet("1", "x=1");
  WriteSet("2", "x=2");
  LDatParamFile file;
  // An empty name is replaced by a number at save time. 1 and 2 are taken, so this set becomes 3.
  ASSERT_TRUE(OpenDatParamFile(dir_.c_str(), &file, u""));
  file.SetString(u"x", u"3");
  ASSERT_TRUE(file.Close());
  EXPECT_EQ(ReadSet("3"), "x=3");

  // A rename moves the file; onto a name that is taken it keeps the old one.
  ASSERT_TRUE(OpenDatParamFile(dir_.c_str(), &file, u"3"));
  // currentName is the name wanted and storedName the name on disk. When the two differ, a save
  // moves the file and then brings storedName up to date.
  for (int i = 0; u"Renamed"[i]; ++i) file.currentName[i] = u"Renamed"[i];
  file.SetString(u"x", u"4");
  ASSERT_TRUE(SaveDatParamFile(dir_.c_str(), &file));
  EXPECT_EQ(ReadSet("3"), "<missing>");
  EXPECT_EQ(ReadSet("Renamed"), "x=4");
  EXPECT_EQ(std::u16string(file.storedName), u"Renamed");
  // "1" already exists, so the rename is given up but the save still succeeds: the new value goes
  // to the old file and 1.dat keeps its own.
  file.currentName[0] = u'1';
  file.currentName[1] = 0;
  file.SetString(u"x", u"5");
  ASSERT_TRUE(file.Close());
  EXPECT_EQ(ReadSet("1"), "x=1");
  EXPECT_EQ(ReadSet("Renamed"), "x=5");

  // Names never reach outside the folder.
  for (const char16_t* bad : {u"../escape", u"a/b", u"a\\b", u"..", u"."}) {
    // Opening succeeds even with a bad name, since a set need not exist yet. The refusal comes
    // when it is saved.
    ASSERT_TRUE(OpenDatParamFile(dir_.c_str(), &file, bad));
    file.SetString(u"x", u"1");
    EXPECT_FALSE(file.Close());
  }
  struct stat st;
  EXPECT_NE(stat((folder_.Native() + "/../escape.dat").c_str(), &st), 0);
}

TEST_F(ParamFileTest, DeletedEntriesLeaveTheFileForGood) {
  WriteSet("set", "a=1&b=2");
  LDatParamFile file;
  ASSERT_TRUE(OpenDatParamFile(dir_.c_str(), &file, u"set"));
  file.Delete(u"a");
  EXPECT_EQ(Get(file, u"a"), u"<default>");
  ASSERT_TRUE(SaveDatParamFile(dir_.c_str(), &file));
  EXPECT_EQ(ReadSet("set"), "b=2");
  // A second save from the same object checks that the deleted entry does not come back with a
  // later merge.
  file.SetString(u"b", u"3");
  ASSERT_TRUE(file.Close());
  EXPECT_EQ(ReadSet("set"), "b=3");
}

TEST_F(ParamFileTest, AFileThatCannotBeWrittenReportsFailure) {
  std::u16string gone = dir_ + u"/no such folder";
  LDatParamFile file;
  // A missing folder looks like a set with no file yet, so the failure shows only when saving.
  ASSERT_TRUE(OpenDatParamFile(gone.c_str(), &file, u"set"));
  file.SetString(u"a", u"1");
  EXPECT_FALSE(SaveDatParamFile(gone.c_str(), &file));
  EXPECT_TRUE(file.Find(u"a")->changed);  // kept for another try
  EXPECT_FALSE(file.Close());
  ASSERT_TRUE(OpenDatParamFile(gone.c_str(), &file, u""));
  file.SetString(u"a", u"1");
  EXPECT_FALSE(file.Close());
}

TEST_F(ParamFileTest, Accessors) {
  WriteSet("set", "n=12abc&empty=&neg=-7");
  LDatParamFile file;
  ASSERT_TRUE(OpenDatParamFile(dir_.c_str(), &file, u"set"));
  // Number parsing stops at the first character that is not a digit, so "12abc" gives 12. An empty
  // value counts as no number and yields the default.
  EXPECT_EQ(file.GetInt(u"n", 5), 12);
  EXPECT_EQ(file.GetInt(u"empty", 5), 5);
  EXPECT_EQ(file.GetInt(u"neg", 5), -7);
  EXPECT_EQ(file.GetInt(u"missing", 5), 5);

  file.SetString(u"n", u"12abc");  // the same text: nothing changes
  EXPECT_FALSE(file.changed);
  // A fixed entry ignores SetString. Its text also reads as empty, neither the stored value nor
  // the fallback, and so GetInt returns its default.
  file.Find(u"n")->fixed = true;
  file.SetString(u"n", u"99");
  EXPECT_FALSE(file.changed);
  EXPECT_EQ(Get(file, u"n"), u"");
  EXPECT_EQ(file.GetInt(u"n", 5), 5);

  file.Delete(u"neg");
  file.SetString(u"neg", u"-7");  // a deleted entry comes back
  EXPECT_EQ(file.GetInt(u"neg", 5), -7);
  EXPECT_FALSE(file.Find(u"neg")->deleted);

  std::u16string longKey(70, u'k');
  // Keys are cut to 63 characters when stored but not when looked up. The full 70-character key is
  // therefore not found, while its first 63 characters are.
  file.SetString(longKey.c_str(), u"v");
  EXPECT_EQ(Get(file, longKey.c_str()), u"<default>");
  EXPECT_EQ(Get(file, longKey.substr(0, 63).c_str()), u"v");

  std::u16string longValue(300, u'v');
  file.SetString(u"long", longValue.c_str());
  EXPECT_EQ(Get(file, u"long"), longValue.substr(0, 259));

  file.SetInt64(u"big", -9000000000LL);
  EXPECT_EQ(Get(file, u"big"), u"-9000000000");
  // The stored text keeps all 64 bits, and reading it as an int clamps to the nearest limit
  // instead of wrapping.
  EXPECT_EQ(file.GetInt(u"big", 0), INT32_MIN);

  const char* saved = std::setlocale(LC_ALL, nullptr);
  // Copied at once, because a later setlocale call may overwrite the string that the first one
  // returned.
  std::string restore = saved ? saved : "C";
  std::setlocale(LC_ALL, "de_DE.UTF-8");  // where installed: ',' as decimal point
  file.SetVideoVfrMin(23.976);
  std::setlocale(LC_ALL, restore.c_str());
  EXPECT_EQ(Get(file, u"VIDEO_VFRMIN"), u"23.976000");
}

TEST_F(ParamFileTest, ClosingAnUnchangedSetDoesNotSave) {
  LDatParamFile file;
  ASSERT_TRUE(OpenDatParamFile(dir_.c_str(), &file, u"untouched"));
  EXPECT_TRUE(file.Close());
  EXPECT_EQ(ReadSet("untouched"), "<missing>");
}

}  // namespace

namespace {

TEST_F(ParamFileTest, AnExistingSetSavesAgainWithNewAndSameValues) {
  // The three rounds create the file, set the same values again so that nothing changes, and then
  // change one value. Close must report success in each case.
  for (const char16_t* value : {u"1", u"1", u"2"}) {
    LDatParamFile file;
    ASSERT_TRUE(OpenDatParamFile(dir_.c_str(), &file, u"again"));
    file.SetString(u"a", value);
    file.SetString(u"b", u"x");
    EXPECT_TRUE(file.Close()) << std::string(value, value + 1).c_str();
  }
  EXPECT_EQ(ReadSet("again"), "a=2&b=x");
}

}  // namespace
