// LSubtitleClip: one subtitle cue of a sequence's subtitle track: its start
// offset, its anchor track clip, its text style (whose text is the cue
// text), its two margins and the SubStation Alpha line last built for it.
// Its picture is the text drawn by the renderer the text subsystem
// registers (SetSubtitleCueRenderer).
#pragma once

#include <cstdint>

#include "project/clips/Clip.h"
#include "project/subtitles/SubtitleSwitches.h"
#include "project/subtitles/TextStyle.h"

class LSubtitleClip : public LClip {
 public:
  // A cue of no length at offset 0, not anchored, with the style of section
  // "SubtitleSettings" (shadow opacity 153 when the section lacks it).
  LSubtitleClip();
  // A cue with the given style, reading no settings (file readers make
  // many cues from one style).
  explicit LSubtitleClip(const LTextStyle& initial);
  // Everything but the export line, which a copy rebuilds when exported.
  LSubtitleClip(const LSubtitleClip& other);

  LClip* Clone() const override;
  // Also style and margins (not the offset) when other is a cue.
  void CopyFrom(const LClip& other, bool withEffects) override;
  // The base keys, then the style keys, margins, anchor and text.
  void WriteParams(LStringA* text, bool full, bool rawTimes, const LProject* project,
                   const LClip* otherClip) const override;
  // The base keys; the out point becomes the length; then the keys above.
  void ReadParams(const LParamMap& map) override;
  // The text drawn over transparent frames of the played duration.
  LFrameSourcePtr CreateSourceNode(LProject* project, const LRenderOutput& output,
                                   const LRenderSettings& settings) override;

  // The record forms with explicit switches, for the record and its tests.
  void WriteCueParams(LStringA* text, const LSubtitleRecordSwitches& switches) const;
  void ReadCueParams(const LParamMap& map, const LSubtitleRecordSwitches& switches);

  int64_t GetOffset() const { return offset; }
  void SetOffset(int64_t value) { offset = value; }
  // The anchor: a track clip handle, 0 when the offset is absolute.
  LHandle GetAnchor() const { return linkedClip; }
  void SetText(const char16_t* value);
  void SetStyle(const LTextStyle& value);
  const LStringW& Text() const { return style.Text; }

  int64_t offset = 0;     // "offset": from the anchor's position, or absolute
  LTextStyle style;       // style.Text: the cue text, lines separated by "\r\n"
  int32_t hmargin = 0;    // "hmargin"
  int32_t vmargin = 0;    // "vmargin"
  // The "Dialogue:" line the SubStation Alpha builder last made for the cue;
  // not copied. Built while exporting through const tracks, hence mutable.
  mutable LStringW ssaLine;
};

// Margins held to 0..100 and the style clamped (ClampTextStyle): what a
// record or a file gives reaches the text drawing only within bounds.
void ClampSubtitleCue(LSubtitleClip* cue);

// The cue's picture: the text of its style drawn with its margins over
// transparent frames of the duration at the output size. The text
// subsystem registers it; without one a cue draws nothing (null source).
using LSubtitleCueRenderer = LFrameSourcePtr (*)(const LSubtitleClip& cue, const LRenderOutput& output,
                                                 int64_t durationMs);
void SetSubtitleCueRenderer(LSubtitleCueRenderer renderer);
