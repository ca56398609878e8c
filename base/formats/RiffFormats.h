// The stream format records of RIFF media files: the bitmap header that
// describes a video stream and the wave format that describes an audio
// stream, with their sizes in the file.
#pragma once

#include <cstdint>

struct LBitmapInfoHeader {
  uint32_t biSize = 40;
  int32_t biWidth = 0;
  int32_t biHeight = 0;  // negative: rows top-down
  uint16_t biPlanes = 1;
  uint16_t biBitCount = 0;
  uint32_t biCompression = 0;  // a four-character code, or 0 for RGB
  uint32_t biSizeImage = 0;
  int32_t biXPelsPerMeter = 0;
  int32_t biYPelsPerMeter = 0;
  uint32_t biClrUsed = 0;
  uint32_t biClrImportant = 0;
};
inline constexpr uint32_t kBitmapInfoHeaderSize = 40;

struct LWaveFormatEx {
  uint16_t wFormatTag = 1;  // 1 PCM, 0x55 MP3, ...
  uint16_t nChannels = 0;
  uint32_t nSamplesPerSec = 0;
  uint32_t nAvgBytesPerSec = 0;
  uint16_t nBlockAlign = 0;
  uint16_t wBitsPerSample = 0;
  uint16_t cbSize = 0;  // bytes of format data after the record
};
inline constexpr uint32_t kWaveFormatExSize = 18;
