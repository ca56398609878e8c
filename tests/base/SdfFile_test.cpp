/*
 * The tests cover three things: the chunk writer, the wrapper that replaces a target file on
 * commit, and the reader. Written files are compared with bytes built by hand and then read back
 * through SdfDump, so the writer is not judged by the reader alone. A file is a 12-byte header, a
 * root chunk and a four-byte trailer; each chunk has a 12-byte header of tag, type and length.
 * SdfBeginFile must come first and SdfWriterFinish last, because the finish closes the root and
 * adds the trailer.
 */
#include <signal.h>
#include <sys/resource.h>

#include <string>

#include <gtest/gtest.h>

#include "ScratchFolder.h"
#include "SdfBytes.h"
#include "base/formats/SdfNewFile.h"
#include "base/formats/SdfWriter.h"

namespace {

constexpr uint32_t kKind = 43;

// A writer over a fresh file of the scratch folder, the file header written
// and the root open, as an owner creates a file.
class SdfWriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Reading is shared because Bytes() opens the file again while this handle is still open.
    file_ = PlatformCreateFile(Path().c_str(), kFileAccessRead | kFileAccessWrite, kFileShareRead,
                               kFileCreateAlways);
    ASSERT_NE(file_, kInvalidFileHandle);
    writer_.file = file_;
    writer_.ok = true;
    ASSERT_TRUE(SdfBeginFile(&writer_, kKind));
  }
  void TearDown() override { Close(); }
  // Clearing the handle makes a second call harmless: Dump() closes the file early and TearDown
  // calls this again.
  void Close() {
    if (file_ != kInvalidFileHandle) PlatformCloseFile(file_);
    file_ = kInvalidFileHandle;
  }
  // The reader's view, once the writer's handle is closed.
  std::string Dump() {
    Close();
    return SdfDump(Path(), kKind);
  }

  std::u16string Path() const { return folder_.Path("cache.audinfo"); }
  std::string Bytes() const { return ReadBytes(folder_.Native("cache.audinfo")); }

  ScratchFolder folder_;
  LFileHandle file_ = kInvalidFileHandle;
  LSdfWriter writer_;
};

TEST_F(SdfWriterTest, EmptyFileIsHeaderRootAndTrailer) {
  ASSERT_TRUE(SdfWriterFinish(&writer_));
  EXPECT_EQ(Bytes(), SdfFileBytes(kKind, ""));
  // 12 bytes of header, 12 of root chunk header and 4 of trailer.
  EXPECT_EQ(Bytes().size(), 28u);
  EXPECT_FALSE(writer_.ok) << "a finished writer does nothing more";
}

TEST_F(SdfWriterTest, TextChunkCountsItsNul) {
  ASSERT_TRUE(writer_.WriteString(7, "abc"));
  ASSERT_TRUE(SdfWriterFinish(&writer_));
  std::string bytes = Bytes();
  EXPECT_EQ(bytes, SdfFileBytes(kKind, SdfChunkBytes(7, 6, std::string("abc", 4))));
  // The root's length field is at offset 16. It counts the child's header as well as its data: 12
  // + 4 = 16.
  EXPECT_EQ(bytes.substr(16, 8), Le(16, 8)) << "root length";
  EXPECT_EQ(Dump(), "7:6='abc'");
}

TEST_F(SdfWriterTest, ContainerLengthIsPatchedWhenClosed) {
  ASSERT_TRUE(writer_.BeginChunk(5, kSdfContainer, -1));
  ASSERT_TRUE(SdfWriteInt(&writer_, 1, -2));
  ASSERT_TRUE(SdfWriteInt(&writer_, 2, 70000));
  // The child starts at offset 24 and its length field is 4 bytes in, at 28. It holds zero until
  // EndChunk knows the size, here two integers of 12 + 4 bytes each, 32 in all.
  EXPECT_EQ(Bytes().substr(28, 8), Le(0, 8)) << "still open";
  ASSERT_TRUE(writer_.EndChunk());
  EXPECT_EQ(Bytes().substr(28, 8), Le(32, 8));
  ASSERT_TRUE(SdfWriterFinish(&writer_));
  std::string ints = SdfChunkBytes(1, 2, Le(static_cast<uint32_t>(-2), 4)) + SdfChunkBytes(2, 2, Le(70000, 4));
  EXPECT_EQ(Bytes(), SdfFileBytes(kKind, SdfChunkBytes(5, 0, ints)));
  EXPECT_EQ(Dump(), "5{1:2=-2 2:2=70000}");
}

TEST_F(SdfWriterTest, EveryValueTypeReadsBack) {
  // Raw data has no readable form in the dump, so these three floats appear only as their size,
  // #12.
  const float weights[3] = {0.5f, -1.0f, 2.0f};
  writer_.WriteByte(0x2000, 1);
  writer_.WriteInt64(0x2003, -5000000000LL);
  writer_.WriteFloat(3, 1.5f);
  writer_.WriteDouble(1001, 0.25);
  writer_.WriteString(4, "");
  writer_.BeginChunk(9, kSdfRaw, -1);
  writer_.WriteRaw(weights, sizeof weights);
  writer_.EndChunk();
  writer_.BeginChunk(10, kSdfContainer, -1);
  writer_.BeginChunk(11, kSdfContainer, -1);
  writer_.WriteString(12, "deep");
  writer_.EndChunk();
  writer_.EndChunk();
  // The writes above are not checked one by one: a failed one clears ok, and then this call fails.
  ASSERT_TRUE(SdfWriterFinish(&writer_));
  EXPECT_EQ(Dump(),
            "8192:1=1 8195:3=-5000000000 3:4=1.500000 1001:5=0.250000 4:6='' 9:7=#12 10{11{12:6='deep'}}");
}

TEST_F(SdfWriterTest, DeferredChunksGoInOrderAndEmptyOnesAreDropped) {
  static const char kA[] = "a";
  static const char kC[] = "c";
  // The last two numbers are the data size, with the NUL counted, and the order. The chunks are
  // queued as 5, 1, 2 to show that the order and not the queueing decides, and they must stay
  // alive until they are flushed.
  LSdfDeferredChunk first{nullptr, 1, kSdfString, kA, 2, 1};
  LSdfDeferredChunk empty{nullptr, 2, kSdfString, kA, 0, 2};
  LSdfDeferredChunk last{nullptr, 3, kSdfString, kC, 2, 5};
  ASSERT_TRUE(writer_.BeginChunk(20, kSdfContainer, -1));
  ASSERT_TRUE(writer_.Defer(&last));
  ASSERT_TRUE(writer_.Defer(&first));
  ASSERT_TRUE(writer_.Defer(&empty));
  // Order 4 lets the chunks of orders 1 and 2 out first; 5 waits.
  ASSERT_TRUE(writer_.BeginChunk(4, kSdfInt32, 4));
  ASSERT_TRUE(writer_.WriteRaw(Le(9, 4).data(), 4));
  ASSERT_TRUE(writer_.EndChunk());
  // Writes what still waits, here the chunk of order 5. Container 20 gets no EndChunk from the
  // test, yet the dump below shows it closed.
  ASSERT_TRUE(writer_.FlushDeferred());
  ASSERT_TRUE(SdfWriterFinish(&writer_));
  EXPECT_EQ(Dump(), "20{1:6='a' 4:2=9 3:6='c'}");
}

TEST_F(SdfWriterTest, FinishWithoutOpenChunkFails) {
  ASSERT_TRUE(writer_.EndChunk());  // the root
  EXPECT_FALSE(SdfWriterFinish(&writer_));
  // With the root already closed the finish adds nothing, so only the two 12-byte headers are
  // there.
  EXPECT_EQ(Bytes().size(), 24u) << "no trailer";
}

// A write the file system refuses midway (the file-size limit stands in for
// a full disk): every later operation does nothing and no trailer is written.
TEST(SdfWriter, FailedWriteLeavesNoTrailer) {
  ScratchFolder folder;
  std::u16string path = folder.Path("model.bin");
  LFileHandle file = PlatformCreateFile(path.c_str(), kFileAccessWrite, kFileShareNone, kFileCreateAlways);
  ASSERT_NE(file, kInvalidFileHandle);
  LSdfWriter writer(file);
  ASSERT_TRUE(SdfBeginFile(&writer, 45));
  std::string big(100, 'x');
  // By default this signal ends the process when the limit is exceeded; ignored, it lets the write
  // return an error instead.
  signal(SIGXFSZ, SIG_IGN);
  rlimit old;
  getrlimit(RLIMIT_FSIZE, &old);
  rlimit small = old;
  // The file has 24 bytes now and 36 once the chunk header is written, so the header fits but 100
  // more bytes would reach 136. Only the soft limit is lowered, which allows it to be raised again
  // afterwards.
  small.rlim_cur = 80;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  writer.BeginChunk(1, kSdfRaw, -1);
  EXPECT_FALSE(writer.WriteRaw(big.data(), big.size()));
  EXPECT_FALSE(writer.ok);
  EXPECT_FALSE(writer.EndChunk());
  EXPECT_FALSE(SdfWriterFinish(&writer));
  // The limit holds for the whole process, so it is restored before later tests write files.
  setrlimit(RLIMIT_FSIZE, &old);
  PlatformCloseFile(file);
  std::string bytes = ReadBytes(folder.Native("model.bin"));
  EXPECT_NE(bytes.substr(bytes.size() - 4), "lsdf");
  EXPECT_EQ(SdfDump(path, 45), "refused");
}

TEST(SdfNewFile, ReplacesTheTargetOnlyWhenComplete) {
  ScratchFolder folder;
  std::u16string path = folder.Path("seq.imsq");
  WriteBytes(folder.Native("seq.imsq"), "old");
  {
    LSdfNewFile failing;
    ASSERT_TRUE(failing.Begin(path.c_str(), kSdfKindImageSequence));
    failing.writer.WriteString(1, "never");
    failing.writer.ok = false;  // as after a failed write
    // Commit refuses because ok is false. The enclosing block then destroys the object before the
    // folder is inspected.
    EXPECT_FALSE(failing.Commit(0));
  }
  EXPECT_EQ(ReadBytes(folder.Native("seq.imsq")), "old");
  EXPECT_EQ(FolderNames(folder.Native()).size(), 1u) << "the new file was removed";

  LSdfNewFile file;
  ASSERT_TRUE(file.Begin(path.c_str(), kSdfKindImageSequence));
  file.writer.WriteString(1, "new");
  ASSERT_TRUE(file.Commit(0));
  EXPECT_EQ(SdfDump(path, kSdfKindImageSequence), "1:6='new'");
}

// In the expected dump "refused" means that the file did not open at all, while "!" marks the
// place where a walk met a bad child and stopped.
struct DamagedCase {
  const char* name;
  std::string bytes;
  const char* dump;
};

TEST(SdfReader, DamagedFilesEndTheWalkWithoutOverreading) {
  std::string good = SdfChunkBytes(1, 2, Le(5, 4));
  std::string file = SdfFileBytes(kKind, good);
  // The splices hit fixed offsets: 4 is the version, 14 the root's type and 16 its length. In the
  // last case chunk 2 holds just the 12-byte header of chunk 3, which claims 3 bytes its parent
  // does not have, giving "2{!}". The walk of the root goes on after chunk 2 and finds "xyz", too
  // short for a header, hence the second "!".
  const DamagedCase cases[] = {
      {"sound", file, "1:2=5"},
      {"wrong magic", "lsdx" + file.substr(4), "refused"},
      {"wrong version", file.substr(0, 4) + Le(2, 2) + file.substr(6), "refused"},
      {"wrong kind", SdfFileBytes(45, good), "refused"},
      {"root not a container", file.substr(0, 14) + Le(7, 2) + file.substr(16), "refused"},
      {"no trailer", file.substr(0, file.size() - 4), "refused"},
      {"root longer than the file", file.substr(0, 16) + Le(1ull << 62, 8) + file.substr(24), "refused"},
      {"child longer than its parent", SdfFileBytes(kKind, SdfChunkBytes(1, 7, "").substr(0, 4) + Le(1ull << 62, 8)),
       "!"},
      {"negative child length", SdfFileBytes(kKind, Le(1, 2) + Le(7, 2) + Le(~0ull, 8)), "!"},
      {"header cut by the parent's end", SdfFileBytes(kKind, good + "abcdef"), "1:2=5!"},
      {"child overruns a nested parent",
       SdfFileBytes(kKind, SdfChunkBytes(2, 0, SdfChunkBytes(3, 7, "xyz").substr(0, 12)) + "xyz"), "2{!}!"},
  };
  ScratchFolder folder;
  for (const DamagedCase& c : cases) {
    WriteBytes(folder.Native("f"), c.bytes);
    EXPECT_EQ(SdfDump(folder.Path("f"), kKind), c.dump) << c.name;
  }
}

TEST(SdfReader, NextChildAtTheParentsEndReadsNothing) {
  ScratchFolder folder;
  WriteBytes(folder.Native("f"), SdfFileBytes(kKind, SdfChunkBytes(1, 1, "x")));
  LBufferedFile file;
  ASSERT_TRUE(file.Open(folder.Path("f").c_str(), 0));
  LSdfReader reader(&file);
  ASSERT_TRUE(reader.Open(kKind));
  LSdfChildIterator it(&reader, reader.root);
  // The iterator stands on the first child as soon as it is built, without a NextChild call.
  ASSERT_TRUE(SdfChildValid(&it));
  EXPECT_EQ(it.index, 0);
  SdfSkipItem(&it);
  uint64_t end = file.Tell();
  EXPECT_FALSE(reader.NextChild(&it));
  // The position must not move, as the next bytes are the trailer and not a chunk header. Reaching
  // the end is no error either, so ok stays true.
  EXPECT_EQ(file.Tell(), end);
  EXPECT_TRUE(reader.ok);
  EXPECT_FALSE(SdfChildValid(&it));
}

TEST(SdfReader, ValueOfAnUnexpectedSizeIsSkipped) {
  ScratchFolder folder;
  WriteBytes(folder.Native("f"),
             SdfFileBytes(kKind, SdfChunkBytes(1, 2, Le(1, 8)) + SdfChunkBytes(2, 2, Le(6, 4))));
  LBufferedFile file;
  ASSERT_TRUE(file.Open(folder.Path("f").c_str(), 0));
  LSdfReader reader(&file);
  ASSERT_TRUE(reader.Open(kKind));
  LSdfChildIterator it(&reader, reader.root);
  int32_t value = 0;
  // The item has the integer type but 8 bytes of data, so the read refuses it. NextChild still
  // finds the second item, as it goes by the stored length.
  EXPECT_FALSE(SdfReadInt32Value(&it, &value));
  ASSERT_TRUE(reader.NextChild(&it));
  EXPECT_TRUE(SdfReadInt32Value(&it, &value));
  EXPECT_EQ(value, 6);
}

}  // namespace
