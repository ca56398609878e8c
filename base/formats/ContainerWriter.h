// LContainerWriter: the interface of the container writers that the media
// file writer and the muxing filter drive sample by sample as an encoder
// hands out frames and audio; the AVI writer is one of them.
#pragma once

#include <cstdint>

// One encoded frame or piece of audio.
struct LContainerSample {
  int64_t time = 0;  // in units of num / den seconds
  int32_t num = 1;
  int32_t den = 1;
  uint32_t flags = 0;  // kContainerSampleKey
  const void* data = nullptr;
  int64_t size = 0;
};

inline constexpr uint32_t kContainerSampleKey = 1;

class LContainerWriter {
 public:
  virtual ~LContainerWriter() = default;
  // Starts the file once the owner has given the formats.
  virtual bool Begin() = 0;
  // stream 0 is the video, 1 the audio.
  virtual bool WriteSample(const LContainerSample* sample, int stream) = 0;
  // The codec's private data (such as parameter sets), given before Begin.
  virtual void SetCodecData(const void* data, uint32_t n) = 0;
  // Completes the file; true when everything was written.
  virtual bool Finish() = 0;
};
