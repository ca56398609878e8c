#include "base/files/IniFile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "ScratchFolder.h"

namespace {

void SetPath(LIniFile* file, const std::u16string& path) {
  path.copy(file->path, 259);
  file->path[path.size() < 259 ? path.size() : 259] = 0;
}

TEST(IniFile, WritesSectionsAndReplacesTheOldFile) {
  ScratchFolder folder;
  std::string path = folder.Native() + "/plugin.ini";
  WriteBytes(path, "old content that must go");

  LIniFile ini;
  SetPath(&ini, folder.Path() + u"/plugin.ini");
  ASSERT_TRUE(ini.Set(u"General", u"Name", u"Caf\u00e9"));
  ASSERT_TRUE(ini.Set(u"General", u"Size", u"1"));
  ASSERT_TRUE(ini.Set(u"Other", u"Key", u"v"));
  ASSERT_TRUE(ini.Set(u"General", u"Size", u"2"));
  ASSERT_TRUE(WriteIniFile(&ini));
  EXPECT_FALSE(ini.changed);
  EXPECT_GT(ini.writeTime.ticks, 0u);
  EXPECT_EQ(ReadBytes(path), "[General]\r\nName=Caf\xC3\xA9\r\nSize=2\r\n\r\n[Other]\r\nKey=v\r\n\r\n");
}

TEST(IniFile, LongLinesAreCut) {
  ScratchFolder folder;
  LIniFile ini;
  SetPath(&ini, folder.Path() + u"/long.ini");
  std::u16string value(600, u'v');
  ASSERT_TRUE(ini.Set(u"S", u"K", value.c_str()));
  ASSERT_TRUE(WriteIniFile(&ini));
  // "K=" and the value cut so that the line with its CR LF has 550 characters.
  EXPECT_EQ(ReadBytes(folder.Native() + "/long.ini"), "[S]\r\nK=" + std::string(546, 'v') + "\r\n" + "\r\n");
}

TEST(IniFile, UnwritableFileKeepsItsChangedFlag) {
  ScratchFolder folder;
  LIniFile ini;
  SetPath(&ini, folder.Path() + u"/missing folder/x.ini");
  ini.Set(u"S", u"K", u"v");
  EXPECT_FALSE(WriteIniFile(&ini));
  EXPECT_TRUE(ini.changed);
}

TEST(IniFile, FlushWritesTheChangedFilesOfTheList) {
  ScratchFolder folder;
  auto* changed = new LIniFile;
  SetPath(changed, folder.Path() + u"/a.ini");
  changed->Set(u"S", u"K", u"1");
  auto* unchanged = new LIniFile;
  SetPath(unchanged, folder.Path() + u"/b.ini");
  RegisterIniFile(changed);
  RegisterIniFile(unchanged);
  FlushIniFiles();
  EXPECT_EQ(ReadBytes(folder.Native() + "/a.ini"), "[S]\r\nK=1\r\n\r\n");
  EXPECT_EQ(ReadBytes(folder.Native() + "/b.ini"), "<missing>");
  FlushIniFiles();  // the list is empty now
}

}  // namespace
