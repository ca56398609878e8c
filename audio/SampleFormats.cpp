/*
 * Converts blocks of stored samples to floats and back through one plain function per type.
 * GetSampleDecoder and GetSampleEncoder hand out the function, so the type is examined once and
 * not again for each sample. Integer decoders assemble a signed value and scale it by a power of
 * two, the 24-bit ones by way of the 32-bit scale. Integer encoders run the other way and saturate
 * at the limits of the type. G.711 decoding looks codes up in tables that are built on first use
 * and only read afterwards.
 */
#include "audio/SampleFormats.h"

#include <bit>
#include <cmath>
#include <cstring>

// Little-endian types are loaded as they lie in memory and big-endian types are byte-swapped
// without asking, so on a big-endian machine both would come out reversed.
static_assert(std::endian::native == std::endian::little, "the conversions assume a little-endian machine");

namespace {

// Integer samples scale as ffmpeg scales them (by 2^-7, 2^-15, 2^-31), so a
// file read by our readers and by FFmpeg gives the same numbers.
constexpr float kInt8Scale = 1.0f / 128.0f;
constexpr float kInt16Scale = 1.0f / 32768.0f;
// As a float, 2147483647 is 2^31, so this is exactly 2^-31.
constexpr float kInt32Scale = 1.0f / 2147483647.0f;

// G.711 codes to their usual 16-bit values.
int32_t DecodeALaw16(uint8_t code) {
  // A-law codes are stored with every other bit inverted, which the XOR undoes. Code 0x2A becomes
  // 0x7F: segment 7, low bits 15, so (240 + 264) << 6 = 32256, negative because the top bit is
  // clear.
  int32_t a = code ^ 0x55;
  int32_t t = (a & 0x0F) << 4;
  int32_t segment = (a & 0x70) >> 4;
  // The 8 is half of the 16-wide quantisation step and puts the value in the middle of its
  // interval. Later segments also add the implied leading bit 0x100 (together 0x108) and double
  // the step each time; segment 0 has no such bit.
  if (segment == 0) {
    t += 8;
  } else {
    t = (t + 0x108) << (segment - 1);
  }
  return (a & 0x80) ? t : -t;
}

int32_t DecodeMuLaw16(uint8_t code) {
  // Mu-law codes are stored inverted; the mask drops the high bits that ~ sets after promotion to
  // int. The bias 0x84 is added before the shift and taken off after it: code 0x00 gives 132 -
  // (252 << 7) = -32124, and code 0xFF gives exactly 0.
  int32_t u = ~code & 0xFF;
  int32_t t = (((u & 0x0F) << 3) + 0x84) << ((u & 0x70) >> 4);
  return (u & 0x80) ? 0x84 - t : t - 0x84;
}

struct LG711Tables {
  float alaw[256];
  float mulaw[256];
  LG711Tables() {
    for (int i = 0; i < 256; ++i) {
      alaw[i] = static_cast<float>(DecodeALaw16(static_cast<uint8_t>(i))) * kInt16Scale;
      mulaw[i] = static_cast<float>(DecodeMuLaw16(static_cast<uint8_t>(i))) * kInt16Scale;
    }
  }
};

// A function-local static is built once, on the first call, even when several threads arrive
// together.
const LG711Tables& G711() {
  static const LG711Tables tables;
  return tables;
}

// The copy makes a load legal at any address; dereferencing a cast pointer would need alignment
// and break the aliasing rules.
template <typename T>
T Load(const uint8_t* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// Decoders: plain loops over whole blocks that the compiler turns into
// vector code; no branch depends on a sample.
void DecodeUInt8(const uint8_t* in, float* out, uint64_t n) {
  for (uint64_t i = 0; i < n; ++i) out[i] = static_cast<float>(static_cast<int32_t>(in[i]) - 128) * kInt8Scale;
}

void DecodeInt8(const uint8_t* in, float* out, uint64_t n) {
  for (uint64_t i = 0; i < n; ++i) out[i] = static_cast<float>(static_cast<int8_t>(in[i])) * kInt8Scale;
}

void DecodeInt16LE(const uint8_t* in, float* out, uint64_t n) {
  for (uint64_t i = 0; i < n; ++i) out[i] = static_cast<float>(Load<int16_t>(in + 2 * i)) * kInt16Scale;
}

void DecodeInt16BE(const uint8_t* in, float* out, uint64_t n) {
  for (uint64_t i = 0; i < n; ++i) {
    // The swap works on unsigned bits and the cast afterwards restores the sign.
    auto v = static_cast<int16_t>(__builtin_bswap16(Load<uint16_t>(in + 2 * i)));
    out[i] = static_cast<float>(v) * kInt16Scale;
  }
}

void DecodeInt24LE(const uint8_t* in, float* out, uint64_t n) {
  for (uint64_t i = 0; i < n; ++i) {
    const uint8_t* p = in + 3 * i;
    // With the three bytes at the top, the sign bit of the sample lands in bit 31, so no separate
    // sign extension is needed. Bytes FF FF FF give 0xFFFFFF00 = -256, which scales to -1 / 2^23.
    auto v = static_cast<int32_t>((uint32_t{p[0]} << 8) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 24));
    out[i] = static_cast<float>(v) * kInt32Scale;
  }
}

void DecodeInt24BE(const uint8_t* in, float* out, uint64_t n) {
  for (uint64_t i = 0; i < n; ++i) {
    const uint8_t* p = in + 3 * i;
    auto v = static_cast<int32_t>((uint32_t{p[2]} << 8) | (uint32_t{p[1]} << 16) | (uint32_t{p[0]} << 24));
    out[i] = static_cast<float>(v) * kInt32Scale;
  }
}

void DecodeInt32LE(const uint8_t* in, float* out, uint64_t n) {
  for (uint64_t i = 0; i < n; ++i) out[i] = static_cast<float>(Load<int32_t>(in + 4 * i)) * kInt32Scale;
}

void DecodeInt32BE(const uint8_t* in, float* out, uint64_t n) {
  for (uint64_t i = 0; i < n; ++i) {
    auto v = static_cast<int32_t>(__builtin_bswap32(Load<uint32_t>(in + 4 * i)));
    out[i] = static_cast<float>(v) * kInt32Scale;
  }
}

// Stored floats pass bit for bit: values beyond ±1, infinities and NaN reach the caller unchanged.
void DecodeFloat32LE(const uint8_t* in, float* out, uint64_t n) { std::memcpy(out, in, n * sizeof(float)); }

void DecodeFloat32BE(const uint8_t* in, float* out, uint64_t n) {
  for (uint64_t i = 0; i < n; ++i) out[i] = std::bit_cast<float>(__builtin_bswap32(Load<uint32_t>(in + 4 * i)));
}

void DecodeFloat64LE(const uint8_t* in, float* out, uint64_t n) {
  for (uint64_t i = 0; i < n; ++i) out[i] = static_cast<float>(Load<double>(in + 8 * i));
}

void DecodeFloat64BE(const uint8_t* in, float* out, uint64_t n) {
  for (uint64_t i = 0; i < n; ++i) {
    out[i] = static_cast<float>(std::bit_cast<double>(__builtin_bswap64(Load<uint64_t>(in + 8 * i))));
  }
}

void DecodeALaw(const uint8_t* in, float* out, uint64_t n) {
  // Fetched once per block, which keeps the check of the static's initialisation out of the loop.
  const float* table = G711().alaw;
  for (uint64_t i = 0; i < n; ++i) out[i] = table[in[i]];
}

void DecodeMuLaw(const uint8_t* in, float* out, uint64_t n) {
  const float* table = G711().mulaw;
  for (uint64_t i = 0; i < n; ++i) out[i] = table[in[i]];
}

// Encoders, the decoders' inverses. The products are formed in double
// precision, where x × 128 and x × 32768 are exact, so rounding and truncation see the true value. NaN
// becomes 0 first and every result is clamped before the conversion to an
// integer, which would be undefined out of range.
double Clamp(double y, double lo, double hi) {
  // NaN has to go first: both comparisons below are false for it, so it would pass through to the
  // integer conversion.
  y = std::isnan(y) ? 0.0 : y;
  return y < lo ? lo : (y > hi ? hi : y);
}

// 2.5 becomes 3 and -2.5 becomes -3, while 2.4 becomes 2. NaN and infinities stay what they are
// and are left to Clamp.
double RoundHalfAway(double y) { return std::trunc(y + std::copysign(0.5, y)); }

int32_t ToInt32(float x) {
  // 1.0 gives 2147483647 and -1.0 gives -2147483647; the lowest integer is reached only by input
  // below -1.0. Single precision could not hold these products exactly.
  return static_cast<int32_t>(Clamp(RoundHalfAway(static_cast<double>(x) * 2147483647.0), -2147483648.0, 2147483647.0));
}

int16_t ToInt16(float x) {
  // -1.0 reaches -32768 exactly, but 1.0 gives 32768 and is clamped to 32767.
  return static_cast<int16_t>(Clamp(RoundHalfAway(static_cast<double>(x) * 32768.0), -32768.0, 32767.0));
}

void EncodeUInt8(const float* in, uint8_t* out, uint64_t n) {
  for (uint64_t i = 0; i < n; ++i) {
    // Silence is 128 in this type, so NaN is replaced here; Clamp would turn it into 0, the most
    // negative sample. 1.0 gives 256 and is stored as 255.
    double y = std::isnan(in[i]) ? 128.0 : static_cast<double>(in[i]) * 128.0 + 128.0;
    out[i] = static_cast<uint8_t>(Clamp(y, 0.0, 255.0));
  }
}

void EncodeInt16LE(const float* in, uint8_t* out, uint64_t n) {
  for (uint64_t i = 0; i < n; ++i) {
    int16_t v = ToInt16(in[i]);
    std::memcpy(out + 2 * i, &v, 2);
  }
}

void EncodeInt16BE(const float* in, uint8_t* out, uint64_t n) {
  for (uint64_t i = 0; i < n; ++i) {
    uint16_t v = __builtin_bswap16(static_cast<uint16_t>(ToInt16(in[i])));
    std::memcpy(out + 2 * i, &v, 2);
  }
}

void EncodeInt24LE(const float* in, uint8_t* out, uint64_t n) {
  for (uint64_t i = 0; i < n; ++i) {
    // Rounding happens at 32 bits, after which the low byte is simply cut off. The unsigned type
    // keeps the bit pattern, so a value of -1 stores FF FF FF.
    auto v = static_cast<uint32_t>(ToInt32(in[i]));
    out[3 * i] = static_cast<uint8_t>(v >> 8);
    out[3 * i + 1] = static_cast<uint8_t>(v >> 16);
    out[3 * i + 2] = static_cast<uint8_t>(v >> 24);
  }
}

void EncodeInt24BE(const float* in, uint8_t* out, uint64_t n) {
  for (uint64_t i = 0; i < n; ++i) {
    auto v = static_cast<uint32_t>(ToInt32(in[i]));
    out[3 * i] = static_cast<uint8_t>(v >> 24);
    out[3 * i + 1] = static_cast<uint8_t>(v >> 16);
    out[3 * i + 2] = static_cast<uint8_t>(v >> 8);
  }
}

void EncodeInt32LE(const float* in, uint8_t* out, uint64_t n) {
  for (uint64_t i = 0; i < n; ++i) {
    int32_t v = ToInt32(in[i]);
    std::memcpy(out + 4 * i, &v, 4);
  }
}

void EncodeFloat32LE(const float* in, uint8_t* out, uint64_t n) { std::memcpy(out, in, n * sizeof(float)); }

}  // namespace

uint32_t SampleTypeBytes(LSampleType type) {
  switch (type) {
    case LSampleType::kUInt8:
    case LSampleType::kInt8:
    case LSampleType::kALaw:
    case LSampleType::kMuLaw:
      return 1;
    case LSampleType::kInt16LE:
    case LSampleType::kInt16BE:
      return 2;
    case LSampleType::kInt24LE:
    case LSampleType::kInt24BE:
      return 3;
    case LSampleType::kInt32LE:
    case LSampleType::kInt32BE:
    case LSampleType::kFloat32LE:
    case LSampleType::kFloat32BE:
      return 4;
    case LSampleType::kFloat64LE:
    case LSampleType::kFloat64BE:
      return 8;
  }
  // Reached only by a value outside the enumeration. Two bytes match the 16-bit decoder that
  // GetSampleDecoder falls back to, so size and decoder agree.
  return 2;
}

LSampleDecoder GetSampleDecoder(LSampleType type) {
  switch (type) {
    case LSampleType::kUInt8: return &DecodeUInt8;
    case LSampleType::kInt8: return &DecodeInt8;
    case LSampleType::kInt16LE: return &DecodeInt16LE;
    case LSampleType::kInt16BE: return &DecodeInt16BE;
    case LSampleType::kInt24LE: return &DecodeInt24LE;
    case LSampleType::kInt24BE: return &DecodeInt24BE;
    case LSampleType::kInt32LE: return &DecodeInt32LE;
    case LSampleType::kInt32BE: return &DecodeInt32BE;
    case LSampleType::kFloat32LE: return &DecodeFloat32LE;
    case LSampleType::kFloat32BE: return &DecodeFloat32BE;
    case LSampleType::kFloat64LE: return &DecodeFloat64LE;
    case LSampleType::kFloat64BE: return &DecodeFloat64BE;
    case LSampleType::kALaw: return &DecodeALaw;
    case LSampleType::kMuLaw: return &DecodeMuLaw;
  }
  return &DecodeInt16LE;
}

// A value outside the enumeration also gets null here, where the decoder lookup falls back to 16
// bits, so the result has to be tested before it is called.
LSampleEncoder GetSampleEncoder(LSampleType type) {
  switch (type) {
    case LSampleType::kUInt8: return &EncodeUInt8;
    case LSampleType::kInt16LE: return &EncodeInt16LE;
    case LSampleType::kInt16BE: return &EncodeInt16BE;
    case LSampleType::kInt24LE: return &EncodeInt24LE;
    case LSampleType::kInt24BE: return &EncodeInt24BE;
    case LSampleType::kInt32LE: return &EncodeInt32LE;
    case LSampleType::kFloat32LE: return &EncodeFloat32LE;
    default: return nullptr;
  }
}

// Reads the table the block decoder uses, so single codes and blocks agree exactly.
float ALawToFloat(uint8_t code) { return G711().alaw[code]; }

float MuLawToFloat(uint8_t code) { return G711().mulaw[code]; }
