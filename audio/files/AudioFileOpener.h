// OpenAudioFileSource: the one entry point that turns an audio file's path
// into a stream. It picks a reader by extension and, when that gives no
// usable stream, falls back in a fixed order to decoder programs, a
// child-process decode, the Windows Media probe and the FFmpeg libraries.
#pragma once

#include <cstdint>

#include "base/media/AudioSource.h"
#include "base/threads/ProgressSink.h"

// Who asks: cancel tests and status texts go to progress (never null); the
// readers of headerless files may show their options dialogs when mayAsk is
// set, over parentWindow.
struct LAudioOpenContext {
  LProgressSink* progress = nullptr;
  bool mayAsk = false;
  void* parentWindow = nullptr;
};

// 0 opened (*stream holds a usable stream), 1 cancelled, 2 failed after
// every way that applies to the file. On 1 and 2 *stream holds no usable
// stream.
int32_t OpenAudioFileSource(LAudioSourceRef* stream, const char16_t* path, LAudioOpenContext* context);

// The extension as the opener compares it: from the last "." after the last
// "/" or "\", dot included, lower-cased, at most 259 characters; empty
// without one. out holds 260 characters.
void AudioFileExtension(const char16_t* path, char16_t* out);

// How long an FFmpeg decode into the temporary file may take before it is
// given up (the default is one hour; tests shorten it).
void SetAudioDecodeTimeLimitForTesting(uint32_t ms);
uint32_t AudioDecodeTimeLimitMs();

// A decoded stream read through into a new float WAV file at wavPath, under
// the decode time limit: its length is exact from the start, however the
// decoder finds its end, and 24-bit and float sources lose nothing. 0 done,
// 1 cancelled, 2 failed or over time. title names the work in the progress.
int32_t WriteStreamToWav(LProgressSink* progress, const LAudioSourceRef& decoded, const char16_t* title,
                         const char16_t* wavPath);

// Cancels when the caller does or when the decode has run past its limit
// (then expired is set): every decode the opener starts runs under one.
class LDecodeLimitSink final : public LForwardingProgressSink {
 public:
  LDecodeLimitSink(LProgressSink* inner, uint32_t limitMs);
  bool IsCancelled() override;
  uint64_t deadline;
  bool expired = false;
};

// True for the extensions (lower case, dot included) the SoX decoder
// program serves.
bool IsSoxDecoderExtension(const char16_t* extension);
