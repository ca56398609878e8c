// LFfmpegDeinterlacer: libavfilter's yadif between the FFmpeg reader's video
// decoder and its hand-out, one output picture per input picture, built for
// the first interlaced picture and rebuilt when the pictures change.
#pragma once

#include <cstdint>

struct AVFilterGraph;
struct AVFilterContext;
struct AVFrame;
struct AVRational;

class LFfmpegDeinterlacer {
 public:
  LFfmpegDeinterlacer() = default;
  LFfmpegDeinterlacer(const LFfmpegDeinterlacer&) = delete;
  LFfmpegDeinterlacer& operator=(const LFfmpegDeinterlacer&) = delete;
  ~LFfmpegDeinterlacer() { Reset(); }

  // Hands a decoded picture in (null: the end, so the last one comes out).
  // False when the graph cannot be built or takes nothing; the reader then
  // stops deinterlacing.
  bool Push(AVFrame* frame, AVRational timeBase);
  // A deinterlaced picture into out: 0, or FFmpeg's "again" or "end".
  int Pull(AVFrame* out);
  // Forgets the pictures held (after a seek).
  void Reset();
  bool IsBuilt() const { return graph_ != nullptr; }

 private:
  bool Build(const AVFrame* frame, AVRational timeBase);

  AVFilterGraph* graph_ = nullptr;
  AVFilterContext* source_ = nullptr;
  AVFilterContext* sink_ = nullptr;
  int32_t width_ = 0, height_ = 0, format_ = -1;
};
