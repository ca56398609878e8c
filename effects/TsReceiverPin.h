// LTsReceiverPin: the input pin of a renderer that takes an MPEG-2
// transport stream from a capture graph and keeps its bytes in a ring
// (10,485,761 bytes) until the capture reader takes them. The packet
// builders of the transport stream writer are export/jobs/TsTables.h.
#pragma once

#include <cstdint>

#include "base/media/StreamSample.h"
#include "base/threads/BlockingByteRing.h"

class LTsReceiverPin {
 public:
  static constexpr uint64_t kRingBytes = 10485761;

  explicit LTsReceiverPin(uint64_t ringBytes = kRingBytes) : ring_(ringBytes) {}

  // Null: kSampleNullPointer; no data, or data it cannot give: kSampleOk.
  // The bytes go in whole, waiting for room; kSampleStopped when the graph
  // stops first. A sample the ring could never hold is dropped (overflow).
  int32_t Receive(const LStreamSample* sample);
  // Receive for each in turn, counting those done; the first failing
  // (negative) result ends it.
  int32_t ReceiveMultiple(const LStreamSample* const* samples, int64_t count, int64_t* processed);
  // MEDIATYPE_Stream with the MPEG-2 transport subtype only.
  bool CheckMediaType(const LStreamMediaType* type) const;
  // count bytes (clamped to the ring), waiting for them; 0 once stopped.
  int64_t Read(uint8_t* buffer, int64_t count);
  // The graph's stop: releases a waiting Receive and Read.
  void Stop() { ring_.Stop(); }

  LBlockingByteRing& Ring() { return ring_; }

 private:
  LBlockingByteRing ring_;
};
