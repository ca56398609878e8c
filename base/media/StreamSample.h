// What a capture graph's byte-stream pins exchange: media types named by
// GUIDs, samples of bytes, and the result codes of a pin's receive calls.
#pragma once

#include <cstdint>

struct LStreamGuid {
  uint32_t d1;
  uint16_t d2;
  uint16_t d3;
  uint8_t d4[8];
  bool operator==(const LStreamGuid& other) const = default;
};

inline constexpr LStreamGuid kGuidNull = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
// {E436EB83-524F-11CE-9F53-0020AF0BA770}
inline constexpr LStreamGuid kMediaTypeStream = {0xE436EB83, 0x524F, 0x11CE, {0x9F, 0x53, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
// {E06D8023-DB46-11CF-B4D1-00805F6CBBEA}
inline constexpr LStreamGuid kMediaSubtypeMpeg2Transport = {
    0xE06D8023, 0xDB46, 0x11CF, {0xB4, 0xD1, 0x00, 0x80, 0x5F, 0x6C, 0xBB, 0xEA}};
// {E06D8022-DB46-11CF-B4D1-00805F6CBBEA}
inline constexpr LStreamGuid kMediaSubtypeMpeg2Program = {
    0xE06D8022, 0xDB46, 0x11CF, {0xB4, 0xD1, 0x00, 0x80, 0x5F, 0x6C, 0xBB, 0xEA}};

struct LStreamMediaType {
  LStreamGuid major;
  LStreamGuid subtype;
};

// A sample of bytes as a pin receives it.
class LStreamSample {
 public:
  virtual ~LStreamSample() = default;
  virtual int64_t DataLength() const = 0;
  // Null when the sample cannot give its data.
  virtual const uint8_t* Data() const = 0;
};

// Receive results: done, stopped, and a missing argument.
inline constexpr int32_t kSampleOk = 0;
inline constexpr int32_t kSampleStopped = 1;
inline constexpr int32_t kSampleNullPointer = static_cast<int32_t>(0x80004003u);

class LBlockingByteRing;

// The receive path of the byte-stream pins: null gives kSampleNullPointer,
// no data or data the sample cannot give kSampleOk; the bytes go into the
// ring whole (waiting for room; dropped with the overflow flag when they
// could never fit); kSampleStopped when the ring stops first.
int32_t ReceiveStreamSample(LBlockingByteRing& ring, const LStreamSample* sample);
