// The video file writer's encoder transforms for the own containers: VP8
// and VP9 (WebM) video through libavcodec, and Vorbis sound with its
// Xiph-laced headers for the Matroska writer.
#pragma once

#include <cstdint>

#include "export/settings/EncoderParams.h"

class LEncodedFileWriter;
struct LImageFormat;

// True for the video codecs an encoder transform serves here.
bool IsTransformVideoCodec(int32_t codec);
// The picture becomes even-sided I420; the stream goes to the Matroska
// writer. Stream index, or -1 when no transform opens (there is no fallback).
int32_t OpenTransformVideoEncoder(LEncodedFileWriter* writer, LImageFormat* picture, const LEncoderParams& params);
// Vorbis into the Matroska writer with its codec private data. Stream
// index, or -1.
int32_t OpenVorbisAudioEncoder(LEncodedFileWriter* writer, int32_t rate, int32_t channels, int32_t kbps);
