// What an export needs installed before it starts: the downloadable encoder
// and codec components of the output type's video and audio codecs.
#pragma once

#include <cstdint>

#include "export/settings/ExportSettings.h"

class LProgressSink;

inline constexpr uint8_t kExportNeedsVideo = 1;
inline constexpr uint8_t kExportNeedsAudio = 2;
inline constexpr uint8_t kExportNeedsFfmpeg = 4;

struct LComponentRequest {
  const LExportSettings* settings = nullptr;
  uint8_t flags = 0;  // kExportNeeds...
};

// Whether the FFmpeg libraries have an encoder for a stored codec id; the
// FFmpeg writer registers it from above. Without it nothing is assumed.
using LFfmpegEncoderQuery = bool (*)(int32_t codecId);
void SetFfmpegEncoderQuery(LFfmpegEncoderQuery query);
bool HasFfmpegEncoder(int32_t codecId);

// 0 ready, 1 cancelled, 2 a component is missing and could not be
// installed.
int32_t EnsureExportComponents(LProgressSink* sink, const LComponentRequest& request);

// The Intel IYUV compressor's limit of 640 x 480 on the oldest systems
// (Windows XP, or under Wine): false with the message (260) when an AVI
// export through it is larger; true with the message empty otherwise.
bool CheckIyuvLimit(const LExportSettings& settings, char16_t* message);
