/*
 * Fills a parameter record for a dialog. The public forms differ only in value type, unit and
 * fixed texts; they all pass through one template, which has the buffers renewed first and then
 * copies the limits in as raw bytes of that type.
 */
#include "audio/EffectParamInfo.h"

#include <cstring>

#include "base/containers/CheckedAlloc.h"
#include "base/text/Strings.h"

void LEffectParamInfo::FreeValues() {
  CheckedFree(minimum);
  CheckedFree(maximum);
  CheckedFree(value);
  minimum = maximum = value = nullptr;
  defined = false;
}

bool LEffectParamInfo::Prepare(uint32_t newKind, uint32_t size, const char16_t* newName, const char16_t* newUnit) {
  FreeValues();
  minimum = CheckedMalloc(size);
  maximum = CheckedMalloc(size);
  value = CheckedMalloc(size);
  // One failure gives up all three buffers. Kind, texts and value size then still hold what they
  // held before, so `defined` has to be checked first.
  if (!minimum || !maximum || !value) {
    FreeValues();
    return false;
  }
  std::memset(value, 0, size);
  kind = newKind;
  valueSize = size;
  CopyMaxPathW(name, newName);
  CopyMaxPathW(unit, newUnit);
  defined = true;
  return true;
}

// T alone sets the buffer size, so the argument types must match the kind: int8_t limits give one
// byte, int64_t limits eight.
template <typename T>
void LEffectParamInfo::Describe(uint32_t newKind, T low, T high, const char16_t* newName, const char16_t* newUnit) {
  if (!Prepare(newKind, sizeof(T), newName, newUnit)) return;
  std::memcpy(minimum, &low, sizeof(T));
  std::memcpy(maximum, &high, sizeof(T));
}

void LEffectParamInfo::DescribeInt32(int32_t low, int32_t high, const char16_t* newName, const char16_t* newUnit) {
  Describe(kEffectParamInt32, low, high, newName, newUnit);
}

void LEffectParamInfo::DescribeDiffusion(uint32_t newKind) {
  // The type is spelled out because plain 0 and 100 would deduce int and make four-byte buffers.
  Describe<uint8_t>(newKind, 0, 100, u"Diffusion", u"%");
}

void LEffectParamInfo::DescribeDouble(double low, double high, const char16_t* newName, const char16_t* newUnit) {
  Describe(kEffectParamDouble, low, high, newName, newUnit);
}

void LEffectParamInfo::DescribeDecibels(uint32_t newKind, int8_t low, int8_t high, const char16_t* newName) {
  Describe(newKind, low, high, newName, u"dB");
}

void LEffectParamInfo::DescribeMilliseconds(uint32_t newKind, int64_t low, int64_t high, const char16_t* newName) {
  Describe(newKind, low, high, newName, u"ms");
}

void LEffectParamInfo::DescribeInt16(uint32_t newKind, int16_t low, int16_t high, const char16_t* newName,
                                     const char16_t* newUnit) {
  Describe(newKind, low, high, newName, newUnit);
}
