/*
 * Exercises the memory and file streams through their common calls: Read, Write, Seek, Stat,
 * CopyTo and Release. The results separate a full transfer from a short one and from an operation
 * the stream does not offer, and the byte counts come back through out parameters. Streams are
 * created on the heap and given up with Release, which for the file writer also closes the handle.
 * The file tests therefore release the writer before they read the file back.
 */
#include <gtest/gtest.h>

#include <string>

#include "FileTestSink.h"
#include "ScratchFolder.h"
#include "base/files/FileRetry.h"
#include "base/files/FileStreams.h"
#include "base/bytes/MemoryStreams.h"

namespace {

// Streams made on the heap are released by their holders, as consumers do.
template <typename T, typename... A>
T* Make(A... args) {
  return new T(args...);
}

TEST(MemoryReadStream, SeeksClampAndReadsShort) {
  std::string bytes(100, 'm');
  bytes[92] = 'X';
  LMemoryReadStream* s = Make<LMemoryReadStream>(bytes.data(), uint64_t{100});
  uint64_t position = 0;
  // Eight bytes before the end of 100 is position 92, so the 20-byte read below can deliver only 8
  // bytes. It reports that as incomplete, with the count in `done`.
  EXPECT_EQ(s->Seek(-8, kStreamSeekEnd, &position), kStreamOk);
  EXPECT_EQ(position, 92u);
  char got[20];
  uint64_t done = 0;
  EXPECT_EQ(s->Read(got, 20, &done), kStreamIncomplete);
  EXPECT_EQ(done, 8u);
  EXPECT_EQ(got[0], 'X');
  // Seeks outside the data are clamped, not refused: 500 becomes the size, 100, and moving back
  // 500 from there stops at 0.
  s->Seek(500, kStreamSeekSet, &position);
  EXPECT_EQ(position, 100u);
  s->Seek(-500, kStreamSeekCurrent, &position);
  EXPECT_EQ(position, 0u);
  s->Seek(3, 7, &position);  // an unknown origin means 0
  EXPECT_EQ(position, 0u);
  LStreamStat stat;
  s->Stat(&stat);
  EXPECT_EQ(stat.size, 100u);
  EXPECT_EQ(stat.type, kStreamTypeStream);
  EXPECT_EQ(s->Write("x", 1, &done), kStreamNotImplemented);
  EXPECT_EQ(s->Release(), 0u);
}

TEST(MemoryWriteStream, WritesGrowAndSeeksStayInside) {
  LStringA buffer("old text is emptied");
  // The stream writes straight into the caller's string and empties it on construction, so the
  // string has to outlive the stream.
  LMemoryWriteStream* s = Make<LMemoryWriteStream>(&buffer);
  EXPECT_EQ(buffer.length, 0u);
  uint64_t done = 0;
  EXPECT_EQ(s->Write("hello", 5, &done), kStreamOk);
  uint64_t position = 0;
  s->Seek(1, kStreamSeekSet, &position);
  s->Write("E", 1, &done);
  // This stream treats an out-of-range seek differently from the reader: it does not clamp to the
  // end at 5 but stays at 2, just after the overwritten E.
  s->Seek(10, kStreamSeekSet, &position);  // beyond the size: stays
  EXPECT_EQ(s->writer.position, 2u);
  s->Seek(0, kStreamSeekEnd, &position);
  s->Write("!", 1, &done);
  EXPECT_EQ(std::string(buffer.data, buffer.length), "hEllo!");
  LStreamStat stat;
  s->Stat(&stat);
  EXPECT_EQ(stat.size, 6u);
  s->Release();
}

TEST(ByteStreams, CopyToMovesPiecesAndReportsShortSources) {
  std::string bytes(20000, 0);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);
  LStringA out;
  LMemoryReadStream* from = Make<LMemoryReadStream>(bytes.data(), uint64_t{bytes.size()});
  LMemoryWriteStream* to = Make<LMemoryWriteStream>(&out);
  // Both counts start at 1 so that the zeros below prove CopyTo stores them even when there is
  // nothing to copy.
  uint64_t read = 1, written = 1;
  EXPECT_EQ(from->CopyTo(to, 0, &read, &written), kStreamOk);
  EXPECT_EQ(read, 0u);
  EXPECT_EQ(written, 0u);
  EXPECT_EQ(from->CopyTo(to, 20000, &read, &written), kStreamOk);
  EXPECT_EQ(std::string(out.data, out.length), bytes);
  EXPECT_EQ(from->CopyTo(to, 10, &read, &written), kStreamIncomplete);  // nothing left to read
  EXPECT_EQ(from->CopyTo(nullptr, 10, &read, &written), kStreamIncomplete);
  // The write stream cannot act as a source, so the copy is refused as not implemented, not
  // reported as a short read.
  EXPECT_EQ(to->CopyTo(from, 10, &read, &written), kStreamNotImplemented);
  from->Release();
  to->Release();
}

TEST(FileStreams, FixedWidthWritesAndReadingBack) {
  ScratchFolder folder;
  LFileHandle handle = kInvalidFileHandle;
  handle = CreateFileRetrying(folder.Path("f").c_str(), kFileAccessRead | kFileAccessWrite, kFileShareNone,
                              kFileCreateAlways, 0);
  LFileWriteStream* out = Make<LFileWriteStream>(handle);
  EXPECT_TRUE(out->WriteUInt16LE(0x0102));
  EXPECT_TRUE(out->WriteUInt32LE(0x03040506));
  EXPECT_TRUE(out->WriteUInt16BE(0x0102));
  EXPECT_TRUE(out->WriteUInt32BE(0x03040506));
  LStreamStat stat;
  out->Stat(&stat);
  EXPECT_EQ(stat.size, 12u);
  out->Release();  // closes the file
  EXPECT_EQ(ReadBytes(folder.Native("f")), std::string("\x02\x01\x06\x05\x04\x03\x01\x02\x03\x04\x05\x06", 12));

  LFileReadStream* in = Make<LFileReadStream>();
  ASSERT_TRUE(in->Open(folder.Path("f").c_str(), 0));
  uint64_t position = 0;
  // The file holds 2 + 4 + 2 + 4 = 12 bytes, so four before the end is 8, where the big-endian
  // 32-bit value begins.
  in->Seek(-4, kStreamSeekEnd, &position);
  EXPECT_EQ(position, 8u);
  char four[4];
  uint64_t done = 0;
  EXPECT_EQ(in->Read(four, 4, &done), kStreamOk);
  EXPECT_EQ(std::string(four, 4), "\x03\x04\x05\x06");
  // SeekTo counts from the start and returns 0 on success. The relative seek then adds 2 to reach
  // 4.
  EXPECT_EQ(in->SeekTo(2), 0);
  in->Seek(2, kStreamSeekCurrent, &position);
  EXPECT_EQ(position, 4u);
  in->Release();
}

TEST(FileStreams, BlockWriteReportsProgressAndStopsOnCancel) {
  ScratchFolder folder;
  std::string block(20000, 'b');
  // With 0 the sink lets the write finish; with 2 it cancels at the second progress report. By
  // then two pieces are in the file, so 2 * 8192 = 16384 bytes remain. The file is created afresh
  // in each round, which keeps the 20000 bytes of the first round from hiding this.
  for (int cancelAt : {0, 2}) {
    LFileHandle handle = CreateFileRetrying(folder.Path("f").c_str(), kFileAccessRead | kFileAccessWrite,
                                            kFileShareNone, kFileCreateAlways, 0);
    LFileWriteStream* out = Make<LFileWriteStream>(handle);
    FileTestSink sink;
    sink.cancelAt = cancelAt;
    // The start value is neither of the two outcomes, 0 for finished and 1 for cancelled, so the
    // checks show that the call stored a result.
    int32_t result = -1;
    out->WriteBlockWithProgress(&result, &sink, block.data(), block.size());
    out->Release();
    if (cancelAt == 0) {
      EXPECT_EQ(result, 0);
      ASSERT_EQ(sink.progress.size(), 3u);  // pieces of 8192, 8192 and 3616
      EXPECT_DOUBLE_EQ(sink.progress[0], 8192.0 / 20000.0);
      EXPECT_DOUBLE_EQ(sink.progress[2], 1.0);
      EXPECT_EQ(ReadBytes(folder.Native("f")), block);
    } else {
      EXPECT_EQ(result, 1);
      EXPECT_EQ(ReadBytes(folder.Native("f")).size(), 16384u);
    }
  }
}

}  // namespace
