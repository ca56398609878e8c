/*
 * A singly linked list under one mutex: packets join at the tail and leave at the head, and a byte
 * total follows each link and unlink. The public methods take the lock themselves, while
 * DropOldestLocked expects it held, since a std::mutex cannot be locked twice by one thread. A
 * packet belongs to the queue from Push until Pop hands it out or a drop frees it.
 */
#include "media/ffmpeg/FfmpegPacketQueue.h"

#include "base/containers/CheckedAlloc.h"
#include "media/ffmpeg/FfmpegApi.h"

namespace {
void FreePacket(AVPacket* packet) {
  const LFfmpegApi* api = GetFfmpegApi();
  if (packet && api && api->packetFree) api->packetFree(&packet);
}
}  // namespace

bool LFfmpegPacketQueue::Push(AVPacket* packet) {
  if (!packet) return false;
  Node* node = static_cast<Node*>(CheckedMalloc(sizeof(Node)));
  if (!node) {
    FreePacket(packet);
    return false;
  }
  node->next = nullptr;
  node->packet = packet;
  std::lock_guard<std::mutex> hold(lock_);
  if (tail_) tail_->next = node;
  else head_ = node;
  tail_ = node;
  // A negative size counts as 0 here and at removal, so the total stays balanced. The trimming
  // below spares the newest packet even when it alone exceeds the cap: a 70 MiB packet behind 60
  // MiB drops the older ones and stays.
  bytes_ += packet->size > 0 ? packet->size : 0;
  while (bytes_ > kMaxBytes && head_ != tail_) DropOldestLocked();
  return true;
}

void LFfmpegPacketQueue::DropOldestLocked() {
  // Needs a non-empty list; the callers test that before each call.
  Node* node = head_;
  head_ = node->next;
  if (!head_) tail_ = nullptr;
  bytes_ -= node->packet->size > 0 ? node->packet->size : 0;
  FreePacket(node->packet);
  CheckedFree(node);
  ++dropped_;
}

AVPacket* LFfmpegPacketQueue::Pop() {
  std::lock_guard<std::mutex> hold(lock_);
  Node* node = head_;
  if (!node) return nullptr;
  head_ = node->next;
  if (!head_) tail_ = nullptr;
  AVPacket* packet = node->packet;
  bytes_ -= packet->size > 0 ? packet->size : 0;
  CheckedFree(node);
  return packet;
}

const AVPacket* LFfmpegPacketQueue::DropToKeyFrame() {
  std::lock_guard<std::mutex> hold(lock_);
  int64_t dropped = dropped_;  // skipping is not dropping
  while (head_ && !(head_->packet->flags & AV_PKT_FLAG_KEY)) DropOldestLocked();
  dropped_ = dropped;
  // The pointer outlives the lock, so it holds only until another call pops or drops that packet.
  return head_ ? head_->packet : nullptr;
}

void LFfmpegPacketQueue::Clear() {
  std::lock_guard<std::mutex> hold(lock_);
  int64_t dropped = dropped_;  // emptying is not dropping
  while (head_) DropOldestLocked();
  dropped_ = dropped;
}

int64_t LFfmpegPacketQueue::Bytes() {
  std::lock_guard<std::mutex> hold(lock_);
  return bytes_;
}

int64_t LFfmpegPacketQueue::Dropped() {
  std::lock_guard<std::mutex> hold(lock_);
  return dropped_;
}
