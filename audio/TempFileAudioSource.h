// LTempFileAudioSource: a stream over a temporary file that a decoder wrote,
// deleting the file when the stream goes away.
#pragma once

#include <cstdint>

#include "base/media/AudioSource.h"
#include "base/text/Strings.h"

class LTempFileAudioSource : public LAudioSource {
 public:
  // Takes over *stream (which is emptied): its rate and channel count (44100
  // and 1 for an empty handle; 0 channels give 1 and state 3) and its state;
  // the peak bound is 16.0. The whole path is kept, never cut, so the file
  // deleted is the one that was read.
  LTempFileAudioSource(const char16_t* path, LAudioSourceRef* stream);
  // Releases the stream first, then deletes the file.
  ~LTempFileAudioSource() override;

  void Read(float* buffer, int64_t frames) override;
  int64_t GetPosition() override { return stream ? stream->GetPosition() : 0; }
  int64_t GetLength() override { return stream ? stream->GetLength() : 0; }
  void Seek(int64_t frame) override {
    if (stream) stream->Seek(frame);
  }
  bool IsLive() override { return stream ? stream->IsLive() : false; }
  void Wait(int32_t milliseconds) override {
    if (stream) stream->Wait(milliseconds);
  }

 private:
  LStringW path;
  LAudioSourceRef stream;
};

// The temporary-file stream over OpenWavFileSource(path); the shared silent
// source when memory runs out.
void OpenTempWavFileSource(LAudioSourceRef* out, const char16_t* path);
