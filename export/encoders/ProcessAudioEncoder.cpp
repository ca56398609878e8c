#include "export/encoders/ProcessAudioEncoder.h"

#include <cstring>

#include "base/containers/CheckedAlloc.h"

namespace {

// Written in pieces with the waiting output taken between them, so the
// program never blocks on a full output pipe while we block on its input.
constexpr int64_t kPieceBytes = 16384;

}  // namespace

LProcessAudioEncoder::LProcessAudioEncoder(LAudioEncoderProcess* process, int32_t rate, int32_t channels)
    : process_(process), rate_(rate), channels_(channels) {
  frame_ = static_cast<uint8_t*>(CheckedMalloc(kMostAudioFrameBytes));
  if (!frame_ || !process_ || process_->Failed() || channels_ <= 0) failed_ = true;
}

LProcessAudioEncoder::~LProcessAudioEncoder() {
  delete process_;
  CheckedFree(frame_);
}

bool LProcessAudioEncoder::Collect(bool wait) {
  for (;;) {
    uint32_t n = wait ? process_->ReadFrame(frame_, kMostAudioFrameBytes)
                      : process_->ReadAvailable(frame_, kMostAudioFrameBytes);
    if (n == 0) return true;
    if (nextFrame_ == lengths_.length / 4) {  // everything handed out: start over
      frames_.length = lengths_.length = 0;
      nextFrame_ = nextByte_ = 0;
    }
    if (!frames_.Append(frame_, n) || !lengths_.Append(&n, sizeof(n))) return false;
  }
}

bool LProcessAudioEncoder::EncodeSamples(const float* samples, int64_t frames) {
  if (failed_ || frames < 0) return false;
  int16_t pcm[kPieceBytes / 2];
  int64_t total = frames * channels_;
  int64_t perPiece = (kPieceBytes / 2) / channels_ * channels_;
  for (int64_t at = 0; at < total; at += perPiece) {
    int64_t n = total - at < perPiece ? total - at : perPiece;
    for (int64_t i = 0; i < n; ++i) {
      float v = samples[at + i] * 32768.0f;
      // Clipped; a NaN sample becomes silence.
      pcm[i] = v >= 32767.0f ? 32767 : v > -32768.0f ? static_cast<int16_t>(v) : v <= -32768.0f ? -32768 : 0;
    }
    if (!process_->Write(pcm, static_cast<uint64_t>(n) * 2) || !Collect(false)) {
      failed_ = true;
      return false;
    }
  }
  return true;
}

bool LProcessAudioEncoder::Drain() {
  if (failed_) return false;
  process_->CloseInput();
  if (!Collect(true)) failed_ = true;
  return !failed_;
}

bool LProcessAudioEncoder::ReceivePacket(LStreamPacket* packet) {
  if (nextFrame_ >= lengths_.length / 4) return false;
  uint32_t n;
  memcpy(&n, lengths_.bytes + nextFrame_ * 4, sizeof(n));
  *packet = LStreamPacket();
  packet->data = frames_.bytes + nextByte_;
  packet->size = n;
  // The priming lies before 0, so the container's edit list skips it and
  // the sound starts with the picture.
  packet->pts = packet->dts = packetsOut_ * process_->FrameSize() - process_->EncoderDelay();
  packet->timeBaseNum = 1;
  packet->timeBaseDen = rate_;
  packet->flags = kStreamPacketKey;
  ++nextFrame_;
  nextByte_ += n;
  ++packetsOut_;
  return true;
}
