// LApngPlayer: a self-contained animated PNG reader that decodes its frames
// itself, for template media and their thumbnails. It reads the file chunk
// by chunk, turns each frame into a standalone PNG, decodes it and composes
// it on the canvas with the blend and dispose rules; a frame index built at
// open time serves seeking. OpenApngFrameSource gives it as a frame source.
#pragma once

#include <cstdint>
#include <vector>

#include "frame/FrameSource.h"
#include "frame/ImageBuffer.h"
#include "media/apng/ApngReader.h"

class LBufferedFile;
class LProgressSink;
struct LVideoFrame;

class LApngPlayer {
 public:
  explicit LApngPlayer(LBufferedFile* file) : file_(file) {}

  // 0 opened (frame 0 decoded, index built, file at frame 0's fcTL),
  // 1 cancelled before anything was read, 2 failed.
  int Open(LProgressSink& sink);
  // Reads one chunk; its type, 0 at a short read or a length past the end.
  uint32_t ReadChunk();
  bool DecodeFrame();
  // Reads up to the next fcTL and decodes that frame; false at the end.
  bool NextFrame();
  // The composed canvas of the next frame, stamped with its start.
  bool ReadFrame(LVideoFrame& frame);
  // Composes from the key frame at or before ms up to the frame shown at
  // ms, which the next ReadFrame delivers.
  bool Seek(int64_t ms);

  void BuildFrameIndex();
  int32_t FindKeyFrame(int64_t ms) const;

  const LImageFormat& CanvasFormat() const { return canvasFormat_; }
  int32_t Width() const { return haveIhdr_ ? int32_t(ihdrWidth_) : 0; }
  int32_t Height() const { return haveIhdr_ ? int32_t(ihdrHeight_) : 0; }
  int64_t DurationMs() const { return totalMs_; }
  const std::vector<LApngFrameInfo>& Index() const { return index_; }
  int64_t CurrentFrameStart() const { return frameStart_; }
  const std::vector<uint8_t>& FramePng() const { return framePng_; }

 private:
  struct FrameControl {
    uint32_t sequence = 0, width = 0, height = 0, x = 0, y = 0;
    uint32_t delayNum = 1, delayDen = 100;
    uint8_t dispose = 0, blend = 0;
  };
  bool ReadFrameControl(FrameControl& control);

  LBufferedFile* file_;
  LImageFormat canvasFormat_;
  LImageBuffer image_;
  LImageBuffer next_;
  LImageBuffer shown_;
  std::vector<uint8_t> framePng_;
  std::vector<uint8_t> headerChunks_;
  bool haveIhdr_ = false, haveActl_ = false, haveFctl_ = false;
  uint32_t ihdrWidth_ = 0, ihdrHeight_ = 0;
  uint8_t ihdrFields_[5] = {};
  uint32_t numFrames_ = 0;
  uint32_t controlCount_ = 0;
  FrameControl fctl_;
  int64_t firstFctl_ = 0;
  int64_t totalMs_ = 0;
  int64_t frameStart_ = 0;
  int64_t runningMs_ = 0;
  bool pending_ = false;  // a decoded frame not handed out yet
  bool ended_ = false;
  bool collecting_ = true;
  bool canvasStarted_ = false;
  std::vector<LApngFrameInfo> index_;
};

// An ".apng" file as a frame source; the shared null source when it is no
// animated PNG.
LFrameSourcePtr OpenApngFrameSource(const char16_t* path);
