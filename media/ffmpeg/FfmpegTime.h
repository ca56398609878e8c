// Time-base arithmetic shared by the FFmpeg reader's video and audio
// delivery: rescaling through the loaded library, and FFmpeg's "no time"
// value, which is tested before anything is added to it.
#pragma once

#include <cstdint>

#include "media/ffmpeg/FfmpegApi.h"

inline constexpr int64_t kFfmpegNoTime = AV_NOPTS_VALUE;
inline constexpr AVRational kMicroseconds = {1, 1000000};
inline constexpr AVRational kMilliseconds = {1, 1000};

inline int64_t RescaleTime(int64_t value, AVRational from, AVRational to,
                           int rounding = AV_ROUND_NEAR_INF) {
  if (value == kFfmpegNoTime || from.num <= 0 || from.den <= 0 || to.num <= 0 || to.den <= 0) return kFfmpegNoTime;
  const LFfmpegApi* api = GetFfmpegApi();
  return api->rescaleQRnd(value, from, to, static_cast<AVRounding>(rounding | AV_ROUND_PASS_MINMAX));
}
