// The stored sample types of audio files and their block conversions to and
// from the system's interleaved 32-bit floats (full scale about ±1.0). Every
// file reader and writer of plain samples converts through these.
#pragma once

#include <cstdint>

enum class LSampleType : uint8_t {
  kUInt8,      // (x - 128) / 128
  kInt8,       // x / 128
  kInt16LE,    // x / 32768
  kInt16BE,
  kInt24LE,    // placed in the top of a 32-bit value, then as kInt32LE
  kInt24BE,
  kInt32LE,    // x / 2^31
  kInt32BE,
  kFloat32LE,  // the value itself
  kFloat32BE,
  kFloat64LE,  // the value rounded to 32 bits
  kFloat64BE,
  kALaw,       // ITU-T G.711, the largest code ±32256 / 32768
  kMuLaw,      // ITU-T G.711, the largest code ±32124 / 32768
};

// Bytes of one stored sample.
uint32_t SampleTypeBytes(LSampleType type);

// count samples (not frames) of the type at in, written as floats to out.
// The input needs no alignment.
using LSampleDecoder = void (*)(const uint8_t* in, float* out, uint64_t count);
LSampleDecoder GetSampleDecoder(LSampleType type);

// count floats to stored samples. Integer results are rounded as each type
// says and saturate at the type's limits; NaN stores silence. Only the types
// the writers produce have one: kUInt8 (x × 128 + 128 truncated), kInt16LE
// and kInt16BE (x × 32768 rounded half away from zero), kInt24LE and kInt24BE
// (the top three bytes of the 32-bit value), kInt32LE (x × 2147483647 in
// double precision, rounded half away from zero) and kFloat32LE; null for
// the others.
using LSampleEncoder = void (*)(const float* in, uint8_t* out, uint64_t count);
LSampleEncoder GetSampleEncoder(LSampleType type);

// One G.711 code: the decoded 16-bit value / 32768, as ffmpeg decodes it.
float ALawToFloat(uint8_t code);
float MuLawToFloat(uint8_t code);
