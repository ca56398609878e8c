// The video index and its ".vidx" file, and the indexed reader, judged by
// Debian's ffprobe (the packets) and ffmpeg (the sequential framemd5).
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "FrameChecksums.h"
#include "MediaFixtures.h"
#include "Utf.h"
#include "base/formats/SdfNewFile.h"
#include "base/threads/SilentProgressSink.h"
#include "frame/VideoFrame.h"
#include "media/components/ComponentStore.h"
#include "media/ffmpeg/IndexedFfmpegReader.h"
#include "media/ffmpeg/VideoIndexBuilder.h"
#include "media/index/ClipVideoOpen.h"
#include "media/index/VideoIndex.h"
#include "media/index/VideoIndexJob.h"
#include "platform/File.h"
#include "platform/FileSystem.h"

namespace {

// Files made once per build tree, into a private folder renamed into place.
std::string Fixtures() {
  const char* root = std::getenv("RODUVIDO_TEST_DATA");
  std::string base = std::string(root ? root : "testdata");
  std::string folder = base + "/video_index_3";
  // The marker is made inside the private folder before the rename, so finding it here means the
  // whole set is ready and ffmpeg need not run again.
  if (access((folder + "/.made").c_str(), F_OK) == 0) return folder;
  std::string work = base + "/video_index.tmp" + std::to_string(getpid());
  std::string ff = "ffmpeg -nostdin -v error -y ";
  std::string video = "-f lavfi -i testsrc=s=64x48:r=25:d=3 ";
  // At 25 frames a second, 3 s give 75 frames, with a key frame every 12. plain.mp4 has no
  // B-frames, while bframes.mp4 stores its pictures in another order than it shows them.
  // Passthrough keeps ffmpeg from dropping or doubling frames in the checksum lists. The matrix
  // starts 44 bytes after the start of "tkhd": 4 bytes of type and 40 of version 0 fields; its
  // nine 32-bit values fill 36 bytes.
  std::string script =
      "set -e; mkdir -p '" + base + "' '" + work + "' && cd '" + work + "'\n" +
      ff + video + "-c:v libx264 -preset veryfast -g 12 -bf 0 -pix_fmt yuv420p plain.mp4\n" +
      ff + video + "-c:v libx264 -preset veryfast -g 12 -bf 2 -pix_fmt yuv420p bframes.mp4\n" +
      ff + "-i plain.mp4 -fps_mode passthrough -f framemd5 plain.framemd5\n" +
      ff + "-i bframes.mp4 -fps_mode passthrough -f framemd5 bframes.framemd5\n" +
      ff + "-f lavfi -i testsrc=s=64x48:r=25:d=0.5 -c:v libx264 -preset veryfast -pix_fmt yuv420p flat.mp4\n" +
      // A quarter turn in the track header's display matrix.
      "python3 -c \"import struct; d=bytearray(open('flat.mp4','rb').read()); p=d.find(b'tkhd')+44; "
      "d[p:p+36]=struct.pack('>9I',0,0x10000,0,0xFFFF0000,0,0,0,0,0x40000000); "
      "open('rotated.mp4','wb').write(d)\"\n" +
      // Noisy pictures: every frame fills packs of its own, so each has its
      // own byte position and stamp.
      ff + "-f lavfi -i testsrc=s=352x288:r=25:d=2 -vf noise=alls=30:allf=t -c:v mpeg2video -q:v 2 -g 12 -bf 0 "
           "-f vob clip.vob\n" +
      ff + "-i clip.vob -fps_mode passthrough -f framemd5 clip.framemd5\n" +
      "touch .made; cd ..; mv -T '" + work + "' '" + folder + "' 2>/dev/null || rm -rf '" + work + "'\n";
  // The commands contain single and double quotes, so they go through a file; on a bash command
  // line they would need another layer of escaping. The process number keeps parallel runs from
  // overwriting each other's script.
  std::string scriptFile = base + "/video_index" + std::to_string(getpid()) + ".sh";
  std::system(("mkdir -p '" + base + "'").c_str());
  std::ofstream(scriptFile) << script;
  EXPECT_EQ(std::system(("bash '" + scriptFile + "'").c_str()), 0);
  std::remove(scriptFile.c_str());
  return folder;
}

// Tests in one process share this folder, and nothing here empties it. A new test needs file names
// of its own, or must delete what it expects to be absent.
std::string TempFolder() {
  std::string folder = testing::TempDir() + "/vidx" + std::to_string(getpid());
  std::system(("mkdir -p '" + folder + "'").c_str());
  return folder;
}

// Entry fields are pts, dts, byte position and key flag in that order: {1, 0, 500, 0} is shown at
// 1, decoded at 0, starts at byte 500 and is no key frame.
LVideoIndex SmallIndex() {
  LVideoIndex index;
  index.durationMs = 120;
  index.entries = {{0, -1, 48, 1}, {1, 0, 500, 0}, {2, 1, 900, 0}};
  return index;
}

class VideoIndex : public testing::Test {
 protected:
  // Runs once before the first test of the suite; the tests then share the installed components.
  static void SetUpTestSuite() { InstallComponentStore(); }
  LSilentProgressSink sink;
};

TEST_F(VideoIndex, FileKeepsEntriesAndRefusesEmptyOrMissing) {
  std::u16string path = U16(TempFolder() + "/a.vidx");
  LVideoIndex index = SmallIndex();
  ASSERT_EQ(WriteVideoIndexFile(index, sink, path.c_str()), 0);
  LVideoIndex back;
  ASSERT_EQ(ReadVideoIndexFile(back, sink, path.c_str()), 0);
  EXPECT_EQ(back.durationMs, 120);
  ASSERT_EQ(back.entries.size(), 3u);
  EXPECT_EQ(int64_t(back.entries[1].position), 500);
  EXPECT_EQ(int64_t(back.entries[2].dts), 1);
  EXPECT_EQ(int(back.entries[0].key), 1);

  LVideoIndex empty;
  std::u16string emptyPath = U16(TempFolder() + "/empty.vidx");
  // An index without entries is refused with 2, where 0 means success, so the read below finds no
  // file at that path.
  EXPECT_EQ(WriteVideoIndexFile(empty, sink, emptyPath.c_str()), 2);
  // back still holds three entries from the good read. The failed one must clear them, or a caller
  // could go on with the index of another file.
  EXPECT_EQ(ReadVideoIndexFile(back, sink, emptyPath.c_str()), 2);
  EXPECT_TRUE(back.entries.empty());
}

// A count that asks for far more entries than its chunk holds is refused
// before anything is allocated.
TEST_F(VideoIndex, EntryCountIsBoundedByItsChunk) {
  std::u16string path = U16(TempFolder() + "/lying.vidx");
  LSdfNewFile file;
  ASSERT_TRUE(file.Begin(path.c_str(), kSdfKindVideoIndex));
  // Claims 2147483647 entries, while the chunk written below holds the bytes of just one.
  SdfWriteInt(&file.writer, 0, 0x7fffffff);
  SdfWriteInt(&file.writer, 1, 40);
  LVideoIndexEntry entry;
  file.writer.WriteValue(5, 7, &entry, sizeof entry);
  // The file is committed in the regular way, so the reader gets past opening it and has to judge
  // the count itself.
  ASSERT_TRUE(file.Commit(1000));
  LVideoIndex index;
  EXPECT_EQ(ReadVideoIndexFile(index, sink, path.c_str()), 2);
  EXPECT_TRUE(index.entries.empty());
}

TEST_F(VideoIndex, NameFollowsTheFileAndItsChanges) {
  std::string folder = TempFolder();
  std::string media = folder + "/clip.name.mp4";
  std::ofstream(media) << "0123456789";
  std::u16string first = VideoIndexFileNameIn(U16(folder).c_str(), U16(media).c_str());
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(first, VideoIndexFileNameIn(U16(folder).c_str(), U16(media).c_str()));
  // Only the last extension is cut off, so "clip.name" keeps its inner dot.
  EXPECT_NE(U8(first).find("/clip.name-"), std::string::npos);
  // The 10 is the size of the file in bytes, from the ten digits written above.
  EXPECT_NE(U8(first).find("-10.vidx"), std::string::npos);
  // Touched: another write time, another name.
  LFileHandle handle = PlatformCreateFile(U16(media).c_str(), kFileAccessWrite, kFileShareRead, kFileOpenExisting, 0);
  ASSERT_NE(handle, kInvalidFileHandle);
  LFileInfo info;
  ASSERT_TRUE(PlatformGetFileInfoOf(handle, &info));
  // Moves the write time on by 300000000 ticks and leaves path and size alone, so a new name can
  // come from the time alone.
  info.writeTime.ticks += 30ull * 10000000ull;
  ASSERT_TRUE(PlatformSetFileWriteTimeOf(handle, info.writeTime));
  PlatformCloseFile(handle);
  EXPECT_NE(first, VideoIndexFileNameIn(U16(folder).c_str(), U16(media).c_str()));
  // A missing file has no size or time to build a name from, and the answer is an empty string.
  EXPECT_TRUE(VideoIndexFileNameIn(U16(folder).c_str(), U16(folder + "/missing.mp4").c_str()).empty());
}

TEST_F(VideoIndex, NumberedNameSkipsTakenNames) {
  std::string folder = TempFolder();
  std::ofstream(folder + "/clip.mp4") << "x";
  std::ofstream(folder + "/clip 1.mp4") << "x";
  std::u16string path = U16(folder + "/clip.mp4");
  // Changes the path in place. "clip" and "clip 1" exist on disk, so the count goes on to 2; a
  // name that is still free comes back unchanged.
  MakeNumberedFileName(path);
  EXPECT_EQ(U8(path), folder + "/clip 2.mp4");
  std::u16string free = U16(folder + "/other.mp4");
  MakeNumberedFileName(free);
  EXPECT_EQ(U8(free), folder + "/other.mp4");
}

TEST_F(VideoIndex, FindEntryByKeyAndFlags) {
  // Plain lookup takes the last entry at or before the value: 25 gives entry 2 (pts 20).
  // kFindKeyBefore then steps back to the key entry 0, and kFindKeyAfter goes forward, from 5 to
  // entry 3. Values off either end give the first or last entry, as does 45 with no key after it.
  // By position, 35 falls on entry 2, which starts at byte 30.
  std::vector<LVideoIndexEntry> e = {{0, 0, 10, 1}, {10, 0, 20, 0}, {20, 0, 30, 0}, {30, 0, 40, 1}, {40, 0, 50, 0}};
  struct Case {
    int64_t value;
    uint32_t flags;
    int64_t want;
  } cases[] = {{-5, 0, 0},  {25, 0, 2},  {25, kFindKeyBefore, 0}, {35, kFindKeyBefore, 3}, {5, kFindKeyAfter, 3},
               {45, kFindKeyAfter, 4}, {35, kFindByPosition, 2}, {99, 0, 4}};
  for (const Case& c : cases) EXPECT_EQ(FindIndexEntry(e, c.value, c.flags), c.want) << c.value << " " << c.flags;
  // An empty list also gives 0, so a caller has to check for entries before using the result as an
  // index.
  EXPECT_EQ(FindIndexEntry({}, 7, 0), 0);
}

// Every packet ffprobe lists, in order, with its stamps and key flag.
TEST_F(VideoIndex, BuiltEntriesEqualTheProbedPackets) {
  std::string file = Fixtures() + "/plain.mp4";
  LVideoIndex index;
  ASSERT_EQ(BuildVideoIndex(sink, U16(file).c_str(), index), 0);
  std::vector<PacketFacts> probe = ProbePackets(file, "v:0");
  // Stops the test on a length difference, since the loop uses one index for both lists.
  ASSERT_EQ(index.entries.size(), probe.size());
  for (size_t i = 0; i < probe.size(); ++i) {
    EXPECT_EQ(int64_t(index.entries[i].pts), probe[i].pts) << i;
    EXPECT_EQ(int64_t(index.entries[i].dts), probe[i].dts) << i;
    EXPECT_EQ(int(index.entries[i].key) != 0, probe[i].key) << i;
  }
  // 75 frames of 40 ms each, so the length includes the time the last frame stays on screen.
  EXPECT_EQ(index.durationMs, 3000);
}

// One decoded frame as the seek test remembers it: the time to seek to and the checksum expected
// there.
struct FrameAtTime {
  int64_t time;
  std::string sum;
};

std::vector<FrameAtTime> ReadAll(LFrameSource& source) {
  LSilentProgressSink sink;
  std::vector<FrameAtTime> frames;
  LVideoFrame frame;
  // Starts from the beginning wherever the source stood before, so the list covers the whole clip.
  EXPECT_TRUE(source.Seek(0));
  while (source.ReadFrame(sink, frame, 0)) frames.push_back({frame.time, FrameSum(frame)});
  return frames;
}

// Random seeks hand out the frames of the sequential decode, which equals
// ffmpeg's framemd5; each read after a seek then goes on in order.
TEST_F(VideoIndex, RandomSeeksEqualTheSequentialDecode) {
  // The three clips cover different paths: pictures in storage order, pictures reordered by
  // B-frames, and a program stream where the reader seeks by byte position.
  for (const char* name : {"plain", "bframes", "clip"}) {
    std::string file = Fixtures() + "/" + name + (std::string(name) == "clip" ? ".vob" : ".mp4");
    LVideoIndex index;
    ASSERT_EQ(BuildVideoIndex(sink, U16(file).c_str(), index), 0) << name;
    LIndexedFFmpegReader* reader = new LIndexedFFmpegReader(index);
    // hold owns the reader as a frame source; the raw pointer stays in use for calls such as
    // SeeksByByte() on the concrete class.
    LFrameSourcePtr hold(reader);
    ASSERT_TRUE(reader->Open(U16(file).c_str())) << name;
    EXPECT_EQ(reader->SeeksByByte(), std::string(name) == "clip");
    std::vector<FrameAtTime> all = ReadAll(*reader);
    std::vector<std::string> sums = FrameSums(Fixtures() + "/" + name + ".framemd5");
    ASSERT_EQ(all.size(), sums.size()) << name;
    for (size_t i = 0; i < all.size(); ++i) EXPECT_EQ(all[i].sum, sums[i]) << name << " frame " << i;
    // The fixed seed gives the same 15 positions on each run, so a failing round can be repeated.
    std::mt19937 random(7);
    for (int round = 0; round < 15; ++round) {
      size_t k = random() % all.size();
      ASSERT_TRUE(reader->Seek(all[k].time)) << name << " " << all[k].time;
      LVideoFrame frame;
      ASSERT_TRUE(reader->ReadFrame(sink, frame, 0));
      EXPECT_EQ(frame.time, all[k].time) << name;
      EXPECT_EQ(FrameSum(frame), all[k].sum) << name << " at " << all[k].time;
      // The last frame has no successor to compare with. For the others, a second read shows that
      // the seek left the decoder ready to go on in order.
      if (k + 1 < all.size()) {
        ASSERT_TRUE(reader->ReadFrame(sink, frame, 0));
        EXPECT_EQ(FrameSum(frame), all[k + 1].sum) << name << " after " << all[k].time;
      }
    }
  }
}

TEST_F(VideoIndex, RepeatedSeekReadsNothingAndShortSeekMakesNoFileSeek) {
  std::string file = Fixtures() + "/plain.mp4";
  LVideoIndex index;
  ASSERT_EQ(BuildVideoIndex(sink, U16(file).c_str(), index), 0);
  LIndexedFFmpegReader* reader = new LIndexedFFmpegReader(index);
  LFrameSourcePtr hold(reader);
  ASSERT_TRUE(reader->Open(U16(file).c_str()));
  LVideoFrame first, again;
  // At 40 ms a frame, 1000 is frame 25 and 1120 below is frame 28. Both lie in the group of frames
  // 24 to 35, so the decoder can simply run on from one to the other.
  ASSERT_TRUE(reader->Seek(1000));
  ASSERT_TRUE(reader->ReadFrame(sink, first, 0));
  // Snapshots of both counters. The repeated seek must leave them unchanged, which means the frame
  // is handed out again without reading or decoding packets.
  int64_t packets = reader->PacketsRead();
  int64_t seeks = reader->FileSeeks();
  ASSERT_TRUE(reader->Seek(1000));
  ASSERT_TRUE(reader->ReadFrame(sink, again, 0));
  EXPECT_EQ(again.time, first.time);
  EXPECT_EQ(FrameSum(again), FrameSum(first));
  EXPECT_EQ(reader->PacketsRead(), packets);
  EXPECT_EQ(reader->FileSeeks(), seeks);
  // Three frames on inside the same group of pictures (key frames every 12).
  ASSERT_TRUE(reader->Seek(1120));
  ASSERT_TRUE(reader->ReadFrame(sink, again, 0));
  EXPECT_EQ(again.time, 1120);
  EXPECT_EQ(reader->FileSeeks(), seeks);
  // Far back: a file seek.
  ASSERT_TRUE(reader->Seek(40));
  // The count has risen before a frame is read, so the file seek happens inside Seek itself.
  EXPECT_GT(reader->FileSeeks(), seeks);
}

TEST_F(VideoIndex, RotatedStreamOpensUpright) {
  std::string file = Fixtures() + "/rotated.mp4";
  LVideoIndex index;
  ASSERT_EQ(BuildVideoIndex(sink, U16(file).c_str(), index), 0);
  LFrameSourcePtr source = OpenIndexedFfmpegSource(U16(file).c_str(), index);
  ASSERT_FALSE(source->IsNull());
  // The stored picture is 64x48. The announced format and the delivered frame must both have the
  // sides swapped, as callers size their buffers by the format.
  EXPECT_EQ(source->format.image.width, 48);
  EXPECT_EQ(source->format.image.height, 64);
  LVideoFrame frame;
  ASSERT_TRUE(source->ReadFrame(sink, frame, 0));
  EXPECT_EQ(frame.buffer.width, 48);
  EXPECT_EQ(frame.buffer.height, 64);
}

TEST_F(VideoIndex, ClipOpeningUsesTheIndexFileOrNothing) {
  std::string folder = TempFolder();
  std::string media = folder + "/indexed.mp4";
  // Works on a copy, so the index made and deleted here does not belong to the shared fixture
  // file.
  std::system(("cp '" + Fixtures() + "/plain.mp4' '" + media + "'").c_str());
  LClipVideoRequest request;
  std::u16string path = U16(media);
  // The request keeps a bare pointer, so path has to live as long as the request is used.
  request.path = path.c_str();
  request.useIndex = true;
  std::u16string vidx = GetVideoIndexFileName(path.c_str());
  ASSERT_FALSE(vidx.empty());
  // Removes an index left by an earlier run, which would let the first open succeed.
  PlatformDeleteFile(vidx.c_str());
  // Without an index file the open does not build one. It returns a source object that reports
  // IsNull(), so the result can be asked directly.
  EXPECT_TRUE(OpenVideoSourceWithIndex(request)->IsNull());
  LVideoIndex index;
  ASSERT_EQ(BuildVideoIndex(sink, path.c_str(), index), 0);
  ASSERT_EQ(WriteVideoIndexFile(index, sink, vidx.c_str()), 0);
  LFrameSourcePtr source = OpenVideoSourceWithIndex(request);
  ASSERT_FALSE(source->IsNull());
  EXPECT_EQ(source->length, 3000);
  LVideoFrame frame;
  ASSERT_TRUE(source->Seek(2000));
  ASSERT_TRUE(source->ReadFrame(sink, frame, 0));
  EXPECT_EQ(frame.time, 2000);
  PlatformDeleteFile(vidx.c_str());
}

// The sink a job queue's worker hands the job: what it was shown, and a
// cancel answer set by the test.
class RecordingSink final : public LSilentProgressSink {
 public:
  bool IsCancelled() override { return cancel; }
  // Keeps each reported fraction, so a test can check the order and not just the last value.
  void SetProgress(double fraction) override { fractions.push_back(fraction); }
  // The job tests use this flag to tell a pass over the media from a read of the stored index.
  void SetDeterminate() override { determinate = true; }
  bool cancel = false;
  bool determinate = false;
  std::vector<double> fractions;
};

// Runs the job at once on the calling thread, without a queue. When it returns, the result is in
// job.index.
LJobResult RunJob(LVideoIndexJob& job, LProgressSink& sink) {
  LJobRun run{&sink, &job, nullptr, nullptr};
  return RunVideoIndexJob(run);
}

TEST_F(VideoIndex, IndexingJobBuildsOnceThenReadsTheStoredFile) {
  std::string media = TempFolder() + "/job.mp4";
  std::system(("cp '" + Fixtures() + "/plain.mp4' '" + media + "'").c_str());
  std::u16string path = U16(media);
  std::u16string vidx = GetVideoIndexFileName(path.c_str());
  ASSERT_FALSE(vidx.empty());
  // The first run must find no stored index, or it would read that and skip the build.
  PlatformDeleteFile(vidx.c_str());

  LVideoIndexJob first(path.c_str());
  RecordingSink building;
  ASSERT_EQ(RunJob(first, building), LJobResult::kDone);
  EXPECT_TRUE(building.determinate);
  ASSERT_FALSE(building.fractions.empty());
  // Progress may repeat a value but must not go back.
  EXPECT_TRUE(std::is_sorted(building.fractions.begin(), building.fractions.end()));
  EXPECT_EQ(first.index.durationMs, 3000);
  EXPECT_TRUE(IsVideoIndexFileInUse(vidx));

  // The second run reads the stored file: no pass over the media.
  LVideoIndexJob second(path.c_str());
  RecordingSink reading;
  ASSERT_EQ(RunJob(second, reading), LJobResult::kDone);
  EXPECT_FALSE(reading.determinate);
  ASSERT_EQ(second.index.entries.size(), first.index.entries.size());
  // Compares whole entries byte by byte, which covers every field at once. The sizes were asserted
  // equal above, so neither buffer is overrun.
  EXPECT_EQ(std::memcmp(second.index.entries.data(), first.index.entries.data(),
                        first.index.entries.size() * sizeof(LVideoIndexEntry)),
            0);

  // A damaged file is built again and replaced by a readable one.
  std::ofstream(U8(vidx), std::ios::binary | std::ios::trunc) << "lsdf damaged";
  LVideoIndexJob third(path.c_str());
  RecordingSink rebuilding;
  ASSERT_EQ(RunJob(third, rebuilding), LJobResult::kDone);
  // The damaged file exists, so this shows that the job judges its content and falls back to a
  // full build.
  EXPECT_TRUE(rebuilding.determinate);
  LVideoIndex stored;
  // Reads from disk into a fresh index, because third.index would look right even if the file had
  // not been replaced.
  EXPECT_EQ(ReadVideoIndexFile(stored, sink, vidx.c_str()), 0);
  EXPECT_EQ(stored.entries.size(), first.index.entries.size());
  PlatformDeleteFile(vidx.c_str());
}

TEST_F(VideoIndex, IndexingJobCancelledOrFailedLeavesNoFile) {
  std::string folder = TempFolder();
  std::string media = folder + "/cancelled.mp4";
  std::system(("cp '" + Fixtures() + "/plain.mp4' '" + media + "'").c_str());
  std::u16string path = U16(media);
  std::u16string vidx = GetVideoIndexFileName(path.c_str());
  PlatformDeleteFile(vidx.c_str());
  LVideoIndexJob cancelled(path.c_str());
  RecordingSink stop;
  // Set before the run, so the job meets the cancel the first time it asks.
  stop.cancel = true;
  EXPECT_EQ(RunJob(cancelled, stop), LJobResult::kCancelled);
  // access() returns 0 for an existing file, so a nonzero result means no index was left behind.
  EXPECT_NE(access(U8(vidx).c_str(), F_OK), 0);

  std::string text = folder + "/not-video.mp4";
  // The file exists and can be read but holds no video, so the job ends as failed, not as
  // cancelled.
  std::ofstream(text) << "no video here";
  std::u16string textPath = U16(text);
  LVideoIndexJob failed(textPath.c_str());
  RecordingSink quiet;
  EXPECT_EQ(RunJob(failed, quiet), LJobResult::kFailed);
  EXPECT_NE(access(U8(GetVideoIndexFileName(textPath.c_str())).c_str(), F_OK), 0);
}

}  // namespace
