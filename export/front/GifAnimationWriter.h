// LGifAnimationWriter: the animated GIF output. A GIF frame carries its own
// display time, known only when the next frame arrives, so one frame is
// always held back; the last one is shown until the end time (or one frame
// period) and is dropped when that leaves it no time. The GIF stream is the
// image codecs' writer; the file is written anew and put in place when the
// sink goes, unless abandoned or without frames.
#pragma once

#include <cstdint>
#include <memory>

#include "export/front/GeneralVideoWriter.h"
#include "export/mp4/OutputFile.h"
#include "frame/FrameSink.h"
#include "frame/VideoFrame.h"

class LGifWriter;
class LOutputFileStream;

class LGifAnimationWriter final : public LFrameSink {
 public:
  // loopCount 0 repeats for ever, -1 plays once. Null (kind 2) when the file
  // cannot be made.
  LGifAnimationWriter(const LVideoFormat& format, const char16_t* path, int32_t loopCount, LWriterOutcome* outcome);
  ~LGifAnimationWriter() override;

  bool PutFrame(const LVideoFrame& frame) override;
  // The end time (ms) the last frame is shown until.
  void SetDuration(int64_t lengthMs) override { endTime_ = lengthMs; }

 private:
  LFileOutput output_;
  LOutputFileStream* stream_ = nullptr;
  std::unique_ptr<LGifWriter> gif_;
  LWriterOutcomeRef outcome_;
  LVideoFrame held_;
  bool holding_ = false;
  int64_t endTime_ = 0;
};
