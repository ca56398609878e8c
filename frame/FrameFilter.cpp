/*
 * Forwards each source operation to the upstream, so that a derived node overrides only what it
 * changes. Format and length are copied once and then belong to the filter, while the null state
 * is asked for on each call.
 */
#include "frame/FrameFilter.h"

LFrameFilter::LFrameFilter(const LFrameSourcePtr& source) : upstream(source) {
  format = upstream->format;
  length = upstream->length;
}

bool LFrameFilter::IsNull() { return nullKind != kFrameNullNone || upstream->IsNull(); }

uint8_t LFrameFilter::GetNullKind() { return nullKind != kFrameNullNone ? nullKind : upstream->GetNullKind(); }

bool LFrameFilter::ReadFrame(LProgressSink& sink, LVideoFrame& frame, uint32_t waitMs) {
  return upstream->ReadFrame(sink, frame, waitMs);
}

bool LFrameFilter::Seek(int64_t timeMs) { return upstream->Seek(timeMs); }

bool LFrameFilter::SeekWithMargin(int64_t timeMs, int64_t beforeMs, int64_t afterMs) {
  return upstream->SeekWithMargin(timeMs, beforeMs, afterMs);
}

bool LFrameFilter::Start(int64_t* startClockMs, int64_t counterFrequency) {
  return upstream->Start(startClockMs, counterFrequency);
}

bool LFrameFilter::Stop() { return upstream->Stop(); }

bool LFrameFilter::Query(uint32_t code, void* data, uint64_t extra) { return upstream->Query(code, data, extra); }

bool LFrameFilter::ReadUpstreamFrame(LProgressSink& sink, LVideoFrame& frame, uint32_t waitMs) {
  if (upstream->ReadFrame(sink, frame, waitMs)) return frame.IsValid();
  // Taken over only after a failed read, when an upstream may have learnt its length by reaching
  // the end; a length already known stays.
  if (length == kFrameLengthUnknown) length = upstream->length;
  return false;
}

int64_t LFrameFilter::UpstreamNextFrameTime(LProgressSink& sink, uint32_t waitMs) {
  LFrameQuery query;
  query.sink = &sink;
  query.waitMs = waitMs;
  if (upstream->Query(kQueryNextFrameTime, &query, 0)) return query.nextTime;
  // The length stands for the end of the stream, so callers can compare against it.
  return upstream->length;
}
