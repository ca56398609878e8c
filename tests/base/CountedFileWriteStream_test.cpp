/*
 * Writes blocks of chosen sizes through a counting file stream and compares three views of the
 * same traffic: the stream's own total, the bytes on disk and the notices that reach a window.
 * Notices are posted, not delivered at once, so a test must call PumpMessages before it looks at
 * what RecordingHandler received. Streams come from OpenStream and are given up with Release, so
 * Total has to be asked before that.
 */
#include "base/files/CountedFileWriteStream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "HandBack.h"
#include "ScratchFolder.h"

namespace {

LCountedFileWriteStream* OpenStream(const std::string& path, int flags, PlatformTarget window) {
  int fd = open(path.c_str(), flags, 0644);
  EXPECT_GE(fd, 0);
  return new LCountedFileWriteStream(fd, window);
}

// The distance is measured from the last notice, not from round mebibytes. After the notice at
// 2300000, 1048575 more bytes pass 3145728 without one; the next single byte makes it 1048576
// since that notice and posts 3348576.
TEST(CountedFileWriteStream, PostsTheTotalEachTimeAnotherMebibyteHasGoneOut) {
  ScratchFolder folder;
  RecordingHandler handler;
  LCountedFileWriteStream* out = OpenStream(folder.Native("out.avi"), O_WRONLY | O_CREAT | O_TRUNC, handler.Window());
  std::vector<uint8_t> block(600000, 0x5A);
  struct Step {
    uint64_t bytes;
    uint64_t noticed;  // 0: no notice
  } steps[] = {{600000, 0}, {600000, 1200000}, {500000, 0}, {600000, 2300000}, {1048575, 0}, {1, 3348576}};
  std::vector<uint64_t> expected;
  for (const Step& step : steps) {
    block.resize(step.bytes, 0x5A);
    EXPECT_EQ(out->CountedWrite(block.data(), step.bytes), step.bytes);
    if (step.noticed) expected.push_back(step.noticed);
  }
  // The fixed-width writers count too.
  EXPECT_TRUE(out->WriteUInt32LE(7));
  uint64_t done = 0;
  EXPECT_EQ(out->Write("abc", 3, &done), kStreamOk);
  EXPECT_EQ(done, 3u);
  // Four bytes from WriteUInt32LE and three from Write make the 7, too little for a further
  // notice, so expected stays as it is.
  EXPECT_EQ(out->Total(), 3348576u + 7);
  out->Release();
  EXPECT_EQ(ReadBytes(folder.Native("out.avi")).size(), 3348576u + 7);

  PumpMessages();
  std::vector<uint64_t> totals;
  for (const ReceivedNotice& n : handler.received) {
    EXPECT_EQ(n.code, LCountedFileWriteStream::kTotalNoticeCode);
    EXPECT_EQ(n.size, 8u);
    totals.push_back(n.As<uint64_t>());
  }
  EXPECT_EQ(totals, expected);
}

TEST(CountedFileWriteStream, FailedWritesAddNothingAndNoWindowMeansNoNotice) {
  ScratchFolder folder;
  WriteBytes(folder.Native("ro"), "");
  LCountedFileWriteStream* out = OpenStream(folder.Native("ro"), O_RDONLY, 0);
  // Two notice steps in one block: enough to post something if failed bytes were counted or the
  // missing window were ignored.
  std::vector<uint8_t> block(2 * LCountedFileWriteStream::kNoticeStep);
  EXPECT_EQ(out->CountedWrite(block.data(), block.size()), 0u);
  uint64_t done = 9;
  EXPECT_EQ(out->Write(block.data(), 10, &done), kStreamIncomplete);
  EXPECT_EQ(done, 0u);
  EXPECT_EQ(out->Total(), 0u);
  out->Release();

  LCountedFileWriteStream* quiet = OpenStream(folder.Native("quiet"), O_WRONLY | O_CREAT, 0);
  EXPECT_EQ(quiet->CountedWrite(block.data(), block.size()), block.size());
  quiet->Release();
  LPlatformMessage m;
  EXPECT_FALSE(PlatformPeekMessage(&m, 0, 0, 0, false));
}

// 3 MiB in 64 KiB pieces: exactly one notice per MiB; one 5 MiB write: one.
TEST(CountedFileWriteStream, OneNoticePerMebibyteWhateverThePieces) {
  ScratchFolder folder;
  RecordingHandler handler;
  LCountedFileWriteStream* out = OpenStream(folder.Native("pieces"), O_WRONLY | O_CREAT | O_TRUNC, handler.Window());
  std::vector<uint8_t> piece(65536, 1);
  // Sixteen pieces of 65536 bytes make one step, so 48 pieces give three notices.
  for (int i = 0; i < 48; ++i) EXPECT_EQ(out->CountedWrite(piece.data(), piece.size()), piece.size());
  out->Release();
  LCountedFileWriteStream* whole = OpenStream(folder.Native("whole"), O_WRONLY | O_CREAT | O_TRUNC, handler.Window());
  std::vector<uint8_t> big(5 * 1048576, 2);
  EXPECT_EQ(whole->CountedWrite(big.data(), big.size()), big.size());
  whole->Release();
  PumpMessages();
  std::vector<uint64_t> totals;
  for (const ReceivedNotice& n : handler.received) totals.push_back(n.As<uint64_t>());
  // The second stream counts from zero, and its single notice carries the full 5242880, not the
  // first step crossed.
  EXPECT_EQ(totals, (std::vector<uint64_t>{1048576, 2097152, 3145728, 5242880}));
}

}  // namespace
