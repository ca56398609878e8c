// LAviMuxWriter: AVI with H.264 video and MP3 audio through the base
// library's AVI writer, fed with encoded packets like the other container
// writers. Frames go in decode order, one AVI frame each; MP3 frames one
// chunk each.
#pragma once

#include <cstdint>

#include "base/formats/AviWriter.h"
#include "export/mp4/MuxWriter.h"
#include "export/mux/OutputFileStream.h"

class LAviMuxWriter : public LMuxWriter {
 public:
  explicit LAviMuxWriter(LOutputFile* output);
  ~LAviMuxWriter() override;

  // The H.264 video stream: its bitmap header and frame rate; stream index 0.
  int32_t AddVideoStream(int32_t width, int32_t height, double fps);
  // The MP3 audio stream (MPEG Layer-3 wave format); stream index 1, -1 for
  // a rate of 0. averageBytes: the declared byte rate (0 when unknown).
  int32_t AddMp3Stream(int32_t rate, int32_t channels, int32_t kbps, uint32_t averageBytes);

  bool Begin() override;
  bool WritePacket(const LStreamPacket& packet, int32_t stream) override;
  void SetVideoCodecPrivate(const uint8_t* bytes, uint32_t length) override {}
  void SetAudioCodecPrivate(const uint8_t* bytes, uint32_t length) override {}
  bool Finish() override;

 private:
  LOutputFileStream* stream_;
  LAviWriter* writer_;
  int64_t frames_ = 0;
  int32_t audioRate_ = 0;
  bool finished_ = false;
  bool ok_ = true;
};
