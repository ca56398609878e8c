// The GPU's part in changing pixel formats: gpu/ registers a converter at
// start-up; without one, LImageBuffer::ConvertOnGpu declines and every
// conversion runs on the CPU through the conversion table.
#pragma once

class LImageBuffer;

class LImageGpuConverter {
 public:
  virtual ~LImageGpuConverter() = default;
  // Converts on the device: BGRA32 or I420 limited (in either memory) into
  // NV12, NV12 into BGRA32, BGRX32 or I420 limited, and a texture source into
  // the destination's format. True when done.
  virtual bool Convert(LImageBuffer& destination, const LImageBuffer& source) = 0;
};

// Registers the converter (null removes it); the caller keeps it alive.
void SetImageGpuConverter(LImageGpuConverter* converter);
LImageGpuConverter* GetImageGpuConverter();
