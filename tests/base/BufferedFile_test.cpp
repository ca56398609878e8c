/*
 * Tests a buffered file reader on small files with known contents. The fixture writes a file,
 * opens it and keeps one reader, whose position carries over from call to call within a test. The
 * read tests also look at fill and readPos to tell bytes served from the 8192-byte buffer from
 * those read directly, and the line tests collect lines until ReadLine reports the end.
 */
#include "base/files/BufferedFile.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ScratchFolder.h"

namespace {

// The alphabet repeats every 26 bytes, so a read that starts a few bytes off gives different text.
std::string Numbered(size_t n) {
  std::string s(n, 0);
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>('a' + i % 26);
  return s;
}

class BufferedFileTest : public ::testing::Test {
 protected:
  void Open(const std::string& bytes) {
    WriteBytes(folder.Native("f"), bytes);
    ASSERT_TRUE(file.Open(folder.Path("f").c_str(), 1000));
  }
  // Capacity includes the terminating zero, so a line keeps at most capacity - 1 characters.
  std::vector<std::string> Lines(uint64_t capacity) {
    std::vector<std::string> lines;
    std::vector<char> line(capacity);
    while (file.ReadLine(line.data(), capacity)) lines.emplace_back(line.data());
    return lines;
  }
  ScratchFolder folder;
  LBufferedFile file;
};

TEST_F(BufferedFileTest, LargeReadOnEmptyBufferGoesStraightToTheFile) {
  const std::string bytes = Numbered(20000);
  Open(bytes);
  std::string got(300, 0);
  EXPECT_EQ(file.Read(got.data(), 300), 300u);
  EXPECT_EQ(got, bytes.substr(0, 300));
  EXPECT_EQ(file.fill, 0);  // nothing was buffered
  EXPECT_EQ(file.Tell(), 300u);
}

TEST_F(BufferedFileTest, LargeReadTakesTheBufferedBytesThenReadsTheRestDirectly) {
  const std::string bytes = Numbered(20000);
  Open(bytes);
  std::string got(9000, 0);
  // This small read fills the whole buffer and leaves 8192 - 100 = 8092 bytes for the next one.
  EXPECT_EQ(file.Read(got.data(), 100), 100u);
  EXPECT_EQ(file.fill, 8192);
  EXPECT_EQ(file.readPos, 100);
  EXPECT_EQ(file.Read(got.data(), 9000), 9000u);
  EXPECT_EQ(got, bytes.substr(100, 9000));
  // 8092 bytes came from the buffer and 908 straight from the file: the
  // buffer was used up and not refilled.
  EXPECT_EQ(file.readPos, 8192);
  EXPECT_EQ(file.fill, 8192);
  EXPECT_EQ(file.Tell(), 9100u);
  got.resize(20000);
  EXPECT_EQ(file.Read(got.data(), 20000), 20000u - 9100u);  // the end: fewer bytes
}

TEST_F(BufferedFileTest, SmallReadsSeekSkipPeekAndTheEnd) {
  const std::string bytes = Numbered(100);
  Open(bytes);
  uint32_t four;
  EXPECT_EQ(file.Read(&four, 4), 4u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(&four), 4), "abcd");
  EXPECT_EQ(file.ReadByte(), 'e');
  char peeked[3];
  // Peek returns bytes 5 to 7 but leaves the position at 5. Skipping 10 then reaches 15, which is
  // 'p', and after that byte a step of -16 lands on the start.
  EXPECT_EQ(file.Peek(peeked, 3), 3u);
  EXPECT_EQ(std::string(peeked, 3), "fgh");
  EXPECT_EQ(file.Tell(), 5u);
  file.Skip(10);
  EXPECT_EQ(file.Tell(), 15u);
  EXPECT_EQ(file.ReadByte(), 'p');
  file.Skip32(-16);
  EXPECT_EQ(file.ReadByte(), 'a');
  file.Seek(99);
  EXPECT_EQ(file.ReadByte(), bytes[99]);
  // A zero byte in the file would return the same value, so 0 alone does not prove the end.
  EXPECT_EQ(file.ReadByte(), 0);  // the end of the file
  EXPECT_EQ(file.GetSize(), 100u);
}

TEST_F(BufferedFileTest, ReadLineEndsAtCrLfAndCrLf) {
  struct Case {
    std::string bytes;
    std::vector<std::string> lines;
  } cases[] = {
      {"a\r\nb\rc\n\nd", {"a", "b", "c", "", "d"}},
      {"a\n\r", {"a", ""}},  // LF CR is two line ends
      {"x\r", {"x"}},
      {"", {}},
      {"\n", {""}},
  };
  for (const Case& c : cases) {
    Open(c.bytes);
    EXPECT_EQ(Lines(64), c.lines) << "bytes: " << c.bytes;
  }
}

TEST_F(BufferedFileTest, CrEndingABufferPairsWithLfStartingTheNext) {
  // The CR is byte 8191, the last of the first buffer, and the LF is the first of the next. If the
  // pair were split, an empty line would appear between the two.
  Open(std::string(8191, 'x') + "\r\ny");
  auto lines = Lines(9000);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], std::string(8191, 'x'));
  EXPECT_EQ(lines[1], "y");
}

TEST_F(BufferedFileTest, LongLineKeepsItsStartAndTheNextCallStartsAfterIt) {
  Open("abcdefgh\nxy");
  // Three characters and the terminator fill the array; "defgh" is dropped up to the line end
  // instead of coming back as another line.
  EXPECT_EQ(Lines(4), (std::vector<std::string>{"abc", "xy"}));
}

TEST(BufferedFile, OpenFailsForMissingFileAndClosesTheOldOne) {
  ScratchFolder folder;
  WriteBytes(folder.Native("f"), "1");
  LBufferedFile file;
  ASSERT_TRUE(file.Open(folder.Path("f").c_str(), 0));
  EXPECT_FALSE(file.Open(folder.Path("none").c_str(), 0));
  // The failed call has already given up the earlier file, so the reader holds no handle.
  EXPECT_EQ(file.file, kInvalidFileHandle);
}

}  // namespace
