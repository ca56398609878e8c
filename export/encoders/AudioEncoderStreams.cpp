/*
 * Adapts an encoder program to the packet interface: float samples go in through Write, and
 * ReadPacket hands out one encoded frame at a time. LEncoderProgramStream does the work, and the
 * derived classes only fix the kind and its parameters. Samples are accepted until EndInput, after
 * which the remaining packets can still be read. failed_ starts true and is cleared only when the
 * program is running.
 */
#include "export/encoders/AudioEncoderStreams.h"

#include <cstring>

#include "export/encoders/ProcessAudioEncoder.h"
#include "media/containers/MediaPacket.h"

namespace {

// A packet's own buffer holds at least this much, so a read loop over one
// record allocates once.
constexpr int64_t kPacketRoom = 65536;

}  // namespace

LEncoderProgramStream::LEncoderProgramStream(LAudioProcessKind kind, int32_t rate, int32_t channels,
                                             int32_t bitrate, bool raw, const std::atomic<bool>* cancel) {
  // Returning here leaves encoder_ and process_ null, which the other methods check directly or
  // through failed_.
  if (rate <= 0 || channels <= 0 || bitrate <= 0) return;
  auto* process = new LAudioEncoderProcess(kind, rate, channels, bitrate, raw, cancel);
  if (process->Failed()) {
    // Not yet handed to encoder_, so it has to be deleted here.
    delete process;
    return;
  }
  process_ = process;
  encoder_ = std::make_unique<LProcessAudioEncoder>(process, rate, channels);
  failed_ = false;
}

LEncoderProgramStream::~LEncoderProgramStream() = default;

int32_t LEncoderProgramStream::SamplesPerFrame() const { return process_ ? process_->FrameSize() : 0; }
int32_t LEncoderProgramStream::EncoderDelay() const { return process_ ? process_->EncoderDelay() : 0; }

bool LEncoderProgramStream::Write(const float* samples, int64_t frames) {
  if (failed_ || inputEnded_) return false;
  if (!encoder_->EncodeSamples(samples, frames)) failed_ = true;
  return !failed_;
}

bool LEncoderProgramStream::EndInput() {
  if (failed_) return false;
  if (inputEnded_) return true;
  // Set before draining, so no samples are accepted afterwards even if the drain fails. A second
  // call returns true without draining again.
  inputEnded_ = true;
  // The program flushes once its input closes; its last frames are read here.
  if (!encoder_->Drain()) failed_ = true;
  return !failed_;
}

bool LEncoderProgramStream::ReadPacket(LMediaPacket& packet) {
  // Checks encoder_ and not failed_, so a failed write does not by itself block reading frames
  // that were already encoded.
  if (!encoder_) return false;
  LStreamPacket frame;
  if (!encoder_->ReceivePacket(&frame)) return false;
  uint8_t* room = packet.ReserveBuffer(frame.size > kPacketRoom ? frame.size : kPacketRoom);
  if (!room) {
    failed_ = true;
    return false;
  }
  std::memcpy(room, frame.data, frame.size);
  packet.data = room;
  packet.size = frame.size;
  // Audio frames are not reordered, so both times are the same.
  packet.pts = packet.dts = frame.pts;
  packet.timeBaseNum = frame.timeBaseNum;
  packet.timeBaseDen = frame.timeBaseDen;
  packet.keyFrame = 1;
  return true;
}

LAacEncoderStream::LAacEncoderStream(int32_t rate, int32_t channels, int32_t kbps, bool raw,
                                     const std::atomic<bool>* cancel)
    : LEncoderProgramStream(LAudioProcessKind::kAac, rate, channels, kbps, raw, cancel) {
  // Process() is null when the program did not start; the length then stays 0 and CodecPrivate
  // returns null.
  if (Process()) configLength_ = static_cast<uint16_t>(Process()->GetCodecPrivate(config_));
}

const uint8_t* LAacEncoderStream::CodecPrivate(uint16_t* length) const {
  *length = configLength_;
  return configLength_ ? config_ : nullptr;
}

LMp3EncoderStream::LMp3EncoderStream(int32_t rate, int32_t channels, int32_t kbps, const std::atomic<bool>* cancel)
    : LEncoderProgramStream(LAudioProcessKind::kMp3, rate, channels, kbps, false, cancel) {}

// AMR-NB is fixed at 8000 Hz mono. Its rate is passed in bit/s, unlike the kbit/s of the other
// two.
LAmrEncoderStream::LAmrEncoderStream(int32_t bitsPerSecond, const std::atomic<bool>* cancel)
    : LEncoderProgramStream(LAudioProcessKind::kAmr, 8000, 1, bitsPerSecond, false, cancel) {}
