// The sample converters the PCM decoders use: stored samples to floats.
// They belong to the audio library, a neighbour of this one, so the
// program's start-up registers them here from above; tests register the
// audio library's own.
#pragma once

#include <cstdint>

enum class LPcmSampleKind : uint8_t {
  kUInt8,
  kInt16LE,
  kInt16BE,
  kInt24LE,
  kInt24BE,
  kInt32LE,
  kInt32BE,
  kFloat32LE,
  kFloat32BE,
  kFloat64LE,
  kFloat64BE,
  kMuLaw,
  kALaw,
};

// count samples at in (no alignment needed) to floats at out.
using LPcmSampleConverter = void (*)(const uint8_t* in, float* out, uint64_t count);
// The converter of a kind, or null when the provider has none.
using LPcmConverterProvider = LPcmSampleConverter (*)(LPcmSampleKind kind);

void SetPcmConverterProvider(LPcmConverterProvider provider);
LPcmSampleConverter GetPcmSampleConverter(LPcmSampleKind kind);
