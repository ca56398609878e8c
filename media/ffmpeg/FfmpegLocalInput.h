// A local file opened by libavformat for the readers that walk its packets
// themselves (the indexing job, the indexed reader): only the file protocol,
// the stream information found.
#pragma once

struct AVFormatContext;

// Null when FFmpeg is missing, the path is refused or cannot be read.
AVFormatContext* OpenFfmpegLocalInput(const char16_t* path);
void CloseFfmpegLocalInput(AVFormatContext** format);
