/*
 * Writes frames to an animated GIF, one frame behind its input, because a frame's delay is the
 * distance to the next one. PutFrame writes the held frame and then holds the new one; the
 * destructor writes the last, closes the GIF, and commits or discards the file. SetDuration must
 * therefore come before the sink goes.
 */
#include "export/front/GifAnimationWriter.h"

#include "base/threads/SilentProgressSink.h"
#include "export/mux/OutputFileStream.h"
#include "image/indexed/GifWriter.h"

LGifAnimationWriter::LGifAnimationWriter(const LVideoFormat& videoFormat, const char16_t* path, int32_t loopCount,
                                         LWriterOutcome* outcome)
    : outcome_(outcome) {
  format = videoFormat;
  if (format.image.format > 9) format.image.Set(kPixelBgra32, videoFormat.image.width, videoFormat.image.height);
  if (!path || !output_.Open(path)) {
    nullKind = kFrameNullUnusable;
    return;
  }
  stream_ = new LOutputFileStream(&output_);
  gif_ = std::make_unique<LGifWriter>(stream_, format.image.width, format.image.height, loopCount);
}

LGifAnimationWriter::~LGifAnimationWriter() {
  bool complete = false;
  if (gif_) {
    if (holding_) {
      int64_t delay = 0;
      // With an end time of 1000 and the last frame at 900 the delay is 100 ms. Without an end
      // time it is one period, 40 ms at 25 frames a second; the tiny limit avoids dividing by
      // zero.
      if (endTime_ > 0) delay = endTime_ - held_.time;
      else if (format.frameRate > 2.220446049250313e-16) delay = static_cast<int64_t>(1000.0 / format.frameRate);
      if (delay > 0) {
        LSilentProgressSink silent;
        gif_->AddFrame(silent, held_.buffer, static_cast<int32_t>(delay), 2);
      }
    }
    complete = gif_->FrameCount() > 0 && gif_->Finish() && !output_.Failed() && output_.Flush();
    gif_.reset();
  }
  // Released after the GIF writer, which writes through this stream, and before the file is
  // committed.
  if (stream_) stream_->Release();
  const bool abandon = outcome_.get() && outcome_->abandon.load();
  if (complete && !abandon && output_.Commit()) {
    if (outcome_.get()) outcome_->result.store(0);
  } else {
    output_.Discard();
    if (outcome_.get()) outcome_->result.store(abandon ? 1 : 2);
  }
}

bool LGifAnimationWriter::PutFrame(const LVideoFrame& frame) {
  if (IsNull() || !gif_ || !frame.buffer.IsValid()) return false;
  if (holding_) {
    LSilentProgressSink silent;
    if (gif_->AddFrame(silent, held_.buffer, static_cast<int32_t>(frame.time - held_.time), 2) != 0) return false;
  }
  if (!held_.CopyFrom(frame)) return false;
  holding_ = true;
  writtenTime = frame.time;
  return true;
}
