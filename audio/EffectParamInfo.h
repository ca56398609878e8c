// LEffectParamInfo: how a signal-processor descriptor describes one of its
// parameters to a dialog: kind, name, unit, value size and owned buffers
// holding the minimum, the maximum and the current value.
#pragma once

#include <cstdint>

enum LEffectParamKind : uint32_t {
  kEffectParamInt32 = 0,         // 4 bytes, unit from the effect
  kEffectParamDiffusion = 2,     // 1 byte, 0..100, named "Diffusion", unit "%"
  kEffectParamDouble = 3,        // 8 bytes
  kEffectParamDecibels = 4,      // signed byte, unit "dB"
  kEffectParamMilliseconds = 7,  // 8-byte signed, unit "ms"
  kEffectParamInt16 = 9,         // 2 bytes, unit from the effect
};

struct LEffectParamInfo {
  LEffectParamInfo() = default;
  ~LEffectParamInfo() { FreeValues(); }
  LEffectParamInfo(const LEffectParamInfo&) = delete;
  LEffectParamInfo& operator=(const LEffectParamInfo&) = delete;

  // Each frees the old buffers, allocates three of the kind's size, stores
  // minimum and maximum, copies the texts (at most 259 characters) and sets
  // defined. When memory runs out the record is left undefined, its
  // buffers null. The forms taking a kind are called with the kind they stand for.
  void DescribeInt32(int32_t minimum, int32_t maximum, const char16_t* name, const char16_t* unit);
  void DescribeDiffusion(uint32_t kind);
  void DescribeDouble(double minimum, double maximum, const char16_t* name, const char16_t* unit);
  void DescribeDecibels(uint32_t kind, int8_t minimum, int8_t maximum, const char16_t* name);
  void DescribeMilliseconds(uint32_t kind, int64_t minimum, int64_t maximum, const char16_t* name);
  void DescribeInt16(uint32_t kind, int16_t minimum, int16_t maximum, const char16_t* name, const char16_t* unit);

  uint32_t kind = 0;
  char16_t name[260] = {};
  char16_t unit[260] = {};
  uint32_t valueSize = 0;
  void* minimum = nullptr;
  void* maximum = nullptr;
  void* value = nullptr;  // the effect writes the current setting here
  bool defined = false;

 private:
  void FreeValues();
  // Frees, allocates size bytes three times and copies the texts; false
  // (record undefined) when an allocation fails.
  bool Prepare(uint32_t newKind, uint32_t size, const char16_t* newName, const char16_t* newUnit);
  template <typename T>
  void Describe(uint32_t newKind, T low, T high, const char16_t* newName, const char16_t* newUnit);
};
