// The frame source and the audio source over an LFFmpegMediaReader, each
// holding a reference to the reader, and the opening of a file into both.
#pragma once

#include <cstdint>

#include "base/media/AudioSource.h"
#include "frame/FrameSource.h"

class LFFmpegMediaReader;

class LFFmpegFrameSource : public LFrameSource {
 public:
  // The reader's video must be open (OpenVideo).
  explicit LFFmpegFrameSource(LFFmpegMediaReader* reader);
  ~LFFmpegFrameSource() override;
  bool ReadFrame(LProgressSink& sink, LVideoFrame& frame, uint32_t waitMs) override;
  bool Seek(int64_t timeMs) override;

 private:
  LFFmpegMediaReader* reader_;
};

class LFFmpegAudioSource : public LAudioSource {
 public:
  // Made by the reader's OpenAudio.
  explicit LFFmpegAudioSource(LFFmpegMediaReader* reader);
  ~LFFmpegAudioSource() override;
  void Read(float* buffer, int64_t frames) override;
  int64_t GetPosition() override { return position_; }
  int64_t GetLength() override;
  // To the exact frame: an audio file's reader lands on the sample itself;
  // a video file's seeks to the millisecond, and the frames from there to
  // the target are dropped.
  void Seek(int64_t frame) override;

 private:
  LFFmpegMediaReader* reader_;
  int64_t position_ = 0;
};
