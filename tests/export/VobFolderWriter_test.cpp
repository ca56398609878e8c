// The own DVD VOB writer: packs, navigation packs and their units, audio
// packs, time codes and parts read back byte by byte from packets of known
// sizes; then a whole DVD export judged by ffprobe, an ffmpeg decode and
// dvdauthor.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "EncoderTestSupport.h"
#include "ExportHelpers.h"
#include "Ffprobe.h"
#include "FrontDoubles.h"
#include "ScratchFolder.h"
#include "export/front/FileExport.h"
#include "export/mux/EncodedFileWriter.h"
#include "export/mux/VobEncoderChoice.h"
#include "export/mux/VobFolderWriter.h"
#include "frame/VideoFrame.h"
#include "media/components/ComponentStore.h"

namespace {

// Feeds LVobFolderWriter packets of known size and time, then reads the 2048-byte packs back
// through big-endian helpers and compares them with values worked out by hand. A writer is driven
// in a fixed order: rate, optional unit table and split size, packets, Finish, then CommitParts,
// without which its files do not stay. Packs finds where each pack starts and its first stream id,
// and the tests index from there. The last tests go through the real encoders and need the outside
// tools installed.
uint32_t Be32(const std::string& b, size_t at) {
  auto u = [&](size_t i) { return uint32_t(uint8_t(b[at + i])); };
  return u(0) << 24 | u(1) << 16 | u(2) << 8 | u(3);
}
// Each byte goes through uint8_t first, because a plain char may be signed and 0xFF would
// otherwise widen to 0xFFFFFFFF.
uint32_t Be16(const std::string& b, size_t at) { return uint32_t(uint8_t(b[at])) << 8 | uint8_t(b[at + 1]); }

LExportSettings DvdSettings(bool pal) {
  LExportSettings s(kOutputDvd, nullptr);
  s.SetDefaults();
  s.vobPal = pal;
  // The first number in the mask is vobNumber and the second the part, so title 3 starts with
  // VTS_03_1.VOB.
  CopySettingsText(s.vobMask, u"VTS_%02d_%d.VOB");
  return s;
}

// A packet stamped in the given time base with recognisable bytes; video
// packets start with an MPEG-2 picture header of the given coding type.
struct LOwned {
  // packet.data points into this vector. The object must outlive the use of its packet, and the
  // packet in a copy would still point at the first object's bytes.
  std::vector<uint8_t> bytes;
  LStreamPacket packet;
  LOwned(int64_t pts, int64_t dts, int32_t num, int32_t den, size_t size, bool key, int32_t pictureType = 0) {
    bytes.assign(size, 0x5A);
    if (pictureType && size >= 6) {
      // After the start code come ten bits of temporal reference, then three bits of coding type,
      // which puts the type in bits 3 to 5 of the sixth byte. A P picture, type 2, gives 0x10.
      // Packets under six bytes have no room for this and stay plain filler.
      const uint8_t head[6] = {0, 0, 1, 0, 0, static_cast<uint8_t>(pictureType << 3)};
      std::copy(head, head + 6, bytes.begin());
    }
    packet.pts = pts;
    packet.dts = dts;
    packet.timeBaseNum = num;
    packet.timeBaseDen = den;
    packet.flags = key ? kStreamPacketKey : 0;
    packet.data = bytes.data();
    packet.size = static_cast<int64_t>(bytes.size());
  }
};

// What a pack holds: its first stream id after the pack header (0xBB for a
// navigation pack), PES lengths and the payload bytes of its first packet.
struct LPack {
  uint8_t stream;
  // Byte offset of the pack in the file, not its index; divide by kVobPackBytes to get the block
  // number within that file.
  size_t at;
};

std::vector<LPack> Packs(const std::string& file) {
  std::vector<LPack> packs;
  // The condition drops a trailing partial pack without a word, so callers check that the file
  // size is a multiple of the pack size.
  for (size_t at = 0; at + kVobPackBytes <= file.size(); at += kVobPackBytes) {
    EXPECT_EQ(Be32(file, at), 0x000001BAu) << "pack at " << at;
    // The pack header has 14 bytes, and the low three bits of the last one count the stuffing
    // bytes that follow. The stream id is then the fourth byte of the next start code.
    const size_t pes = at + 14 + (uint8_t(file[at + 13]) & 7);
    packs.push_back({uint8_t(file[pes + 3]), at});
  }
  return packs;
}

class VobFolderWriterTest : public ::testing::Test {
 protected:
  // The MPEG-2 and AC-3 encoders are the FFmpeg component's.
  void SetUp() override { InstallComponentStore(); }
  ScratchFolder folder_;
};

TEST_F(VobFolderWriterTest, EveryUnitStartsWithANavigationPackThatKnowsItsExtent) {
  LExportSettings s = DvdSettings(true);
  LVobFolderWriter writer(s, folder_.Path("title.vob").c_str());
  writer.SetVideoRate(1, 25);
  std::vector<LVobuRecord> table;
  writer.SetVobuTable(&table);
  // Two groups of pictures: a large key frame, then P and B pictures that
  // leave tails in shared packs; AC-3 frames of 768 bytes every 32 ms.
  const size_t sizes[] = {9000, 3000, 1200, 1300, 3100, 800};
  const int32_t types[] = {1, 2, 3, 3, 2, 3};
  int64_t audioPts = 0;
  for (int32_t gop = 0; gop < 2; ++gop)
    for (int32_t i = 0; i < 6; ++i) {
      // Pictures are numbered on through both groups. DTS runs one frame behind PTS, so the very
      // first DTS is -1 and only the start offset makes it positive.
      const int64_t n = gop * 6 + i;
      LOwned video(n, n - 1, 1, 25, sizes[i], i == 0, types[i]);
      ASSERT_TRUE(writer.WritePacket(video.packet, LVobFolderWriter::kVideoStream));
      // Sends the audio that is due by this picture's time. One AC-3 frame is 1536 samples, 32 ms
      // at 48 kHz, and 48 samples a millisecond turn the time into the 1/48000 base.
      for (; audioPts <= n * 40; audioPts += 32) {
        LOwned audio(audioPts * 48, audioPts * 48, 1, 48000, 768, true);
        ASSERT_TRUE(writer.WritePacket(audio.packet, LVobFolderWriter::kAudioStream));
      }
    }
  // The refusal must not spoil the writer: Finish and CommitParts still succeed afterwards.
  LOwned empty(0, 0, 1, 25, 0, false);
  EXPECT_FALSE(writer.WritePacket(empty.packet, LVobFolderWriter::kVideoStream)) << "a packet without data";
  ASSERT_TRUE(writer.Finish());
  ASSERT_TRUE(writer.CommitParts());

  const std::string file = ReadBytes(folder_.Native("VTS_01_1.VOB"));
  ASSERT_FALSE(file.empty());
  // ASSERT, because the pack walk below relies on whole packs.
  ASSERT_EQ(file.size() % kVobPackBytes, 0u) << "every pack 2048 bytes";
  const std::vector<LPack> packs = Packs(file);
  std::vector<size_t> navs;
  for (size_t i = 0; i < packs.size(); ++i)
    if (packs[i].stream == 0xBB) navs.push_back(i);
  ASSERT_EQ(navs.size(), 2u) << "one unit per key frame";
  EXPECT_EQ(navs[0], 0u);
  const int32_t offset = writer.StartOffset();
  // Integer division gives 20643 ticks of the 90 kHz clock, about 229 ms, which is added to the
  // picture times checked below.
  EXPECT_EQ(offset, 82575360 / 4000);
  for (size_t u = 0; u < navs.size(); ++u) {
    // The navigation pack has a fixed layout. The system header takes bytes 14 to 37, the PCI
    // packet starts at 38 and ends at 44 + 980 = 1024, and the DSI packet starts there and ends at
    // 1030 + 1018 = 2048, the end of the pack.
    const size_t nav = packs[navs[u]].at;
    // System header, PCI and DSI packets in place.
    EXPECT_EQ(Be32(file, nav + 14), 0x000001BBu);
    EXPECT_EQ(Be32(file, nav + 38), 0x000001BFu);
    EXPECT_EQ(Be16(file, nav + 42), 980u);
    EXPECT_EQ(Be32(file, nav + 1024), 0x000001BFu);
    EXPECT_EQ(Be16(file, nav + 1028), 1018u);
    // Both offsets point one byte past the packet header, over the byte that tells PCI from DSI,
    // so the fields below count from the start of the data proper.
    const size_t pci = nav + 45, dsi = nav + 1031;
    EXPECT_EQ(Be32(file, pci), navs[u]) << "block number";
    EXPECT_EQ(Be32(file, dsi + 4), navs[u]);
    // The last unit has no following navigation pack, so it runs to the end of the file.
    const size_t next = u + 1 < navs.size() ? navs[u + 1] : packs.size();
    EXPECT_EQ(Be32(file, dsi + 8), next - navs[u] - 1) << "packs after the navigation pack";
    // The next pack is the key frame's video, with PTS and DTS.
    const size_t first = packs[navs[u] + 1].at;
    // Starts behind the pack header and its stuffing. The loop then steps over whatever comes
    // before the video packet, 6 bytes plus the 16-bit length at a time.
    int32_t skip = 14 + (uint8_t(file[first + 13]) & 7);
    while (uint8_t(file[first + skip + 3]) != 0xE0) skip += 6 + int32_t(Be16(file, first + skip + 4));
    // The top two bits of this byte say that a PTS and a DTS are present.
    EXPECT_EQ(uint8_t(file[first + skip + 7]) & 0xC0, 0xC0) << "unit " << u;
    // Start and end of the unit: 6 frames of 40 ms from the key frame.
    EXPECT_EQ(Be32(file, pci + 12), uint32_t(u * 6 * 3600 + offset));
    // Unit 0 ends at 6 * 3600 + 20643 = 42243, exactly where unit 1 starts. One PAL frame is 3600
    // ticks.
    EXPECT_EQ(Be32(file, pci + 16), uint32_t((u + 1) * 6 * 3600 + offset));
    // The reference pictures (I, P, P) end inside the unit, in order.
    uint32_t last = 0;
    for (int32_t r = 0; r < 3; ++r) {
      // Ends are counted in packs from the navigation pack, so the largest allowed value is the
      // number of packs after it.
      const uint32_t end = Be32(file, dsi + 12 + 4 * r);
      EXPECT_GT(end, last) << "unit " << u << " reference " << r;
      EXPECT_LE(end, next - navs[u] - 1);
      last = end;
    }
    // Both units hold 12 * 3600 + 20643 = 63843. That is known only after the last picture, so
    // unit 0 has to be filled in after it was laid out.
    EXPECT_EQ(Be32(file, dsi + 48), uint32_t(12 * 3600 + offset)) << "the VOB's video end, patched";
    // The links checked here are unit numbers counted from 1 under a set top bit, not pack
    // numbers: unit 0 names 2 as its next.
    EXPECT_EQ(Be32(file, dsi + 234 + 80), 0x80000000u | uint32_t(u + 2)) << "next unit";
    // Unit 0 has nothing before it and carries 0xBFFFFFFF instead of a number.
    EXPECT_EQ(Be32(file, dsi + 234 + 84), u == 0 ? 0xBFFFFFFFu : 0x80000000u | uint32_t(u)) << "previous unit";
    // Last byte of the time code: 0x40 flags the PAL rate and the rest counts frames, so unit 1,
    // which starts at frame 6, gives 0x46.
    EXPECT_EQ(uint8_t(file[dsi + 31]), 0x40 | (u == 0 ? 0 : 6)) << "PAL time code frames";
    // The unit table agrees with the navigation pack.
    ASSERT_EQ(table.size(), navs.size());
    const LVobuRecord& record = table[u];
    EXPECT_TRUE(record.valid);
    EXPECT_EQ(record.navSector, int64_t(navs[u]));
    EXPECT_EQ(record.navPosition, int64_t(nav));
    EXPECT_EQ(record.vobPart, 1);
    // Position of the pack that holds the video, in bytes, while navSector counts packs.
    EXPECT_EQ(record.firstVideoPosition, int64_t(first));
    EXPECT_EQ(record.firstPts, int64_t(u * 6 * 3600 + offset));
    // For unit 0 the term u * 6 - 1 wraps around in size_t, and adding the offset wraps it back to
    // 20643 - 3600 = 17043.
    EXPECT_EQ(record.firstDts, int64_t((u * 6 - 1) * 3600 + offset));
    EXPECT_EQ(record.lastPts, int64_t((u + 1) * 6 * 3600 + offset));
    for (int32_t r = 0; r < 3; ++r) EXPECT_EQ(uint32_t(record.referenceEnds[r]), Be32(file, dsi + 12 + 4 * r));
    EXPECT_GT(record.firstAudioSector, 0);
    EXPECT_EQ(packs[navs[u] + size_t(record.firstAudioSector)].stream, 0xBD);
    // No pack between the navigation pack and the recorded one may hold audio, otherwise the
    // record would not name the first.
    for (int32_t k = 1; k < record.firstAudioSector; ++k) EXPECT_NE(packs[navs[u] + size_t(k)].stream, 0xBD);
  }
  // Audio packs: the first carries the buffer size and 2012 bytes, later
  // ones 2015; the access unit pointer finds a frame start.
  int32_t audioPacks = 0;
  for (const LPack& p : packs) {
    if (p.stream != 0xBD) continue;
    const size_t pes = p.at + 14 + (uint8_t(file[p.at + 13]) & 7);
    const uint32_t headerLength = uint8_t(file[pes + 8]);
    // Four bytes stand between the PES header and the AC-3 data: the substream id, the number of
    // frames starting here and a two-byte pointer. In the first pack that leaves 2048 - 14 - 9 - 9
    // - 4 = 2012 bytes.
    const size_t payload = pes + 9 + headerLength + 4;
    const size_t length = pes + 6 + Be16(file, pes + 4) - payload;
    if (audioPacks == 0) {
      EXPECT_EQ(headerLength, 9u);
      EXPECT_EQ(length, 2012u);
    } else if (pes + 6 + Be16(file, pes + 4) == p.at + kVobPackBytes) {
      EXPECT_EQ(length, 2015u) << "audio pack " << audioPacks;
    }
    EXPECT_EQ(uint8_t(file[payload - 4]), 0x80);
    const uint32_t frames = uint8_t(file[payload - 3]);
    const uint32_t pointer = Be16(file, payload - 2);
    // Position of this pack's first byte in the whole AC-3 stream: 0, then 2012, then 4027. It
    // holds only while the packs before it are full.
    const int32_t start = audioPacks * 2015 + (audioPacks ? -3 : 0);
    // Counts the multiples of 768 inside the pack by rounding both ends up. Pack 1 covers 2012 to
    // 4026: 4794 / 768 = 6 less 2779 / 768 = 3 gives 3 frames, at 2304, 3072 and 3840.
    const int32_t startingFrames = (start + int32_t(length) + 767) / 768 - (start + 767) / 768;
    EXPECT_EQ(int32_t(frames), startingFrames) << "pack " << audioPacks;
    if (frames) {
      // The pointer counts from 1. In pack 1 the first frame starts 2304 - 2012 = 292 bytes in, so
      // the pointer is 293.
      EXPECT_EQ((start + int32_t(pointer) - 1) % 768, 0) << "the first frame starting in pack " << audioPacks;
      EXPECT_EQ(uint8_t(file[pes + 7]) & 0x80, 0x80) << "stamped";
    } else {
      // Any 768 bytes in a row contain a frame start, so only a pack with less audio than that can
      // get here.
      EXPECT_EQ(pointer, 0u);
      EXPECT_EQ(uint8_t(file[pes + 7]) & 0x80, 0) << "nothing to stamp";
    }
    ++audioPacks;
  }
  // Guards against a loop that found no audio packs and so checked nothing.
  EXPECT_GE(audioPacks, 3);
}

// At 25 frames a second 90000 frames make 3600 s, one full hour. The 1678 frames of the third case
// are 67 s and 3 frames: 00:01:07 and 0x43, where 0x40 is the PAL flag. NTSC codes carry 0xC0
// instead.
TEST(VobTimeCodes, NtscCountsDropFrameHoursAndPalWholeOnes) {
  struct Case {
    int64_t frames;
    bool ntsc;
    uint8_t expected[4];
  } cases[] = {
      {107892, true, {0x01, 0x00, 0x00, 0xC0 | 0x12}},
      {90000, false, {0x01, 0x00, 0x00, 0x40}},
      {1500 + 25 * 7 + 3, false, {0x00, 0x01, 0x07, 0x43}},
      {0, true, {0x00, 0x00, 0x00, 0xC0}},
  };
  for (const Case& c : cases) {
    uint8_t code[4];
    VobTimeCode(c.frames, c.ntsc, code);
    EXPECT_EQ(std::vector<uint8_t>(code, code + 4), std::vector<uint8_t>(c.expected, c.expected + 4)) << c.frames;
  }
}

TEST_F(VobFolderWriterTest, PartsSplitAtUnitsAndANameThatCannotNumberThemKeepsOneFile) {
  // Both masks write into the same folder, so the listing after the loop shows the files of both
  // runs.
  for (const char16_t* mask : {u"VTS_%02d_%d.VOB", u"SAME.VOB"}) {
    LExportSettings s = DvdSettings(false);
    CopySettingsText(s.vobMask, mask);
    s.vobNumber = 3;
    LVobFolderWriter writer(s, folder_.Path("x.vob").c_str());
    writer.SetVideoRate(1001, 30000);
    // The limit is 40960 bytes, while ten pictures of 6000 bytes make 60000. Each unit is over it
    // alone, and as a split waits for the next key frame, each unit gets its own part.
    writer.SetSplitBytes(20 * kVobPackBytes);
    std::vector<LVobuRecord> table;
    writer.SetVobuTable(&table);
    for (int64_t n = 0; n < 30; ++n) {
      LOwned video(n, n, 1001, 30000, 6000, n % 10 == 0, n % 10 == 0 ? 1 : 2);
      ASSERT_TRUE(writer.WritePacket(video.packet, LVobFolderWriter::kVideoStream));
    }
    ASSERT_TRUE(writer.Finish());
    ASSERT_TRUE(writer.CommitParts());
    ASSERT_EQ(table.size(), 3u);
    for (size_t u = 0; u < table.size(); ++u) {
      const bool numbered = mask[0] == u'V';
      EXPECT_EQ(table[u].vobPart, numbered ? u + 1 : 1) << "unit " << u;
      // navPosition counts from the start of the part's own file. It is 0 for each unit in the
      // numbered run, but only for the first one when all three share a file.
      EXPECT_EQ(table[u].navPosition == 0, numbered || u == 0) << "unit " << u;
    }
  }
  std::vector<std::string> names = FolderNames(folder_.Native());
  EXPECT_EQ(names, (std::vector<std::string>{"SAME.VOB", "VTS_03_1.VOB", "VTS_03_2.VOB", "VTS_03_3.VOB"}))
      << "every unit passes the split size";
  for (const std::string& name : names) {
    const std::string file = ReadBytes(folder_.Native(name));
    ASSERT_EQ(file.size() % kVobPackBytes, 0u);
    EXPECT_EQ(Packs(file).front().stream, 0xBB) << name << " begins with a navigation pack";
  }
  // Block numbers go on across the parts: the second part's first
  // navigation pack is numbered after the first part's packs.
  const std::string first = ReadBytes(folder_.Native("VTS_03_1.VOB"));
  const std::string second = ReadBytes(folder_.Native("VTS_03_2.VOB"));
  // Byte 45 is the block number in the PCI packet of the pack that opens the second part.
  EXPECT_EQ(Be32(second, 45), first.size() / kVobPackBytes);
  EXPECT_EQ(uint8_t(first[1031 + 31]) & 0xC0, 0xC0) << "NTSC rate flag";
}

TEST_F(VobFolderWriterTest, RefusedNamesAndUnfinishedWritersLeaveNoFiles) {
  LExportSettings s = DvdSettings(true);
  // A mask that leads out of the folder is refused at the first packet, and Finish then fails too.
  CopySettingsText(s.vobMask, u"../%d.VOB");
  {
    LVobFolderWriter writer(s, folder_.Path("x.vob").c_str());
    LOwned video(0, 0, 1, 25, 100, true, 1);
    EXPECT_FALSE(writer.WritePacket(video.packet, LVobFolderWriter::kVideoStream));
    EXPECT_FALSE(writer.Finish());
  }
  CopySettingsText(s.vobMask, u"%d.VOB");
  {
    LVobFolderWriter writer(s, folder_.Path("x.vob").c_str());
    LOwned video(0, 0, 1, 25, 100, true, 1);
    EXPECT_TRUE(writer.WritePacket(video.packet, LVobFolderWriter::kVideoStream));
    EXPECT_TRUE(writer.Finish());
    // Never committed: the new file goes with the writer.
  }
  // Checked after both blocks have closed, because the uncommitted file is removed when its writer
  // is destroyed. A successful Finish alone does not keep it.
  EXPECT_TRUE(FolderNames(folder_.Native()).empty());
}

TEST_F(VobFolderWriterTest, TheDvdEncodersOpenAtDvdSizes) {
  LExportSettings s = DvdSettings(false);
  s.vobWideScreen = true;
  LFileOutput unused;
  LEncodedFileWriter writer(s, &unused, nullptr, folder_.Path("t.vob").c_str());
  ASSERT_EQ(writer.Kind(), kContainerVob);
  // The size passed in is only a wish: OpenVideo writes the size it really uses back into picture.
  LImageFormat picture(kPixelI420, 320, 240);
  ASSERT_EQ(writer.OpenVideo(&picture), LVobFolderWriter::kVideoStream);
  EXPECT_EQ(picture.width, 720);
  EXPECT_EQ(picture.height, 480);
  // The sample aspect is compared crosswise to stay in whole numbers. For 16:9 at 720x480 it is
  // 32:27, and 32 * 9 * 720 = 27 * 16 * 480 = 207360.
  EXPECT_EQ(picture.aspectNum * 9 * 720, picture.aspectDen * 16 * 480) << "16:9";
  EXPECT_NEAR(writer.settings.frameRate, 30000.0 / 1001.0, 1e-9);
  EXPECT_EQ(writer.OpenAudio(48000, 2, 96), LVobFolderWriter::kAudioStream);
}

// A moving gradient in I420 at 25 fps.
class LGradientSource : public LFrameSource {
 public:
  LGradientSource(int32_t w, int32_t h, int32_t count) : count_(count) {
    format.image.Set(kPixelI420, w, h);
    format.frameRate = 25.0;
    // Milliseconds, at 40 ms a frame.
    length = count * 40;
  }
  bool ReadFrame(LProgressSink& sink, LVideoFrame& frame, uint32_t) override {
    if (sink.IsCancelled() || next_ >= count_) return false;
    MakeTestFrame(&frame, format.image.width, format.image.height, next_ * 40, next_);
    ++next_;
    return true;
  }
  // Reports success without moving, so the frames can be read through only once.
  bool Seek(int64_t) override { return true; }

 private:
  int32_t count_;
  int32_t next_ = 0;
};

TEST_F(VobFolderWriterTest, ADvdExportIsAProgramStreamThatFfmpegAndDvdauthorRead) {
  LExportSettings s = DvdSettings(false);
  s.vobWideScreen = true;
  s.vobAudioBitrate = 192;
  LExportContext context;
  LTestProgress progress;
  SetPath(context.outputPath, folder_.Path("title.vob"));
  // 75 frames of 40 ms make three seconds, the same as the sound below. Size, frame rate and
  // sample rate all differ from what a DVD takes, so the export has to convert each of them.
  context.videoSource.Attach(new LGradientSource(320, 240, 75));
  context.audioSource = LAudioSourceRef(new LTestAudioSource(44100, 2, 44100 * 3, 0.25f));
  context.settings = s;
  ASSERT_EQ(ExportToFile(progress, context), 0) << std::string(context.errorText, context.errorText + 60);
  ASSERT_EQ(FolderNames(folder_.Native()), (std::vector<std::string>{"VTS_01_1.VOB"})) << "nothing beside it";
  const std::string vob = folder_.Native("VTS_01_1.VOB");
  const std::string bytes = ReadBytes(vob);
  ASSERT_EQ(bytes.size() % kVobPackBytes, 0u);
  EXPECT_EQ(RunFfprobe("-show_entries format=format_name -of default=nw=1:nk=1", vob), "mpeg\n");
  // FFmpeg lists the navigation packs as a data stream of their own.
  std::vector<std::string> codecs;
  std::string line;
  for (char c : RunFfprobe("-show_entries stream=codec_name -of default=nw=1:nk=1", vob)) {
    if (c != '\n') line += c;
    else codecs.push_back(std::move(line)), line.clear();
  }
  // Sorted so that the order in which ffprobe lists the streams does not matter.
  std::sort(codecs.begin(), codecs.end());
  EXPECT_EQ(codecs, (std::vector<std::string>{"ac3", "dvd_nav_packet", "mpeg2video"}));
  size_t navs = 0;
  for (const LPack& p : Packs(bytes)) navs += p.stream == 0xBB;
  const std::string keys = RunFfprobe("-select_streams v -show_entries packet=flags -of csv=p=0", vob);
  // ffprobe marks key packets with a K among their flags, so counting that letter counts the key
  // frames.
  EXPECT_EQ(navs, size_t(std::count(keys.begin(), keys.end(), 'K'))) << "a navigation pack per key frame";
  EXPECT_EQ(RunFfprobe("-count_packets -select_streams d -show_entries stream=nb_read_packets -of csv=p=0", vob),
            std::to_string(navs) + "\n")
      << "FFmpeg reads every navigation pack";
  EXPECT_EQ(RunFfprobe("-select_streams v -show_entries stream=width,height,r_frame_rate,display_aspect_ratio "
                       "-of default=nw=1:nk=1",
                       vob),
            "720\n480\n16:9\n30000/1001\n");
  // Three seconds of pictures and sound decode without a complaint.
  EXPECT_EQ(RunShell("ffmpeg -v error -i '" + vob + "' -f null - 2>&1"), "");
  const std::string counts =
      RunFfprobe("-count_frames -select_streams v -show_entries stream=nb_read_frames -of csv=p=0", vob);
  // Three seconds at 30000/1001 are 89.9 frames, although the source has only 75, so pictures must
  // be repeated. The tolerance allows for rounding at the ends.
  EXPECT_NEAR(std::atoi(counts.c_str()), 90, 2) << counts;
  const std::string audio = RunFfprobe("-select_streams a -show_entries stream=sample_rate,channels,bit_rate "
                                       "-of default=nw=1:nk=1",
                                       vob);
  EXPECT_EQ(audio, "48000\n2\n192000\n");
  // A navigation pack leads, one per group of 18 pictures.
  EXPECT_EQ(uint8_t(bytes[17]), 0xBB);
  // dvdauthor takes the stream apart into a title set of its own.
  const std::string dvd = folder_.Native("dvd");
  // AUTHORED is printed only if dvdauthor exits with 0, which brings its exit status into the
  // text. Its error stream is merged in so that the searches for ERR: and WARN: can see it.
  const std::string authored = RunShell("dvdauthor -o '" + dvd + "' -t '" + vob + "' 2>&1 && echo AUTHORED");
  EXPECT_NE(authored.find("AUTHORED"), std::string::npos) << authored;
  EXPECT_EQ(authored.find("ERR:"), std::string::npos) << authored;
  EXPECT_EQ(authored.find("WARN:"), std::string::npos) << authored;
}

}  // namespace
