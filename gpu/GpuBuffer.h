// LGpuBuffer: an array of 32-bit floats on the float device, kept as an
// R32_FLOAT texture (texture form: element i at column i mod width, row
// i div width) or as a structured buffer (structured form), converting on
// demand; the tensors of neural-network work live in these.
#pragma once

#include <cstdint>

class LGpuDevice;

class LGpuBuffer {
 public:
  LGpuBuffer() = default;
  // Allocates n floats in the chosen form when the float device is usable.
  LGpuBuffer(uint64_t n, bool structured);
  ~LGpuBuffer() { Release(); }
  LGpuBuffer(const LGpuBuffer&) = delete;
  LGpuBuffer& operator=(const LGpuBuffer&) = delete;

  bool Allocate(const float* data, uint64_t n, bool structured);
  bool Reserve(uint64_t n);
  bool ResizeKeep(uint64_t n);
  bool Upload(const float* data, uint64_t n, bool sized);
  bool WriteRange(uint64_t offset, uint64_t k, const float* data);
  bool Fill(float value);
  bool Read(float* destination, uint64_t length);
  bool CopyFrom(LGpuBuffer& other);
  bool CopyRange(LGpuBuffer& other, uint64_t k, uint64_t offset);
  void MoveFrom(LGpuBuffer& other);
  void Release();
  bool ConvertToStructured();
  bool ConvertToTexture();

  bool IsValid() const { return (texture || structured) && count && uint64_t(width) * uint64_t(height) >= count; }
  uint64_t GetCapacity() const { return IsValid() ? uint64_t(width) * uint64_t(height) : 0; }
  bool IsStructured() const { return structured != 0; }
  // How many box writes and copies the device was asked for (tests read it).
  int32_t regionWrites = 0;

  uint64_t structured = 0;  // the structured form's handle, or 0
  uint64_t texture = 0;     // the texture form's handle, or 0
  int32_t width = 0;
  int32_t height = 0;
  uint64_t count = 0;

 private:
  LGpuDevice* Device();
  // width = min(n, S), height = ceil(n / width); false when n is above S x S.
  bool SizeFor(uint64_t n);
  uint64_t NewForm();
  // Copies the form held in from into a new one in to (when to is empty).
  bool SwitchForm(uint64_t& from, uint64_t& to);
  bool Write(int32_t x, int32_t y, int32_t w, int32_t h, const float* data);
};

// The largest texture side of the float device, 0 when it is not usable.
int32_t FloatTextureSide();
