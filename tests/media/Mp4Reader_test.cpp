// The MP4 reader judged by ffprobe on files Debian's ffmpeg made: packet
// sizes and key flags equal, stamps equal up to the reader's constant shift,
// codecs, picture sizes and audio formats as ffprobe reports them; seeks
// onto key frames; AC-3 and fragmented files.
#include "media/mp4/Mp4Reader.h"

#include <gtest/gtest.h>

#include <string>

#include "MediaFixtures.h"

namespace {

// Opens media fixtures with LMp4Reader and holds the results against ffprobe's for the same file,
// or against fixed figures. A table of files drives the packet comparison, while the other tests
// take single files for private data, stream listing, seeking, AC-3 and fragments. ProbeValue
// returns stream fields as csv text, trimmed of trailing newlines and commas so that it compares
// as a plain string. A reader carries a reading position that ReadPackets uses up, so the order of
// reads and seeks inside a test matters.
std::string ProbeValue(const std::string& file, const std::string& stream, const std::string& entry) {
  std::string out = RunFfprobe("-select_streams " + stream + " -show_entries stream=" + entry + " -of csv=p=0", file);
  while (!out.empty() && (out.back() == '\n' || out.back() == ',')) out.pop_back();
  return out;
}

struct FileCase {
  const char* file;
  bool video;
  int32_t codec;
};

// A row opens one track, so h264_aac.mp4 appears twice. ac3.mp4 is here for its H.264 video; its
// audio is refused, as a later test checks.
const FileCase kFiles[] = {
    {"h264_aac.mp4", true, kVideoCodecH264},
    {"h264_aac.mp4", false, kAudioCodecAac},
    {"h264_faststart.mp4", true, kVideoCodecH264},
    {"hevc.mp4", true, kVideoCodecHevc},
    {"vp9.mp4", true, kVideoCodecVp9},
    {"av1.mp4", true, kVideoCodecAv1},
    {"prores.mov", true, kVideoCodecProRes},
    {"mjpeg.mov", true, kVideoCodecMjpeg},
    {"ac3.mp4", true, kVideoCodecH264},
    {"pcm_s16be.mov", false, kAudioCodecPcm},
    {"pcm_s16le.mov", false, kAudioCodecPcm},
    {"pcm_s24be.mov", false, kAudioCodecPcm},
    {"pcm_s24le.mov", false, kAudioCodecPcm},
    {"pcm_s32be.mov", false, kAudioCodecPcm},
    {"pcm_f32be.mov", false, kAudioCodecPcmFloat32},
    {"pcm_f32le.mov", false, kAudioCodecPcmFloat32},
    {"pcm_f64be.mov", false, kAudioCodecPcmFloat64},
    {"pcm_u8.mov", false, kAudioCodecPcm},
    {"pcm_alaw.mov", false, kAudioCodecALaw},
    {"mp2.mp4", false, kAudioCodecMpegLayer12},
    {"mp3.mp4", false, kAudioCodecMp3},
};

TEST(Mp4Reader, PacketsAgreeWithFfprobe) {
  for (const FileCase& c : kFiles) {
    std::string path = MediaFixture(c.file);
    std::string what = std::string(c.file) + (c.video ? " video" : " audio");
    // The reader is opened for one kind of track, and ffprobe is asked for the first stream of
    // that kind, so both describe the same one.
    LMp4Reader reader(U16(path).c_str(), c.video ? kMp4SelectVideo : kMp4SelectAudio);
    ASSERT_FALSE(reader.IsFailed()) << what;
    std::string stream = c.video ? "v:0" : "a:0";
    if (c.video) {
      EXPECT_EQ(reader.GetVideoCodec(), c.codec) << what;
      int32_t width = 0, height = 0, num = 0, den = 0;
      reader.GetPictureSize(&width, &height, &num, &den);
      EXPECT_EQ(std::to_string(width) + "," + std::to_string(height), ProbeValue(path, stream, "width,height"))
          << what;
      // An id of -1 shows that the other kind of track was not picked up alongside.
      EXPECT_EQ(reader.GetAudioStreamId(), -1) << what;
    } else {
      EXPECT_EQ(reader.GetAudioCodec(), c.codec) << what;
      // MPEG audio in MP4 reports the entry's fixed two channels; its
      // frames carry the real count.
      bool mpegAudio = c.codec == kAudioCodecMp3 || c.codec == kAudioCodecMpegLayer12;
      EXPECT_EQ(std::to_string(reader.GetSampleRate()) + (mpegAudio ? "" : "," + std::to_string(reader.GetChannels())),
                ProbeValue(path, stream, mpegAudio ? "sample_rate" : "sample_rate,channels"))
          << what;
      EXPECT_EQ(reader.GetVideoStreamId(), -1) << what;
    }
    // This drains the reader, which makes the ReadPacket below a check of the end of the stream.
    ExpectSamePackets(ReadPackets(reader), ProbePackets(path, stream), what);
    LMediaPacket packet;
    EXPECT_FALSE(reader.ReadPacket(packet)) << what << ": reads on past the end";
  }
}

TEST(Mp4Reader, PcmByteOrderAndWidth) {
  struct Case {
    const char* file;
    bool bigEndian;
    bool isFloat;
    uint64_t bits;
  } cases[] = {
      {"pcm_s16be.mov", true, false, 16}, {"pcm_s16le.mov", false, false, 16}, {"pcm_s24be.mov", true, false, 24},
      {"pcm_s24le.mov", false, false, 24}, {"pcm_s32be.mov", true, false, 32}, {"pcm_f32be.mov", true, true, 32},
      {"pcm_f32le.mov", false, true, 32},  {"pcm_f64be.mov", true, true, 64},  {"pcm_u8.mov", false, false, 8},
  };
  for (const Case& c : cases) {
    LMp4Reader reader(U16(MediaFixture(c.file)).c_str(), kMp4SelectAudio);
    ASSERT_FALSE(reader.IsFailed()) << c.file;
    EXPECT_EQ(reader.IsBigEndian(), c.bigEndian) << c.file;
    EXPECT_EQ(reader.IsFloat(), c.isFloat) << c.file;
    EXPECT_EQ(reader.GetBitsPerSample(), c.bits) << c.file;
    EXPECT_EQ(reader.GetAudioLength(), 2400) << c.file;  // 0.3 s at 8000 Hz
  }
}

TEST(Mp4Reader, TracksAndPrivateData) {
  std::string path = MediaFixture("h264_aac.mp4");
  LMp4Reader video(U16(path).c_str(), kMp4SelectVideo);
  ASSERT_FALSE(video.IsFailed());
  // avcC: version 1, then profile, compatibility and level of the SPS.
  ASSERT_GT(video.GetCodecPrivateDataSize(), 6u);
  EXPECT_EQ(video.GetCodecPrivateData()[0], 1);
  EXPECT_NEAR(video.GetFrameRate(), 25.0, 1e-9);
  // 25 frames at 25 per second make 1000 ms. The slack of 30 ms is less than one 40 ms frame, so a
  // missing frame would show.
  EXPECT_NEAR(static_cast<double>(video.GetDurationMs()), 1000.0, 30.0);
  EXPECT_EQ(video.GetRotation(), 0);
  EXPECT_EQ(video.GetSampleCount(), 25);

  LMp4Reader audio(U16(path).c_str(), kMp4SelectAudio);
  ASSERT_FALSE(audio.IsFailed());
  // AudioSpecificConfig of AAC LC at 48000 Hz, mono: 0x11 0x88.
  ASSERT_GE(audio.GetAudioCodecDataSize(), 2u);
  // In bits 0x11 0x88 is 00010, 0011, 0001 and three zeros: object type 2, frequency index 3
  // (48000 Hz), one channel.
  EXPECT_EQ(audio.GetAudioCodecData()[0], 0x11);
  EXPECT_EQ(audio.GetAudioCodecData()[1], 0x88);
  EXPECT_NEAR(static_cast<double>(audio.GetBitRate()), 64000.0, 16000.0);
  EXPECT_EQ(audio.GetAudioStreamId(), 2);
  EXPECT_EQ(audio.GetVideoCodec(), 0);

  // The second argument is either a selection constant or, as here, the id of an audio track.
  LMp4Reader byId(U16(path).c_str(), 2);
  EXPECT_FALSE(byId.IsFailed());
  EXPECT_EQ(byId.GetAudioStreamId(), 2);
  LMp4Reader wrongId(U16(path).c_str(), 1);  // the video track is never taken by id
  EXPECT_TRUE(wrongId.IsFailed());

  // Both results are heads of linked lists that the caller owns: they are freed with
  // FreeStreamInfoList once their fields have been read.
  LVideoStreamInfo* videos = nullptr;
  LAudioStreamInfo* audios = nullptr;
  ASSERT_TRUE(ListMp4Streams(U16(path).c_str(), &videos, &audios));
  ASSERT_NE(videos, nullptr);
  EXPECT_EQ(videos->width, 64);
  EXPECT_EQ(videos->height, 48);
  EXPECT_EQ(videos->next, nullptr);
  ASSERT_NE(audios, nullptr);
  EXPECT_EQ(audios->streamId, 2);
  EXPECT_EQ(audios->sampleRate, 48000u);
  EXPECT_EQ(audios->channels, 2u);  // listing reads the sample entry only, not its "esds"
  EXPECT_EQ(std::u16string(audios->language), u"und");
  FreeStreamInfoList(videos);
  FreeStreamInfoList(audios);
}

TEST(Mp4Reader, SeeksLandOnKeyFrames) {
  std::string path = MediaFixture("h264_aac.mp4");
  LMp4Reader reader(U16(path).c_str(), kMp4SelectVideo);
  ASSERT_FALSE(reader.IsFailed());
  std::vector<PacketFacts> all = ReadPackets(reader);
  ASSERT_EQ(all.size(), 25u);
  // Key frames every 12 frames of 40 ms; the edit list puts the first
  // picture at 0.
  std::vector<int64_t> keyMs;
  // Stamps count in 1/12800 s, so a 40 ms frame is 512 ticks and the key frames come out at 0, 480
  // and 960 ms.
  for (const PacketFacts& p : all)
    if (p.key) keyMs.push_back(p.pts * 1000 / 12800);
  ASSERT_EQ(keyMs.size(), 3u);
  // Finds where a seek landed by reading one packet. That moves the reader on, so the seeks below
  // start from different positions and must not depend on them.
  auto firstAfterSeek = [&](bool ok) {
    EXPECT_TRUE(ok);
    LMediaPacket packet;
    EXPECT_TRUE(reader.ReadPacket(packet));
    EXPECT_EQ(packet.keyFrame, 1);
    return packet.pts * 1000 / 12800;
  };
  // A seek goes to the last key frame at or before the target: 580 gives 480, and 479 gives 0.
  EXPECT_EQ(firstAfterSeek(reader.Seek(keyMs[1] + 100)), keyMs[1]);
  EXPECT_EQ(firstAfterSeek(reader.Seek(keyMs[1] - 1)), keyMs[0]);
  EXPECT_EQ(firstAfterSeek(reader.Seek(keyMs[1])), keyMs[1]);
  // The margin lets a key frame a little after the target count: 450 + 40 reaches past 480, while
  // 450 + 20 stops at 470 and falls back to 0.
  EXPECT_EQ(firstAfterSeek(reader.SeekWithMargin(keyMs[1] - 30, 40)), keyMs[1]);
  EXPECT_EQ(firstAfterSeek(reader.SeekWithMargin(keyMs[1] - 30, 20)), keyMs[0]);
  // Targets outside the movie land on the first or the last key frame instead of failing.
  EXPECT_EQ(firstAfterSeek(reader.Seek(-500)), keyMs[0]);
  EXPECT_EQ(firstAfterSeek(reader.Seek(100000)), keyMs[2]);
  // After a forward seek over several key frames the frames read on match a
  // straight read.
  ASSERT_TRUE(reader.Seek(0));
  LMediaPacket packet;
  ASSERT_TRUE(reader.ReadPacket(packet));
  ASSERT_TRUE(reader.Seek(keyMs[2]));
  std::vector<PacketFacts> tail = ReadPackets(reader);
  // The third key frame is the 25th and last packet, so the tail is that one packet, equal in size
  // to all[24].
  ASSERT_EQ(tail.size(), 1u);
  EXPECT_TRUE(tail[0].key);
  EXPECT_EQ(tail[0].size, all[24].size);
  // With the reader drained no key frame lies ahead, which is reported by a constant and not as a
  // time.
  EXPECT_EQ(reader.GetNextKeyFrameMs(), LContainerReader::kNoNextKeyFrame);
  // The next key frame's presentation time: the first at the start.
  ASSERT_TRUE(reader.Seek(0));
  // The answer follows the reading position: before the first packet it is that key frame itself,
  // after it the second one.
  EXPECT_EQ(reader.GetNextKeyFrameMs(), keyMs[0]);
  ASSERT_TRUE(reader.ReadPacket(packet));
  EXPECT_EQ(reader.GetNextKeyFrameMs(), keyMs[1]);
}

TEST(Mp4Reader, AudioSeeksBySamples) {
  LMp4Reader reader(U16(MediaFixture("pcm_s16le.mov")).c_str(), kMp4SelectAudio);
  ASSERT_FALSE(reader.IsFailed());
  ASSERT_TRUE(reader.SeekAudioSample(1000));
  LMediaPacket packet;
  ASSERT_TRUE(reader.ReadPacket(packet));
  // Reading starts at the very sample asked for. Of the file's 2400 samples 1400 are left, enough
  // for a full packet of 1024.
  EXPECT_EQ(packet.pts, 1000);
  EXPECT_EQ(packet.size, 1024 * 4);  // stereo 16-bit frames
  EXPECT_FALSE(reader.Seek(0));      // no video track
}

TEST(Mp4Reader, Ac3AudioIsLeftToOtherReaders) {
  std::string path = MediaFixture("ac3.mp4");
  LMp4Reader audio(U16(path).c_str(), kMp4SelectAudio);
  EXPECT_TRUE(audio.IsFailed());
  LVideoStreamInfo* videos = nullptr;
  LAudioStreamInfo* audios = nullptr;
  // Listing fails for the whole file, not just for its audio: videos stays null although the H.264
  // track opens in the packet test.
  EXPECT_FALSE(ListMp4Streams(U16(path).c_str(), &videos, &audios));
  EXPECT_EQ(videos, nullptr);
}

TEST(Mp4Reader, FragmentedFilesGatherTheirSamples) {
  std::string path = MediaFixture("fragmented.mp4");
  LMp4Reader reader(U16(path).c_str(), kMp4SelectVideo);
  ASSERT_FALSE(reader.IsFailed());
  EXPECT_TRUE(reader.IsFragmented());
  std::vector<PacketFacts> ours = ReadPackets(reader), probe = ProbePackets(path, "v:0");
  ASSERT_EQ(ours.size(), probe.size());
  for (size_t i = 0; i < ours.size(); ++i) {
    EXPECT_EQ(ours[i].size, probe[i].size) << i;
    EXPECT_EQ(ours[i].key, probe[i].key) << i;
    // Comparing distances from the first decode stamp cancels a constant shift between the reader
    // and ffprobe.
    EXPECT_EQ(ours[i].dts - ours[0].dts, probe[i].dts - probe[0].dts) << i;
  }
  EXPECT_NEAR(static_cast<double>(reader.GetDurationMs()), 1000.0, 50.0);
}

}  // namespace
