// LX264Encoder and LX265Encoder: H.264 and H.265 through the encoder
// programs "x264enc7x64" and "x265enc3x64" (export/encoders/EncoderProtocol.h):
// pictures go through shared memory, the pipes carry the small blocks.
// Every size an encoder answers is checked against the shared memory.
#pragma once

#include <atomic>
#include <cstdint>

#include "export/encoders/EncoderPipe.h"
#include "export/encoders/SharedPictureMemory.h"
#include "export/encoders/VideoEncoder.h"
#include "export/settings/ExportSettings.h"
#include "frame/ImageFormat.h"

// Longest codec private data taken from an open answer.
inline constexpr uint32_t kMostEncoderPrivateBytes = 65536;

// "baseline", "main", "high", "high10", "high422", "high444" for profile
// idc 66, 77, 100, 110, 122, 244; null for any other.
const char* H264ProfileName(int32_t profileIdc);
// The constant rate factors of quality steps 0..4 (above 4 reads as 3).
double X264QualityCrf(int32_t step);
double X265QualityCrf(int32_t step);

struct LX264Options {
  int32_t threads = 0;
  bool globalHeader = false;
  bool flagA = false;  // transport streams: access unit delimiters
  int32_t profileIdc = 0;
  int32_t level = 0;
  bool flagB = false;  // transport streams: HRD signalling
  int32_t keyInterval = -1;
};

// The open blocks, for a picture and shared memory file name (UTF-8).
void BuildX264OpenBlock(const LImageFormat& picture, const LVideoEncoderQuality& quality,
                        const LX264Options& options, const char* memoryName, uint8_t* block);
void BuildX265OpenBlock(const LImageFormat& picture, const LVideoEncoderQuality& quality, double frameRate,
                        const char* memoryName, uint8_t* block);

class LProcessVideoEncoder : public LVideoEncoder {
 public:
  ~LProcessVideoEncoder() override;

  bool Failed() const { return failed_; }
  // The job's cancel flag; a cancel ends the encoder program.
  void SetCancel(const std::atomic<bool>* cancel) { pipe_.SetCancel(cancel); }
  void SetReadTimeout(uint32_t ms) { pipe_.SetTimeout(ms); }

  bool EncodeFrame(const LVideoFrame& frame) override;
  bool EncodeFrameKey(const LVideoFrame& frame, bool forceKey);
  bool Drain() override;
  bool ReceivePacket(LStreamPacket* packet) override;
  bool IsAsync() const override { return false; }
  const uint8_t* CodecPrivate(uint32_t* length) const override;

 protected:
  LProcessVideoEncoder() = default;
  // Shared memory, program start and open exchange; block holds blockSize bytes.
  void Open(const LImageFormat& picture, const char16_t* program, const uint8_t* block, uint32_t blockSize,
            const char16_t* settingValue);
  bool MemoryName(char* name) const;
  // An even I420 picture's shared memory (two pictures' worth) and its
  // file name for the open block.
  bool PrepareMemory(const LImageFormat& picture, char* name);

  LSharedPictureMemory memory_;

 private:
  void Exchange(const LImageFormat& picture, const char16_t* program, const uint8_t* block, uint32_t blockSize,
                const char16_t* settingValue);
  bool ReadAnswer(uint64_t room, uint64_t outputOffset);
  // A broken pipe or a wrong answer: the encoder program is ended, the
  // encoder stays failed.
  bool Broken();
  bool Flush();

  bool failed_ = true;
  LEncoderPipe pipe_;
  LImageFormat picture_;
  LStreamPacket pending_;
  int64_t lastTime_ = -1;
  bool draining_ = false;
  bool flushedEmpty_ = false;
  uint8_t* private_ = nullptr;
  uint32_t privateLength_ = 0;
};

class LX264Encoder : public LProcessVideoEncoder {
 public:
  LX264Encoder(const LImageFormat& picture, const LVideoEncoderQuality& quality, const LX264Options& options,
               const std::atomic<bool>* cancel = nullptr);
};

class LX265Encoder : public LProcessVideoEncoder {
 public:
  LX265Encoder(const LImageFormat& picture, const LVideoEncoderQuality& quality, double frameRate,
               const std::atomic<bool>* cancel = nullptr);
};
