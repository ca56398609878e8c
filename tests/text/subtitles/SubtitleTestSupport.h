// What the subtitle file tests share: a track's cues in list order, a base
// style, and reading a written file back.
#pragma once

#include <string>
#include <vector>

#include "project/subtitles/SubtitleClip.h"
#include "project/subtitles/SubtitleTrack.h"

namespace subtitle_test {

inline std::vector<const LSubtitleClip*> Cues(const LSubtitleTrack& track) {
  std::vector<const LSubtitleClip*> out;
  for (const LClip* c = track.clips; c; c = c->next) out.push_back(static_cast<const LSubtitleClip*>(c));
  return out;
}

inline std::u16string TextOf(const LSubtitleClip& cue) {
  return std::u16string(cue.Text().c_str(), cue.Text().length);
}

inline LSubtitleClip* AddCue(LSubtitleTrack* track, int64_t start, int64_t length, const char16_t* text) {
  LTextStyle style;
  auto* cue = new LSubtitleClip(style);
  cue->offset = start;
  cue->length = cue->out = length;
  cue->SetText(text);
  track->PushClip(cue);
  return cue;
}

}  // namespace subtitle_test
