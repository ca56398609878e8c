// Lossless export: the copy rules and messages, the piece plan, the key
// frame search and the writer, judged by ffmpeg: the copied frames decode
// to the same pictures as ffmpeg's own stream copy of the range, decode
// times rise strictly, and the whole file decodes without an error line.
// Also the capture ring buffer's flush.
#include <fcntl.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "EncoderTestSupport.h"
#include "Ffprobe.h"
#include "FrontDoubles.h"
#include "ScratchFolder.h"
#include "Utf.h"
#include "export/lossless/LosslessPieces.h"
#include "export/lossless/LosslessPlan.h"
#include "export/lossless/LosslessRules.h"
#include "export/lossless/LosslessWriter.h"
#include "export/lossless/RingFileBuffer.h"
#include "export/settings/ExportSettings.h"
#include "export/settings/OutputType.h"
#include "media/open/ContainerOpen.h"
#include "platform/File.h"
#include "export/front/VideoFitting.h"
#include "frame/DisplayAspectNode.h"
#include "frame/VideoFormat.h"

namespace {

// Without the environment variable the data folder is looked up relative to the working directory.
std::string Source(const char* name) {
  const char* root = std::getenv("RODUVIDO_TEST_DATA");
  return std::string(root ? root : "testdata") + "/lossless/" + name;
}

LExportSettings Settings(LOutputType type, int32_t videoCodec) {
  LExportSettings s;
  s.outputType = type;
  s.videoCodec = videoCodec;
  s.audioCodec = 86018;  // AAC
  return s;
}

// Each row pairs output settings with the codec kind of the source; a null want means the stream
// may be copied. A container that can hold the codec but is set to another one gives a hint on the
// setting, while MPEG output is refused for either codec with the format message. For AVI the two
// AVI type fields matter, not videoCodec.
TEST(LosslessRules, OutputFormatsTakeTheStreamOrSayWhy) {
  struct Case {
    LOutputType type;
    int32_t codec, aviType, aviFfmpegType, kind;
    const char16_t* want;
  } cases[] = {
      {kOutputMov, 28, 0, 0, kLosslessCodecH264, nullptr},
      {kOutputMkv, 28, 0, 0, kLosslessCodecH264, nullptr},
      {kOutputMp4, 13, 0, 0, kLosslessCodecH264, kLosslessH264Hint},
      {kOutputMpeg, 28, 0, 0, kLosslessCodecH264, kLosslessFormatMessage},
      {kOutputAvi, 0, 0, 2, kLosslessCodecH264, nullptr},
      {kOutputAvi, 0, 0, 0, kLosslessCodecH264, kLosslessH264Hint},
      {kOutputAvi, 0, 0, 0, kLosslessCodecMpeg4, nullptr},
      {kOutputMp4, 28, 0, 0, kLosslessCodecMpeg4, kLosslessMpeg4Hint},
      {kOutputMkv, 13, 0, 0, kLosslessCodecMpeg4Mf, nullptr},
      {kOutputMpeg, 13, 0, 0, kLosslessCodecMpeg4, kLosslessFormatMessage},
  };
  for (const Case& c : cases) {
    LExportSettings s = Settings(c.type, c.codec);
    s.aviType = c.aviType;
    s.aviFfmpegType = c.aviFfmpegType;
    const char16_t* got = LosslessOutputProblem(s, c.kind);
    // Null is mapped to an empty text on both sides, so "no problem" can be compared like any
    // message, without reading through a null pointer.
    EXPECT_EQ(got ? std::u16string(got) : u"", c.want ? std::u16string(c.want) : u"") << c.type << " " << c.kind;
  }
}

TEST(LosslessRules, CopyablePrivateDataDependsOnTheContainer) {
  // An avcC record: version, three profile and level bytes, the length size, one SPS of 4 bytes
  // (67 64 00 1F), then one PPS of 2 bytes (68 EE). The low two bits of 0xFF hold the length size
  // minus one: 3, so 4 bytes.
  const uint8_t avcC[] = {1, 0x64, 0, 0x1F, 0xFF, 0xE1, 0, 4, 0x67, 0x64, 0, 0x1F, 1, 0, 2, 0x68, 0xEE};
  uint8_t twoByte[sizeof avcC];
  memcpy(twoByte, avcC, sizeof avcC);
  // The low two bits are now 1, which declares two-byte NAL lengths. Such a stream is refused for
  // copying even though the rest of the record is unchanged.
  twoByte[4] = 0xFD;
  const uint8_t annexB[] = {0, 0, 0, 1, 0x67, 0x64, 0, 0x1F};
  EXPECT_TRUE(IsCopyableH264Private(avcC, sizeof avcC, u".MP4"));
  EXPECT_FALSE(IsCopyableH264Private(twoByte, sizeof twoByte, u".mp4"));
  // The accepted form turns round with the container: MP4 takes the avcC record, and AVI takes
  // parameter sets with start codes. Each refuses what the other needs. The case of the extension
  // does not matter.
  EXPECT_FALSE(IsCopyableH264Private(annexB, sizeof annexB, u".mkv"));
  EXPECT_TRUE(IsCopyableH264Private(annexB, sizeof annexB, u".avi"));
  EXPECT_FALSE(IsCopyableH264Private(avcC, sizeof avcC, u".avi"));
  EXPECT_TRUE(IsImageSequenceExtension(u".ISQ"));
  EXPECT_FALSE(IsLosslessSourceExtension(u".isq"));
  EXPECT_TRUE(IsLosslessSourceExtension(u".Mov"));

  LPacketBuffer sets;
  uint64_t spsBytes = 0;
  ASSERT_TRUE(AvcConfigToLengthPrefixed(avcC, sizeof avcC, &sets, &spsBytes));
  const uint8_t want[] = {0, 0, 0, 4, 0x67, 0x64, 0, 0x1F, 0, 0, 0, 2, 0x68, 0xEE};
  ASSERT_EQ(sets.length, sizeof want);
  EXPECT_EQ(memcmp(sets.bytes, want, sizeof want), 0);
  // The SPS share counts its length prefix as well: 4 + 4 = 8 of the 14 bytes. The PPS with its
  // prefix takes the other 6.
  EXPECT_EQ(spsBytes, 8u);
  // A set whose length runs past the record.
  EXPECT_FALSE(AvcConfigToLengthPrefixed(avcC, sizeof avcC - 1, &sets, &spsBytes));

  const uint8_t stream[] = {0, 0, 0, 1, 0x65, 0xAA, 0, 0, 1, 0x41, 0xBB, 0xCC};
  // The output can be longer than the input, because a three-byte start code becomes a four-byte
  // length. Here 12 bytes grow to 13: units of 2 and 3 bytes, each behind a four-byte length.
  uint8_t out[2 * sizeof stream];
  int64_t n = RewriteAnnexBToLengthPrefixed(stream, sizeof stream, out);
  const uint8_t prefixed[] = {0, 0, 0, 2, 0x65, 0xAA, 0, 0, 0, 3, 0x41, 0xBB, 0xCC};
  ASSERT_EQ(n, static_cast<int64_t>(sizeof prefixed));
  EXPECT_EQ(memcmp(out, prefixed, sizeof prefixed), 0);
}

TEST(LosslessRules, PacketTimesScaleWithoutOverflow) {
  // The arguments are stamp, time base numerator and denominator: 900 * 1 / 90000 s is 10 ms.
  EXPECT_EQ(PacketTimeMs(900, 1, 90000), 10);
  // INT64_MIN is the mark for "no usable time". It is returned for a zero denominator and, in the
  // last check, for a result that does not fit into 64 bits.
  EXPECT_EQ(PacketTimeMs(1, 1, 0), INT64_MIN);
  // A raw stamp x 1000 would overflow; the checked rescale does not.
  EXPECT_EQ(PacketTimeMs(INT64_MAX / 10, 1, 1000000), 922337203685478);
  EXPECT_EQ(PacketTimeMs(INT64_MAX / 2, 1000, 1), INT64_MIN);
}

TEST(LosslessPieces, KeyFramesGapsAndShare) {
  // One clip from 300 ms of its file placed at 0, the next key frame at
  // 1000 ms: 0.7 s are encoded, then the copy starts at the key frame.
  std::vector<LLosslessCopyRange> ranges = {{0, 3700, 300, 4000}};
  // The range holds sequence start and end, then file start and end. The distance of 700 ms is
  // added to both starts, giving {700, 3700, 1000, 4000}, so sequence and file stay in step.
  MoveRangesToKeyFrames(&ranges, {700});
  ASSERT_EQ(ranges.size(), 1u);
  std::vector<LLosslessPiece> pieces;
  ASSERT_TRUE(BuildLosslessPieces(ranges, u"/a.mp4", 0, 3700, &pieces));
  ASSERT_EQ(pieces.size(), 2u);
  // The two kinds of piece count in different times: an encoded gap gives sequence times, 0 to
  // 700, while a copy gives times in its file, 1000 to 4000.
  EXPECT_FALSE(pieces[0].isCopy);
  EXPECT_EQ(pieces[0].start, 0);
  EXPECT_EQ(pieces[0].end, 700);
  EXPECT_TRUE(pieces[1].isCopy);
  EXPECT_EQ(pieces[1].start, 1000);
  EXPECT_EQ(pieces[1].end, 4000);
  EXPECT_EQ(std::u16string(pieces[1].path), u"/a.mp4");

  // A key frame at the in point: one copy piece.
  std::vector<LLosslessCopyRange> whole = {{0, 3000, 1000, 4000}};
  // Distance 0 means the in point is itself a key frame. The range stays as it is, and no gap
  // needs encoding before it.
  MoveRangesToKeyFrames(&whole, {0});
  ASSERT_TRUE(BuildLosslessPieces(whole, u"/a.mp4", 0, 3000, &pieces));
  ASSERT_EQ(pieces.size(), 1u);
  EXPECT_TRUE(pieces[0].isCopy);

  // A 1 s fade-in blocks the first second: the range starts after it and
  // the first second becomes a gap.
  std::vector<LLosslessCopyRange> faded = {{1000, 3000, 1000, 3000}};
  ASSERT_TRUE(BuildLosslessPieces(faded, u"/a.mp4", 0, 3000, &pieces));
  ASSERT_EQ(pieces.size(), 2u);
  EXPECT_FALSE(pieces[0].isCopy);
  EXPECT_EQ(pieces[0].end, 1000);

  // No key frame after the start, or none left before the end: dropped.
  std::vector<LLosslessCopyRange> lost = {{0, 500, 0, 500}, {500, 900, 600, 1000}};
  // The first range has no key frame to move to. The second is 400 ms long and would have to move
  // by 400 ms, which leaves nothing to copy.
  MoveRangesToKeyFrames(&lost, {-1, 400});
  EXPECT_TRUE(lost.empty());

  // Half of the sequence: the automatic try gives up, the asked-for one goes on.
  std::vector<LLosslessCopyRange> half = {{0, 5000, 0, 5000}};
  // The range covers 5000 of 10000 ms. The last argument says whether the user asked for lossless
  // export; if so, this share is accepted where the automatic choice declines.
  EXPECT_FALSE(LosslessShareReached(half, 10000, false));
  EXPECT_TRUE(LosslessShareReached(half, 10000, true));
}

// Readers fall back on FFmpeg, whose libraries the component store finds.
class LosslessSources : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { InstallComponentStore(); }
};

TEST_F(LosslessSources, KeyFrameSearchFindsTheNextKeyFrameOfTheFile) {
  LTestProgress progress;
  std::u16string path = U16(Source("lossless_h264.mp4"));
  int64_t distance = -1;
  ASSERT_EQ(FindKeyFrameAtOrAfter(progress, path.c_str(), 300, &distance), 0);
  // The distance counts from the time asked for, not from the start of the file: 1000 - 300 = 700.
  // It is the value MoveRangesToKeyFrames expects.
  EXPECT_EQ(distance, 700);
  distance = -1;
  ASSERT_EQ(FindKeyFrameAtOrAfter(progress, path.c_str(), 2000, &distance), 0);
  EXPECT_EQ(distance, 0);
  distance = -1;
  ASSERT_EQ(FindKeyFrameAtOrAfter(progress, path.c_str(), 5500, &distance), 0);
  // Finding no key frame is not an error: the call returns 0 and only the distance of -1 tells. A
  // file that cannot be opened returns 2 instead.
  EXPECT_EQ(distance, -1);  // the last key frame lies at 5 s
  EXPECT_EQ(FindKeyFrameAtOrAfter(progress, u"/no/such/file.mp4", 10, &distance), 2);
}

// The decoded pictures' hashes, in order.
std::vector<std::string> FrameHashes(const std::string& file) {
  // The framemd5 muxer decodes the video and prints one line per picture, with the hash as the
  // last comma-separated field. Lines starting with # are its header and are skipped.
  std::string text = RunShell("ffmpeg -nostdin -v error -i '" + file + "' -map 0:v -f framemd5 -");
  std::vector<std::string> hashes;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.empty() || line[0] == '#') continue;
    hashes.push_back(line.substr(line.rfind(',') + 1));
  }
  return hashes;
}

std::vector<double> DecodeTimes(const std::string& file) {
  // Times are taken in the order of the packets in the file, since that is the order to be
  // checked. Packets without a decode time print N/A and are left out.
  std::string text = RunShell("ffprobe -v error -select_streams v -show_entries packet=dts_time -of csv=p=0 '" +
                              file + "'");
  std::vector<double> times;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line))
    if (!line.empty() && line != "N/A") times.push_back(std::atof(line.c_str()));
  return times;
}

struct WriterCase {
  const char* source;
  const char* output;
  LOutputType type;
};

class LosslessWriterJudged : public ::testing::TestWithParam<WriterCase> {
 protected:
  // FFmpeg reads the AVI sources.
  static void SetUpTestSuite() { InstallComponentStore(); }
};

TEST_P(LosslessWriterJudged, CopiedFramesMatchFfmpegsCopyAndTheFilePlays) {
  EncoderProgramsHere programs;
  ScratchFolder scratch;
  const WriterCase& c = GetParam();
  std::string source = Source(c.source);
  std::string output = scratch.Native(c.output);
  LLosslessWriteJob job;
  job.settings = Settings(c.type, 28);
  job.settings.frameRate = 25.0;
  std::u16string out16 = U16(output);
  job.outputPath = out16.c_str();
  // The job describes the stream to be copied: codec, profile and level. The encoded gap has to
  // play in the same track as the copied packets, so keep these in line with the source file.
  job.codecKind = kLosslessCodecH264;
  job.profile = 100;
  job.level = 31;
  // This source supplies the pictures for the gaps that are encoded. The copy pieces name their
  // file through their own path.
  job.video = OpenContainerVideoSource(U16(source).c_str(), true);
  ASSERT_FALSE(job.video->IsNull());
  // The sequence shows the file from 300 ms to 4 s: 0.7 s encoded, then
  // the copy from the key frame at 1 s.
  std::vector<LLosslessCopyRange> ranges = {{0, 3700, 300, 4000}};
  MoveRangesToKeyFrames(&ranges, {700});
  std::u16string source16 = U16(source);
  ASSERT_TRUE(BuildLosslessPieces(ranges, source16.c_str(), 0, 3700, &job.pieces));
  // The gap is sequence time: here the file's own 300 .. 1000 ms.
  job.pieces[0].start = 300;
  job.pieces[0].end = 1000;
  LTestProgress progress;
  ASSERT_EQ(WriteLosslessExport(progress, job), 0) << (progress.errors.empty() ? "" : U8(progress.errors[0]));

  std::string reference = scratch.Native(std::string("reference") + (c.type == kOutputMkv ? ".mkv" : ".mp4"));
  // With -ss before -i and stream copy, ffmpeg starts at the key frame at 1 s. Three seconds at 25
  // per second are the 75 frames expected below.
  RunShell("ffmpeg -nostdin -v error -y -ss 1 -i '" + source + "' -t 3 -map 0:v -c copy '" + reference + "'");
  std::vector<std::string> ours = FrameHashes(output), copied = FrameHashes(reference);
  ASSERT_EQ(copied.size(), 75u);
  ASSERT_GE(ours.size(), copied.size());
  // The output starts with the encoded gap, whose pictures differ from the source after encoding.
  // Only the last 75 frames, the copied ones, can match hash for hash.
  std::vector<std::string> tail(ours.end() - static_cast<long>(copied.size()), ours.end());
  EXPECT_EQ(tail, copied);
  // The gap of 0.7 s holds 17.5 frames at 25 per second. The lower bound of 15 leaves room for how
  // its edges are rounded.
  EXPECT_GE(ours.size() - copied.size(), 15u);  // the gap's frames decode too

  std::vector<double> dts = DecodeTimes(output);
  ASSERT_FALSE(dts.empty());
  // The critical place is the seam: encoded and copied packets have separate timelines, and
  // reordered frames can make them overlap there. Equal times fail too, as the comparison is
  // strict.
  for (size_t i = 1; i < dts.size(); ++i) EXPECT_LT(dts[i - 1], dts[i]) << i;
  EXPECT_EQ(RunShell("ffmpeg -nostdin -v error -i '" + output + "' -f null -"), "");
}

INSTANTIATE_TEST_SUITE_P(Containers, LosslessWriterJudged,
                         ::testing::Values(WriterCase{"lossless_h264.mp4", "out.mkv", kOutputMkv},
                                           WriterCase{"lossless_h264.mp4", "out.mp4", kOutputMp4},
                                           WriterCase{"lossless_h264.mp4", "out.mov", kOutputMov},
                                           WriterCase{"lossless_h264.avi", "out.mp4", kOutputMp4}));

TEST_F(LosslessSources, AviOutputNeedsAnAviSource) {
  ScratchFolder scratch;
  LLosslessWriteJob job;
  job.settings = Settings(kOutputAvi, 28);
  std::u16string out = scratch.Path("out.avi");
  job.outputPath = out.c_str();
  job.codecKind = kLosslessCodecH264;
  std::u16string source = U16(Source("lossless_h264.mp4"));
  std::vector<LLosslessCopyRange> ranges = {{0, 1000, 0, 1000}};
  // One range covers the whole sequence, so there is only a copy piece and no gap. That is why the
  // job needs no video source, and the container of the source is the reason for the refusal.
  ASSERT_TRUE(BuildLosslessPieces(ranges, source.c_str(), 0, 1000, &job.pieces));
  LTestProgress progress;
  EXPECT_EQ(WriteLosslessExport(progress, job), 2);
  ASSERT_EQ(progress.errors.size(), 1u);
  EXPECT_EQ(progress.errors[0], kLosslessAviMessage);
  // Another codec is never written.
  job.codecKind = 20;
  EXPECT_EQ(WriteLosslessExport(progress, job), 2);
}

TEST_F(LosslessSources, RotatedSourceSwapsTheSize) {
  EncoderProgramsHere programs;
  ScratchFolder scratch;
  LLosslessWriteJob job;
  job.settings = Settings(kOutputMp4, 28);
  std::string output = scratch.Native("turned.mp4");
  std::u16string out = U16(output);
  job.outputPath = out.c_str();
  job.codecKind = kLosslessCodecH264;
  job.profile = 100;
  job.level = 31;
  std::u16string source = U16(Source("lossless_rotated.mp4"));
  // The sequence shows the picture upright (240 x 320); its gap is turned
  // back to the stream's coded size before it is encoded.
  LFrameSourcePtr upright = OpenContainerVideoSource(source.c_str(), true);
  ASSERT_FALSE(upright->IsNull());
  LVideoFormat shown;
  shown.image = LImageFormat(kPixelI420, 240, 320);
  shown.frameRate = 25.0;
  // The picture is turned by 90 degrees and then fitted to the format of the sequence. The writer
  // receives upright frames, although the stream it copies is stored lying down.
  job.video = FitVideoSourceToFormat(WrapRotation(upright, 90), shown, true, false);
  std::vector<LLosslessCopyRange> ranges = {{500, 2500, 1000, 3000}};
  ASSERT_TRUE(BuildLosslessPieces(ranges, source.c_str(), 0, 2500, &job.pieces));
  // The copy begins at 500 ms in the sequence, so the first half second becomes an encoded gap.
  // Both kinds of piece must agree on size and rotation.
  ASSERT_EQ(job.pieces.size(), 2u);
  LTestProgress progress;
  ASSERT_EQ(WriteLosslessExport(progress, job), 0);
  std::string streams = RunShell("ffprobe -v error -show_streams -select_streams v '" + output + "'");
  EXPECT_NE(streams.find("rotation="), std::string::npos) << streams;
  // The stored size remains the coded 320 x 240, and the turn is carried as rotation data on the
  // stream. Copied packets cannot be turned without being encoded again.
  EXPECT_NE(streams.find("width=320\nheight=240"), std::string::npos) << streams;
  EXPECT_EQ(RunShell("ffmpeg -nostdin -v error -i '" + output + "' -f null -"), "");
}

TEST(RingFileBuffer, FlushWritesBothPiecesAndAShortWriteClosesForGood) {
  ScratchFolder scratch;
  std::vector<uint8_t> bytes(1000);
  // The pattern repeats every 256 bytes, and bytes 900 and 0 differ (156 and 0), so writing the
  // two pieces in the wrong order would be noticed.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7);
  LRingFileBuffer ring;
  ring.capacity = ring.bufferSize = 1000;
  ring.buffer = bytes.data();
  // The write offset lies behind the read offset, so the waiting data wraps round: 100 bytes from
  // 900 to the end, then 100 from the start, 200 in all.
  ring.readOffset = 900;
  ring.writeOffset = 100;
  ring.file = PlatformCreateFile(scratch.Path("capture.bin").c_str(), kFileAccessWrite, 0, kFileCreateAlways);
  ASSERT_NE(ring.file, kInvalidFileHandle);
  ASSERT_TRUE(ring.Flush());
  // Flushing moves the read offset up to the write offset. Equal offsets mean that nothing waits,
  // so the second flush succeeds without writing.
  EXPECT_EQ(ring.readOffset, 100u);
  EXPECT_EQ(ring.totalWritten, 200u);
  EXPECT_TRUE(ring.Flush());  // nothing waiting
  PlatformCloseFile(ring.file);
  std::string written = ReadBytes(scratch.Native("capture.bin"));
  std::string want(bytes.begin() + 900, bytes.end());
  want.append(bytes.begin(), bytes.begin() + 100);
  EXPECT_EQ(written, want);

  LRingFileBuffer full;
  full.capacity = full.bufferSize = 1000;
  full.buffer = bytes.data();
  full.writeOffset = 10;
  // On Linux every write to /dev/full fails as if the disk were full, while opening it works.
  full.file = PlatformCreateFile(u"/dev/full", kFileAccessWrite, 0, kFileOpenExisting);
  if (full.file == kInvalidFileHandle) GTEST_SKIP() << "no /dev/full";
  EXPECT_FALSE(full.Flush());
  // The ring closes its file itself after the failed write, so the test must not close it again.
  // From then on each flush fails at once and totalWritten stays 0.
  EXPECT_EQ(full.file, kInvalidFileHandle);
  EXPECT_FALSE(full.Flush());
  EXPECT_EQ(full.totalWritten, 0u);
}

}  // namespace
