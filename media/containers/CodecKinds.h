// The one numbering of video and audio codecs that every demultiplexer
// reports and every decoder choice reads.
#pragma once

#include <cstdint>

enum LVideoCodec : int32_t {
  kVideoCodecUnknown = 0,
  kVideoCodecH264 = 1,
  kVideoCodecDv = 2,  // 2 to 8 are the DV variants
  kVideoCodecDvLast = 8,
  kVideoCodecMjpeg = 9,
  kVideoCodecMp4v = 10,  // MPEG-4 part 2, the "MP4V" form
  kVideoCodecM4s2 = 11,  // MPEG-4 part 2, the "M4S2" form and MP4 "mp4v"
  kVideoCodecMpeg2 = 12,
  kVideoCodecMpeg1 = 13,
  kVideoCodecScreen1 = 14,  // Windows Media Screen 1
  kVideoCodecScreen9 = 15,  // Windows Media Screen 9
  kVideoCodecVc1 = 16,
  kVideoCodecWmv1 = 17,
  kVideoCodecWmv2 = 18,
  kVideoCodecWmv3 = 19,
  kVideoCodecHevc = 20,
  kVideoCodecVp8 = 21,
  kVideoCodecVp9 = 22,
  kVideoCodecAv1 = 23,
  kVideoCodecH263 = 24,
  kVideoCodecPngFrames = 25,  // the frames of animated PNG
  kVideoCodecProRes = 26,
};

inline bool IsDvVideoCodec(int32_t kind) { return kind >= kVideoCodecDv && kind <= kVideoCodecDvLast; }

enum LAudioCodec : int32_t {
  kAudioCodecUnknown = 0,
  kAudioCodecMp3 = 1,
  kAudioCodecAac = 2,
  kAudioCodecWma = 3,  // 3 to 5 are the Windows Media Audio variants
  kAudioCodecWmaLast = 5,
  kAudioCodecPcm = 6,  // integer, or float with the float flag
  kAudioCodecMpegLayer12 = 7,
  kAudioCodecAc3 = 8,  // AC-3 and E-AC-3
  kAudioCodecAmrNb = 9,
  kAudioCodecVorbis = 10,
  kAudioCodecMpegLayerUnknown = 11,  // MPEG audio whose layer is still to be found
  kAudioCodecPcmFloat32 = 12,
  kAudioCodecPcmFloat64 = 13,
  kAudioCodecMuLaw = 14,
  kAudioCodecALaw = 15,
  kAudioCodecOpus = 16,
};
