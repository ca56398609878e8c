/*
 * Runs decoded pictures through an FFmpeg filter graph of buffer source, yadif and buffer sink.
 * Push feeds a picture, building the graph on first use and again when size or pixel format
 * changes; Pull then takes results out. The entry points come from the shared table, and Build
 * refuses to start unless its filters flag is set.
 */
#include "media/ffmpeg/FfmpegDeinterlacer.h"

#include <cstdio>

#include "media/ffmpeg/FfmpegApi.h"

void LFfmpegDeinterlacer::Reset() {
  const LFfmpegApi* api = GetFfmpegApi();
  if (graph_ && api && api->graphFree) api->graphFree(&graph_);
  graph_ = nullptr;
  // Both filters belong to the graph and are freed with it, so these pointers must not outlive it.
  source_ = sink_ = nullptr;
}

bool LFfmpegDeinterlacer::Build(const AVFrame* frame, AVRational timeBase) {
  const LFfmpegApi* api = GetFfmpegApi();
  Reset();
  if (!api || !api->filters) return false;
  graph_ = api->graphAlloc();
  if (!graph_) return false;
  char arguments[160];
  AVRational aspect = frame->sample_aspect_ratio;
  std::snprintf(arguments, sizeof arguments, "video_size=%dx%d:pix_fmt=%d:time_base=%d/%d:pixel_aspect=%d/%d",
                frame->width, frame->height, frame->format, timeBase.num > 0 ? timeBase.num : 1,
                timeBase.den > 0 ? timeBase.den : 1, aspect.num > 0 ? aspect.num : 1, aspect.den > 0 ? aspect.den : 1);
  // One picture out per picture in, each field order as the picture says.
  if (api->graphCreateFilter(&source_, api->filterByName("buffer"), "in", arguments, nullptr, graph_) < 0 ||
      api->graphCreateFilter(&sink_, api->filterByName("buffersink"), "out", nullptr, nullptr, graph_) < 0) {
    Reset();
    return false;
  }
  AVFilterContext* yadif = nullptr;
  if (api->graphCreateFilter(&yadif, api->filterByName("yadif"), "deinterlace", "mode=send_frame:parity=auto:deint=all",
                             nullptr, graph_) < 0 ||
      api->filterLink(source_, 0, yadif, 0) < 0 || api->filterLink(yadif, 0, sink_, 0) < 0 ||
      api->graphConfig(graph_, nullptr) < 0) {
    Reset();
    return false;
  }
  width_ = frame->width;
  height_ = frame->height;
  format_ = frame->format;
  return true;
}

bool LFfmpegDeinterlacer::Push(AVFrame* frame, AVRational timeBase) {
  const LFfmpegApi* api = GetFfmpegApi();
  // A rebuild discards pictures not yet pulled from the old graph. A null frame skips the rebuild
  // and tells the source that the stream has ended.
  if (frame && (!graph_ || frame->width != width_ || frame->height != height_ || frame->format != format_) &&
      !Build(frame, timeBase))
    return false;
  if (!graph_) return false;
  // KEEP_REF leaves the caller's own reference to the frame intact.
  return api->sourceAddFrame(source_, frame, AV_BUFFERSRC_FLAG_KEEP_REF) >= 0;
}

int LFfmpegDeinterlacer::Pull(AVFrame* out) {
  if (!graph_) return AVERROR_EOF;
  return GetFfmpegApi()->sinkGetFrame(sink_, out);
}
