// LGsmFileSource: a headerless ".gsm" file of GSM 06.10 frames (33 bytes,
// 160 samples at 8000 Hz, mono) read as a stream, decoded by our own decoder.
#pragma once

#include <cstdint>

#include "audio/files/GsmDecoder.h"
#include "base/media/AudioSource.h"
#include "platform/File.h"

class LGsmFileSource : public LAudioSource {
 public:
  // Opens the file; one that cannot be opened gives state 4 and reads zeros.
  // The content is not checked: any file reads as frames, a trailing partial
  // frame lies outside the length.
  explicit LGsmFileSource(const char16_t* path);
  ~LGsmFileSource() override;

  void Read(float* buffer, int64_t frames) override;
  int64_t GetPosition() override { return position; }
  int64_t GetLength() override { return length; }
  // Restarts the decoder from a fresh state at the target's frame: the
  // frames before are not decoded.
  void Seek(int64_t frame) override;

 private:
  // Decodes the frame at the file pointer into `samples`; false past the end.
  bool DecodeNext(int16_t* samples);

  LGsmDecoder decoder;
  LFileHandle file = kInvalidFileHandle;
  int16_t frame[kGsmFrameSamples] = {};
  int offset = kGsmFrameSamples;  // next sample of `frame`; 160 = empty
  int64_t position = 0;
  int64_t length = 0;
};

// The stream, or the shared silent source when memory runs out.
void OpenGsmFileSource(LAudioSourceRef* out, const char16_t* path);
