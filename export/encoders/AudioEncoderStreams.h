// The encoder programs as packet encoders (LPacketAudioEncoder): float
// samples in, one encoded frame per LMediaPacket out, stamped in 1 / rate
// by the frames handed out, so a packet's time is exact whatever its size.
// LAacEncoderStream runs "aacenc3", LMp3EncoderStream "mp3el2",
// LAmrEncoderStream "amrenc2". A program that did not start leaves the
// stream failed, and every call then answers false.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "export/encoders/AudioEncoderProcess.h"
#include "media/encoders/PacketEncoders.h"

class LProcessAudioEncoder;

class LEncoderProgramStream : public LPacketAudioEncoder {
 public:
  ~LEncoderProgramStream() override;
  LEncoderProgramStream(const LEncoderProgramStream&) = delete;
  LEncoderProgramStream& operator=(const LEncoderProgramStream&) = delete;

  bool Failed() const { return failed_; }
  // Samples per channel of one packet: AAC 1024, MP3 576 below 32000 Hz
  // and 1152 from there, AMR 160.
  int32_t SamplesPerFrame() const;
  // Samples per channel the first packet starts before the first sample
  // written (AAC's priming), so its stamp is the negative of this.
  int32_t EncoderDelay() const;

  bool Write(const float* samples, int64_t frames) override;
  bool EndInput() override;
  bool ReadPacket(LMediaPacket& packet) override;

 protected:
  LEncoderProgramStream(LAudioProcessKind kind, int32_t rate, int32_t channels, int32_t bitrate, bool raw,
                        const std::atomic<bool>* cancel);
  LAudioEncoderProcess* Process() const { return process_; }

 private:
  std::unique_ptr<LProcessAudioEncoder> encoder_;
  LAudioEncoderProcess* process_ = nullptr;  // owned by encoder_
  bool failed_ = true;
  bool inputEnded_ = false;
};

class LAacEncoderStream final : public LEncoderProgramStream {
 public:
  // raw: frames without ADTS headers; the AudioSpecificConfig is then the
  // container's to carry (CodecPrivate).
  LAacEncoderStream(int32_t rate, int32_t channels, int32_t kbps, bool raw,
                    const std::atomic<bool>* cancel = nullptr);
  // The AudioSpecificConfig the program reported; length 0 when none.
  const uint8_t* CodecPrivate(uint16_t* length) const;

 private:
  uint8_t config_[2] = {};
  uint16_t configLength_ = 0;
};

class LMp3EncoderStream final : public LEncoderProgramStream {
 public:
  LMp3EncoderStream(int32_t rate, int32_t channels, int32_t kbps, const std::atomic<bool>* cancel = nullptr);
};

class LAmrEncoderStream final : public LEncoderProgramStream {
 public:
  // bitsPerSecond: one of AMR-NB's modes (12200, 7400, ...), 8000 Hz mono.
  explicit LAmrEncoderStream(int32_t bitsPerSecond, const std::atomic<bool>* cancel = nullptr);
};
