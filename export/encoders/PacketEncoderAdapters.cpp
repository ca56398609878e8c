/*
 * Lets the packet encoders be driven as stream encoders: samples or pictures go in, Drain ends the
 * input and ReceivePacket reads one packet at a time. Each adapter reuses a single LMediaPacket
 * record, and HandOn passes its data pointer on without copying. A packet must therefore be used
 * up before the next ReceivePacket and before the adapter is destroyed. With a null encoder these
 * calls return false.
 */
#include "export/encoders/PacketEncoderAdapters.h"

#include "frame/VideoFrame.h"
#include "media/containers/MediaPacket.h"
#include "media/encoders/PacketEncoders.h"

namespace {

// The packet's payload stays in the adapter's record until the next read.
void HandOn(const LMediaPacket& from, LStreamPacket* to) {
  // The two packet types mark a missing time differently, so the mark is translated; real times
  // stay in the packet's own time base.
  to->pts = from.pts == kNoTimestamp ? kNoPacketTime : from.pts;
  to->dts = from.dts == kNoTimestamp ? kNoPacketTime : from.dts;
  to->timeBaseNum = from.timeBaseNum;
  to->timeBaseDen = from.timeBaseDen;
  to->flags = from.keyFrame ? kStreamPacketKey : 0;
  to->data = from.data;
  to->size = from.size;
  to->owned = nullptr;
}

}  // namespace

LPacketAudioEncoderAdapter::LPacketAudioEncoderAdapter(std::unique_ptr<LPacketAudioEncoder> encoder)
    : encoder_(std::move(encoder)), packet_(new LMediaPacket) {}
// Defined here because the header only forward-declares the held types, and unique_ptr needs them
// complete to delete them.
LPacketAudioEncoderAdapter::~LPacketAudioEncoderAdapter() = default;

bool LPacketAudioEncoderAdapter::EncodeSamples(const float* samples, int64_t frames) {
  return encoder_ && encoder_->Write(samples, frames);
}
bool LPacketAudioEncoderAdapter::Drain() { return encoder_ && encoder_->EndInput(); }
bool LPacketAudioEncoderAdapter::ReceivePacket(LStreamPacket* packet) {
  if (!encoder_ || !encoder_->ReadPacket(*packet_)) return false;
  HandOn(*packet_, packet);
  return true;
}

LPacketVideoEncoderAdapter::LPacketVideoEncoderAdapter(std::unique_ptr<LPacketVideoEncoder> encoder)
    : encoder_(std::move(encoder)), packet_(new LMediaPacket) {}
LPacketVideoEncoderAdapter::~LPacketVideoEncoderAdapter() = default;

bool LPacketVideoEncoderAdapter::EncodeFrame(const LVideoFrame& frame) {
  return encoder_ && encoder_->WriteFrame(frame.buffer, frame.time);
}
bool LPacketVideoEncoderAdapter::Drain() { return encoder_ && encoder_->EndInput(); }
bool LPacketVideoEncoderAdapter::ReceivePacket(LStreamPacket* packet) {
  if (!encoder_ || !encoder_->ReadPacket(*packet_)) return false;
  HandOn(*packet_, packet);
  return true;
}
const uint8_t* LPacketVideoEncoderAdapter::CodecPrivate(uint32_t* length) const {
  *length = 0;
  return nullptr;
}
