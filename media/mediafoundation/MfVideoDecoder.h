// LMfVideoDecoder: video packets of the demultiplexers decoded by a decoder
// transform of the Media Foundation role; set-up (admission, parameter
// sets, type negotiation), packet input with the conversion of
// length-prefixed NAL units to start codes, and the output loop.
#pragma once

#include <cstdint>

#include "media/decoders/VideoDecoder.h"
#include "media/mediafoundation/MfFrameTransfer.h"
#include "media/mediafoundation/MfParameterSets.h"

class LMfTransform;

class LMfVideoDecoder final : public LVideoDecoder {
 public:
  // Callers that know no profile and level pass 77 and 50. IsFailed tells
  // whether set-up succeeded.
  LMfVideoDecoder(int32_t codec, int32_t width, int32_t height, int32_t profile, int32_t level,
                  const uint8_t* privateData, uint64_t privateSize, bool softwareDecoding);
  ~LMfVideoDecoder() override;

  bool SendPacket(LMediaPacket* packet) override;
  void Drain() override;
  void Flush() override;
  bool ReceiveFrame(LProgressSink* sink, LVideoFrame* frame) override;

  bool IsFailed() const { return transfer_.failed; }
  int32_t OutputPixelFormat() const { return outputFormat_; }
  const LImageFormat& FrameFormat() const { return transfer_.frameFormat; }
  bool ConvertsPackets() const { return convertPackets_; }
  int32_t NalLengthSize() const { return nalLengthSize_; }
  const LAnnexBBlock& ParameterSets() const { return parameterSets_; }

  // The media-foundation subtype of a video codec kind, 0 for none.
  static uint32_t SubtypeOf(int32_t codec);
  // Whether set-up may run for the stream (profile, level and size limits).
  static bool IsStreamAdmissible(int32_t codec, int32_t width, int32_t height, int32_t profile, int32_t level);

 private:
  bool CreateTransform(bool cpuOnly);
  bool SetInputType();
  bool SetOutputType();
  bool ApplyOutputType(uint32_t index);
  void ReadParameterSets(const uint8_t* data, uint64_t size);

  int32_t outputFormat_ = -1;
  LMfTransform* transform_ = nullptr;
  uint32_t inputStream_ = 0;
  uint32_t outputStream_ = 0;
  int32_t codec_;
  uint8_t* privateData_ = nullptr;
  uint64_t privateSize_ = 0;
  LAnnexBBlock parameterSets_;
  int32_t nalLengthSize_ = 0;
  bool p010OnGpu_ = false;
  bool softwareDecoding_;
  bool gpuOutput_ = false;
  bool admitted_ = false;
  bool convertPackets_ = false;
  uint32_t primaries_ = 0;
  uint32_t transferFunction_ = 0;
  uint32_t framesDelivered_ = 0;
  uint32_t failResults_ = 0;
  LMfTransferState transfer_;
};
