/*
 * Filters out samples without bytes, then lets the ring's answer decide the result.
 */
#include "base/media/StreamSample.h"

#include "base/threads/BlockingByteRing.h"

int32_t ReceiveStreamSample(LBlockingByteRing& ring, const LStreamSample* sample) {
  if (!sample) return kSampleNullPointer;
  const int64_t n = sample->DataLength();
  // Tested while signed: a negative length would become huge in the cast below.
  if (n <= 0) return kSampleOk;
  const uint8_t* data = sample->Data();
  if (!data) return kSampleOk;
  return ring.Write(data, static_cast<uint64_t>(n)) == LRingWrite::kStopped ? kSampleStopped : kSampleOk;
}
