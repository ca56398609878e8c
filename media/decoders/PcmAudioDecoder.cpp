/*
 * Serves packets of uncompressed audio as floats, one packet at a time. SendPacket takes a packet
 * over and works out the sample frame it starts at; ReadSamples converts from it on demand and
 * moves a byte cursor, from which GetPosition derives the current frame. The factories at the end
 * only choose a storage size and a sample kind. The conversion routine is looked up through
 * GetPcmSampleConverter at each read, so a provider has to be registered before sound comes out.
 */
#include "media/decoders/PcmAudioDecoder.h"

#include <utility>

#include "base/containers/CheckedAlloc.h"
#include "media/decoders/AudioDecoder.h"
#include "media/decoders/PcmSampleConverters.h"

namespace {

class LPcmAudioDecoder final : public LAudioDecoder {
 public:
  LPcmAudioDecoder(int32_t rate, int32_t channels, int32_t sampleBytes, LPcmSampleKind kind)
      : rate_(rate),
        channels_(static_cast<uint8_t>(channels)),
        sampleBytes_(sampleBytes),
        frameBytes_(static_cast<int64_t>(static_cast<uint8_t>(channels)) * sampleBytes),
        kind_(kind) {
    packet_.timeBaseNum = 1;
    packet_.timeBaseDen = 1;
  }

  bool NeedsInput() override { return false; }

  // The records exchange everything, buffers included: nothing is copied and
  // the caller reads its next packet into our previous buffer.
  bool SendPacket(LMediaPacket* packet) override {
    if (!packet) return false;
    // A packet without a time goes on where the previous one ended.
    int64_t previousEnd = frameBytes_ > 0 ? start_ + packet_.size / frameBytes_ : start_;
    // previousEnd has to be computed before these swaps, while packet_.size is still the old
    // packet's. It counts that packet whole, even if ReadSamples stopped early: 4096 bytes of
    // 16-bit stereo end 1024 frames after start_.
    std::swap(packet_.pts, packet->pts);
    std::swap(packet_.dts, packet->dts);
    std::swap(packet_.timeBaseNum, packet->timeBaseNum);
    std::swap(packet_.timeBaseDen, packet->timeBaseDen);
    std::swap(packet_.keyFrame, packet->keyFrame);
    std::swap(packet_.data, packet->data);
    std::swap(packet_.size, packet->size);
    std::swap(packet_.buffer, packet->buffer);
    std::swap(packet_.capacity, packet->capacity);
    consumed_ = 0;
    int64_t den = packet_.timeBaseDen != 0 ? packet_.timeBaseDen : 1;
    if (packet_.pts == kNoTimestamp) {
      start_ = previousEnd;
    } else {
      // In 128 bits, so a late time stamp cannot overflow the product.
      __int128 product = static_cast<__int128>(packet_.pts) * rate_ * packet_.timeBaseNum / den;
      // Time multiplied by the rate gives sample frames: a pts of 1500 in a 1/1000 base at 48000
      // Hz starts at 72000. A result outside 64 bits is pinned to the nearer limit.
      start_ = product > INT64_MAX ? INT64_MAX : product < INT64_MIN ? INT64_MIN : static_cast<int64_t>(product);
    }
    return true;
  }

  int64_t GetPosition() override { return frameBytes_ > 0 ? consumed_ / frameBytes_ + start_ : start_; }

  // count and the result are single samples, not frames. For 16-bit stereo, reading 6 samples
  // consumes 12 bytes and moves GetPosition by 3.
  int64_t ReadSamples(float* out, int64_t count) override {
    if (!out || count <= 0 || !packet_.data || sampleBytes_ <= 0) return 0;
    // The division leaves out a partial sample at the end: 7 bytes of 16-bit data give 3 samples.
    int64_t left = (packet_.size - consumed_) / sampleBytes_;
    int64_t n = count < left ? count : left;
    if (n <= 0) return 0;
    LPcmSampleConverter convert = GetPcmSampleConverter(kind_);
    // Without a converter consumed_ stays put, so the same samples can still be read later.
    if (!convert) return 0;
    convert(packet_.data + consumed_, out, static_cast<uint64_t>(n));
    consumed_ += n * sampleBytes_;
    return n;
  }

  void Drain() override {}

  // Only the size is cleared; the buffer stays for the next swap. With size and start_ both 0, a
  // following packet without a time starts at frame 0.
  void Flush() override {
    packet_.size = 0;
    consumed_ = 0;
    start_ = 0;
  }

  int32_t GetSampleRate() override { return rate_; }
  int32_t GetChannels() override { return channels_; }

 private:
  LMediaPacket packet_;
  // Byte offset in packet_.data of the next sample to convert.
  int64_t consumed_ = 0;
  int32_t rate_;
  uint8_t channels_;
  int32_t sampleBytes_;
  // Bytes of one sample for all channels together; 0 when there are no channels, which is why it
  // is checked before each division.
  int64_t frameBytes_;
  // Sample frame at which the current packet begins.
  int64_t start_ = 0;
  LPcmSampleKind kind_;
};

LAudioDecoder* Make(int32_t rate, int32_t channels, int32_t sampleBytes, LPcmSampleKind kind) {
  return CheckedNew<LPcmAudioDecoder>(rate, channels, sampleBytes, kind);
}

}  // namespace

// The width is rounded up to whole bytes, so 20-bit sound is read as 3-byte samples.
LAudioDecoder* CreatePcmAudioDecoder(int32_t rate, int32_t channels, int32_t bits, bool bigEndian) {
  if (bits <= 0 || bits > 32) return nullptr;
  if (bits <= 8) return Make(rate, channels, 1, LPcmSampleKind::kUInt8);
  if (bits <= 16) return Make(rate, channels, 2, bigEndian ? LPcmSampleKind::kInt16BE : LPcmSampleKind::kInt16LE);
  if (bits <= 24) return Make(rate, channels, 3, bigEndian ? LPcmSampleKind::kInt24BE : LPcmSampleKind::kInt24LE);
  return Make(rate, channels, 4, bigEndian ? LPcmSampleKind::kInt32BE : LPcmSampleKind::kInt32LE);
}

LAudioDecoder* CreateFloatPcmAudioDecoder(int32_t rate, int32_t channels, int32_t bits, bool bigEndian) {
  if (bits <= 0 || bits > 64) return nullptr;
  if (bits <= 32) return Make(rate, channels, 4, bigEndian ? LPcmSampleKind::kFloat32BE : LPcmSampleKind::kFloat32LE);
  return Make(rate, channels, 8, bigEndian ? LPcmSampleKind::kFloat64BE : LPcmSampleKind::kFloat64LE);
}

LAudioDecoder* CreateFloat32AudioDecoder(int32_t rate, int32_t channels) {
  return Make(rate, channels, 4, LPcmSampleKind::kFloat32LE);
}

LAudioDecoder* CreateFloat64AudioDecoder(int32_t rate, int32_t channels) {
  return Make(rate, channels, 8, LPcmSampleKind::kFloat64LE);
}

LAudioDecoder* CreateMuLawAudioDecoder(int32_t rate, int32_t channels) {
  return Make(rate, channels, 1, LPcmSampleKind::kMuLaw);
}

LAudioDecoder* CreateALawAudioDecoder(int32_t rate, int32_t channels) {
  return Make(rate, channels, 1, LPcmSampleKind::kALaw);
}
