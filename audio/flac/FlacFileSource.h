// LFlacFileSource: a ".flac" file read as a stream by our own decoder:
// 32-bit float samples, interleaved by channel. A damaged frame is dropped
// (the audio after it moves earlier) and the missing end reads as zeros;
// the length is the STREAMINFO total, or the last frame's end when the
// header counts no samples (a streaming encoder's file).
#pragma once

#include <cstdint>

#include "audio/flac/FlacFrameDecoder.h"
#include "base/media/AudioSource.h"
#include "platform/File.h"

class LFlacFileSource : public LAudioSource {
 public:
  // Takes over the open file; `firstFrame` is where the metadata ended.
  LFlacFileSource(LFileHandle file, const LFlacStreamInfo& info, uint64_t firstFrame);
  ~LFlacFileSource() override;

  void Read(float* buffer, int64_t frames) override;
  int64_t GetPosition() override { return position; }
  int64_t GetLength() override { return length; }
  // Lands on the samples a straight read gives there: from the nearest frame
  // recorded while reading at or before the target (the first frame when
  // none), decoding forward.
  void Seek(int64_t target) override;

  // Index of frames decoded so far (for tests): entries recorded.
  int64_t IndexedFrames() const { return indexCount; }

 private:
  struct LFrameMark {
    int64_t position;  // stream position of the frame's first sample
    uint64_t offset;   // file offset of its header
  };
  // Delivers `frames` frames into out, or passes over them when out is null.
  void Deliver(float* out, int64_t frames);
  bool NextFrame(bool convert);
  void Record(int64_t at, uint64_t offset);
  int64_t FindLastFrameEnd();

  LFileHandle file = kInvalidFileHandle;
  LFlacStreamInfo info;
  LFlacFrameDecoder decoder;
  uint64_t firstFrame = 0;
  int64_t position = 0;
  int64_t length = 0;
  int64_t framePosition = 0;  // next sample of the decoded frame
  int64_t frameStart = 0;     // stream position of the decoded frame's first sample
  bool haveFrame = false;
  bool frameConverted = false;
  bool ended = false;
  LFrameMark* index = nullptr;
  int64_t indexCount = 0, indexCapacity = 0;
};

// Opens a FLAC file: state 4 when it cannot be opened, 3 when it is not a
// FLAC stream (after any ID3v2 tags) or its metadata is damaged; the shared
// silent source when memory runs out.
void OpenFlacFileSource(LAudioSourceRef* out, const char16_t* path);
// The same as a new stream without references, or null with the state the
// file was refused with (9 when memory ran out).
LAudioSource* NewFlacFileSource(const char16_t* path, uint8_t* refusal);
