/*
 * Converts between the raw bytes of a format chunk and LWaveFormat records. Each writer resets the
 * record first, so fields it doesn't set read as 0, and EffectiveFormatTag relies on this when a
 * tail was claimed but never read.
 */
#include "audio/WaveFormat.h"

#include <cstring>

#include "base/bytes/ByteOrder.h"

bool ParseWaveFormat(const uint8_t* chunk, uint32_t size, LWaveFormat* format) {
  *format = LWaveFormat();
  // The reset has already happened, so a refused chunk leaves an all-zero record.
  if (size < 16) return false;
  format->formatTag = LoadLE16(chunk);
  format->channels = LoadLE16(chunk + 2);
  format->sampleRate = LoadLE32(chunk + 4);
  format->bytesPerSecond = LoadLE32(chunk + 8);
  format->blockAlign = LoadLE16(chunk + 12);
  format->bitsPerSample = LoadLE16(chunk + 14);
  if (size >= 18) format->extensionSize = LoadLE16(chunk + 16);
  // The tail is taken only when the chunk really holds it, whatever the
  // extension size claims.
  if (format->extensionSize >= 22 && size >= 40) {
    format->validBits = LoadLE16(chunk + 18);
    format->channelMask = LoadLE32(chunk + 20);
    std::memcpy(format->subFormat, chunk + 24, 16);
  }
  return true;
}

uint16_t EffectiveFormatTag(const LWaveFormat& format) {
  if (format.formatTag != kWaveFormatExtensible || format.extensionSize < 22) return format.formatTag;
  // A tail left at zero fails this comparison, so such a record keeps its own tag.
  if (std::memcmp(format.subFormat + 4, kWaveSubFormatTail, sizeof kWaveSubFormatTail) != 0) return format.formatTag;
  uint32_t first = LoadLE32(format.subFormat);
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
  // Six channels at 48000 Hz give a blockAlign of 24 and 1152000 bytes per second.
  format->bytesPerSecond = format->blockAlign * sampleRate;
  if (channels <= 2) {
    format->formatTag = kWaveFormatIeeeFloat;
    return;
  }
  static constexpr uint32_t kMasks[] = {0x103, 0x107, 0x10F, 0x60F, 0x70F, 0x63F};
  format->formatTag = kWaveFormatExtensible;
  format->extensionSize = 22;
  format->validBits = 32;
  // The table starts at three channels, so six channels take index 3, 0x60F.
  format->channelMask = channels <= 8 ? kMasks[channels - 3] : 0x80000000u;
  // Bytes 1 to 3 stay 0 from the reset, so the first field reads back as little-endian 3.
  format->subFormat[0] = kWaveFormatIeeeFloat;
  std::memcpy(format->subFormat + 4, kWaveSubFormatTail, sizeof kWaveSubFormatTail);
}
