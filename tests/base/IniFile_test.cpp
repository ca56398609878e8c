#include "base/IniFile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "TempFolder.h"

namespace {

std::string ReadFile(const std::string& path) {
  std::string text;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
    std::fclose(f);
  }
  return text;
}

void SetPath(LIniFile* file, const std::u16string& path) {
  path.copy(file->path, 259);
  file->path[path.size() < 259 ? path.size() : 259] = 0;
}

TEST(IniFile, WritesSectionsAndReplacesTheOldFile) {
  TempFolder folder;
  std::string path = folder.path() + "/plugin.ini";
  FILE* f = std::fopen(path.c_str(), "wb");
  std::fputs("old content that must go", f);
  std::fclose(f);

  LIniFile ini;
  SetPath(&ini, folder.wide() + u"/plugin.ini");
  ASSERT_TRUE(ini.Set(u"General", u"Name", u"Caf\u00e9"));
  ASSERT_TRUE(ini.Set(u"General", u"Size", u"1"));
  ASSERT_TRUE(ini.Set(u"Other", u"Key", u"v"));
  ASSERT_TRUE(ini.Set(u"General", u"Size", u"2"));
  ASSERT_TRUE(WriteIniFile(&ini));
  EXPECT_FALSE(ini.changed);
  EXPECT_GT(ini.writeTime.ticks, 0u);
  EXPECT_EQ(ReadFile(path), "[General]\r\nName=Caf\xC3\xA9\r\nSize=2\r\n\r\n[Other]\r\nKey=v\r\n\r\n");
}

TEST(IniFile, LongLinesAreCut) {
  TempFolder folder;
  LIniFile ini;
  SetPath(&ini, folder.wide() + u"/long.ini");
  std::u16string value(600, u'v');
  ASSERT_TRUE(ini.Set(u"S", u"K", value.c_str()));
  ASSERT_TRUE(WriteIniFile(&ini));
  // "K=" and the value cut so that the line with its CR LF has 550 characters.
  EXPECT_EQ(ReadFile(folder.path() + "/long.ini"), "[S]\r\nK=" + std::string(546, 'v') + "\r\n" + "\r\n");
}

TEST(IniFile, UnwritableFileKeepsItsChangedFlag) {
  TempFolder folder;
  LIniFile ini;
  SetPath(&ini, folder.wide() + u"/missing folder/x.ini");
  ini.Set(u"S", u"K", u"v");
  EXPECT_FALSE(WriteIniFile(&ini));
  EXPECT_TRUE(ini.changed);
}

TEST(IniFile, FlushWritesTheChangedFilesOfTheList) {
  TempFolder folder;
  auto* changed = new LIniFile;
  SetPath(changed, folder.wide() + u"/a.ini");
  changed->Set(u"S", u"K", u"1");
  auto* unchanged = new LIniFile;
  SetPath(unchanged, folder.wide() + u"/b.ini");
  RegisterIniFile(changed);
  RegisterIniFile(unchanged);
  FlushIniFiles();
  EXPECT_EQ(ReadFile(folder.path() + "/a.ini"), "[S]\r\nK=1\r\n\r\n");
  EXPECT_EQ(ReadFile(folder.path() + "/b.ini"), "");
  FlushIniFiles();  // the list is empty now
}

}  // namespace
