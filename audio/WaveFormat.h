// The wave format record of RIFF/WAVE files and sound devices (the
// WAVEFORMATEX layout with the extensible tail), its reading from a "fmt "
// chunk, and the 32-bit float format the sound players ask devices for.
#pragma once

#include <cstdint>

enum : uint16_t {
  kWaveFormatPcm = 1,
  kWaveFormatIeeeFloat = 3,
  kWaveFormatALaw = 6,
  kWaveFormatMuLaw = 7,
  kWaveFormatMpegLayer3 = 85,
  kWaveFormatExtensible = 0xFFFE,
};

// The standard sub-format GUIDs share every byte after the first four with
// {xxxxxxxx-0000-0010-8000-00AA00389B71}; the first field is the format tag.
inline constexpr uint8_t kWaveSubFormatTail[12] = {0x00, 0x00, 0x10, 0x00, 0x80, 0x00,
                                                   0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

struct LWaveFormat {
  uint16_t formatTag = 0;
  uint16_t channels = 0;
  uint32_t sampleRate = 0;
  uint32_t bytesPerSecond = 0;
  uint16_t blockAlign = 0;
  uint16_t bitsPerSample = 0;
  uint16_t extensionSize = 0;  // bytes after the 18-byte head
  // The extensible tail, meaningful when extensionSize is at least 22.
  uint16_t validBits = 0;
  uint32_t channelMask = 0;
  uint8_t subFormat[16] = {};  // GUID bytes as stored in files
};

// The "fmt " chunk's bytes as a record. A chunk below 18 bytes has extension
// size 0; the extensible tail is read only as far as the chunk holds it.
// False for a chunk below 16 bytes.
bool ParseWaveFormat(const uint8_t* chunk, uint32_t size, LWaveFormat* format);

// For an extensible record whose tail is present and whose sub-format is the
// standard GUID of PCM, IEEE float, A-law, µ-law or ADPCM (1, 3, 6, 7, 2):
// that tag. Otherwise the record's own tag.
uint16_t EffectiveFormatTag(const LWaveFormat& format);

// Writes a record for 32-bit float samples: tag 3 for one or two channels;
// the extensible form with the IEEE float sub-format, 32 valid bits and the
// channel mask of the count (0x103, 0x107, 0x10F, 0x60F, 0x70F, 0x63F for 3
// to 8, 0x80000000 above) for more.
void MakeFloatWaveFormat(LWaveFormat* format, uint32_t sampleRate, uint16_t channels);
