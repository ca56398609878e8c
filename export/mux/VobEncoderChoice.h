// The video file writer's DVD choice: the own VOB folder writer fed by
// libavcodec's MPEG-2 encoder (DVD sizes, rates and buffer) and its AC-3
// encoder.
#pragma once

#include <cstdint>

#include "export/settings/ExportSettings.h"

class LEncodedFileWriter;
struct LImageFormat;

// The container kind of the VOB folder writer.
inline constexpr int32_t kContainerVob = 2;

// Output type 7 with MPEG-2 video (its audio is always AC-3).
bool UsesVobFolderWriter(const LExportSettings& settings);

// The picture becomes 720 wide, 576 (PAL, 25 fps) or 480 (NTSC, 30000/1001)
// lines, I420, with the pixel aspect of 16:9 or 4:3; the writer's frame rate
// follows. Stream index 1, or -1.
int32_t OpenVobVideoEncoder(LEncodedFileWriter* writer, LImageFormat* picture);
// AC-3 at the given rate and channels, at least 96 kbit/s. Stream index 2, or -1.
int32_t OpenVobAudioEncoder(LEncodedFileWriter* writer, int32_t rate, int32_t channels, int32_t kbps);
