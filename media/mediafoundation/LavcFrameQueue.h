// The send/receive plumbing both libavcodec transforms of the role share: a
// sample goes in as a packet (pictures the decoder holds back are queued
// first), decoded frames come out of the queue or the decoder, and the
// flush and drain messages.
#pragma once

#include <cstddef>
#include <cstdint>

struct AVCodecContext;
struct AVFrame;
struct AVPacket;
class LMfSample;

class LLavcFrameQueue {
 public:
  LLavcFrameQueue() = default;
  ~LLavcFrameQueue();
  LLavcFrameQueue(const LLavcFrameQueue&) = delete;
  LLavcFrameQueue& operator=(const LLavcFrameQueue&) = delete;

  // False when the packet record cannot be allocated.
  bool Init();
  // ProcessInput: kMfOk (a damaged packet is taken and yields nothing, as a
  // platform decoder does), kMfNotAccepting while draining or full, or a failure.
  int32_t Send(AVCodecContext* context, LMfSample* sample);
  // The same for bytes already in hand (pts in the sample's units, or
  // libavcodec's "no time").
  int32_t SendBytes(AVCodecContext* context, const uint8_t* data, uint32_t length, int64_t pts, int64_t duration,
                    bool keyFrame);
  // The next frame (the caller owns it), or kMfNeedMoreInput when none is
  // ready; the end of a drain makes the decoder ready for new input.
  int32_t Take(AVCodecContext* context, AVFrame** frame);
  // A frame taken but not handed out goes first again.
  void PutBack(AVFrame* frame);
  void Flush(AVCodecContext* context);
  void Drain(AVCodecContext* context);

 private:
  // At most kMostPending frames wait, one more after a PutBack: a fixed ring,
  // so queueing never allocates (nor throws).
  static constexpr size_t kMostPending = 64;
  AVFrame* pending_[kMostPending + 1] = {};
  size_t first_ = 0;  // slot of the oldest frame
  size_t count_ = 0;
  AVPacket* packet_ = nullptr;
  bool draining_ = false;
};
