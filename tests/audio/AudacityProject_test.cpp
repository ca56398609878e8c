// Audacity project import: tracks summed, blocks placed through whole
// milliseconds, block paths kept inside the project's data folder, the
// bound on blocks, and cancelling.
#include "audio/files/AudacityProject.h"

#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "AudioCacheTestSupport.h"
#include "AudioTestSupport.h"
#include "base/threads/SilentProgressSink.h"

namespace {

// An Audacity block file: little-endian 16-bit samples after the tag.
std::string BlockFile(const std::vector<int16_t>& samples) {
  // The header is 4 bytes of magic, five 4-byte words and a 20-byte tag, 44 in all, which is the
  // data offset in the first word. The others are the data size in bytes, the encoding (3 is
  // 16-bit linear), the rate and the channel count.
  std::string b = "dns.";
  for (uint32_t w : {44u, static_cast<uint32_t>(samples.size() * 2), 3u, 44100u, 1u}) PutLE(b, w, 4);
  return b + "AudacityBlockFile112" + Int16Bytes(samples);
}

// Counts how often the importer asks about cancelling and can cancel at a chosen ask; it also
// remembers the last progress mode set.
class LRecordingProgress : public LSilentProgressSink {
 public:
  // The count rises even when cancelling is off, which lets one run measure the asks for another.
  // With cancelAt 3, the first two asks answer false and the third and later ones true.
  bool IsCancelled() override { return ++asks >= cancelAt && cancelAt > 0; }
  void SetIndeterminate() override { determinate = false; }
  void SetDeterminate() override { determinate = true; }
  int asks = 0;
  int cancelAt = -1;
  bool determinate = true;
};

class AudacityProjectTest : public AudioCacheTest {
 protected:
  void Put(const std::string& relative, const std::string& bytes) {
    std::string path = scratch.Native(relative);
    // Creates each parent folder below the scratch root in turn. The result of mkdir is ignored
    // because several files share folders that already exist.
    for (size_t at = path.find('/', scratch.Native("").size()); at != std::string::npos; at = path.find('/', at + 1))
      mkdir(path.substr(0, at).c_str(), 0755);
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  // A project whose tracks each list their blocks as {start, filename}.
  void Project(const std::string& projname, const std::vector<std::vector<std::pair<int64_t, std::string>>>& tracks,
               const std::string& rate = "44100.0") {
    // The projname attribute names the data folder next to song.aup, so tests must put their block
    // files under p/ plus that name.
    std::string xml = "<?xml version=\"1.0\"?>\n<project projname=\"" + projname + "\">\n";
    for (const auto& track : tracks) {
      xml += "<wavetrack rate=\"" + rate + "\"><waveclip><sequence>\n";
      for (const auto& [start, name] : track)
        xml += "<waveblock start=\"" + std::to_string(start) + "\"><simpleblockfile filename=\"" + name +
               "\"/></waveblock>\n";
      xml += "</sequence></waveclip></wavetrack>\n";
    }
    // Each call overwrites the same song.aup, so a test can switch projects between opens while
    // the block files stay in place.
    Put("p/song.aup", xml + "</project>\n");
  }
  // Opens whatever Project or Put last wrote. A null progress is replaced by a silent sink, and
  // maxBlocks lets a test lower the bound.
  int32_t Open(LAudioSourceRef* out, LProgressSink* progress = nullptr, int32_t maxBlocks = kAudacityMaxBlocks) {
    LSilentProgressSink silent;
    return OpenAudacityProjectSource(out, progress ? progress : &silent, scratch.Path("p/song.aup").c_str(),
                                     maxBlocks);
  }
};

TEST_F(AudacityProjectTest, TwoTracksSumIntoOneChannel) {
  Put("p/song_data/e00/d00/e0000001.au", BlockFile(std::vector<int16_t>(100, 8192)));
  Put("p/song_data/e00/d00/e0000002.au", BlockFile(std::vector<int16_t>(50, 4096)));
  Project("song_data", {{{0, "e0000001.au"}}, {{0, "e0000002.au"}}});
  LAudioSourceRef stream;
  ASSERT_EQ(Open(&stream), 0);
  EXPECT_EQ(stream->channels, 1);
  EXPECT_EQ(stream->sampleRate, 44100);
  std::vector<float> v = ReadToEnd(stream.get());
  ASSERT_EQ(v.size(), 100u);
  // 8192 / 32768 is 0.25 and 4096 / 32768 is 0.125, which sum to 0.375. The second track ends
  // after 50 frames, so frame 99 holds the first track alone.
  EXPECT_FLOAT_EQ(v[0], 0.375f);
  EXPECT_FLOAT_EQ(v[99], 0.25f);
}

TEST_F(AudacityProjectTest, BlocksLandAtTheirWholeMillisecond) {
  // The folders come from the file name: e0a01c gives e0a and then d01.
  Put("p/song_data/e0a/d01/e0a01c.au", BlockFile(std::vector<int16_t>(10, 8192)));
  Project("song_data", {{{262144, "e0a01c.au"}}});
  LAudioSourceRef stream;
  ASSERT_EQ(Open(&stream), 0);
  // 262144 is 5944.3 ms: the block starts 14 frames early.
  EXPECT_EQ(stream->GetLength(), 262130 + 10);
  // Reads one frame on each side of the block's start. 5944 ms is frame 262130.4, cut to 262130,
  // so frame 262129 is still the silent gap.
  stream->Seek(262129);
  float two[2];
  stream->Read(two, 2);
  EXPECT_EQ(two[0], 0.0f);
  EXPECT_FLOAT_EQ(two[1], 0.25f);
}

// Inserting pushes audio back and does not mix or overwrite it. The first block's frames 441 to
// 881 move to 882 to 1322, so the total is 882 + 441 = 1323 frames.
TEST_F(AudacityProjectTest, ABlockInsideEarlierAudioGoesAheadOfIt) {
  Put("p/d/e00/d00/e0000001.au", BlockFile(std::vector<int16_t>(882, 8192)));
  Put("p/d/e00/d00/e0000002.au", BlockFile(std::vector<int16_t>(441, -8192)));
  // The second lands at 10 ms (frame 441), splitting the first.
  Project("d", {{{0, "e0000001.au"}, {441, "e0000002.au"}}});
  LAudioSourceRef stream;
  ASSERT_EQ(Open(&stream), 0);
  std::vector<float> v = ReadToEnd(stream.get());
  ASSERT_EQ(v.size(), 882u + 441u);
  EXPECT_FLOAT_EQ(v[882], 0.25f);
  EXPECT_FLOAT_EQ(v[1322], 0.25f);
  EXPECT_FLOAT_EQ(v[440], 0.25f);
  EXPECT_FLOAT_EQ(v[441], -0.25f);
  EXPECT_FLOAT_EQ(v[881], -0.25f);
}

TEST(AudacityBlockPath, NamesStayInsideTheDataFolder) {
  // One row of the path table. Names shaped like e0a01c choose their own subfolders, while block,
  // eff and e1 fall back to e00/d00. Parent references, separators in the file name and an empty
  // projname are refused.
  struct Case {
    const char16_t* project;
    const char16_t* projname;
    const char16_t* filename;
    const char16_t* path;  // empty: refused
  };
  for (const Case& c : {
           Case{u"/p/song.aup", u"song_data", u"e0a01c.au", u"/p/song_data/e0a/d01/e0a01c.au"},
           Case{u"/p/song.aup", u"song_data", u"block.au", u"/p/song_data/e00/d00/block.au"},
           Case{u"/song.aup", u"d", u"eff.au", u"/d/e00/d00/eff.au"},
           Case{u"song.aup", u"d", u"e1.au", u"d/e00/d00/e1.au"},
           Case{u"/p/song.aup", u"..", u"e0000001.au", u""},
           Case{u"/p/song.aup", u"../elsewhere", u"e0000001.au", u""},
           Case{u"/p/song.aup", u"song_data", u"../../etc/passwd", u""},
           Case{u"/p/song.aup", u"song_data", u"a\\b.au", u""},
           Case{u"/p/song.aup", u"song_data", u"..", u""},
           Case{u"/p/song.aup", u"", u"e0000001.au", u""},
       }) {
    char16_t out[260];
    // The return value and the buffer must agree: a refused name returns false and also leaves an
    // empty string in out.
    EXPECT_EQ(AudacityBlockPath(c.project, c.projname, c.filename, out), c.path[0] != 0);
    EXPECT_EQ(std::u16string(out), std::u16string(c.path));
  }
}

TEST_F(AudacityProjectTest, RefusedNamesBoundedBlocksAndCancelling) {
  Put("p/song_data/e00/d00/e0000001.au", BlockFile(std::vector<int16_t>(100, 8192)));
  // This file really exists at the place the bad folder name leads to, so the zero length below
  // shows a refusal and not just a missing file.
  Put("outside/e00/d00/e0000001.au", BlockFile(std::vector<int16_t>(100, 8192)));
  // A folder name leading out of the project's folder reads nothing.
  Project("../outside", {{{0, "e0000001.au"}}});
  LAudioSourceRef stream;
  ASSERT_EQ(Open(&stream), 0);
  EXPECT_EQ(stream->GetLength(), 0);
  // Three blocks of which two may be placed.
  Project("song_data", {{{0, "e0000001.au"}, {4410, "e0000001.au"}, {8820, "e0000001.au"}}});
  // The blocks at 0 and 4410 use up the bound of two and the one at 8820 is dropped. The open
  // still succeeds with what was placed, ending at 4410 + 100.
  ASSERT_EQ(Open(&stream, nullptr, 2), 0);
  EXPECT_EQ(stream->GetLength(), 4410 + 100);
  // Cancelling at the second block: nothing, and the progress determinate
  // again. The asks of one block are counted first.
  Project("song_data", {{{0, "e0000001.au"}}});
  LRecordingProgress counting;
  ASSERT_EQ(Open(&stream, &counting), 0);
  Project("song_data", {{{0, "e0000001.au"}, {4410, "e0000001.au"}}});
  LRecordingProgress progress;
  // One ask more than the single-block import needed, so the first block goes through and the
  // cancel falls in the second.
  progress.cancelAt = counting.asks + 1;
  EXPECT_EQ(Open(&stream, &progress), 1);
  // The stream still held the one-block project from the counting run; a cancelled open must
  // replace it with the silent source.
  EXPECT_EQ(stream.get(), GetSilentAudioSource());
  EXPECT_TRUE(progress.determinate);
  // Not a project at all.
  Put("p/song.aup", "<notaproject/>");
  // An unknown root element gives status 0 with the silent source, unlike a cancel, which returns
  // 1.
  ASSERT_EQ(Open(&stream), 0);
  EXPECT_EQ(stream.get(), GetSilentAudioSource());
}

}  // namespace
