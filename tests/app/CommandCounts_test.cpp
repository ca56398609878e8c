// The command counts file and the usage sample.
#include <string>

#include <gtest/gtest.h>

#include "PrivateUserFolders.h"
#include "app/diagnostics/CommandCounts.h"
#include "base/editing/CommandUse.h"

namespace {

// Checks how command use counts are saved, loaded and sampled for the usage query. CountsFile
// builds file images by hand: a 4-byte pair count, then 8 bytes a pair, with ids rising from
// firstId and counts from 1. The tests write such images, or let the program save its own, then
// load them and look at the shared table. The fixture clears that table before and after each
// test, since it would otherwise carry counts from one test into the next.
std::string CountsFile(uint32_t n, uint32_t pairs, uint32_t firstId) {
  std::string bytes(4 + 8 * pairs, '\0');
  auto put = [&](size_t at, uint32_t v) {
    // Lowest byte first, so 0x0203 is stored as 03 02 00 00.
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  put(0, n);
  for (uint32_t i = 0; i < pairs; ++i) {
    put(4 + 8 * i, firstId + i);
    put(8 + 8 * i, i + 1);
  }
  return bytes;
}

class CommandCountsTest : public ::testing::Test {
 protected:
  CommandCountsTest() { ClearCommandUses(); }
  ~CommandCountsTest() override { ClearCommandUses(); }
  std::string Path() {
    char16_t path[260];
    EXPECT_TRUE(GetCommandCountsPath(path));
    return U8(path);
  }
  PrivateUserFolders folders_;
};

}  // namespace

TEST_F(CommandCountsTest, TheFileLivesInThePrivateTemporaryFolder) {
  EXPECT_EQ(Path(), folders_.TempFolder() + "/RoduvidoCounts.txt");
}

TEST_F(CommandCountsTest, SavedCountsComeBackInTheNextRun) {
  CountCommandUse(9001);
  CountCommandUse(9001);
  CountCommandUse(32768 + 5);
  SaveCommandCounts();
  // Emptying the table here means that the counts checked below can come only from the file.
  ClearCommandUses();
  LoadCommandCounts();
  const LCommandUseTable& table = CommandUses();
  ASSERT_EQ(table.count, 2u);
  EXPECT_EQ(table.pairs[0].command, 9001);
  EXPECT_EQ(table.pairs[0].count, 2);
  EXPECT_EQ(table.pairs[1].command, 32773);
  DeleteCommandCounts();
  EXPECT_EQ(ReadBytes(Path()), "<missing>");
}

TEST_F(CommandCountsTest, LoadingTakesAtMost256PairsAndKeepsALongerTable) {
  WriteBytes(Path(), CountsFile(512, 512, 100));
  LoadCommandCounts();
  EXPECT_EQ(CommandUses().count, 256u);
  // The 256th pair has id 100 + 255 = 355; the other 256 pairs in the file are ignored.
  EXPECT_EQ(CommandUses().pairs[255].command, 355);

  ClearCommandUses();
  for (int32_t id = 1; id <= 64; ++id) CountCommandUse(id);
  WriteBytes(Path(), CountsFile(10, 10, 500));
  LoadCommandCounts();
  const LCommandUseTable& table = CommandUses();
  EXPECT_EQ(table.count, 64u);
  // The ten loaded pairs replace slots 0 to 9 (ids 500 to 509); slot 10 still holds id 11 and the
  // count stays 64.
  EXPECT_EQ(table.pairs[9].command, 509);
  EXPECT_EQ(table.pairs[10].command, 11);

  WriteBytes(Path(), CountsFile(0, 3, 700));  // a count of 0 says nothing
  LoadCommandCounts();
  EXPECT_EQ(CommandUses().pairs[0].command, 500);
}

TEST_F(CommandCountsTest, AShortFileGivesTheWholePairsItHolds) {
  std::string bytes = CountsFile(5, 5, 40);
  // 23 bytes remain: the header announcing five pairs, two whole pairs and 3 bytes of a third,
  // which is dropped.
  WriteBytes(Path(), bytes.substr(0, 4 + 8 * 2 + 3));
  LoadCommandCounts();
  EXPECT_EQ(CommandUses().count, 2u);
}

TEST_F(CommandCountsTest, TheSampleNamesOneCommandWithItsCountCapped) {
  char16_t text[260];
  LFixedStringW target(text, 260);
  FormatUsageSample(&target);
  target.Terminate();
  EXPECT_EQ(std::u16string(text), u"");

  for (int i = 0; i < 300; ++i) CountCommandUse(0x2345);
  target.length = 0;
  FormatUsageSample(&target);
  target.Terminate();
  // Four hex digits of command, then two of count: 300 uses are capped at 255, which is FF.
  EXPECT_EQ(std::u16string(text), u"&usage=2345FF");

  ClearCommandUses();
  for (int i = 0; i < 7; ++i) CountCommandUse(0x12345);  // only the low 16 bits are sent
  target.length = 0;
  FormatUsageSample(&target);
  target.Terminate();
  EXPECT_EQ(std::u16string(text), u"&usage=234507");
}
