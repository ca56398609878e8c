// LFFmpegDiscReader: the FFmpeg reader fed from a DVD title or a disc image
// through the disc subsystem's byte sources, demultiplexed as an MPEG
// program stream.
#pragma once

#include "media/ffmpeg/DiscByteSource.h"
#include "media/ffmpeg/FfmpegMediaReader.h"

struct AVIOContext;

class LFFmpegDiscReader : public LFFmpegMediaReader {
 public:
  LFFmpegDiscReader() = default;

  // False when a file is open already, the path is no disc path, the byte
  // source does not open or FFmpeg finds no program stream in it.
  bool Open(const char16_t* path) override;

 protected:
  ~LFFmpegDiscReader() override;

 private:
  LDiscByteSource* source_ = nullptr;
  AVIOContext* io_ = nullptr;
};
