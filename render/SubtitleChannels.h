// The subtitle channels an export hands its writers: one entry per subtitle
// stream with its cues in start order (timed text, or rendered pictures for
// disc authoring).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/text/Strings.h"
#include "frame/ImageBuffer.h"

struct LSubtitleChannelCue {
  LSubtitleChannelCue* next = nullptr;
  int64_t start = 0;
  int64_t end = 0;
  LStringW text;
  // Values set and read only by the cue builders and stream writers.
  int64_t valueE = 0, valueF = 0;
  int32_t valueA = 0, valueB = 0, valueD = 0, valueC = 0;
  uint8_t flag = 0;
  uint8_t hasPicture = 0;
  std::unique_ptr<LImageBuffer> picture;
  int32_t valueG = 0;
  uint8_t flag2 = 0;
};

// Frees a cue list with its texts and pictures; the head becomes null.
void ClearTextImageList(LSubtitleChannelCue*& head);

class LSubtitleChannel {
 public:
  LSubtitleChannel() = default;
  LSubtitleChannel(const LSubtitleChannel&) = delete;
  LSubtitleChannel& operator=(const LSubtitleChannel&) = delete;
  ~LSubtitleChannel() { ClearTextImageList(cues); }

  // A new cue, without text or picture, before the first cue starting
  // later (equal starts keep their order); null when memory runs out.
  LSubtitleChannelCue* AddCue(int64_t start, int64_t end, int32_t a, int32_t b, int32_t c, int32_t d, int64_t e, int64_t f,
                       int32_t g);
  void SetName(const char16_t* text) { name.Assign(text ? text : u""); }
  // The cues rebuilt from copies of other's; id, language (2 characters),
  // name and title (259 characters) copied. False when a cue could not be
  // copied (the list then holds those copied so far).
  bool CopyFrom(const LSubtitleChannel& other);

  int32_t id = 0;
  LSubtitleChannelCue* cues = nullptr;
  char16_t language[3] = {u'e', u'n', 0};
  char16_t title[260] = {};
  LStringW name;
};

class LSubtitleChannelList {
 public:
  // Every entry replaced by copies of the other list's entries.
  void Assign(const LSubtitleChannelList& other);
  std::vector<std::unique_ptr<LSubtitleChannel>> entries;
};
