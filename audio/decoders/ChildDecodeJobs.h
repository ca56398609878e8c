// Decodes that run in a child copy of the program ("-exe <job>"), where a
// crash or hang in a decoder cannot take the program down: the jobs
// "DirectXAudioDecoding" (any file the FFmpeg libraries read; of a video
// file only its audio) and "DSSDecode" (DSS dictation through FFmpeg's dss
// demuxer and dss_sp decoder). Both write the decoded audio to a WAV file.
#pragma once

#include <cstdint>

#include "base/media/AudioSource.h"

class LProgressSink;
struct LAudioOpenContext;

// The input blocks: the source path and the WAV path, each in a field of
// that many UTF-16 units; each must end with a NUL inside its field.
inline constexpr uint32_t kDirectXDecodeField = 780;
inline constexpr uint32_t kDssDecodeField = 260;

// The reader the jobs decode with: the file's audio stream (index, -1 its
// default) as a stream; the FFmpeg libraries' reader in the program.
using LChildAudioOpener = void (*)(LAudioSourceRef* out, const char16_t* path, int32_t streamIndex);

// Registers the two jobs with the helper registry (once; later calls only
// replace the reader).
void RegisterChildDecodeJobs(LChildAudioOpener opener);

// The workers: 0 done, 1 cancelled, 2 failed (nothing readable: no file is
// left behind).
int32_t DecodeWithDirectShow(LProgressSink* sink, const char16_t* source, const char16_t* output);
int32_t DecodeDssWithLibrary(LProgressSink* sink, const char16_t* source, const char16_t* output);

// The opener's runHelperJob service: a child copy of the program runs the
// job under the decode time limit; a cancel or an overrun stops it.
int32_t RunHelperJobForOpener(const char16_t* job, const void* block, uint32_t size, LAudioOpenContext* context);

// The program the parent starts as the child (null: the running executable).
void SetChildDecodeProgramForTesting(const char16_t* path);
