// LApngWriter: the animated PNG output. Every frame is encoded as a PNG in
// memory and its image data re-packed into the animation (one "fcTL" and
// one "IDAT" or "fdAT" per frame); a frame's delay is known when the next
// frame arrives, so its "fcTL" is patched then. Ancillary chunks of the
// frame PNGs are dropped. A gap longer than a delay can hold (65535 ms)
// shows the frame again. The file is written anew and put in place when
// the last handle goes, unless abandoned or without frames.
#pragma once

#include <cstdint>
#include <string>

#include "export/front/GeneralVideoWriter.h"
#include "export/mp4/OutputFile.h"
#include "frame/FrameSink.h"

class LApngWriter final : public LFrameSink {
 public:
  // The sink takes BGRA32 frames of the format's size; it is null (kind 2)
  // when the file cannot be made. outcome receives the file's fate.
  LApngWriter(const LVideoFormat& format, const char16_t* path, LWriterOutcome* outcome);
  ~LApngWriter() override;

  bool PutFrame(const LVideoFrame& frame) override;

 private:
  bool WriteFrame(const std::string& payload, uint32_t width, uint32_t height, int64_t timeMs);
  void CompletePendingControl(uint32_t delayMs);
  bool WriteBytes(const void* data, uint64_t n) { return output_.Write(data, n); }

  LFileOutput output_;
  LWriterOutcomeRef outcome_;
  uint32_t sequence_ = 0;
  uint32_t frames_ = 0;
  uint64_t actlPosition_ = 0;
  uint64_t fctlPosition_ = 0;
  int64_t previousTime_ = -1;
  uint8_t pendingControl_[38] = {};
  uint8_t ihdr_[25] = {};
  uint32_t largestWidth_ = 0;
  uint32_t largestHeight_ = 0;
  std::string lastPayload_;  // the last frame's image data, for a repeat
  uint32_t lastWidth_ = 0;
  uint32_t lastHeight_ = 0;
};
