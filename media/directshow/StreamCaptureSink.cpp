/*
 * Passes stream bytes from the capture graph to a reader through one shared ring, which the
 * receive methods fill, Read drains and Stop shuts down.
 */
#include "media/directshow/StreamCaptureSink.h"

#include "base/containers/CheckedAlloc.h"

int32_t LStreamCaptureSink::Stop() {
  ring_.Stop();
  return LSinkFilter::Stop();
}

LSingleMediaTypeEnum* LStreamCaptureSink::EnumMediaTypes() {
  return CheckedNew<LSingleMediaTypeEnum>(kMediaTypeStream, kGuidNull);
}

bool LStreamCaptureSink::CheckMediaType(const LStreamMediaType* type) {
  return type && type->major == kMediaTypeStream && type->subtype == kMediaSubtypeMpeg2Transport;
}

int32_t LStreamCaptureSink::Receive(const LStreamSample* sample) { return ReceiveStreamSample(ring_, sample); }

int32_t LStreamCaptureSink::ReceiveMultiple(const LStreamSample* const* samples, int64_t count, int64_t* processed) {
  if (!samples || !processed) return kSampleNullPointer;
  *processed = 0;
  for (int64_t i = 0; i < count; ++i) {
    const int32_t result = Receive(samples[i]);
    // The first failure ends the batch, and processed counts the samples before it: failing on the
    // third leaves 2.
    if (result < 0) return result;
    ++*processed;
  }
  return kSampleOk;
}

int32_t LStreamCaptureSink::Read(uint8_t* buffer, int32_t length) {
  // A negative length must be caught here, before the cast turns it into a huge unsigned count.
  if (!buffer || length <= 0) return 0;
  return static_cast<int32_t>(ring_.Read(buffer, static_cast<uint64_t>(length)));
}
