#include "audio/WaveFormat.h"

#include <cstring>

namespace {

uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t U32(const uint8_t* p) { return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24); }

}  // namespace

bool ParseWaveFormat(const uint8_t* chunk, uint32_t size, LWaveFormat* format) {
  *format = LWaveFormat();
  if (size < 16) return false;
  format->formatTag = U16(chunk);
  format->channels = U16(chunk + 2);
  format->sampleRate = U32(chunk + 4);
  format->bytesPerSecond = U32(chunk + 8);
  format->blockAlign = U16(chunk + 12);
  format->bitsPerSample = U16(chunk + 14);
  if (size >= 18) format->extensionSize = U16(chunk + 16);
  // The tail is taken only when the chunk really holds it, whatever the
  // extension size claims.
  if (format->extensionSize >= 22 && size >= 40) {
    format->validBits = U16(chunk + 18);
    format->channelMask = U32(chunk + 20);
    std::memcpy(format->subFormat, chunk + 24, 16);
  }
  return true;
}

uint16_t EffectiveFormatTag(const LWaveFormat& format) {
  if (format.formatTag != kWaveFormatExtensible || format.extensionSize < 22) return format.formatTag;
  if (std::memcmp(format.subFormat + 4, kWaveSubFormatTail, sizeof kWaveSubFormatTail) != 0) return format.formatTag;
  uint32_t first = U32(format.subFormat);
  switch (first) {
    case 1: case 2: case 3: case 6: case 7:
      return static_cast<uint16_t>(first);
    default:
      return format.formatTag;
  }
}

void MakeFloatWaveFormat(LWaveFormat* format, uint32_t sampleRate, uint16_t channels) {
  *format = LWaveFormat();
  format->channels = channels;
  format->sampleRate = sampleRate;
  format->bitsPerSample = 32;
  format->blockAlign = static_cast<uint16_t>(channels * 4);
  format->bytesPerSecond = format->blockAlign * sampleRate;
  if (channels <= 2) {
    format->formatTag = kWaveFormatIeeeFloat;
    return;
  }
  static constexpr uint32_t kMasks[] = {0x103, 0x107, 0x10F, 0x60F, 0x70F, 0x63F};
  format->formatTag = kWaveFormatExtensible;
  format->extensionSize = 22;
  format->validBits = 32;
  format->channelMask = channels <= 8 ? kMasks[channels - 3] : 0x80000000u;
  format->subFormat[0] = kWaveFormatIeeeFloat;
  std::memcpy(format->subFormat + 4, kWaveSubFormatTail, sizeof kWaveSubFormatTail);
}
