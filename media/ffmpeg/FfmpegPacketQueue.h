// LFfmpegPacketQueue: the first-in-first-out list of demuxed packets waiting
// for one decoder of the FFmpeg reader, under its own lock and capped in
// bytes, so that a stream opened but never read cannot fill memory.
#pragma once

#include <cstdint>
#include <mutex>

struct AVPacket;

class LFfmpegPacketQueue {
 public:
  // Payload bytes the queue holds at most; past it the oldest packets go.
  static constexpr int64_t kMaxBytes = 64ll << 20;

  LFfmpegPacketQueue() = default;
  LFfmpegPacketQueue(const LFfmpegPacketQueue&) = delete;
  LFfmpegPacketQueue& operator=(const LFfmpegPacketQueue&) = delete;
  ~LFfmpegPacketQueue() { Clear(); }

  // Takes the packet over (it is freed when dropped); false when no node
  // could be allocated (the packet is freed then too).
  bool Push(AVPacket* packet);
  // The oldest packet, now the caller's; null when empty.
  AVPacket* Pop();
  void Clear();
  // Frees the packets before the first key frame; the key frame now at the
  // front (still the queue's), or null when the queue emptied.
  const AVPacket* DropToKeyFrame();
  int64_t Bytes();
  // Packets dropped by the byte cap since the queue was made.
  int64_t Dropped();

 private:
  struct Node {
    Node* next;
    AVPacket* packet;
  };
  void DropOldestLocked();

  std::mutex lock_;
  Node* head_ = nullptr;
  Node* tail_ = nullptr;
  int64_t bytes_ = 0;
  int64_t dropped_ = 0;
};
