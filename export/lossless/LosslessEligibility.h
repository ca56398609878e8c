// Whether a sequence can be exported by copying compressed video: its cut
// points, the source files whose video can be copied, the one stream the
// export copies (the one shown longest), and its fit to the export format.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "project/Handles.h"

class LProgressSink;
class LProject;
class LSequence;
class LTrackClip;
struct LExportSettings;
struct LVideoFormat;

struct LLosslessStreamInfo {
  char16_t path[260] = {};
  int64_t usedDuration = 0;  // ms the sequence shows this file
  int32_t codecKind = 0;     // 1 H.264, 10/11 MPEG-4 Part 2, others
  int32_t width = 0, height = 0;
  int32_t codedWidth = 0, codedHeight = 0;
  int32_t profile = -99, level = -99;  // -99 unknown
  int32_t rotation = 0;
  std::vector<uint8_t> codecPrivate;

  // Same picture, profile, level, rotation and private data (path, use
  // and codec kind are not compared); false when either is missing.
  static bool SameStream(const LLosslessStreamInfo* a, const LLosslessStreamInfo* b);
};

struct LLosslessClipUse {
  const LLosslessStreamInfo* stream = nullptr;
  const LTrackClip* clip = nullptr;
  LHandle track = 0;
};

// What the scan leaves for the planner; the caller owns it.
struct LLosslessScan {
  std::vector<std::unique_ptr<LLosslessStreamInfo>> streams;
  std::vector<LLosslessClipUse> uses;
  std::vector<int64_t> cutPoints;  // sorted, no repeats
};

// Fills codec kind, coded size, rotation, private data, profile and level
// from the file at info->path.
bool ReadLosslessStreamInfo(LLosslessStreamInfo* info);

// The stream the export would copy, or null (with the message, when
// showMessages, on the sink). settings and format null: only the stream is
// asked for (the export dialogs); otherwise only streams of the export size
// compete and the output format must take the stream.
const LLosslessStreamInfo* FindLosslessSourceStream(LProgressSink& progress, LProject& project,
                                                    const LSequence& sequence, const LExportSettings* settings,
                                                    const LVideoFormat* format, bool showMessages,
                                                    LLosslessScan* scan);

// The requirements message with the help sentence after it.
void ShowLosslessRequirements(LProgressSink& progress, bool showMessages);
