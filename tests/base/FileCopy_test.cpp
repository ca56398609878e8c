/*
 * Copies files in a scratch folder while a sink records texts and progress or asks to cancel, then
 * checks the result code, the target and the folder listing. The codes seen are 0 for success, 1
 * for cancelled and 2 for failure. An existing target must keep its content when the copy is
 * cancelled, and the listings show that nothing temporary stays behind.
 */
#include "base/files/FileCopy.h"

#include <sys/stat.h>
#include <sys/time.h>

#include <string>

#include <gtest/gtest.h>

#include "FileTestSink.h"
#include "ScratchFolder.h"

namespace {

time_t ModificationTime(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? st.st_mtime : -1;
}

void SetModificationTime(const std::string& path, time_t seconds) {
  struct timeval times[2] = {{seconds, 0}, {seconds, 0}};
  ASSERT_EQ(utimes(path.c_str(), times), 0);
}

TEST(CopyFileWithProgress, CopiesWithTimeAndProgress) {
  ScratchFolder folder;
  std::string data(100000, 0);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i);
  WriteBytes(folder.Native("src"), data);
  // A time far in the past, so the copy cannot match it by having just been written.
  SetModificationTime(folder.Native("src"), 1100000000);
  FileTestSink sink;
  int32_t result = -1;
  CopyFileWithProgress(&result, &sink, folder.Path("src").c_str(), folder.Path("dst").c_str());
  EXPECT_EQ(result, 0);
  EXPECT_EQ(ReadBytes(folder.Native("dst")), data);
  EXPECT_EQ(ModificationTime(folder.Native("dst")), 1100000000);
  ASSERT_GE(sink.texts.size(), 2u);
  EXPECT_EQ(sink.texts[0], std::make_pair(std::u16string(u"Copy File"), 0));
  // The second text is the target's name without its folder, one line lower.
  EXPECT_EQ(sink.texts[1], std::make_pair(std::u16string(u"dst"), 1));
  EXPECT_DOUBLE_EQ(sink.progress.front(), 0.0);
  EXPECT_DOUBLE_EQ(sink.progress.back(), 1.0);
  EXPECT_EQ(FolderNames(folder.Native()), (std::vector<std::string>{"dst", "src"}));
}

TEST(CopyFileWithProgress, EmptyFileAndLongNames) {
  ScratchFolder folder;
  WriteBytes(folder.Native("empty"), "");
  SetModificationTime(folder.Native("empty"), 1000000000);
  const std::string longName(60, 'n');
  FileTestSink sink;
  int32_t result = -1;
  CopyFileWithProgress(&result, &sink, folder.Path("empty").c_str(), folder.Path(longName).c_str());
  EXPECT_EQ(result, 0);
  EXPECT_EQ(ReadBytes(folder.Native(longName)), "");
  EXPECT_EQ(ModificationTime(folder.Native(longName)), 1000000000);
  // There are no bytes to copy, yet progress still has to reach the end.
  EXPECT_DOUBLE_EQ(sink.progress.back(), 1.0);
  // Long names are shortened for display: the first 46 of the 60 characters and three dots.
  EXPECT_EQ(sink.texts[1].first, std::u16string(46, u'n') + u"...");
}

TEST(CopyFileWithProgress, CancelOrFailureLeavesNoPartialFile) {
  ScratchFolder folder;
  WriteBytes(folder.Native("src"), std::string(200000, 's'));
  FileTestSink sink;
  sink.cancelAt = 3;
  int32_t result = -1;
  CopyFileWithProgress(&result, &sink, folder.Path("src").c_str(), folder.Path("new").c_str());
  EXPECT_EQ(result, 1);
  WriteBytes(folder.Native("existing"), "keep");
  FileTestSink again;
  again.cancelAt = 3;
  CopyFileWithProgress(&result, &again, folder.Path("src").c_str(), folder.Path("existing").c_str());
  EXPECT_EQ(result, 1);
  EXPECT_EQ(ReadBytes(folder.Native("existing")), "keep");
  EXPECT_EQ(FolderNames(folder.Native()), (std::vector<std::string>{"existing", "src"}));

  CopyFileWithProgress(&result, &sink, folder.Path("missing").c_str(), folder.Path("x").c_str());
  EXPECT_EQ(result, 2);
  // A missing target folder fails with the same code as a missing source.
  CopyFileWithProgress(&result, &sink, folder.Path("src").c_str(), folder.Path("no/folder/x").c_str());
  EXPECT_EQ(result, 2);
}

TEST(CopyFileWithProgress, OntoItselfIsRefusedAndNothingIsLost) {
  ScratchFolder folder;
  WriteBytes(folder.Native("f"), "precious");
  FileTestSink sink;
  int32_t result = -1;
  CopyFileWithProgress(&result, &sink, folder.Path("f").c_str(), folder.Path("f").c_str());
  EXPECT_EQ(result, 2);
  EXPECT_EQ(ReadBytes(folder.Native("f")), "precious");
  // The same file spelt differently, so comparing the two path texts would not be enough. Opening
  // the target with truncation would empty the source before it was read.
  CopyFileWithProgress(&result, &sink, folder.Path("f").c_str(), (folder.Path() + u"/./f").c_str());
  EXPECT_EQ(result, 2);
  EXPECT_EQ(ReadBytes(folder.Native("f")), "precious");
}

}  // namespace
