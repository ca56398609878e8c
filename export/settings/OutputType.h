// LOutputType: the output-type numbers that every export step keys on, and
// the codec ids the export settings store (libavcodec 55's enumeration).
#pragma once

#include <cstdint>

using LOutputType = int32_t;

enum : LOutputType {
  kOutputNone = -1,
  kOutputAvi = 0,
  kOutputWindowsMedia = 1,
  kOutputMpeg = 2,
  kOutput3gp = 3,
  kOutputMp4 = 4,
  kOutputMov = 5,
  kOutputFlv = 6,
  kOutputDvd = 7,
  kOutputDpg = 8,
  kOutputSwf = 9,
  kOutputRealMedia = 10,
  kOutputGif = 11,
  kOutputDv = 12,
  kOutputBluRay = 13,
  kOutputHls = 14,
  kOutputMkv = 15,
  kOutputOgg = 16,
  kOutputWebm = 17,
  kOutputM4v = 18,
  kOutputDivx = 19,
  kOutputXvid = 20,
  kOutputAmv = 21,
  kOutputApng = 22,
};

// The types that carry the shared video/audio codec group (4, 5, 6, 9, 10,
// 15, 16, 17, 18).
inline bool IsFfmpegCodecType(LOutputType type) {
  return type >= 0 && type <= 18 && ((493168u >> type) & 1) != 0;
}

// Codec ids as stored in settings, encoder records and packets.
enum : int32_t {
  kCodecMpeg1 = 1,
  kCodecMpeg2 = 2,
  kCodecH263 = 5,
  kCodecRealVideo2 = 7,
  kCodecMpeg4 = 13,
  kCodecWmv2 = 19,
  kCodecFlv1 = 22,
  kCodecDv = 25,
  kCodecHuffYuv = 26,
  kCodecH264 = 28,
  kCodecTheora = 31,
  kCodecWmv3 = 72,
  kCodecGif = 98,
  kCodecAmv = 108,
  kCodecVp8 = 141,
  kCodecMss2 = 168,
  kCodecVp9 = 169,
  kCodecHevc = 1211250229,  // "H265" read big-endian
  kCodecAv1 = 0x41563031,   // "AV01" read big-endian
  kCodecPcmS16le = 65536,
  kCodecBluRayLpcm = 65560,
  kCodecAdpcmImaAmv = 69651,
  kCodecAmrNb = 73728,
  kCodecMp2 = 86016,
  kCodecMp3 = 86017,
  kCodecAac = 86018,
  kCodecAc3 = 86019,
  kCodecVorbis = 86021,
  kCodecWmaV2 = 86024,
  kCodecWmaVoice = 86053,
  kCodecWmaPro = 86054,
};
