// LConcatAudioSource: plays a list of parts one after another as one
// stream, each part a stream or a stretch of silence; the parts are brought
// to one rate and channel count first. LFirstFramesSource ends a stream
// after a number of frames.
#pragma once

#include <cstdint>

#include "base/media/AudioFilterSource.h"
#include "base/media/AudioSource.h"

struct LConcatPart {
  LAudioSourceRef stream;  // empty: silence of silenceMs milliseconds
  int64_t silenceMs = 0;
};

class LConcatAudioSource : public LAudioSource {
 public:
  // The highest rate among the usable streams (8000 Hz when there is none)
  // and the most channels; peak bound the largest of 0.9999695 and the
  // adapted streams' bounds. Unusable streams are left out. State 9 when the
  // part list cannot be allocated.
  LConcatAudioSource(const LConcatPart* parts, int32_t count);
  ~LConcatAudioSource() override;

  // Each part from its own start; zeros past the last part.
  void Read(float* buffer, int64_t frames) override;
  int64_t GetPosition() override { return position; }
  int64_t GetLength() override { return length; }
  void Seek(int64_t frame) override { position = frame; }
  // Offered to the parts' streams in turn.
  bool Control(int32_t request, void* data, int64_t extra) override;

 private:
  struct Piece {
    LAudioSourceRef stream;  // empty for silence
    int64_t start = 0;
    int64_t frames = 0;
  };
  Piece* pieces = nullptr;
  int32_t pieceCount = 0;
  int64_t position = 0;
  int64_t length = 0;
};

class LFirstFramesSource : public LAudioFilterSource {
 public:
  LFirstFramesSource(const LAudioSourceRef& source, int64_t frames) : LAudioFilterSource(source), limit(frames) {}
  // The source's frames up to the limit, zeros from there on.
  void Read(float* buffer, int64_t frames) override;
  // The source's length, at most the limit.
  int64_t GetLength() override;

  int64_t limit;
};
