/*
 * Buffers float samples in a ring and cuts them into fixed-size LPCM packets. Configure must
 * succeed first; then EncodeSamples fills the ring and ReceivePacket empties it, returning false
 * when too little is waiting. Drain lets the last, partly filled packet out.
 */
#include "export/jobs/LpcmEncoder.h"

#include <cmath>
#include <cstring>

#include "base/containers/CheckedAlloc.h"

LLpcmEncoder::~LLpcmEncoder() { CheckedFree(ring_); }

bool LLpcmEncoder::Configure(int32_t sampleRate, int32_t channels) {
  if (sampleRate != 48000 && sampleRate != 96000 && sampleRate != 192000) return false;
  if (channels != 1 && channels != 2) return false;
  uint64_t capacity = static_cast<uint64_t>(sampleRate) * static_cast<uint64_t>(channels);
  // The new ring is obtained before the old one is freed, so a failed Configure leaves the earlier
  // setup working.
  auto* ring = static_cast<float*>(CheckedMalloc(capacity * sizeof(float)));
  if (!ring) return false;
  CheckedFree(ring_);
  ring_ = ring;
  ringCapacity_ = capacity;
  ringStart_ = ringCount_ = 0;
  sampleRate_ = sampleRate;
  channels_ = static_cast<uint8_t>(channels);
  bitsPerSample_ = 24;
  frameHeaders_ = true;
  bytesPerSecond_ = sampleRate * 3 * channels;
  finish_ = false;
  bytePosition_ = 0;
  return true;
}

bool LLpcmEncoder::EncodeSamples(const float* samples, int64_t frames) {
  if (!ring_ || frames < 0) return false;
  uint64_t values = static_cast<uint64_t>(frames) * channels_;
  // It is all or nothing: when the block does not fit, no sample is taken, and the caller can
  // drain packets and offer it again. The subtraction cannot wrap, since ringCount_ never exceeds
  // the capacity.
  if (values > ringCapacity_ - ringCount_) return false;
  for (uint64_t i = 0; i < values; ++i) ring_[(ringStart_ + ringCount_ + i) % ringCapacity_] = samples[i];
  ringCount_ += values;
  return true;
}

bool LLpcmEncoder::Drain() {
  finish_ = true;
  return true;
}

bool LLpcmEncoder::ReceivePacket(LStreamPacket* packet) {
  if (!ring_) return false;
  uint64_t bytesPerValue = static_cast<uint64_t>(bitsPerSample_ / 8);
  // At 24 bits a full packet holds 2880 / 3 = 960 values, which is 480 stereo frames or 10 ms at
  // 48000 Hz.
  uint64_t n = ringCount_ < kPayloadBytes / bytesPerValue ? ringCount_ : kPayloadBytes / bytesPerValue;
  if (n == 0) return false;
  // A short packet may go out only after Drain; before that, the samples wait for more.
  if (n * bytesPerValue < kPayloadBytes && !finish_) return false;
  uint8_t* p = packet_;
  if (frameHeaders_) {
    p[0] = kPayloadBytes >> 8;
    p[1] = kPayloadBytes & 0xFF;
    p[2] = sampleRate_ == 48000 ? 0x31 : sampleRate_ == 96000 ? 0x34 : 0x35;
    // The 0x20 bit is set only in the first packet after Configure, while bytePosition_ is still
    // 0.
    p[3] = static_cast<uint8_t>((bitsPerSample_ == 16 ? 0x40 : 0xC0) | (bytePosition_ == 0 ? 0x20 : 0));
    p += 4;
  }
  double scale = bitsPerSample_ == 16 ? 32767.0 : 8388607.0;
  for (uint64_t i = 0; i < n; ++i) {
    float s = ring_[(ringStart_ + i) % ringCapacity_];
    // NaN becomes silence and the rest is clamped to -1..1, so the scaled value fits its sample
    // width. At 24 bits 0.5 gives 4194304, written as 40 00 00.
    double v = std::isnan(s) ? 0.0 : s < -1.0f ? -1.0 : s > 1.0f ? 1.0 : s;
    int32_t q = static_cast<int32_t>(std::lround(v * scale));
    if (bitsPerSample_ == 16) {
      *p++ = static_cast<uint8_t>(q >> 8);
      *p++ = static_cast<uint8_t>(q);
    } else {
      *p++ = static_cast<uint8_t>(q >> 16);
      *p++ = static_cast<uint8_t>(q >> 8);
      *p++ = static_cast<uint8_t>(q);
    }
  }
  // Zeros fill up a short last packet, so the payload size stays constant.
  std::memset(p, 0, kPayloadBytes - n * bytesPerValue);
  ringStart_ = (ringStart_ + n) % ringCapacity_;
  ringCount_ -= n;
  *packet = LStreamPacket{};
  packet->flags = kStreamPacketKey;
  packet->timeBaseNum = 1;
  packet->timeBaseDen = sampleRate_;
  // The time counts payload bytes without headers, in units of one sample frame: the second packet
  // of 48000 Hz stereo gets 48000 * 2880 / 288000 = 480.
  packet->pts = packet->dts = static_cast<int64_t>(sampleRate_) * bytePosition_ / bytesPerSecond_;
  // The packet points into this encoder, so its bytes last only until the next packet is built.
  packet->data = packet_;
  packet->size = (frameHeaders_ ? 4 : 0) + kPayloadBytes;
  bytePosition_ += kPayloadBytes;
  return true;
}
