// The subtitle list an export hands the FFmpeg writer: per stream its kind,
// name, optional header and its events in time order. The writer encodes
// an event once the picture reaches its start and marks it written.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum : int32_t { kFfmpegSubtitleBitmap = 1, kFfmpegSubtitleText = 2, kFfmpegSubtitleSsa = 3 };

struct LFfmpegSubtitleEvent {
  int64_t startMs = 0;
  int64_t durationMs = 0;
  std::u16string text;
  // Pixels kept free around a bitmap subtitle.
  int32_t left = 0, right = 0, top = 0, bottom = 0;
  // Bitmap subtitles: 8-bit indexed pixels (colours 0..3), rows of
  // imageStride bytes; an event without pixels is skipped.
  int32_t imageWidth = 0, imageHeight = 0, imageStride = 0;
  std::vector<uint8_t> image;
  bool written = false;
};

struct LFfmpegSubtitleEntry {
  int32_t kind = kFfmpegSubtitleBitmap;  // other values are bitmaps too
  std::u16string name;
  std::u16string header;  // SSA: the script header; empty for a default one
  std::vector<LFfmpegSubtitleEvent> events;
};

using LFfmpegSubtitleList = std::vector<LFfmpegSubtitleEntry>;
