/*
 * Feeds float frames to a codec stream in pieces of at most 8192, each first turned into 16-bit
 * PCM in source_. Open obtains the stream from the registered opener, Encode may then run
 * repeatedly, and Close flushes the remainder once. Encoded bytes come back during Encode and
 * Close through TakePacket. A failure latches in failed_, after which no more frames reach the
 * stream.
 */
#include "audio/files/AcmEncoder.h"

#include <algorithm>
#include <atomic>

#include "audio/SampleFormats.h"
#include "base/containers/CheckedAlloc.h"
#include "base/text/Format.h"

namespace {

constexpr int64_t kSourceFrames = 8192;

std::atomic<LAcmStreamOpener> gOpener{nullptr};

}  // namespace

void SetAcmStreamOpener(LAcmStreamOpener opener) { gOpener.store(opener); }

// Nothing is flushed here, because the derived class that stores the packets is already destroyed;
// Close has to come first.
LAcmEncoder::~LAcmEncoder() {
  delete stream_;
  CheckedFree(source_);
}

void LAcmEncoder::SetError(const char16_t* text) {
  LFixedStringW target(error_, kAcmErrorChars);
  target.Append(text);
  target.Terminate();
}

bool LAcmEncoder::Open(const LWaveFormat& target) {
  error_[0] = 0;
  if (stream_) return false;  // one stream per encoder
  LAcmStreamOpener opener = gOpener.load();
  if (!opener) {
    LFixedStringW text(error_, kAcmErrorChars);
    FormatString(&text, u"No encoder is available for wave format 0x%04X.",
                 FormatArgs(static_cast<int32_t>(target.formatTag)).data());
    text.Terminate();
    return false;
  }
  stream_ = opener(target, error_);
  if (!stream_) {
    if (!error_[0]) SetError(u"The encoder could not be opened.");
    return false;
  }
  const LWaveFormat& format = stream_->Format();
  // Sized by the stream's own channel count, which Encode uses too: two channels need 8192 × 2 × 2
  // = 32768 bytes.
  source_ = static_cast<int16_t*>(CheckedMalloc(static_cast<uint64_t>(kSourceFrames) * format.channels * 2));
  if (!source_ || format.channels == 0) {
    SetError(u"Out of memory for the encoder.");
    delete stream_;
    stream_ = nullptr;
    return false;
  }
  return true;
}

bool LAcmEncoder::Encode(const float* frames, int64_t count) {
  if (!stream_ || failed_ || closed_) return false;
  static const LSampleEncoder toInt16 = GetSampleEncoder(LSampleType::kInt16LE);
  const uint16_t channels = stream_->Format().channels;
  for (int64_t done = 0; done < count;) {
    // A count of 20000 goes out as 8192, 8192 and 3616 frames.
    int64_t n = std::min(kSourceFrames, count - done);
    toInt16(frames + done * channels, reinterpret_cast<uint8_t*>(source_), static_cast<uint64_t>(n) * channels);
    if (!stream_->Convert(source_, static_cast<int32_t>(n), this)) {
      failed_ = true;
      // The packet target may already have stored a more exact reason, which stays.
      if (!error_[0]) SetError(u"Encoding failed.");
      return false;
    }
    done += n;
  }
  return true;
}

bool LAcmEncoder::Close() {
  if (!stream_ || closed_) return stream_ && !failed_;
  closed_ = true;
  bool ok = !failed_ && stream_->Finish(this);
  if (!ok && !error_[0]) SetError(u"Encoding failed.");
  failed_ = failed_ || !ok;
  return ok;
}

const LWaveFormat& LAcmEncoder::Format() const {
  static const LWaveFormat none;
  return stream_ ? stream_->Format() : none;
}

const uint8_t* LAcmEncoder::Extra() const { return stream_ ? stream_->Extra() : nullptr; }
