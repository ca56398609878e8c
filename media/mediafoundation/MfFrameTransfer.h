// Decoded samples of the Media Foundation role into video frames in CPU
// memory: a sample whose layout the frame can show is wrapped without a
// copy (the frame keeps the decoder's buffer locked); padded, YV12 and P010
// samples are copied into a frame of their own.
#pragma once

#include <cstdint>

#include "frame/ImageFormat.h"

class LMfSample;
struct LVideoFrame;

// What the transfer reads of its decoder and writes back.
struct LMfTransferState {
  LImageFormat frameFormat;  // the delivered frames' format and row bytes
  int32_t pictureWidth = 0;
  int32_t pictureHeight = 0;
  int32_t decoderWidth = 0;  // the decoder's frame (at least the picture)
  int32_t decoderHeight = 0;
  bool swapChroma = false;  // YV12 output
  bool p010ToCpu = false;
  bool failed = false;       // set by every failure
  int64_t nextFrameTime = -1;  // ms
};

// The image store of a wrapped frame: the decoder's buffer, locked while
// the store lives.
inline constexpr uint32_t kImageStoreMfBuffer = 7;

// Fills the frame from the sample; false (and state->failed) when it could
// not. Stamps the frame time (sample time / 10000 rounded half away from
// zero) and the expected next-frame time.
bool CopyFrameFromMemory(LMfTransferState* state, LMfSample* sample, LVideoFrame* frame);
