// A media file opened through the system's own demultiplexers: the reader
// is chosen by the file's extension (MP4 and QuickTime, Matroska and WebM,
// MPEG program streams), the decoder by the codec kind the reader reports
// (ContainerDecoders.h); for the extensions offered to the platform role,
// its source reader comes next. These fill the open chain's demultiplexer
// slots (InstallContainerReaders).
#pragma once

#include <cstdint>

#include "base/media/AudioSource.h"
#include "frame/FrameSource.h"

class LContainerReader;
class LMfSourceReader;
class LVideoDecoder;
struct LMediaOpenReaders;

// True when a reader and a video decoder were made (*outputFormat their
// pixel format). *reader may hold a reader even when false: one that
// opened but found no decoder. The caller owns what the outputs hold.
bool OpenContainerVideo(const char16_t* path, LContainerReader** reader, LVideoDecoder** decoder,
                        int32_t* outputFormat, bool softwareDecoding);

// The frame source over both (it takes them).
LFrameSourcePtr MakeContainerFrameSource(LContainerReader* reader, LVideoDecoder* decoder, int32_t outputFormat);

// The decoded frame source; when none, an empty source whose null kind is
// 104 plus the video codec that found no decoder (104 when no reader opened).
LFrameSourcePtr OpenContainerVideoSource(const char16_t* path, bool softwareDecoding);

// Only the demultiplexer, for callers that read packets themselves; null
// when none opened. Unlike the opens above it makes no content probe.
LContainerReader* OpenContainerDemuxer(const char16_t* path);

// stream: -1 the first audio stream, else the stream id of the listing
// (an MP4 track id, a platform-reader stream index). The shared silent
// source when nothing decodes; a silent source carrying the platform
// reader's failure code when that reader could not serve the file.
LAudioSourceRef OpenContainerAudio(const char16_t* path, int32_t stream);

// The platform role's source reader (taken; null or failed: the null
// source) with its video decoder, the set-up tried twice.
LFrameSourcePtr OpenReaderVideoSource(LMfSourceReader* reader);
// The first audio stream through the platform role's source reader.
LAudioSourceRef OpenMediaFoundationAudio(const char16_t* path);

// Puts the own demultiplexers into the open chain's slots.
void InstallContainerReaders(LMediaOpenReaders* readers);
