/*
 * Moves packets into a libavcodec decoder and frames out of it, with a ring of waiting frames
 * between the two. Sending may have to empty the decoder first, and those frames wait in the ring;
 * Take serves the ring before it asks the decoder, which keeps the output order. Init must succeed
 * before anything is sent.
 */
#include "media/mediafoundation/LavcFrameQueue.h"

#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include "media/mediafoundation/MfRole.h"

LLavcFrameQueue::~LLavcFrameQueue() {
  for (AVFrame*& f : pending_) av_frame_free(&f);
  av_packet_free(&packet_);
}

void LLavcFrameQueue::PutBack(AVFrame* frame) {
  if (!frame) return;
  if (count_ == kMostPending + 1) {
    av_frame_free(&frame);  // never happens: a frame is put back only after one was taken
    return;
  }
  // One step back in a ring of 65 slots: from slot 5 to 69 % 65 = 4, and from slot 0 to 64.
  first_ = (first_ + kMostPending) % (kMostPending + 1);
  pending_[first_] = frame;
  ++count_;
}

bool LLavcFrameQueue::Init() {
  if (!packet_) packet_ = av_packet_alloc();
  return packet_ != nullptr;
}

int32_t LLavcFrameQueue::Send(AVCodecContext* context, LMfSample* sample) {
  if (!context || !packet_) return kMfTypeNotSet;
  if (draining_) return kMfNotAccepting;
  LMfMediaBuffer* buffer = sample ? sample->GetContiguousBuffer() : nullptr;
  if (!buffer) return kMfInvalidArgument;
  uint8_t* data = nullptr;
  uint32_t length = 0;
  buffer->Lock(&data, nullptr, &length);
  // The bytes are copied into a packet during the call, so the buffer can be unlocked right after
  // it.
  int32_t result = SendBytes(context, data, length, sample->hasTime ? sample->time : AV_NOPTS_VALUE,
                             sample->duration, sample->keyFrame);
  buffer->Unlock();
  buffer->Release();
  return result;
}

int32_t LLavcFrameQueue::SendBytes(AVCodecContext* context, const uint8_t* data, uint32_t length, int64_t pts,
                                   int64_t duration, bool keyFrame) {
  if (!context || !packet_) return kMfTypeNotSet;
  if (draining_) return kMfNotAccepting;
  // The packet size is an int and the padding is added to it, so the sum must fit.
  if (length > INT32_MAX - AV_INPUT_BUFFER_PADDING_SIZE) return kMfInvalidArgument;
  int made = av_new_packet(packet_, static_cast<int>(length));
  if (made < 0) return kMfFail;
  if (length) std::memcpy(packet_->data, data, length);
  packet_->pts = pts;
  packet_->duration = duration;
  if (keyFrame) packet_->flags |= AV_PKT_FLAG_KEY;
  int sent = avcodec_send_packet(context, packet_);
  // EAGAIN means the decoder wants its output read before it takes more. Each round moves one
  // frame into the ring and offers the same packet again, until it is accepted or 64 frames wait.
  while (sent == AVERROR(EAGAIN) && count_ < kMostPending) {
    AVFrame* frame = av_frame_alloc();
    if (!frame) break;
    if (avcodec_receive_frame(context, frame) < 0) {
      av_frame_free(&frame);
      break;
    }
    pending_[(first_ + count_) % (kMostPending + 1)] = frame;
    ++count_;
    sent = avcodec_send_packet(context, packet_);
  }
  av_packet_unref(packet_);
  if (sent == AVERROR(EAGAIN)) return kMfNotAccepting;
  return sent == 0 || sent == AVERROR_INVALIDDATA ? kMfOk : kMfFail;
}

int32_t LLavcFrameQueue::Take(AVCodecContext* context, AVFrame** frame) {
  *frame = nullptr;
  if (count_ > 0) {
    *frame = pending_[first_];
    pending_[first_] = nullptr;
    first_ = (first_ + 1) % (kMostPending + 1);
    --count_;
    return kMfOk;
  }
  AVFrame* next = av_frame_alloc();
  if (!next) return kMfFail;
  int got = avcodec_receive_frame(context, next);
  if (got < 0) {
    av_frame_free(&next);
    // The drain is complete. A decoder at its end refuses packets until it is flushed, so this
    // lets a new stream begin.
    if (got == AVERROR_EOF) {
      avcodec_flush_buffers(context);
      draining_ = false;
    }
    return kMfNeedMoreInput;  // more input, or a picture that could not be decoded
  }
  *frame = next;
  return kMfOk;
}

void LLavcFrameQueue::Flush(AVCodecContext* context) {
  for (AVFrame*& f : pending_) av_frame_free(&f);
  first_ = count_ = 0;
  avcodec_flush_buffers(context);
  draining_ = false;
}

void LLavcFrameQueue::Drain(AVCodecContext* context) {
  // A second end marker would be an error to the decoder, so repeated drains are ignored.
  if (draining_) return;
  avcodec_send_packet(context, nullptr);
  draining_ = true;
}
