// The video file writer's choices in its encoder-and-container mode: which
// container writer the settings call for, and which encoder serves each
// stream (with the codec private data handed to the container).
#pragma once

#include <cstdint>

#include "base/text/Strings.h"
#include "export/settings/ExportSettings.h"

class LEncodedFileWriter;
struct LImageFormat;

// Container kinds: the own AVI writer, the own MP4/MOV writers.
enum : int32_t { kContainerNone = -1, kContainerAvi = 0, kContainerMp4 = 1 };

bool UsesMp4Writer(const LExportSettings& settings);
// Output type 13 in Blu-ray mode with H.264 and Blu-ray LPCM: the own M2TS
// writer. (The plain transport stream's MPEG-2 and AC-3 come from FFmpeg.)
bool UsesM2tsWriter(const LExportSettings& settings);
// Output type 15 with H.264 video and MP3 or AAC audio, or WebM with VP8 or
// VP9 and Vorbis: the own Matroska writer. (Other pairs go through the
// FFmpeg writer.)
bool UsesMatroskaWriter(const LExportSettings& settings);
bool UsesMovWriter(const LExportSettings& settings);
// Output type 0 with the FFmpeg AVI kind and H.264.
bool UsesAviH264Writer(const LExportSettings& settings);

// The spherical-video metadata text of a video track (UTF-8): 460 bytes of
// head, the stereo element when the layout byte is not 0, the closing tag.
void BuildSphericalVideoText(uint8_t stereoLayout, LStringA* out);

// The openings: stream index, -1 on failure, -2 when the H.264 encoder
// program is missing or broken. The picture may be changed (even sizes, I420).
int32_t OpenContainerVideoEncoder(LEncodedFileWriter* writer, LImageFormat* picture);
int32_t OpenAviVideoEncoder(LEncodedFileWriter* writer, LImageFormat* picture);
int32_t OpenContainerAudioEncoder(LEncodedFileWriter* writer, int32_t rate, int32_t channels, int32_t kbps);
// AVI: MP3 from the "mp3el2" program, declared with its byte rate.
int32_t OpenAviAudioEncoder(LEncodedFileWriter* writer, int32_t rate, int32_t channels, int32_t kbps);
