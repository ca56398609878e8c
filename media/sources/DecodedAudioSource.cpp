#include "media/sources/DecodedAudioSource.h"

#include <algorithm>
#include <cstring>

#include "base/media/AudioSourceOps.h"

LDecodedAudioSource::LDecodedAudioSource(LContainerReader* reader, LAudioDecoder* decoder)
    : reader_(reader), decoder_(decoder) {
  packet_.timeBaseNum = packet_.timeBaseDen = 1;
  if (!reader_ || !decoder_) {
    state = kStateNoStream;
    return;
  }
  while (decoder_->NeedsInput()) {
    if (!reader_->ReadPacket(packet_)) {
      state = kStateNoPacket;
      break;
    }
    if (!decoder_->SendPacket(&packet_)) break;
    fed_ = true;
  }
  length_ = reader_->GetAudioLength();
  int32_t readerRate = reader_->GetSampleRate();
  int32_t rate = decoder_->GetSampleRate();
  if (readerRate != rate && rate > 0) {
    int64_t ms = readerRate < 1 ? 0 : (length_ % readerRate) * 1000 / readerRate + (length_ / readerRate) * 1000;
    length_ = MillisecondsToSamples(ms, rate);
  }
  sampleRate = rate;
  int32_t count = decoder_->GetChannels();
  channels = static_cast<uint8_t>(std::clamp(count, 0, 255));
  if (sampleRate < 1 || channels == 0) DefaultInvalidFormat();
}

LDecodedAudioSource::~LDecodedAudioSource() {
  delete decoder_;
  delete reader_;
}

// Meets the decoder's position after a seek: samples before the clock are
// skipped, a gap up to the first decoded sample is silence.
int64_t LDecodedAudioSource::ReadDecoded(float* out, int64_t frames) {
  for (;;) {
    // Before its first packet a decoder's position places nothing.
    int64_t at = fed_ ? decoder_->GetPosition() : kNoAudioPosition;
    if (at == kNoAudioPosition) return 0;
    if (!resync_ || at == clock_) break;
    if (at > clock_) {
      int64_t gap = std::min(at - clock_, frames);
      std::memset(out, 0, static_cast<size_t>(gap * channels) * sizeof(float));
      clock_ += gap;
      return gap;
    }
    float scratch[1024];
    int64_t skip = std::min<int64_t>((clock_ - at) * channels, 1024 / channels * channels);
    if (decoder_->ReadSamples(scratch, skip) <= 0) return 0;
  }
  resync_ = false;
  int64_t values = decoder_->ReadSamples(out, frames * channels);
  int64_t got = values / channels;
  clock_ += got;
  return got;
}

void LDecodedAudioSource::Read(float* buffer, int64_t frames) {
  if (!buffer) {
    state = kStateNoStream;
    return;
  }
  if (frames <= 0) return;
  // Without a stream the reads are silence, as every stream's are past its data.
  if (!reader_ || !decoder_) {
    std::memset(buffer, 0, static_cast<size_t>(frames * channels) * sizeof(float));
    return;
  }
  if (position_ < 0) {
    int64_t k = std::min({-position_, int64_t{2147483647}, frames});
    std::memset(buffer, 0, static_cast<size_t>(k * channels) * sizeof(float));
    position_ += k;
    buffer += k * channels;
    frames -= k;
  }
  while (frames > 0) {
    int64_t got = ReadDecoded(buffer, frames);
    if (got > 0) {
      position_ += got;
      buffer += got * channels;
      frames -= got;
      continue;
    }
    if (endOfStream_) {
      std::memset(buffer, 0, static_cast<size_t>(frames * channels) * sizeof(float));
      position_ += frames;
      return;
    }
    // A refused packet ends the feeding like the end of the stream: the
    // decoder gives what it holds, then silence follows.
    if (!reader_->ReadPacket(packet_) || !decoder_->SendPacket(&packet_)) {
      endOfStream_ = true;
      decoder_->Drain();
    }
    fed_ = true;
  }
}

void LDecodedAudioSource::Seek(int64_t frame) {
  if (!reader_ || !decoder_) return;
  resync_ = true;
  endOfStream_ = false;
  fed_ = false;
  position_ = frame;
  clock_ = std::max<int64_t>(frame, 0);
  reader_->SeekAudioSample(clock_);
  decoder_->Flush();
}
