/*
 * Turns a subtitle cue into a frame source by way of the general text overlay. The cue's style is
 * split in two: a rich-text document carries text, face, size and colour, and a look carries
 * placement, border, shadow and background. RenderSubtitleCue builds both, then lays the overlay
 * over a blank BGRA32 source with the output's size.
 */
#include "text/subtitles/SubtitleCuePicture.h"

#include "base/containers/CheckedAlloc.h"
#include "frame/BlankFrameSource.h"
#include "project/RenderNodes.h"
#include "project/clips/RichText.h"
#include "project/clips/TextLook.h"
#include "project/subtitles/SubtitleClip.h"
#include "text/TextOverlaySource.h"

void BuildRichTextFromStyle(LRichText* d, const LTextStyle& s) {
  d->Clear();
  if (!s.Text.IsEmpty()) d->text.AssignMid(s.Text.c_str(), s.Text.length, 0, s.Text.length);
  // A face of at most 31 characters, as font descriptions hold them.
  char16_t face[32] = {};
  // Stopping at 31 leaves the last element zero, so the name stays terminated however long the
  // face is.
  for (int i = 0; i < 31 && s.TextFace[i]; ++i) face[i] = s.TextFace[i];
  d->SetFontName(0, face);
  d->SetColour(0, static_cast<uint32_t>(s.TextColor) & 0xFFFFFF);
  // The font and colour runs refer to slot 0, which the two calls above have just filled.
  d->AddFormatRun(0, kRunFont, 0);
  d->AddFormatRun(0, kRunSize, s.TextHeightPercent * 2);  // half-points
  d->AddFormatRun(0, kRunColour, 0);
  if (s.TextWeight > 699) d->AddFormatRun(0, kRunBold, 1);
  if (s.TextItalic) d->AddFormatRun(0, kRunItalic, 1);
  if (s.TextUnderline) d->AddFormatRun(0, kRunUnderline, 1);
}

void BuildSubtitleCueLook(const LSubtitleClip& cue, LTextLook* l) {
  const LTextStyle& s = cue.style;
  *l = LTextLook();
  l->offsetX = 0.0f;
  l->offsetY = 0.0f;
  l->horizontalMargin = cue.hmargin;
  l->verticalMargin = cue.vmargin;
  l->horizontalAlign = s.TextHorizontalAlign;
  l->verticalAlign = s.TextVerticalAlign;
  l->shadow = s.TextShadow;
  l->border = s.TextBorder;
  l->borderColour = s.TextBorderColor;
  l->shadowColour = s.TextShadowColor;
  l->shadowRadius = s.TextShadowRadius;
  l->shadowOffset = s.TextShadowOffset;
  l->shadowOrientation = s.TextShadowOrientation;
  l->shadowOpacity = s.TextShadowOpacity;
  l->outlineScale = s.TextBorderScale;
  // A full background wins when both flags are set.
  l->backgroundMode = s.TextFullBackground ? 2 : s.TextBackground ? 1 : 0;
  l->backgroundColour = s.TextBackColor;
  l->backgroundOpacity = s.TextBackOpacity;
  l->backgroundRounding = s.TextRoundedBackground;
  l->scrollingMode = 0;
  l->rotation = 0.0f;
  l->wrap = true;  // the cue's own wrap flag is not used
  l->textOpacity = 1.0f;
}

LFrameSourcePtr RenderSubtitleCue(const LSubtitleClip& cue, const LRenderOutput& output, int64_t durationMs) {
  LTextLook look;
  BuildSubtitleCueLook(cue, &look);
  LRichText document;
  BuildRichTextFromStyle(&document, cue.style);
  // One trailing line end or blank would add an empty line below the text.
  if (document.text.length > 0 && document.text.data[document.text.length - 1] <= 0x20) {
    // Length and terminator change together, and only the document's copy is shortened, not the
    // cue's text.
    document.text.data[--document.text.length] = 0;
  }
  LVideoFormat format;
  format.image.Set(kPixelBgra32, output.width, output.height);
  if (output.frameRate > 0.0) format.frameRate = output.frameRate;
  // The blank source gets a duration of at least 1, even for a zero or negative one.
  LFrameSourcePtr blank(CheckedNew<LBlankFrameSource>(format, durationMs > 0 ? durationMs : 1, true));
  // A null source is handed back as it is, with no overlay built on it.
  if (blank->IsNull()) return blank;
  LFrameSourcePtr overlay(CheckedNew<LTextOverlaySource>(blank, document, look));
  return overlay;
}
