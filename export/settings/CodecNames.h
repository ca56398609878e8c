// The one frozen table between the codec ids the export settings store
// (numbers of an older libavcodec) and codec names, by which today's FFmpeg
// finds the codec.
#pragma once

#include <cstdint>

// The FFmpeg codec name of a stored id ("h264", "aac", ...), or null.
const char* CodecNameOfId(int32_t codecId);
// The stored id of an FFmpeg codec name, or 0.
int32_t CodecIdOfName(const char* name);
