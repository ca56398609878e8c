// The sound of a Windows Media file: decoded ahead in bursts into a float
// ring, read forward; a seek decodes on to the exact sample, from the start
// of the file when it goes back, so that every position gives the samples
// a linear read gives there.
#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "media/windowsmedia/WmFile.h"
#include "media/windowsmedia/WmSyncReader.h"

namespace {

constexpr int64_t kRingBytes = 449537;
constexpr int64_t kBurstFrames = 8192;
constexpr uint8_t kAudioNullEnded = 2;

class LWmAudioSource final : public LAudioSource {
 public:
  explicit LWmAudioSource(LWmFile* file) : ring_(size_t(kRingBytes / sizeof(float))) {
    SetUpWmOutput(&state_, file->audioOutput, file);
    const LMediaWaveFormat& w = state_.type.wave;
    bool wave = !state_.notReady && state_.type.formatType == LMediaFormatType::kWaveFormatEx;
    sampleRate = wave ? int32_t(w.samplesPerSec) : 44100;
    channels = wave ? uint8_t(std::min<uint32_t>(w.channels, 255)) : 1;
    DefaultInvalidFormat();
    bits_ = wave && w.bitsPerSample ? w.bitsPerSample : 16;
    float_ = wave && state_.type.subtype == kSubtypeIeeeFloat;
    if (state_.notReady) {
      state = kAudioStateSilentSubstitute;
      return;
    }
    Fill();
    if (Buffered() == 0) {
      ended_ = true;
      state = kAudioNullEnded;
    }
  }

  void Read(float* buffer, int64_t frames) override {
    if (frames <= 0) return;
    int64_t wanted = frames * channels, done = 0;
    while (done < wanted) {
      done += TakeFromRing(buffer + done, wanted - done);
      if (done < wanted && !ended_ && Fill() == 0) break;
      if (done < wanted && ended_ && Buffered() == 0) break;
    }
    if (done < wanted) std::memset(buffer + done, 0, size_t(wanted - done) * sizeof(float));
    framesRead_ += frames;
    if (!ended_ && Buffered() <= kBurstFrames * channels) Fill();
  }

  int64_t GetPosition() override { return seekBase_ + framesRead_; }

  // The header's duration until the end was decoded; then exactly what
  // was decoded.
  int64_t GetLength() override {
    if (ended_) return decodedFrames_;
    return std::max(GetPosition() + Buffered() / channels, state_.duration * sampleRate / 10000000);
  }

  // Until the decode has reached the end, the length is the header's.
  bool IsLive() override { return !ended_; }

  void Seek(int64_t frame) override {
    if (state_.notReady) return;
    if (frame < 0) frame = 0;
    if (frame < decodedFrames_ - Buffered() / channels) Restart();
    // Decoded on and dropped up to the frame.
    float drop[4096];
    int64_t skip = (frame - (decodedFrames_ - Buffered() / channels)) * channels;
    while (skip > 0) {
      int64_t n = TakeFromRing(drop, std::min<int64_t>(skip, 4096));
      skip -= n;
      if (n == 0 && (ended_ || Fill() == 0)) break;
    }
    framesRead_ = 0;
    seekBase_ = frame;
    if (!ended_ && Buffered() <= kBurstFrames * channels) Fill();
  }

 private:
  int64_t Buffered() const { return int64_t(pending_.size() - pendingAt_) + ringFilled_; }

  int64_t TakeFromRing(float* out, int64_t count) {
    int64_t taken = 0;
    const int64_t size = int64_t(ring_.size());
    while (taken < count) {
      TopUpRing();
      if (ringFilled_ == 0) break;
      int64_t n = std::min({count - taken, ringFilled_, size - ringRead_});
      std::memcpy(out + taken, ring_.data() + ringRead_, size_t(n) * sizeof(float));
      ringRead_ = (ringRead_ + n) % size;
      ringFilled_ -= n;
      taken += n;
    }
    return taken;
  }

  // Moves decoded floats into the ring as far as it has room: nothing
  // unread is overwritten; the rest waits.
  void TopUpRing() {
    const int64_t size = int64_t(ring_.size());
    while (pendingAt_ < pending_.size() && ringFilled_ < size) {
      int64_t write = (ringRead_ + ringFilled_) % size;
      int64_t n = std::min({int64_t(pending_.size() - pendingAt_), size - ringFilled_, size - write});
      std::memcpy(ring_.data() + write, pending_.data() + pendingAt_, size_t(n) * sizeof(float));
      pendingAt_ += size_t(n);
      ringFilled_ += n;
    }
    if (pendingAt_ == pending_.size()) {
      pending_.clear();
      pendingAt_ = 0;
    }
  }

  // Decodes until at least a burst is buffered; the floats added.
  int64_t Fill() {
    int64_t added = 0;
    while (!ended_ && Buffered() < kBurstFrames * channels) {
      LWmSample sample;
      int32_t result = state_.reader->GetNextSample(state_.stream, &sample);
      if (result == kWmNoMoreSamples) ended_ = true;
      if (result != kWmOk) break;
      int64_t n = int64_t(sample.buffer->length / (bits_ / 8));
      const uint8_t* p = sample.buffer->planes[0];
      size_t at = pending_.size();
      pending_.resize(at + size_t(n));
      float* out = pending_.data() + at;
      bool known = true;
      for (int64_t i = 0; i < n && known; ++i) {
        switch (bits_) {
          case 8: out[i] = (int(p[i]) - 128) / 127.0f; break;
          case 16: out[i] = int16_t(p[2 * i] | p[2 * i + 1] << 8) / 32767.0f; break;
          case 24: {
            int32_t x = int32_t(uint32_t(p[3 * i]) << 8 | uint32_t(p[3 * i + 1]) << 16 | uint32_t(p[3 * i + 2]) << 24);
            out[i] = float(double(x) / 2147483647.0);
            break;
          }
          case 32:
            if (float_) {
              std::memcpy(&out[i], p + 4 * i, 4);
              break;
            }
            [[fallthrough]];
          default: known = false;
        }
      }
      sample.buffer->Release();
      if (!known) {
        pending_.resize(at);
        break;
      }
      added += n;
      decodedFrames_ += n / channels;
      TopUpRing();
    }
    return added;
  }

  // Back to the file's first sample.
  void Restart() {
    state_.reader->SetRange(0, 0);
    pending_.clear();
    pendingAt_ = 0;
    ringRead_ = ringFilled_ = 0;
    decodedFrames_ = 0;
    ended_ = false;
  }

  LWmOutputState state_;
  std::vector<float> ring_;
  int64_t ringRead_ = 0;
  int64_t ringFilled_ = 0;
  std::vector<float> pending_;  // decoded, not yet in the ring
  size_t pendingAt_ = 0;
  int64_t decodedFrames_ = 0;  // since the file's start
  int64_t framesRead_ = 0;     // since the last seek
  int64_t seekBase_ = 0;
  int32_t bits_ = 16;
  bool float_ = false;
  bool ended_ = false;
};

LAudioSource* NewWmAudioSource(LWmFile* file) {
  if (file->failed || file->audioOutput < 0) return GetSilentAudioSource();
  LAudioSource* source = new (std::nothrow) LWmAudioSource(file);
  return source ? source : GetSilentAudioSource();
}

}  // namespace

LAudioSourceRef OpenWmAudioSource(LWmFile* file) { return LAudioSourceRef(NewWmAudioSource(file)); }

LAudioSource* OpenWindowsMediaAudio(const char16_t* path, bool* protectedContent) {
  LWmFile* file = new (std::nothrow) LWmFile(path);
  if (!file) return nullptr;
  if (protectedContent) *protectedContent = file->protectedContent != 0;
  LAudioSource* source = NewWmAudioSource(file);
  file->Release();
  return source;
}
