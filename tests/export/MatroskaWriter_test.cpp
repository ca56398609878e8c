// The own Matroska writer: packets straight into the writer (held-back
// audio, clusters, block sizes, durations) and a whole export judged by
// mkvmerge, mkvinfo and ffprobe.
#include <gtest/gtest.h>

#include "EncoderTestSupport.h"
#include "ExportHelpers.h"
#include "Ffprobe.h"
#include "FrontDoubles.h"
#include "ScratchFolder.h"
#include "export/front/FileExport.h"
#include "export/encoders/CodecTransformEncoder.h"
#include "export/mux/EncoderChoice.h"
#include "export/mux/MatroskaWriter.h"

namespace {

// The overrides follow SetDefaults so that they stand. WebM keeps its default codecs here, and a
// test that needs others sets them itself. With frame rate change and resizing off, the expected
// frame counts and sizes follow from the test source.
LExportSettings MkvSettings(LOutputType type = kOutputMkv) {
  LExportSettings s(type, nullptr);
  s.SetDefaults();
  if (type == kOutputMkv) {
    s.videoCodec = kCodecH264;
    s.audioCodec = kCodecAac;
  }
  s.changeFrameRate = false;
  s.resize = false;
  return s;
}

// A packet of n bytes stamped in milliseconds.
struct LMsPacket {
  // packet.data points into this vector, so the object must outlive the use of its packet, and
  // assigning new bytes means setting data and size again. A copy of the struct would still point
  // into the original's bytes.
  std::vector<uint8_t> bytes;
  LStreamPacket packet;
  LMsPacket(int64_t ms, size_t n, bool key, uint8_t fill = 0x55) : bytes(n, fill) {
    packet.pts = packet.dts = ms;
    packet.timeBaseNum = 1;
    packet.timeBaseDen = 1000;
    packet.flags = key ? kStreamPacketKey : 0;
    packet.data = bytes.data();
    packet.size = static_cast<int64_t>(n);
  }
};

class MatroskaWriterTest : public ::testing::Test {
 protected:
  // Standard error is merged into the result so that the tests' search for "Error" sees messages
  // from either stream.
  std::string Info(const std::string& file) { return RunShell("mkvinfo -v '" + file + "' 2>&1"); }
  ScratchFolder folder_;
};

TEST_F(MatroskaWriterTest, ClustersHeldAudioAndTheDurationOfTheLatestBlock) {
  std::string file = folder_.Native("p.mkv");
  {
    // The inner scope destroys the writer and the output before the tools open the file. Finish
    // completes the Matroska data first, then Commit completes the output.
    LFileOutput output;
    ASSERT_TRUE(output.Open(U16(file).c_str()));
    LMatroskaWriter writer(MkvSettings(), &output);
    // The writer hands out track indexes from 0, and WritePacket takes them as its second
    // argument. mkvinfo counts from 1, so video is track 1 and audio track 2 in its text. A second
    // audio track is refused with -1.
    ASSERT_EQ(writer.AddVideoTrack(320, 240, 25.0), 0);
    ASSERT_EQ(writer.AddAudioTrack(48000, 2), 1);
    ASSERT_EQ(writer.AddAudioTrack(48000, 2), -1);
    // An AVC record as codec private: stored as it is.
    const uint8_t record[] = {1, 0x4D, 0x40, 0x1E, 0xFF, 0xE1, 0, 4, 0x67, 0x4D, 0x40, 0x1E, 1, 0, 2, 0x68, 0xEE};
    writer.SetVideoCodecPrivate(record, sizeof record);
    const uint8_t asc[2] = {0x11, 0x90};
    writer.SetAudioCodecPrivate(asc, 2);
    ASSERT_TRUE(writer.Begin());
    // The packet's bytes live until the end of this statement, so a packet that is held back
    // cannot rely on its data pointer later.
    ASSERT_TRUE(writer.WritePacket(LMsPacket(0, 100, true, 0xA1).packet, 1)) << "held until the video";
    // Key frames come once a second, at i = 0, 25, 50 and so on, which puts one at 5 s and one at
    // 10 s, where new clusters are expected. Frame 150 has 0x200000 bytes, more than a 3-byte EBML
    // size can express (2097150), so its block needs a wider size field.
    for (int i = 0; i < 300; ++i) {  // 12 s at 25 fps
      ASSERT_TRUE(writer.WritePacket(LMsPacket(i * 40, i == 150 ? 0x200000 : 64, i % 25 == 0).packet, 0));
    }
    // The last video frame is at 299 * 40 = 11960 ms, so this audio block at 11980 ms is the
    // latest and sets the duration. The expected 11.98 s is its start time, with nothing added for
    // its own length.
    ASSERT_TRUE(writer.WritePacket(LMsPacket(11980, 100, true).packet, 1));
    ASSERT_TRUE(writer.Finish());
    ASSERT_TRUE(output.Commit());
  }
  std::string info = Info(file);
  EXPECT_NE(info.find("Default duration: 00:00:00.040000000"), std::string::npos) << info;
  EXPECT_NE(info.find("Cluster timestamp: 00:00:00.000000000"), std::string::npos) << info;
  EXPECT_NE(info.find("Cluster timestamp: 00:00:05.000000000"), std::string::npos);
  EXPECT_NE(info.find("Cluster timestamp: 00:00:10.000000000"), std::string::npos);
  EXPECT_NE(info.find("Duration: 00:00:11.980000000"), std::string::npos);
  EXPECT_EQ(info.find("Error"), std::string::npos) << info;
  // The held audio block comes first, before the first video block.
  size_t audio = info.find("Simple block: key, track number 2"), video = info.find("Simple block: key, track number 1");
  EXPECT_LT(audio, video);
  std::string json = RunShell("mkvmerge -J '" + file + "'");
  EXPECT_NE(json.find("\"codec_id\": \"V_MPEG4/ISO/AVC\""), std::string::npos) << json;
  EXPECT_NE(json.find("\"codec_id\": \"A_AAC\""), std::string::npos);
  EXPECT_NE(json.find("\"codec_private_data\": \"014d401effe10004674d401e01000268ee\""), std::string::npos) << json;
}

TEST_F(MatroskaWriterTest, AnnexBVideoGetsARecordAndLengthsAndAWideGapANewCluster) {
  std::string file = folder_.Native("b.mkv");
  {
    LFileOutput output;
    ASSERT_TRUE(output.Open(U16(file).c_str()));
    LMatroskaWriter writer(MkvSettings(), &output);
    ASSERT_EQ(writer.AddVideoTrack(320, 240, 25.0), 0);
    ASSERT_TRUE(writer.Begin());
    // No codec private is set in this test, so the writer has to build the record from the first
    // packet: an SPS of 5 bytes, a PPS of 3 and a slice of 4. Start codes of both 4 and 3 bytes
    // are used.
    std::vector<uint8_t> key = {0, 0, 0, 1, 0x67, 0x4D, 0x40, 0x1E, 0xAA, 0, 0, 1, 0x68, 0xEE, 0x3C,
                                0, 0, 1, 0x65, 0x88, 0x84, 0x21};
    // Assigning to bytes may move the vector's storage, so data and size are set again afterwards.
    LMsPacket first(0, 0, true);
    first.bytes = key;
    first.packet.data = first.bytes.data();
    first.packet.size = static_cast<int64_t>(key.size());
    ASSERT_TRUE(writer.WritePacket(first.packet, 0));
    // 4.9 s then 40 s: the second gap passes what 16 bits of ms hold.
    LMsPacket later(4900, 0, false), far(44900, 0, false);
    for (LMsPacket* p : {&later, &far}) {
      p->bytes = {0, 0, 1, 0x41, 0x9A, 0x22};
      p->packet.data = p->bytes.data();
      p->packet.size = 6;
      ASSERT_TRUE(writer.WritePacket(p->packet, 0));
    }
    ASSERT_TRUE(writer.Finish());
    ASSERT_TRUE(output.Commit());
  }
  std::string json = RunShell("mkvmerge -J '" + file + "'");
  EXPECT_NE(json.find("\"codec_private_data\": \"014d401effe10005674d401eaa01000368ee3c\""), std::string::npos)
      << json;
  // Every unit with a 4-byte length: SPS, PPS, slice of the key frame.
  std::string frames = RunShell("ffprobe -v error -select_streams v -show_packets -show_data '" + file +
                                "' | grep -c '^00000000: 0000 0005 674d'");
  // The pattern is the length 00 00 00 05 followed by the start of the SPS, anchored to the first
  // row of a packet's dump. Of the three packets only the key frame begins that way; the others
  // begin with their slice.
  EXPECT_EQ(frames, "1\n");
  std::string info = Info(file);
  EXPECT_NE(info.find("Cluster timestamp: 00:00:44.900000000"), std::string::npos) << info;
  EXPECT_EQ(info.find("Error"), std::string::npos) << info;
}

TEST_F(MatroskaWriterTest, AnH264AacExportGoesThroughTheOwnWriter) {
  EncoderProgramsHere programs;
  LTestProgress progress;
  EXPECT_TRUE(UsesMatroskaWriter(MkvSettings()));
  LExportSettings webmAac = MkvSettings(kOutputWebm);
  webmAac.audioCodec = kCodecAac;
  EXPECT_FALSE(UsesMatroskaWriter(webmAac)) << "WebM carries Vorbis only";
  LExportContext context;
  std::string file = folder_.Native("e.mkv");
  SetPath(context.outputPath, U16(file));
  // 50 frames at 25 fps and 96000 samples at 48000 Hz both last 2 s, so neither track runs past
  // the other.
  context.videoSource.Attach(new LTestFrameSource(320, 240, 25.0, 50, 2000, kPixelI420));
  context.audioSource = LAudioSourceRef(new LTestAudioSource(48000, 2, 96000, 0.25f));
  context.settings = MkvSettings();
  ASSERT_EQ(ExportToFile(progress, context), 0) << std::string(context.errorText, context.errorText + 60);
  std::string json = RunShell("mkvmerge -J '" + file + "'");
  EXPECT_NE(json.find("\"muxing_application\": \"QVX App \""), std::string::npos) << json;
  EXPECT_EQ(RunFfprobe("-select_streams v -count_packets -show_entries stream=codec_name,nb_read_packets "
                       "-of default=nw=1:nk=1",
                       file),
            "h264\n50\n");
  EXPECT_EQ(RunFfprobe("-select_streams a -show_entries stream=codec_name -of csv=p=0", file), "aac\n");
  // Decodes the whole file and discards the frames; with messages limited to errors, an empty
  // result means that the decoder had no complaint.
  EXPECT_EQ(RunShell("ffmpeg -v error -i '" + file + "' -f null - 2>&1"), "");
}

// Both codecs run on a source with odd dimensions, and 321 x 241 is expected to come out as 322 x
// 242, rounded up to even numbers. In the codec private, 02 is the number of laced headers less
// one, and 1e is the 30 bytes of the Vorbis identification header.
TEST_F(MatroskaWriterTest, WebmExportsAreVp8OrVp9WithVorbisThroughTheOwnWriter) {
  for (int32_t codec : {kCodecVp8, kCodecVp9}) {
    LTestProgress progress;
    LExportSettings s = MkvSettings(kOutputWebm);
    s.videoCodec = codec;
    s.audioCodec = kCodecVorbis;
    ASSERT_TRUE(UsesMatroskaWriter(s));
    LExportContext context;
    const std::string file = folder_.Native(codec == kCodecVp8 ? "v8.webm" : "v9.webm");
    SetPath(context.outputPath, U16(file));
    context.videoSource.Attach(new LTestFrameSource(321, 241, 25.0, 25, 1000, kPixelI420));
    context.audioSource = LAudioSourceRef(new LTestAudioSource(44100, 2, 44100, 0.25f));
    context.settings = s;
    ASSERT_EQ(ExportToFile(progress, context), 0) << std::string(context.errorText, context.errorText + 60);
    const std::string json = RunShell("mkvmerge -J '" + file + "'");
    EXPECT_NE(json.find("\"muxing_application\": \"QVX App \""), std::string::npos) << json;
    EXPECT_NE(json.find(codec == kCodecVp8 ? "\"V_VP8\"" : "\"V_VP9\""), std::string::npos) << json;
    EXPECT_NE(json.find("\"A_VORBIS\""), std::string::npos) << json;
    // The three Vorbis headers, Xiph-laced: 0x02 and the identification
    // header's "\x01vorbis" after the two lacing sizes.
    EXPECT_NE(json.find("\"codec_private_data\": \"021e"), std::string::npos) << json;
    EXPECT_EQ(RunFfprobe("-select_streams v -count_packets -show_entries stream=codec_name,width,height,nb_read_packets "
                         "-of default=nw=1:nk=1",
                         file),
              std::string(codec == kCodecVp8 ? "vp8" : "vp9") + "\n322\n242\n25\n");
    EXPECT_EQ(RunFfprobe("-select_streams a -show_entries stream=codec_name,sample_rate,channels -of default=nw=1:nk=1",
                         file),
              "vorbis\n44100\n2\n");
    EXPECT_EQ(RunShell("ffmpeg -v error -i '" + file + "' -f null - 2>&1"), "");
    EXPECT_EQ(Info(file).find("Error"), std::string::npos);
  }
}

TEST(EncoderTransforms, QualityStepsAndPixelAspects) {
  // The quality does not rise steadily with the step: 7 gives 65, less than the 80 of step 4. A
  // formula through the first two values would not give the third.
  EXPECT_EQ(TransformQualityValue(0), 20);
  EXPECT_EQ(TransformQualityValue(4), 80);
  EXPECT_EQ(TransformQualityValue(7), 65);
  LImageFormat pal(kPixelI420, 720, 576);
  pal.aspectNum = 64;
  pal.aspectDen = 45;
  LRational aspect = TransformPixelAspect(pal);
  // Multiplying crosswise accepts the fraction whether reduced or not. 720 * 64 / 45 = 1024, and
  // 1024 x 576 is 16:9.
  EXPECT_EQ(aspect.numerator * 45, aspect.denominator * 64) << "16:9 at 720 x 576";
  LImageFormat hd(kPixelI420, 1920, 1080);
  aspect = TransformPixelAspect(hd);
  EXPECT_EQ(aspect.numerator, 1);
  EXPECT_EQ(aspect.denominator, 1);
  // 1000 and 999 share no divisor, so reducing the fraction cannot bring its parts down to 255.
  LImageFormat odd(kPixelI420, 1001, 1000);
  odd.aspectNum = 1000;
  odd.aspectDen = 999;
  aspect = TransformPixelAspect(odd);
  EXPECT_EQ(aspect.numerator, 1) << "parts above 255 give square pixels";
}

}  // namespace
