// Audio CD TOC reading and ripping against the simulated drive.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ScratchFolder.h"
#include "audio/cd/CdDiscInfo.h"
#include "audio/cd/CdRip.h"
#include "audio/cd/CdToc.h"
#include "audio/files/AudioFileOpener.h"
#include "base/optical/OpticalDrive.h"
#include "base/threads/SilentProgressSink.h"
#include "platform/testing/SimulatedOpticalDrive.h"

namespace {

// Keeps every frame written.
class LRipTargetSink final : public LAudioSink {
 public:
  // Sets the format fields of the base sink; a rip is expected to adapt its output to them or
  // refuse the sink.
  LRipTargetSink(int32_t rate, uint8_t channelCount) {
    sampleRate = rate;
    channels = channelCount;
  }
  void Write(const float* buffer, int64_t frames) override {
    // The buffer is interleaved, so its length in floats is frames times channels, while
    // framesWritten counts frames alone.
    samples.insert(samples.end(), buffer, buffer + frames * channels);
    framesWritten += frames;
  }
  std::vector<float> samples;
};

// A sink that cancels once a number of frames arrived.
class LCancelAfterFrames final : public LSilentProgressSink {
 public:
  // With no sink set it never cancels. Otherwise it compares the sink's running count each time it
  // is polled, so the frames that arrive between two polls can carry the count past the limit.
  bool IsCancelled() override { return sink && sink->framesWritten >= frames; }
  LAudioSink* sink = nullptr;
  int64_t frames = 0;
};

// Installs a simulated drive as the process-wide drive set for each test. The set holds a pointer
// to a member of the fixture, so TearDown has to clear it before the fixture is destroyed.
class CdDriveTest : public ::testing::Test {
 protected:
  void SetUp() override { SetOpticalDriveSet(&drive); }
  void TearDown() override { SetOpticalDriveSet(nullptr); }

  LSimulatedOpticalDrive drive;
  LSilentProgressSink sink;
};

// Session 1: audio tracks 1-10, lead-out 200000; session 2: data track 11
// at 211400 with its own lead-out.
std::vector<uint8_t> EnhancedCdToc() {
  // Two length bytes, filled in once the descriptors are known, then the first and last session
  // numbers.
  std::vector<uint8_t> reply = {0, 0, 1, 2};
  using D = LSimulatedOpticalDrive;
  // Points 0xA0, 0xA1 and 0xA2 describe the session itself: its first track, last track and
  // lead-out. 0x10 marks audio entries, while 0x14 has the data bit set.
  D::AddFullTocDescriptor(&reply, 1, 0x10, 0xA0, 0);
  D::AddFullTocDescriptor(&reply, 1, 0x10, 0xA1, 0);
  D::AddFullTocDescriptor(&reply, 1, 0x10, 0xA2, 200000);
  // Tracks start 20000 sectors apart, so track 10 starts at 180000 and has exactly 20000 sectors
  // up to the lead-out.
  for (int t = 1; t <= 10; ++t) D::AddFullTocDescriptor(&reply, 1, 0x10, static_cast<uint8_t>(t), (t - 1) * 20000);
  D::AddFullTocDescriptor(&reply, 2, 0x54, 0xB0, 0);  // ADR 5: not a track descriptor
  D::AddFullTocDescriptor(&reply, 2, 0x14, 0xA0, 0);
  D::AddFullTocDescriptor(&reply, 2, 0x14, 0xA2, 250000);
  D::AddFullTocDescriptor(&reply, 2, 0x14, 11, 211400);
  D::FinishFullToc(&reply);
  return reply;
}

TEST_F(CdDriveTest, PlainTocGivesTracksAndTheLeadOut) {
  // The last address is the lead-out, so three addresses make two tracks.
  drive.plainToc = LSimulatedOpticalDrive::PlainTocReply({0, 15000, 30000});
  LOpticalDrive opened;
  ASSERT_EQ(opened.Open(&sink, 0), 0);
  LCdToc toc;
  ASSERT_EQ(ReadCdToc(&sink, &opened, &toc), 0);
  ASSERT_EQ(toc.count, 2);
  EXPECT_EQ(toc.entries[0].length, 15000);
  EXPECT_EQ(toc.entries[1].firstSector, 15000);
  EXPECT_EQ(toc.entries[1].length, 15000);
  // The entry after the last track holds the lead-out, which is why entries[count] can be read.
  EXPECT_EQ(toc.entries[2].firstSector, 30000);
  EXPECT_EQ(toc.entries[0].audio, 1);
}

TEST_F(CdDriveTest, FullTocEndsTheLastAudioTrackAtItsSessionsLeadOut) {
  drive.cdReadFeature = true;
  drive.fullToc = EnhancedCdToc();
  LCdDiscInfo info;
  info.drive = 0;
  LCdToc toc;
  ASSERT_EQ(ReadCdTocOfDrive(&sink, &info, &toc), 0);
  ASSERT_EQ(info.trackCount, 11);
  // Measured to the start of track 11 instead, the length would be 31400 and would take in the gap
  // between the sessions. 180000 + 20000 gives the lead-out.
  EXPECT_EQ(toc.entries[9].firstSector + toc.entries[9].length, 200000);
  EXPECT_EQ(toc.entries[10].firstSector, 211400);
  EXPECT_EQ(toc.entries[10].audio, 0);
  // The closing entry comes from the last session, here 250000, not from the first session's
  // 200000.
  EXPECT_EQ(toc.entries[11].firstSector, 250000);
  FillCdTrackEntries(&info, toc);
  ASSERT_EQ(info.entries.size(), 11u);
  EXPECT_EQ(std::u16string(info.entries[6].name), u"Track 07");
  // lastSector is inclusive: 180000 + 20000 - 1.
  EXPECT_EQ(info.entries[9].lastSector, 199999);
  // A CD plays 75 sectors a second, and the division drops the rest: 20000 / 75 gives 266 whole
  // seconds.
  EXPECT_EQ(info.entries[0].seconds, 20000 / 75);
}

TEST(CdTocReplies, CountsAreClampedAndPointZeroIsRefused) {
  // A drive that claims 2000 descriptors but sent 150: 99 tracks at most.
  std::vector<int32_t> addresses;
  for (int i = 0; i < 150; ++i) addresses.push_back(i * 100);
  std::vector<uint8_t> reply = LSimulatedOpticalDrive::PlainTocReply(addresses);
  // The length field is big-endian and leaves out its own two bytes: 0x3E82 is 16002, which is
  // 2000 descriptors of 8 bytes plus the two track number bytes.
  reply[0] = 0x3E;
  reply[1] = 0x82;
  LCdToc toc;
  ASSERT_EQ(ParseCdToc(0, reply.data(), static_cast<uint32_t>(reply.size()), &toc), 0);
  EXPECT_EQ(toc.count, 99);
  // After clamping, the hundredth address, 99 * 100, takes the place of the lead-out and ends
  // track 99.
  EXPECT_EQ(toc.entries[99].firstSector, 9900);

  // Only the header: no tracks.
  EXPECT_EQ(ParseCdToc(0, reply.data(), 4, &toc), 2);
  // The same toc held 99 tracks a moment ago, so a refused reply also has to clear the old count.
  EXPECT_EQ(toc.count, 0);

  // The first argument of ParseCdToc tells the reply formats apart: 0 for the plain TOC above, 2
  // for the full TOC built here.
  std::vector<uint8_t> full = {0, 0, 1, 1};
  LSimulatedOpticalDrive::AddFullTocDescriptor(&full, 1, 0x10, 0, 500);
  LSimulatedOpticalDrive::AddFullTocDescriptor(&full, 1, 0x10, 0xA2, 1000);
  LSimulatedOpticalDrive::FinishFullToc(&full);
  EXPECT_EQ(ParseCdToc(2, full.data(), static_cast<uint32_t>(full.size()), &toc), 2);
}

// Rips a track of `sectors` sectors at 1000 into a 16-bit WAV file through
// the ".cda" route and compares its data with the disc's bytes.
TEST_F(CdDriveTest, RippedTrackEqualsItsSectorsByteForByte) {
  // The track runs from sector 1000 up to the next track at 1200.
  const int32_t kSectors = 200;
  drive.plainToc = LSimulatedOpticalDrive::PlainTocReply({1000, 1000 + kSectors, 5000});
  ScratchFolder folder;
  std::string wav = folder.Native("track.wav");
  std::u16string cda = U16(drive.root + "/Track01.cda");
  ASSERT_EQ(RipCdaFileToWav(&sink, cda.c_str(), U16(wav).c_str()), 0);
  std::string bytes = ReadBytes(wav);
  size_t data = bytes.find("data");
  ASSERT_NE(data, std::string::npos);
  // Skips the chunk name and its four-byte size to reach the first sample.
  std::string samples = bytes.substr(data + 8);
  // The rip leaves out the last sector of a track, so 200 sectors give the data of 199.
  ASSERT_EQ(samples.size(), static_cast<size_t>(kSectors - 1) * LSimulatedOpticalDrive::kSectorBytes);
  std::vector<uint8_t> expected(samples.size());
  for (int32_t s = 0; s < kSectors - 1; ++s)
    LSimulatedOpticalDrive::SectorBytes(1000 + s, expected.data() + s * LSimulatedOpticalDrive::kSectorBytes);
  EXPECT_EQ(0, memcmp(samples.data(), expected.data(), expected.size()));
  // Reads must never overlap: each one has to finish before the next is sent.
  EXPECT_EQ(drive.mostReadsInFlight, 1);
}

TEST_F(CdDriveTest, TrackOfNSectorsGivesNMinusOneSectorsOfFrames) {
  // A track of one sector is the edge case: it rips successfully and writes no frames. With 100
  // sectors, 99 * 588 = 58212 frames arrive.
  for (int32_t sectors : {1, 2, 14, 41, 68, 100}) {
    drive.plainToc = LSimulatedOpticalDrive::PlainTocReply({0, sectors, sectors + 500});
    LRipTargetSink* memory = new LRipTargetSink(44100, 2);
    // Keeps the sink alive after the rip so that its frame count can still be read.
    LAudioSinkRef held(memory);
    // Only the sink is set; the defaults of the other fields pick the first track of this disc.
    LCdTrackRef ref;
    ref.sink = memory;
    ASSERT_EQ(RipCdTrack(&sink, ref), 0) << sectors;
    EXPECT_EQ(memory->framesWritten, static_cast<int64_t>(sectors - 1) * 588) << sectors;
  }
}

TEST_F(CdDriveTest, SinksOfOtherFormatsAreAdaptedOrRefused) {
  drive.plainToc = LSimulatedOpticalDrive::PlainTocReply({0, 101, 600});
  LRipTargetSink* mono = new LRipTargetSink(22050, 1);
  LAudioSinkRef monoHeld(mono);
  LCdTrackRef ref;
  ref.sink = mono;
  ASSERT_EQ(RipCdTrack(&sink, ref), 0);
  // 100 sectors hold 58800 frames at 44100 Hz, so half the rate gives about 29400. The margin
  // allows for the resampler's edges.
  EXPECT_NEAR(static_cast<double>(mono->framesWritten), 100 * 588 / 2.0, 16);

  LRipTargetSink* three = new LRipTargetSink(44100, 3);
  LAudioSinkRef threeHeld(three);
  LCdRipJob job;
  // PrepareCdRipJob takes a pointer to the reference, so it gets a copy and threeHeld keeps the
  // original sink.
  LAudioSinkRef target = threeHeld;
  PrepareCdRipJob(&job, 0, 0, 100, &target, u"Track 1");
  // Three channels cannot be adapted. Preparing the job only flags the sink as failed; the error
  // code comes from the rip itself.
  EXPECT_TRUE(target->flags & kAudioSinkFailed);
  EXPECT_EQ(RipCdSectors(&sink, &job), 2);
  ref.sink = three;
  EXPECT_EQ(RipCdTrack(&sink, ref), 2);
  EXPECT_EQ(three->framesWritten, 0);
}

TEST_F(CdDriveTest, SilentTestUnitReadyEndsTheRipWithTwoAfterAFlush) {
  drive.plainToc = LSimulatedOpticalDrive::PlainTocReply({0, 300, 600});
  drive.silentTestUnitReady = true;
  LRipTargetSink* memory = new LRipTargetSink(44100, 2);
  LAudioSinkRef held(memory);
  LCdRipJob job;
  // 299 is one less than the track's 300 sectors, the same rule that whole-track rips follow.
  PrepareCdRipJob(&job, 0, 0, 299, &held, u"Track 1");
  EXPECT_EQ(RipCdSectors(&sink, &job), 2);
  EXPECT_EQ(job.failed, 1);
  // Stops the test before back() could be called on an empty list.
  ASSERT_GE(drive.opcodes.size(), 3u);
  EXPECT_EQ(drive.opcodes.back(), 0x35);  // SYNCHRONIZE CACHE after the abandoned check
}

TEST_F(CdDriveTest, RemovedDiscFailsAndCancelDoesNotMarkTheJob) {
  drive.plainToc = LSimulatedOpticalDrive::PlainTocReply({0, 1000, 2000});
  drive.readsBeforeRemoval = 3;
  LRipTargetSink* memory = new LRipTargetSink(44100, 2);
  LAudioSinkRef held(memory);
  LCdRipJob job;
  PrepareCdRipJob(&job, 0, 0, 999, &held, u"Track 1");
  EXPECT_EQ(RipCdSectors(&sink, &job), 2);
  EXPECT_EQ(job.failed, 1);
  // The sectors read before the disc went away stay in the sink, so a failed rip leaves partial
  // audio behind.
  EXPECT_GT(memory->framesWritten, 0);
  EXPECT_LT(memory->framesWritten, 999 * 588);

  // A negative count turns the removal off, so the second rip can end only through the cancel or
  // the end of the track.
  drive.readsBeforeRemoval = -1;
  LRipTargetSink* second = new LRipTargetSink(44100, 2);
  LAudioSinkRef secondHeld(second);
  LCancelAfterFrames cancelling;
  cancelling.sink = second;
  cancelling.frames = 27 * 588;
  // The job is used again while its failed field is still 1 from the first rip; preparing it has
  // to reset that field.
  PrepareCdRipJob(&job, 0, 0, 999, &secondHeld, u"Track 1");
  // A cancel returns 1 and a failure returns 2, and only the failure marks the job.
  EXPECT_EQ(RipCdSectors(&cancelling, &job), 1);
  EXPECT_EQ(job.failed, 0);
  EXPECT_LT(second->framesWritten, 999 * 588);
}

TEST_F(CdDriveTest, DriveIndexesAndRootsFollowTheDriveSet) {
  drive.root = "/media/user/AUDIO CD";
  EXPECT_EQ(GetOpticalDriveIndex(u"/media/user/AUDIO CD/Track07.cda"), 0);
  // The drive's root is a plain text prefix of this path, so the match has to end at a path
  // separator.
  EXPECT_EQ(GetOpticalDriveIndex(u"/media/user/AUDIO CD 2/Track07.cda"), kNoOpticalDrive);
  EXPECT_EQ(GetOpticalDriveIndex(u"/home/user/Track07.cda"), kNoOpticalDrive);
  char16_t root[260];
  ASSERT_TRUE(GetOpticalDriveRoot(0, root));
  // The root comes back with a trailing slash, although the drive was set up without one.
  EXPECT_EQ(std::u16string(root), u"/media/user/AUDIO CD/");
  EXPECT_FALSE(GetOpticalDriveRoot(1, root));

  // A ".cda" path on no CD drive rips nothing.
  ScratchFolder folder;
  EXPECT_EQ(RipCdaFileToWav(&sink, u"/home/user/Track07.cda", folder.Path("x.wav").c_str()), 2);

  LOpticalDriveList list;
  ASSERT_EQ(ScanOpticalDrives(&sink, &list), 0);
  ASSERT_EQ(list.count, 1);
  EXPECT_EQ(std::u16string(list.drives[0].name), u"/media/user/AUDIO CD/");
  EXPECT_EQ(std::u16string(GetDiscTypeName(list.drives[0].discType)), u"CD-ROM or burnt CD-R");
  EXPECT_EQ(std::u16string(GetDiscTypeName(19)), u"No Disc");
  // A number that has no disc type gives an empty string, not a null pointer.
  EXPECT_EQ(std::u16string(GetDiscTypeName(20)), u"");
}

TEST_F(CdDriveTest, OpenerReadsACdaTrackThroughTheRipper) {
  // Track 2 runs from sector 100 to 160, which is 61 sectors, and 60 of them are served.
  drive.plainToc = LSimulatedOpticalDrive::PlainTocReply({0, 100, 161, 400});
  LAudioSourceRef stream;
  LAudioOpenContext context;
  context.progress = &sink;
  std::u16string cda = U16(drive.root + "/Track02.cda");
  ASSERT_EQ(OpenAudioFileSource(&stream, cda.c_str(), &context), 0);
  ASSERT_EQ(stream->GetLength(), 60 * 588);
  ASSERT_EQ(stream->channels, 2);
  ASSERT_EQ(stream->sampleRate, 44100);
  // Room for one sector: 588 stereo frames.
  std::vector<float> frames(2 * 588);
  stream->Read(frames.data(), 588);
  std::vector<uint8_t> sector(LSimulatedOpticalDrive::kSectorBytes);
  LSimulatedOpticalDrive::SectorBytes(100, sector.data());
  // Each sample is two bytes, low byte first. The cast to int16_t brings back the sign, so the
  // bytes FF FF become -1 / 32768.
  for (size_t i = 0; i < frames.size(); ++i)
    ASSERT_EQ(frames[i], static_cast<int16_t>(sector[2 * i] | sector[2 * i + 1] << 8) / 32768.0f) << i;
}

}  // namespace
