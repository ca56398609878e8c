/*
 * Reads video frames from upstream and lets a query learn the next frame's time without losing
 * that frame. Peek stores the frame in held_ and sets holding_; the next ReadFrame hands it out
 * before reading upstream again. Both seeks drop it first, since it belongs to the old position.
 */
#include "frame/LookAheadFilter.h"

#include "base/threads/SilentProgressSink.h"

bool LLookAheadFilter::ReadFrame(LProgressSink& sink, LVideoFrame& frame, uint32_t waitMs) {
  if (holding_) {
    holding_ = false;
    frame.Swap(held_);
    return true;
  }
  return ReadUpstreamFrame(sink, frame, waitMs);
}

void LLookAheadFilter::Drop() {
  held_.Reset();
  holding_ = false;
}

bool LLookAheadFilter::Seek(int64_t timeMs) {
  Drop();
  return upstream->Seek(timeMs);
}

bool LLookAheadFilter::SeekWithMargin(int64_t timeMs, int64_t beforeMs, int64_t afterMs) {
  Drop();
  return upstream->SeekWithMargin(timeMs, beforeMs, afterMs);
}

void LLookAheadFilter::Peek(LProgressSink& sink, uint32_t waitMs) {
  // Repeated peeks keep the same frame, so asking twice does not skip one.
  if (!holding_) holding_ = ReadUpstreamFrame(sink, held_, waitMs);
}

bool LLookAheadFilter::Query(uint32_t code, void* data, uint64_t extra) {
  if (code == kQueryCanPeekTime) return true;
  if (code != kQueryNextFrameTime) return LFrameFilter::Query(code, data, extra);
  auto* query = static_cast<LFrameQuery*>(data);
  if (!query || upstream->IsNull()) return false;
  LSilentProgressSink silent;
  Peek(query->sink ? *query->sink : silent, query->waitMs);
  // Without a next frame, the upstream length serves as its time.
  query->nextTime = holding_ ? held_.time : upstream->length;
  return true;
}
