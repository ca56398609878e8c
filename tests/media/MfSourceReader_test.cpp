// The platform role's source reader behind the packet interface: H.264 with
// its sequence header before the first key packet after a seek, AAC packets
// equal to our MP4 reader's, AVI audio, the stream listing; and over a role
// double, the duration read from the last samples (bounded in time) and the
// audio rate of type-1 DV files.
#include "media/mediafoundation/MfSourceReader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MediaFixtures.h"
#include "ScratchFolder.h"
#include "Utf.h"
#include "media/containers/StreamInfo.h"
#include "media/mediafoundation/MfApi.h"
#include "media/mediafoundation/MfRole.h"
#include "media/mediafoundation/MfSourceReaderRole.h"
#include "media/mp4/Mp4Reader.h"

namespace {

// The explicit size keeps zero bytes inside a payload, so a comparison covers the packet's full
// length.
std::string Bytes(const LMediaPacket& p) { return std::string(reinterpret_cast<const char*>(p.data), p.size); }

// Two readers open the same file and only one seeks before its first read. Since the seek goes to
// 0, both start at the same packet, and whatever the second one has in front is the sequence
// header.
TEST(MfSourceReader, H264HeaderComesWithTheFirstKeyPacketAfterASeek) {
  std::u16string path = U16(MediaFixture("h264_128x64.mp4"));
  LMfSourceReader plain(path.c_str(), -4), seeked(path.c_str(), -4);
  ASSERT_FALSE(plain.IsFailed());
  EXPECT_EQ(plain.GetVideoCodec(), kVideoCodecH264);
  int32_t w = 0, h = 0, an = 0, ad = 0;
  plain.GetPictureSize(&w, &h, &an, &ad);
  EXPECT_EQ(w, 128);
  EXPECT_EQ(h, 64);
  EXPECT_EQ(an, 1);
  EXPECT_EQ(ad, 1);
  EXPECT_DOUBLE_EQ(plain.GetFrameRate(), 25.0);
  EXPECT_NEAR(plain.GetDurationMs(), 600, 40);
  EXPECT_EQ(plain.GetH264Profile(), 100);
  ASSERT_TRUE(seeked.Seek(0));
  // The header the reader holds: start-code SPS and PPS.
  LMediaPacket a, b;
  ASSERT_TRUE(plain.ReadPacket(a));
  ASSERT_TRUE(seeked.ReadPacket(b));
  ASSERT_TRUE(a.keyFrame);
  // This has to hold before the subtraction below, which takes the header's length from the
  // difference of the two sizes.
  ASSERT_GT(b.size, a.size);
  std::string header = Bytes(b).substr(0, static_cast<size_t>(b.size - a.size));
  // The length 4 is passed because the literal begins with zero bytes, which would otherwise end
  // it at once. 0x67 & 0x1F is 7, the NAL type of an SPS.
  EXPECT_EQ(header.substr(0, 4), std::string("\0\0\1\x67", 4));
  EXPECT_EQ(Bytes(b).substr(header.size()), Bytes(a));
  EXPECT_EQ(a.timeBaseDen, 10000000);
  // Later key packets come without it.
  int keys = 1;
  // The first packet, asserted above to be a key packet, is already in the count. One more is
  // needed for the check after the loop, so the equality is known to have covered a later key
  // packet.
  while (plain.ReadPacket(a) && seeked.ReadPacket(b)) {
    EXPECT_EQ(Bytes(a), Bytes(b));
    keys += a.keyFrame;
  }
  EXPECT_GE(keys, 2);
  // A seek past the end goes to the duration.
  EXPECT_TRUE(seeked.Seek(3600000));
}

TEST(MfSourceReader, AacPacketsEqualOurMp4ReadersAndAviAudioOpens) {
  std::u16string path = U16(MediaFixture("aac_stereo.mp4"));
  LMfSourceReader reader(path.c_str(), -3);
  ASSERT_FALSE(reader.IsFailed());
  EXPECT_EQ(reader.GetAudioCodec(), kAudioCodecAac);
  EXPECT_EQ(reader.GetSampleRate(), 48000);
  EXPECT_EQ(reader.GetChannels(), 2);
  EXPECT_EQ(reader.GetDurationMs(), 0);  // audio only: positioned by sample
  // Half a second at 48000 Hz, with a tolerance of two AAC frames of 1024 samples.
  EXPECT_NEAR(static_cast<double>(reader.GetAudioLength()), 24000.0, 2048.0);
  // The platform's AAC user data: a 12-byte wave-info header, then the config.
  LMp4Reader mp4(path.c_str(), kMp4SelectAudio);
  uint64_t config = mp4.GetAudioCodecDataSize();
  ASSERT_GE(config, 2u);
  ASSERT_EQ(reader.GetAudioCodecDataSize(), 12 + config);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(reader.GetAudioCodecData()), 12), std::string(12, '\0'));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(reader.GetAudioCodecData()) + 12, config),
            std::string(reinterpret_cast<const char*>(mp4.GetAudioCodecData()), config));
  LMediaPacket a, b;
  int packets = 0;
  // Both readers advance in step, and the read after the loop checks that the MP4 reader ends at
  // the same packet.
  while (reader.ReadPacket(a)) {
    ASSERT_TRUE(mp4.ReadPacket(b));
    EXPECT_EQ(Bytes(a), Bytes(b));
    ++packets;
  }
  EXPECT_FALSE(mp4.ReadPacket(b));
  // 24000 samples in frames of 1024 make about 24 packets; a loop that compared nothing would fail
  // here.
  EXPECT_GT(packets, 20);
  // Sample 480000 lies far past the length of about 24000, and the seek is still expected to
  // succeed.
  EXPECT_TRUE(reader.SeekAudioSample(48000 * 10));

  LMfSourceReader avi(U16(MediaFixture("mpeg4_pcm.avi")).c_str(), -3);
  ASSERT_FALSE(avi.IsFailed()) << avi.State();
  EXPECT_EQ(avi.GetAudioCodec(), kAudioCodecPcm);
  EXPECT_EQ(avi.GetSampleRate(), 8000);
  EXPECT_EQ(avi.GetBitsPerSample(), 16);
  EXPECT_EQ(avi.GetVideoCodec(), kVideoCodecMp4v);  // read first for AVI files

  LAudioStreamInfo* list = nullptr;
  EXPECT_TRUE(ListMfAudioStreams(U16(MediaFixture("h264_aac.mp4")).c_str(), list));
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->sampleRate, 48000u);
  EXPECT_EQ(list->channels, 1u);
  EXPECT_EQ(list->streamId, 1);
  EXPECT_EQ(list->next, nullptr);
  FreeStreamInfoList(list);

  LMfSourceReader missing(u"/nonexistent/file.mp4", -4);
  EXPECT_TRUE(missing.IsFailed());
  EXPECT_EQ(missing.State(), kMfReaderNotOpened);
}

TEST(MfSourceReader, MediaFoundationExtensions) {
  // The match needs the leading dot and is case-sensitive: ".MP4" and "mp4" are both refused
  // below.
  for (const char16_t* e : {u".mp4", u".mkv", u".3gpp", u".wmv", u".sami"}) EXPECT_TRUE(IsMediaFoundationExtension(e));
  for (const char16_t* e : {u".MP4", u".webm", u"mp4", u""}) EXPECT_FALSE(IsMediaFoundationExtension(e));
}

// A role double: one video and one audio stream, samples at given times.
struct FakeSource {
  uint32_t videoSubtype = MfFourCC("H264");
  uint32_t audioRate = 32000;
  bool hasDuration = true;
  std::vector<int64_t> times;  // 100-ns units, one sample each
  uint32_t audioBytes = 6400;
  size_t next = 0;
  // When set, times is ignored and sample n is stamped n * 400000, which is 40 ms apart, without
  // an end of stream.
  bool endless = false;
};
// The double is created inside the reader under test, so tests steer it through this global. The
// next counter is shared by all doubles: a new reader does not reset it, only SetCurrentPosition
// or the fixture's SetUp does.
FakeSource g_source;

class LFakeSourceReader final : public LMfSourceReaderRole {
 public:
  int32_t SetStreamSelection(int32_t, bool) override { return kMfOk; }
  int32_t GetCurrentMediaType(int32_t stream, LMfMediaType* type) override {
    return GetNativeMediaType(stream, 0, type);
  }
  int32_t GetNativeMediaType(int32_t stream, uint32_t index, LMfMediaType* type) override {
    // Each stream offers a single type, so an enumeration by index ends after the first.
    if (index > 0) return kMfNoMoreTypes;
    // Video answers to the selector -4 and to index 0, audio below to -3 and to index 1; other
    // streams are invalid.
    if (stream == -4 || stream == 0) {
      type->major = kMfMajorVideo;
      type->subtype = g_source.videoSubtype;
      type->width = 720;
      type->height = 576;
      type->frameRateNum = 25;
      type->frameRateDen = 1;
      return kMfOk;
    }
    if (stream == -3 || stream == 1) {
      type->major = kMfMajorAudio;
      type->subtype = kMfAudioPcm;
      type->samplesPerSecond = g_source.audioRate;
      type->channels = 2;
      type->bitsPerSample = 16;
      return kMfOk;
    }
    return kMfInvalidStream;
  }
  int32_t SetCurrentMediaType(int32_t, const LMfMediaType&) override { return kMfOk; }
  int32_t GetDuration(int64_t* d) override {
    if (!g_source.hasDuration) return kMfAttributeNotFound;
    *d = 20000000;
    return kMfOk;
  }
  // The requested position is ignored: every seek goes back to the first sample.
  int32_t SetCurrentPosition(int64_t) override {
    g_source.next = 0;
    return kMfOk;
  }
  int32_t ReadSample(int32_t stream, uint32_t* flags, LMfSample** sample) override {
    *flags = 0;
    // The end is reported as success with a flag, and *sample is left as the caller set it.
    if (!g_source.endless && g_source.next >= g_source.times.size()) {
      *flags = kMfReaderEndOfStream;
      return kMfOk;
    }
    int64_t time = g_source.endless ? static_cast<int64_t>(g_source.next) * 400000 : g_source.times[g_source.next];
    ++g_source.next;
    // Only reads through -3 get audioBytes, the size from which the DV test's rate follows; other
    // reads get 16 bytes.
    LMfMediaBuffer* buffer = MfCreateMemoryBuffer(stream == -3 ? g_source.audioBytes : 16);
    buffer->SetCurrentLength(buffer->GetMaxLength());
    *sample = new LMfSample;
    (*sample)->SetBuffer(buffer);
    // The sample holds its own reference after SetBuffer, so the creator's is dropped here.
    buffer->Release();
    (*sample)->time = time;
    (*sample)->hasTime = true;
    (*sample)->keyFrame = true;
    return kMfOk;
  }
};

class MfSourceReaderDouble : public ::testing::Test {
 protected:
  void SetUp() override {
    api_.createSourceReader = [](const char16_t*, int32_t* result) -> LMfSourceReaderRole* {
      *result = kMfOk;
      return new LFakeSourceReader;
    };
    api_.createMemoryBuffer = MfCreateMemoryBuffer;
    api_.loaded = true;
    // The table is a member of the fixture, so TearDown must unregister it before the fixture is
    // destroyed.
    SetMfApiForTesting(&api_);
    g_source = FakeSource();
  }
  void TearDown() override {
    SetMfApiForTesting(nullptr);
    // The limit is static and would otherwise carry over into later tests.
    LMfSourceReader::SetDurationScanLimitForTesting(0);
  }
  LMfApi api_;
};

TEST_F(MfSourceReaderDouble, VideoSubtypesMapToCodecKinds) {
  g_source.times = {0};
  struct Case {
    const char* subtype;
    int32_t codec;
  };
  const Case cases[] = {{"H264", kVideoCodecH264}, {"avc1", kVideoCodecH264}, {"1cva", kVideoCodecH264},
                        {"hev1", kVideoCodecHevc}, {"HEVS", kVideoCodecHevc}, {"v4pm", kVideoCodecMp4v},
                        {"dvsd", 7},               {"XVID", 0}};
  for (const Case& c : cases) {
    const auto* t = reinterpret_cast<const uint8_t*>(c.subtype);
    // The first character goes into the lowest byte: "H264" becomes 0x34363248. The last byte is
    // widened to unsigned before its shift by 24, which could otherwise reach the sign bit of an
    // int.
    g_source.videoSubtype = t[0] | t[1] << 8 | t[2] << 16 | static_cast<uint32_t>(t[3]) << 24;
    LMfSourceReader reader(u"/any.mp4", -4);
    EXPECT_EQ(reader.GetVideoCodec(), c.codec) << c.subtype;
    // Codec 0 stands for a subtype without a mapping, and the reader must then report the
    // unsupported state.
    EXPECT_EQ(reader.State(), c.codec ? kMfReaderReady : kMfReaderUnsupportedCodec) << c.subtype;
  }
}

TEST_F(MfSourceReaderDouble, DurationFromTheLastTwoSamples) {
  g_source.hasDuration = false;
  for (int i = 0; i <= 100; ++i) g_source.times.push_back(i * 1000000);  // ... 9.9 s, 10.0 s
  LMfSourceReader reader(u"/any.mp4", -4);
  ASSERT_FALSE(reader.IsFailed());
  // The last sample's time plus its distance from the one before: 10.0 s + (10.0 - 9.9) s = 10100
  // ms.
  EXPECT_EQ(reader.GetDurationMs(), 10100);
  g_source.hasDuration = true;
  LMfSourceReader attribute(u"/any.mp4", -4);
  // The attribute's 20000000 units of 100 ns are 2000 ms, and they win over samples that run to 10
  // s.
  EXPECT_EQ(attribute.GetDurationMs(), 2000);

  // A source that never ends is scanned within the limit; the duration stays unknown.
  g_source.hasDuration = false;
  g_source.endless = true;
  LMfSourceReader::SetDurationScanLimitForTesting(100);
  LMfSourceReader endless(u"/any.mp4", -4);
  EXPECT_FALSE(endless.IsFailed());
  EXPECT_EQ(endless.GetDurationMs(), 0);
}

std::string Le32(uint32_t v) {
  std::string s(4, '\0');
  for (int i = 0; i < 4; ++i) s[i] = static_cast<char>(v >> (8 * i));
  return s;
}

// No pad byte is added after an odd body, which RIFF requires, so bodies passed here must have an
// even length.
std::string Chunk(const std::string& tag, const std::string& body) { return tag + Le32(static_cast<uint32_t>(body.size())) + body; }

TEST_F(MfSourceReaderDouble, TypeOneDvAudioRateFollowsItsPackets) {
  ScratchFolder folder;
  std::string strl = Chunk("LIST", "strl" + Chunk("strh", "iavsdvsd" + std::string(48, '\0')));
  std::string movi = Chunk("LIST", "movi");
  std::string avi = Chunk("RIFF", "AVI " + Chunk("LIST", "hdrl" + Chunk("avih", std::string(56, '\0')) + strl) + movi);
  // The file must really exist: samples and types come from the double, but the stream lists that
  // decide about type 1 are read from these bytes.
  WriteBytes(folder.Native("type1.avi"), avi);
  g_source.videoSubtype = MfFourCC("dvsd");
  g_source.times = {0, 400000, 800000};
  // 1600 stereo 16-bit frames a packet: 50 ms at the declared 32000 Hz
  // against 40 ms frames, so the rate is 40000.
  LMfSourceReader reader(folder.Path("type1.avi").c_str(), -3);
  ASSERT_FALSE(reader.IsFailed());
  EXPECT_EQ(reader.GetSampleRate(), 40000);
  // A matching rate stays.
  g_source.audioBytes = 5120;
  LMfSourceReader matching(folder.Path("type1.avi").c_str(), -3);
  EXPECT_EQ(matching.GetSampleRate(), 32000);
  // Not a type-1 file (two stream lists): left alone.
  std::string two =
      Chunk("RIFF", "AVI " + Chunk("LIST", "hdrl" + Chunk("avih", std::string(56, '\0')) + strl + strl) + movi);
  WriteBytes(folder.Native("type2.avi"), two);
  // Back to the size that led to 40000 above, so an unchanged 32000 shows that the second stream
  // list made the difference.
  g_source.audioBytes = 6400;
  LMfSourceReader type2(folder.Path("type2.avi").c_str(), -3);
  EXPECT_EQ(type2.GetSampleRate(), 32000);
}

}  // namespace
