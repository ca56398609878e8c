/*
 * Passes stream samples into the ring and hands the bytes out through Read, so the ring is the
 * only state both sides share.
 */
#include "effects/TsReceiverPin.h"

int32_t LTsReceiverPin::Receive(const LStreamSample* sample) { return ReceiveStreamSample(ring_, sample); }

int32_t LTsReceiverPin::ReceiveMultiple(const LStreamSample* const* samples, int64_t count, int64_t* processed) {
  if (!samples || !processed) return kSampleNullPointer;
  *processed = 0;
  for (int64_t i = 0; i < count; ++i) {
    // The failing sample is not counted: if the third of five fails, processed is 2 and the last
    // two are not tried.
    int32_t result = Receive(samples[i]);
    if (result < 0) return result;
    ++*processed;
  }
  return kSampleOk;
}

bool LTsReceiverPin::CheckMediaType(const LStreamMediaType* type) const {
  return type && type->major == kMediaTypeStream && type->subtype == kMediaSubtypeMpeg2Transport;
}

int64_t LTsReceiverPin::Read(uint8_t* buffer, int64_t count) {
  if (!buffer || count <= 0) return 0;
  return static_cast<int64_t>(ring_.Read(buffer, static_cast<uint64_t>(count)));
}
