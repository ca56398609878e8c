// The one process-wide FFmpeg binding: Debian's FFmpeg libraries loaded at
// run time by absolute path, their entry points looked up each in its own
// library, the version checked; and the policies every FFmpeg user shares
// (how many threads a codec gets, the count of open codecs, the pixel-format
// maps in frame/AvPixelFormat.h). No FFmpeg type appears here.
#pragma once

#include <cstdint>

class LProgressSink;

// Loads the libraries once (idempotent, any thread). True when the four
// required libraries (avformat, avcodec, avutil, swscale) loaded with the
// expected major versions; a missing libswresample only leaves its entry
// points empty. The outcome is kept for the run.
bool EnsureFfmpegLoaded();

// Makes sure the "ffmpeg23x64" component ("Video Component") is present,
// through the component store; its path into an array of 260.
bool EnsureFfmpegComponent(LProgressSink* sink, char16_t* path);

// The thread_count for a codec context about to be opened.
int ChooseCodecThreadCount(int32_t codecId);

// The same decision from given facts, for the policy's table:
// memoryLow: less than 700 MiB of virtual memory or page file is free;
// priority: the calling thread's (platform/Thread.h scale).
int ChooseThreadCountFor(int32_t codecId, uint32_t processors, int32_t openCodecs, int priority, bool memoryLow);

// Whether the loaded FFmpeg has an encoder for the codec id.
bool IsFfmpegEncoderAvailable(int32_t codecId);

// Codec contexts currently open through the binding's open wrapper.
int32_t OpenCodecCount();

// FFmpeg's scaler by name through the binding (loading it first): a context
// for the sizes and FFmpeg pixel formats, no filters; null when FFmpeg or
// the entry point is missing.
void* CreateSwsContext(int32_t srcWidth, int32_t srcHeight, int32_t srcFormat, int32_t dstWidth, int32_t dstHeight,
                       int32_t dstFormat, int32_t flags);
void FreeSwsContext(void* context);
