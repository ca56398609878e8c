// The constant block of a pass (512 bytes of data and the length in use) and
// the static shader records whose cache slot numbers are handed out once per
// process, on first use.
#pragma once

#include <cstdint>
#include <cstring>

class LGpuBuffer;

struct LGpuConstants {
  uint8_t data[512] = {};
  uint64_t length = 0;
  // Appends bytes; false (nothing written) past the 512-byte limit.
  bool Append(const void* bytes, uint64_t size) {
    if (size > sizeof data - length) return false;
    std::memcpy(data + length, bytes, size);
    length += size;
    return true;
  }
  // Appends the buffer's 32-byte shape record (width, height, count as
  // integers; 1 / count, width, height, 1 / width, 1 / height as floats) and
  // returns its position in 4-byte units; -1, appending nothing, for an
  // invalid buffer or past 512 bytes (GpuBufferPasses.cpp).
  int32_t AppendBufferShape(const LGpuBuffer& buffer);
};

// A pixel pass: primary id 0 means no shader. Our devices have kernels only
// for the shaders they know; any other record gives no shader and its caller
// takes the CPU path.
struct LGpuShaderRef {
  int32_t primaryId;
  uint16_t primaryLevel9Id;
  int32_t primarySlot;  // -1 until first use
  int32_t secondaryId;
  uint16_t secondaryLevel9Id;
  int32_t secondarySlot;
};

// A compute pass's shader: slot -1 until first use.
struct LGpuComputeShaderRef {
  int32_t slot;
  int32_t id;
};

inline constexpr int32_t kPixelShaderSlots = 159;
inline constexpr int32_t kComputeShaderSlots = 30;

// The record's slot number, handed out once from the process-wide counter.
int32_t AssignPixelShaderSlot(int32_t* recordSlot);
int32_t AssignComputeShaderSlot(int32_t* recordSlot);
// The record's number as it is now (-1 before its first use), read safely
// while another thread may be assigning it.
int32_t ReadShaderSlot(int32_t* recordSlot);
// Copies size bytes into a dynamic buffer of capacity bytes; false for no
// data, size 0 or size above capacity.
bool WriteDynamicBuffer(uint8_t* buffer, uint64_t capacity, const void* data, uint64_t size);
