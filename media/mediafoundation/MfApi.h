// LMfApi: the process-wide entry points of the Media Foundation role, bound
// once per run (GetMfApi). Here the role is our module over libavcodec; a
// run whose libavcodec is not the generation the module was built for has
// no role, and its users fall back to their other paths.
#pragma once

#include <cstdint>

class LMfMediaBuffer;
class LMfSourceReaderRole;
class LMfTransform;

struct LMfApi {
  // MFTEnumEx for a video decoder of the input subtype, and activating the
  // first one found: null when there is none.
  LMfTransform* (*createVideoDecoder)(uint32_t subtype) = nullptr;
  // MFTEnum for an audio decoder of the input subtype, the first created.
  LMfTransform* (*createAudioDecoder)(uint32_t subtype) = nullptr;
  LMfMediaBuffer* (*createMemoryBuffer)(uint32_t n) = nullptr;
  // MFCreateSourceReaderFromURL: a reader, or null with the reason in *result.
  LMfSourceReaderRole* (*createSourceReader)(const char16_t* path, int32_t* result) = nullptr;
  bool loaded = false;

  bool Load();
};

// The table when the role is available, else null; the first call binds it
// and a failed binding is not tried again during the run.
const LMfApi* GetMfApi();
// Test seam: the table GetMfApi returns instead (null: the bound one).
void SetMfApiForTesting(const LMfApi* api);

// The decoding thread count the role's decoders use (0: libavcodec's
// choice, by the processor count); tests and benchmarks set it.
void SetMfDecoderThreadCount(int32_t threads);
int32_t GetMfDecoderThreadCount();
