// What the libavcodec transforms of the role have in common: one input and
// one output stream without ids, the friendly name, the single input type of
// their subtype, not D3D11-aware, and packets in and frames out through one
// frame queue.
#pragma once

#include <cstdint>

#include "media/mediafoundation/LavcFrameQueue.h"
#include "media/mediafoundation/MfRole.h"

struct AVCodec;
struct AVCodecContext;

class LLavcTransformBase : public LMfTransform {
 public:
  LLavcTransformBase(uint32_t subtype, const AVCodec* codec) : subtype_(subtype), codec_(codec) {}
  ~LLavcTransformBase() override;

  void GetStreamCount(uint32_t* inputs, uint32_t* outputs) override { *inputs = *outputs = 1; }
  int32_t GetStreamIds(uint32_t* input, uint32_t* output) override;
  int32_t GetFriendlyName(char16_t* out, uint32_t n) override;
  bool IsD3D11Aware() override { return false; }
  int32_t GetInputAvailableType(uint32_t index, LMfMediaType* type) override;
  int32_t ProcessMessage(LMfMessage message) override;
  int32_t ProcessInput(LMfSample* sample) override { return queue_.Send(context_, sample); }

 protected:
  uint32_t subtype_;
  const AVCodec* codec_;
  AVCodecContext* context_ = nullptr;
  LLavcFrameQueue queue_;
};
