/*
 * Covers the handle openers, whole-file reads and writes, transfers with progress, and the two
 * line readers that work on an open handle. The tests check result codes as well as the bytes left
 * on disk. FileTestSink stands in for the user interface: it records each progress value and can
 * cancel at a chosen question. HandleLines runs one reader over given bytes until it reports the
 * end, so both readers can be held to the same table.
 */
#include "base/files/FileOps.h"

#include <sys/stat.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "FileTestSink.h"
#include "ScratchFolder.h"
#include "base/files/HandleLineReader.h"
#include "platform/FileSystem.h"

namespace {

TEST(FileOps, OpenersReplaceTheHeldHandle) {
  ScratchFolder folder;
  WriteBytes(folder.Native("a"), "a");
  LFileHandle file = kInvalidFileHandle;
  ASSERT_TRUE(OpenReadHandle(&file, folder.Path("a").c_str()));
  ASSERT_TRUE(OpenReadHandleShared(&file, folder.Path("a").c_str()));
  ASSERT_TRUE(CreateWriteHandle(&file, folder.Path("b").c_str()));
  // A failed open leaves the invalid handle in the variable, not the one held before, so the
  // caller has nothing stale to use or close.
  EXPECT_FALSE(OpenReadHandle(&file, folder.Path("missing").c_str()));
  EXPECT_EQ(file, kInvalidFileHandle);
  ASSERT_TRUE(CreateWriteHandleShareRead(&file, folder.Path("c").c_str()));
  PlatformCloseFile(file);
}

TEST(FileOps, WholeFilesReplaceAtomically) {
  ScratchFolder folder;
  WriteBytes(folder.Native("f"), "old contents");
  // This mode is set so that the check below can tell whether the replacing file takes over the
  // permissions of the old one.
  chmod(folder.Native("f").c_str(), 0600);
  ASSERT_TRUE(WriteWholeFile(folder.Path("f").c_str(), "new", 3));
  EXPECT_EQ(ReadBytes(folder.Native("f")), "new");
  struct stat st;
  stat(folder.Native("f").c_str(), &st);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // The folder must hold the target alone: no temporary file may stay behind after the
  // replacement.
  EXPECT_EQ(FolderNames(folder.Native()), std::vector<std::string>{"f"});
  char buffer[4];
  EXPECT_TRUE(ReadWholeFile(folder.Path("f").c_str(), buffer, 3));
  EXPECT_FALSE(ReadWholeFile(folder.Path("f").c_str(), buffer, 4));  // not exactly n bytes
  EXPECT_FALSE(WriteWholeFile(folder.Path("no/such/folder").c_str(), "x", 1));
}

TEST(FileOps, WriteUtf8Text) {
  ScratchFolder folder;
  LFileHandle file = kInvalidFileHandle;
  ASSERT_TRUE(CreateWriteHandle(&file, folder.Path("t").c_str()));
  EXPECT_TRUE(WriteUtf8Text(file, u"caf\u00e9 \u6587"));
  EXPECT_TRUE(WriteUtf8Text(file, u""));
  PlatformCloseFile(file);
  EXPECT_EQ(ReadBytes(folder.Native("t")), "caf\xc3\xa9 \xe6\x96\x87");
}

TEST(FileOps, ProgressMovesPiecesAndStops) {
  ScratchFolder folder;
  std::string data(25000, 'd');
  LFileHandle file = kInvalidFileHandle;
  ASSERT_TRUE(CreateWriteHandle(&file, folder.Path("f").c_str()));
  FileTestSink sink;
  int32_t result = -1;
  WriteWithProgress(&result, &sink, file, data.data(), data.size());
  EXPECT_EQ(result, 0);
  // The 25000 bytes go in pieces of 10240, 10240 and 4520, and the share done so far is reported
  // after each piece.
  EXPECT_EQ(sink.progress, (std::vector<double>{10240 / 25000.0, 20480 / 25000.0, 1.0}));
  // Writing left the position at the end of the file, so it has to go back to the start before
  // reading.
  PlatformSeekFile(file, 0, kSeekBegin, nullptr);
  std::string back(data.size() + 10, 0);
  FileTestSink reader;
  ReadWithProgress(&result, &reader, file, back.data(), back.size());
  EXPECT_EQ(result, 2);  // the file is shorter than asked
  PlatformSeekFile(file, 0, kSeekBegin, nullptr);
  FileTestSink cancelling;
  // The first question is answered with no, so one piece is read and reported; the second answer
  // stops the transfer with result 1.
  cancelling.cancelAt = 2;
  ReadWithProgress(&result, &cancelling, file, back.data(), data.size());
  EXPECT_EQ(result, 1);
  EXPECT_EQ(cancelling.progress.size(), 1u);
  PlatformCloseFile(file);
}

std::vector<std::string> HandleLines(const std::string& bytes, bool growing) {
  ScratchFolder folder;
  WriteBytes(folder.Native("f"), bytes);
  LFileHandle file = kInvalidFileHandle;
  EXPECT_TRUE(OpenReadHandle(&file, folder.Path("f").c_str()));
  std::vector<std::string> lines;
  if (growing) {
    LStringA line;
    while (ReadLineFromHandleToString(file, &line)) lines.emplace_back(line.c_str());
  } else {
    char line[kHandleLineSize];
    while (ReadLineFromHandle(file, line)) lines.emplace_back(line);
  }
  PlatformCloseFile(file);
  return lines;
}

TEST(HandleLineReader, LineEndsAndPairs) {
  struct Case {
    std::string bytes;
    std::vector<std::string> lines;
  } cases[] = {
      {"a\n\nb", {"a", "", "b"}},
      {"a\r\nb\n\rc", {"a", "b", "c"}},  // CR LF and LF CR are single line ends
      {"a\r\rb", {"a", "", "b"}},
      {"last\n", {"last"}},
      {"", {}},
  };
  // A line end closes a line and does not open another: "last\n" is one line and an empty file has
  // none. Two equal characters are two ends, so "a\r\rb" has an empty line in the middle.
  for (const Case& c : cases) {
    EXPECT_EQ(HandleLines(c.bytes, false), c.lines);
    EXPECT_EQ(HandleLines(c.bytes, true), c.lines);
  }
}

TEST(HandleLineReader, LongLines) {
  std::string longLine(5000, 'z');
  auto fixed = HandleLines(longLine + "\nnext", false);
  ASSERT_EQ(fixed.size(), 2u);
  // The fixed buffer keeps the first 1039 characters. The rest of the line is read and dropped,
  // otherwise it would come back as further lines before "next".
  EXPECT_EQ(fixed[0], std::string(1039, 'z'));
  EXPECT_EQ(fixed[1], "next");
  auto growing = HandleLines(longLine + "\nnext", true);
  ASSERT_EQ(growing.size(), 2u);
  EXPECT_EQ(growing[0], longLine);
}

}  // namespace
