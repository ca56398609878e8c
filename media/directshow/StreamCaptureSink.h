// LStreamCaptureSink: the sink filter a capture graph connects a device's
// byte-stream pin to when the device delivers an MPEG-2 transport stream.
// The bytes wait in a ring of 10 MB plus one byte until the transport
// stream source's read callback takes them (Read), which first takes the
// overflow flag: set when the device had to wait for room or a sample too
// large for the ring was dropped.
#pragma once

#include <cstdint>

#include "base/threads/BlockingByteRing.h"
#include "media/directshow/SinkFilter.h"

class LStreamCaptureSink final : public LSinkFilter {
 public:
  static constexpr uint64_t kRingBytes = 0xA00001;

  explicit LStreamCaptureSink(uint64_t ringBytes = kRingBytes) : ring_(ringBytes) {}

  // Releases a waiting writer and reader; the state becomes stopped.
  int32_t Stop() override;
  // Offers MEDIATYPE_Stream with a null subtype (null when memory runs out).
  LSingleMediaTypeEnum* EnumMediaTypes() override;
  // Takes MEDIATYPE_Stream with the MPEG-2 transport subtype only.
  bool CheckMediaType(const LStreamMediaType* type) override;
  int32_t Receive(const LStreamSample* sample) override;
  int32_t ReceiveMultiple(const LStreamSample* const* samples, int64_t count, int64_t* processed) override;
  // length bytes (clamped to the ring), waiting for them; 0 once stopped.
  int32_t Read(uint8_t* buffer, int32_t length);
  bool TakeOverflow() { return ring_.TakeOverflow(); }

  LBlockingByteRing& Ring() { return ring_; }

 private:
  LBlockingByteRing ring_;
};
