// The platform role's audio decoder: AAC and MP3 packets of our MP4 reader
// decoded to the floats libavcodec's own decode gives (ffmpeg -f f32le);
// the user data a transform receives; the failures at construction; reads
// that stop at a block's end.
#include "media/mediafoundation/MfAudioDecoder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "MediaFixtures.h"
#include "ScratchFolder.h"
#include "Utf.h"
#include "media/mediafoundation/MfApi.h"
#include "media/mediafoundation/MfRole.h"
#include "media/mp4/Mp4Reader.h"

namespace {

// Reads all available floats after each packet, then drains the decoder and reads once more for
// what it still held. Rate and channel count are taken from the decoder at the end, not from the
// reader, so the caller checks what the decoder reports.
std::vector<float> DecodeMp4Audio(const std::string& file, int32_t* rate, int32_t* channels) {
  LMp4Reader reader(U16(MediaFixture(file)).c_str(), kMp4SelectAudio);
  EXPECT_FALSE(reader.IsFailed()) << file;
  LMfAudioDecoder decoder(reader.GetAudioCodec(), reader.GetSampleRate(), reader.GetChannels(), 16,
                          reader.GetAudioCodecData(), reader.GetAudioCodecDataSize());
  EXPECT_FALSE(decoder.IsFailed()) << file;
  std::vector<float> out;
  float block[4096];
  LMediaPacket packet;
  // A read may return fewer floats than asked because it stops at a block's end, so only a result
  // of zero or less ends the loop.
  auto take = [&] {
    for (int64_t n; (n = decoder.ReadSamples(block, 4096)) > 0;) out.insert(out.end(), block, block + n);
  };
  while (reader.ReadPacket(packet)) {
    EXPECT_TRUE(decoder.SendPacket(&packet));
    take();
  }
  decoder.Drain();
  take();
  *rate = decoder.GetSampleRate();
  *channels = decoder.GetChannels();
  return out;
}

TEST(MfAudioDecoder, FloatsEqualLibavcodecsDecode) {
  struct Case {
    const char* file;
    const char* reference;
    int32_t rate, channels;
  };
  const Case cases[] = {{"aac_stereo.mp4", "aac_stereo.f32", 48000, 2}, {"mp3.mp4", "mp3.f32", 16000, 1}};
  for (const Case& c : cases) {
    int32_t rate = 0, channels = 0;
    std::vector<float> ours = DecodeMp4Audio(c.file, &rate, &channels);
    EXPECT_EQ(rate, c.rate);
    EXPECT_EQ(channels, c.channels);
    std::string bytes = ReadBytes(MediaFixture(c.reference));
    std::vector<float> reference(bytes.size() / 4);
    std::memcpy(reference.data(), bytes.data(), reference.size() * 4);
    ASSERT_GT(reference.size(), 1000u);
    // The reference leaves out the encoder's priming, which the packets carry.
    bool found = false;
    // Looks for the place where the reference starts in our output. Steps of one frame keep the
    // channels aligned, and only starts below 8192 floats are tried. The first condition also
    // keeps the subtraction below from wrapping round.
    for (size_t offset = 0; offset + reference.size() / 2 <= ours.size() && offset < 8192 && !found; offset += channels) {
      size_t overlap = std::min(ours.size() - offset, reference.size());
      // The overlap must cover nine tenths of the reference and match bit for bit, with no
      // tolerance. With 10000 reference floats and 11000 of ours, offset 2000 leaves 9000 and may
      // match, while 2048 leaves 8952 and cannot.
      found = overlap >= reference.size() * 9 / 10 &&
              std::memcmp(ours.data() + offset, reference.data(), overlap * sizeof(float)) == 0;
    }
    EXPECT_TRUE(found) << c.file << ": ours " << ours.size() << " floats, reference " << reference.size();
  }
}

// A transform double: records the input type, offers the output types it
// was given, and hands out blocks of 8 floats.
struct FakeAudio {
  std::vector<uint8_t> userData;
  bool offerFloat = true;
  int blocksLeft = 0;
};
// Shared with the test bodies because the decoder creates the transform itself through the API
// table, so a test has no handle on it.
FakeAudio g_fake;

// Keeps only the subtype and the chosen output type itself. The remaining blocks live in g_fake,
// so a test can add output after the decoder is built.
class LFakeAudioTransform final : public LMfTransform {
 public:
  explicit LFakeAudioTransform(uint32_t subtype) : subtype_(subtype) {}
  void GetStreamCount(uint32_t* i, uint32_t* o) override { *i = *o = 1; }
  int32_t GetStreamIds(uint32_t* i, uint32_t* o) override { *i = *o = 0; return kMfNotImplemented; }
  int32_t GetFriendlyName(char16_t*, uint32_t) override { return 0; }
  bool IsD3D11Aware() override { return false; }
  int32_t GetInputAvailableType(uint32_t index, LMfMediaType* type) override {
    if (index > 1) return kMfNoMoreTypes;
    type->subtype = index == 0 ? kMfAudioMp3 : subtype_;  // a type that does not fit comes first
    return kMfOk;
  }
  int32_t SetInputType(const LMfMediaType& type) override {
    g_fake.userData.assign(type.UserData(), type.UserData() + type.UserDataSize());
    return kMfOk;
  }
  int32_t GetOutputAvailableType(uint32_t index, LMfMediaType* type) override {
    // With floats offered there are two types, otherwise only the PCM one at index 0. As PCM comes
    // first, the decoder has to look past it to find the float type.
    if (index > (g_fake.offerFloat ? 1u : 0u)) return kMfNoMoreTypes;
    type->subtype = index == 0 ? kMfAudioPcm : kMfAudioFloat;
    type->bitsPerSample = index == 0 ? 16 : 32;
    type->samplesPerSecond = 44100;
    type->channels = 2;
    return kMfOk;
  }
  int32_t SetOutputType(const LMfMediaType& type) override {
    current_.CopyFrom(type);
    return kMfOk;
  }
  int32_t GetOutputCurrentType(LMfMediaType* type) override {
    type->CopyFrom(current_);
    return kMfOk;
  }
  // Zero flags mean that the caller supplies the output sample, and 32 bytes hold the 8 floats
  // that ProcessOutput writes into it.
  int32_t GetOutputStreamInfo(uint32_t* flags, uint32_t* size) override {
    *flags = 0;
    *size = 32;
    return kMfOk;
  }
  int32_t ProcessMessage(LMfMessage) override { return kMfOk; }
  int32_t ProcessInput(LMfSample*) override { return kMfOk; }
  int32_t ProcessOutput(LMfSample** sample, uint32_t*) override {
    if (g_fake.blocksLeft == 0) return kMfNeedMoreInput;
    --g_fake.blocksLeft;
    LMfMediaBuffer* buffer = (*sample)->GetContiguousBuffer();
    uint8_t* bytes = nullptr;
    buffer->Lock(&bytes, nullptr, nullptr);
    // The values 0 to 7 give each float's place in the block, so a test can tell where a read
    // resumed.
    for (int i = 0; i < 8; ++i) reinterpret_cast<float*>(bytes)[i] = static_cast<float>(i);
    buffer->Unlock();
    buffer->SetCurrentLength(32);
    buffer->Release();
    (*sample)->time = 10000000;  // one second
    (*sample)->hasTime = true;
    return kMfOk;
  }

 private:
  uint32_t subtype_;
  LMfMediaType current_;
};

class MfAudioDecoderDouble : public ::testing::Test {
 protected:
  void SetUp() override {
    api_.createAudioDecoder = [](uint32_t subtype) -> LMfTransform* { return new LFakeAudioTransform(subtype); };
    api_.createMemoryBuffer = MfCreateMemoryBuffer;
    api_.loaded = true;
    SetMfApiForTesting(&api_);
    // A fresh state for each test, so that a switched-off float type or leftover blocks do not
    // carry over.
    g_fake = FakeAudio();
  }
  // The table is a member of the fixture, so its pointer is withdrawn before the fixture is
  // destroyed.
  void TearDown() override { SetMfApiForTesting(nullptr); }
  LMfApi api_;
};

TEST_F(MfAudioDecoderDouble, AacConfigBecomesUserData) {
  const uint8_t config[2] = {0x12, 0x10};
  LMfAudioDecoder bare(kAudioCodecAac, 44100, 2, 16, config, 2);
  ASSERT_FALSE(bare.IsFailed());
  // A bare two-byte config is expected behind twelve zero bytes, 14 bytes in all.
  std::vector<uint8_t> expected(12, 0);
  expected.push_back(0x12);
  expected.push_back(0x10);
  EXPECT_EQ(g_fake.userData, expected);

  // User data that already has 14 bytes must arrive as it is, without a second prefix that would
  // make it 26.
  std::vector<uint8_t> whole(14, 7);
  LMfAudioDecoder unchanged(kAudioCodecAac, 44100, 2, 16, whole.data(), whole.size());
  ASSERT_FALSE(unchanged.IsFailed());
  EXPECT_EQ(g_fake.userData, whole);
}

TEST_F(MfAudioDecoderDouble, ConstructionFailures) {
  // The double creates a transform for whatever subtype it is asked for, so these two refusals
  // come from the decoder's own choice of codecs.
  LMfAudioDecoder wma(3, 44100, 2, 16, nullptr, 0);
  EXPECT_TRUE(wma.IsFailed());
  LMfAudioDecoder pcm(kAudioCodecPcm, 44100, 2, 16, nullptr, 0);
  EXPECT_TRUE(pcm.IsFailed());
  g_fake.offerFloat = false;  // only 16-bit PCM output
  LMfAudioDecoder noFloat(kAudioCodecMp3, 44100, 2, 16, nullptr, 0);
  EXPECT_TRUE(noFloat.IsFailed());
}

TEST_F(MfAudioDecoderDouble, ReadsStopAtTheBlockEnd) {
  // Built with 22050 Hz and one channel, unlike the double's output type, so the values checked
  // next cannot be an echo of the arguments.
  LMfAudioDecoder decoder(kAudioCodecMp3, 22050, 1, 16, nullptr, 0);
  ASSERT_FALSE(decoder.IsFailed());
  EXPECT_EQ(decoder.GetSampleRate(), 44100);  // from the output type
  EXPECT_EQ(decoder.GetChannels(), 2);
  EXPECT_TRUE(decoder.NeedsInput());
  g_fake.blocksLeft = 2;
  // Asking for input already fetches a block, with no read before it. The position is therefore
  // known at once: one second at 44100 Hz is frame 44100.
  EXPECT_FALSE(decoder.NeedsInput());
  EXPECT_EQ(decoder.GetPosition(), 44100);
  float out[32];
  EXPECT_EQ(decoder.ReadSamples(out, 5), 5);
  EXPECT_EQ(decoder.GetPosition(), 44102);  // 5 floats: two whole stereo frames
  // Of the block's 8 floats 5 are gone, so 3 remain although 32 are asked for, and the last of
  // them is the value 7.
  EXPECT_EQ(decoder.ReadSamples(out, 32), 3);  // the rest of the block only
  EXPECT_EQ(out[2], 7.0f);
  EXPECT_EQ(decoder.ReadSamples(out, 32), 8);  // the next block
  EXPECT_EQ(decoder.ReadSamples(out, 32), 0);
  // With both blocks used up there is no current block to take a position from.
  EXPECT_EQ(decoder.GetPosition(), kNoAudioPosition);
}

}  // namespace
