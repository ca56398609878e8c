// LAudioFilterSource: the base of every stream that processes one other
// stream (effects, resamplers, converters). It takes the wrapped stream's
// format and forwards everything but Read to it.
#pragma once

#include "base/media/AudioSource.h"

class LAudioFilterSource : public LAudioSource {
 public:
  // Copies rate, channels and peak bound from the wrapped stream (44100, 1
  // and 16.0 without one). An invalid rate or channel count is replaced by
  // the default with state 3; an empty handle or an unusable wrapped stream
  // gives state 2, and an empty handle wraps the shared silent source.
  explicit LAudioFilterSource(const LAudioSourceRef& wrapped);
  ~LAudioFilterSource() override;

  int64_t GetPosition() override { return source ? source->GetPosition() : 0; }
  int64_t GetLength() override { return source ? source->GetLength() : 0; }
  void Seek(int64_t frame) override {
    if (source) source->Seek(frame);
  }
  bool Control(int32_t request, void* data, int64_t extra) override {
    return source ? source->Control(request, data, extra) : false;
  }
  int64_t MapPosition(int64_t offset, int64_t position) override {
    return source ? source->MapPosition(offset, position) : 0;
  }
  bool IsLive() override { return source ? source->IsLive() : false; }
  void Wait(int32_t milliseconds) override {
    if (source) source->Wait(milliseconds);
  }

  LAudioSourceRef source;
};
