// LSubtitleClip: one subtitle cue of a sequence's subtitle track, the part
// of it the project model keeps: its start offset, its anchor track clip,
// its text and its export values. The cue's text style belongs to the
// subtitle subsystem, which draws and styles cues.
#pragma once

#include <cstdint>

#include "project/clips/Clip.h"

class LSubtitleClip : public LClip {
 public:
  // A cue of no length at offset 0, not anchored.
  LSubtitleClip();
  // Everything but the export line, which a copy rebuilds when exported.
  LSubtitleClip(const LSubtitleClip& other);

  LClip* Clone() const override;
  // The base keys, then the margins, the anchor and the text.
  void WriteParams(LStringA* text, bool full, bool rawTimes, const LProject* project,
                   const LClip* otherClip) const override;
  // The base keys; the out point becomes the length; then the keys above.
  void ReadParams(const LParamMap& map) override;

  int64_t GetOffset() const { return offset; }
  void SetOffset(int64_t value) { offset = value; }
  // The anchor: a track clip handle, 0 when the offset is absolute.
  LHandle GetAnchor() const { return linkedClip; }
  void SetText(const char16_t* value);

  int64_t offset = 0;     // "offset": from the anchor's position, or absolute
  LStringW text;          // the cue text, lines separated by "\r\n"
  int32_t hmargin = 0;    // "hmargin"
  int32_t vmargin = 0;    // "vmargin"
  LStringW cueText;       // the styled line last built for export; not copied
};
