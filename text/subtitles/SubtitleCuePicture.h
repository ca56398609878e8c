// A subtitle cue's picture: its text style as a one-run rich text and a
// text look, drawn by the text overlay over transparent frames.
#pragma once

#include <cstdint>

#include "frame/FrameSource.h"

class LRichText;
class LSubtitleClip;
struct LRenderOutput;
struct LTextLook;
struct LTextStyle;

// The style's text, face, colour, size (TextHeightPercent points) and the
// bold (weight above 699), italic and underline effects, for the whole text.
void BuildRichTextFromStyle(LRichText* document, const LTextStyle& style);
// The look of a cue: margins, alignments, outline, shadow and background
// of its style, always wrapped, fully opaque.
void BuildSubtitleCueLook(const LSubtitleClip& cue, LTextLook* look);
// The text over an LBlankFrameSource of the duration at the output; what
// SetSubtitleCueRenderer takes.
LFrameSourcePtr RenderSubtitleCue(const LSubtitleClip& cue, const LRenderOutput& output, int64_t durationMs);
