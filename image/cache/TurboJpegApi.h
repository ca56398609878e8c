// The TurboJPEG library bound by name from the "turbojpegx64" component
// (Debian's libturbojpeg.so.0, the 2.1 interface): the frame cache's fast
// JPEG path. A record is all-or-nothing: every entry point found and the
// flag set, or every pointer null.
#pragma once

#include <cstdint>

struct LTurboJpegApi {
  void* (*initCompress)() = nullptr;
  void* (*initDecompress)() = nullptr;
  int (*destroy)(void* handle) = nullptr;
  char* (*getErrorStr2)(void* handle) = nullptr;
  int (*compress2)(void* handle, const unsigned char* rows, int width, int pitch, int height, int pixelFormat,
                   unsigned char** jpeg, unsigned long* jpegSize, int subsampling, int quality, int flags) = nullptr;
  int (*decompressHeader3)(void* handle, const unsigned char* jpeg, unsigned long jpegSize, int* width, int* height,
                           int* subsampling, int* colourspace) = nullptr;
  int (*decompress2)(void* handle, const unsigned char* jpeg, unsigned long jpegSize, unsigned char* rows, int width,
                     int pitch, int height, int pixelFormat, int flags) = nullptr;
  void (*free)(unsigned char* block) = nullptr;
  uint8_t loaded = 0;
  void* module = nullptr;

  // Finds (or asks the component store for) "turbojpegx64", loads it and
  // resolves every entry; never fails loudly: a missing component or entry
  // leaves the record empty.
  static void Load(LTurboJpegApi& api);
};

// The process's record, loaded on first use (the library loads once).
const LTurboJpegApi& SharedTurboJpegApi();

// TurboJPEG's constants the cache uses (stable across its 2.x interface).
inline constexpr int kTurboPixelRgb = 0;
inline constexpr int kTurboPixelBgr = 1;
inline constexpr int kTurboPixelRgbx = 2;
inline constexpr int kTurboPixelBgrx = 3;
inline constexpr int kTurboPixelRgba = 7;
inline constexpr int kTurboPixelBgra = 8;
inline constexpr int kTurboSampling444 = 0;
inline constexpr int kTurboSampling422 = 1;
inline constexpr int kTurboSampling420 = 2;
