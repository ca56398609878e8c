// The subtitle streams of the FFmpeg writer: one libavcodec subtitle
// encoder per list entry (DVD bitmaps, plain text or SSA), added to the
// multiplexer before its header, and each event encoded once the picture
// reaches its start.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "export/mux/FfmpegSubtitleList.h"

struct AVFormatContext;
struct AVPacket;

class LFfmpegSubtitleStreams {
 public:
  LFfmpegSubtitleStreams();
  ~LFfmpegSubtitleStreams();
  LFfmpegSubtitleStreams(const LFfmpegSubtitleStreams&) = delete;
  LFfmpegSubtitleStreams& operator=(const LFfmpegSubtitleStreams&) = delete;

  // One stream per entry of the list (borrowed; its events are marked as
  // written), for pictures of width x height. An entry the container cannot
  // carry gets no stream; false when an encoder is missing or does not open.
  bool Add(AVFormatContext* format, LFfmpegSubtitleList* list, int32_t width, int32_t height);
  int32_t Count() const;
  // Encodes the events of stream i whose start is at or before timeMs and
  // that were not yet written (SSA all of them, the other kinds the first);
  // each packet goes to mux. False when mux refused one.
  bool WriteDue(int32_t stream, int64_t timeMs, const std::function<bool(AVPacket*)>& mux);

 private:
  struct LStream;
  bool WriteEvent(LStream& s, LFfmpegSubtitleEvent& event, const std::function<bool(AVPacket*)>& mux);
  std::vector<std::unique_ptr<LStream>> streams_;
  std::vector<uint8_t> encoded_;
  int32_t width_ = 0;
  int32_t height_ = 0;
};
