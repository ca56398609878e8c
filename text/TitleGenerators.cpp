/*
 * Draws each frame of the animated text and line titles from the progress alone, with settings
 * copied out of the clip at construction, so frames can be drawn in any order. The text kinds lay
 * out the whole text first to find the centred box, then lay out and draw the part or the single
 * characters they need. Each Layout replaces the painter's measurements, so the whole text's width
 * and height are read before the next call. The line kind bypasses the painter, strokes through
 * cairo and therefore marks its drawn area on the canvas itself.
 */
#include "text/TitleGenerators.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// The length of the character at i: 2 for a surrogate pair.
size_t CharacterUnits(const std::u16string& text, size_t i) {
  // A lone surrogate, or one at the very end, counts as one unit, so loops stepping by this result
  // move on and stay inside the text.
  if (text[i] >= 0xD800 && text[i] < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000)
    return 2;
  return 1;
}

}  // namespace

LTextTitleSource::LTextTitleSource(const LTextTitleClip& clip, const LVideoFormat& requested)
    : LTitleFrameSource(requested, clip.GetPlayedDuration(), clip.animationDuration),
      text(clip.text.data ? std::u16string(clip.text.data, clip.text.length) : std::u16string()),
      font(clip.font),
      colour(clip.colour),
      opacity(clip.opacity) {
  painter.SetFont(font, TitleFontPixels(font, Height()));
  painter.SetColour(colour, opacity);
}

LTypewriterTitleSource::LTypewriterTitleSource(const LTextTitleClip& clip, const LVideoFormat& requested)
    : LTextTitleSource(clip, requested), backwards(clip.backwards) {}

void LTypewriterTitleSource::VisibleUnits(size_t n, double progress, bool backwards, size_t* first, size_t* count) {
  // n letters share n + 1 equal steps, so the full text stands for the last step. With n = 4 the
  // first letter comes at progress 0.2 and the fourth at 0.8.
  const double steps = std::trunc((static_cast<double>(n) + 1) * progress);
  if (!backwards) {
    *first = 0;
    *count = steps <= 0 ? 0 : std::min<size_t>(static_cast<size_t>(steps), n);
    return;
  }
  // With n = 4 at progress 0.5, steps is 2, so first is 2 and the last two units show. At progress
  // 1 s is -1, which gives first 0 and the whole text.
  const double s = static_cast<double>(n) - steps;
  *first = s > 0 ? std::min<size_t>(static_cast<size_t>(s), n) : 0;
  *count = n - *first;
}

void LTypewriterTitleSource::Draw(LTitleCanvas& canvas, double progress) {
  size_t first = 0, count = 0;
  VisibleUnits(text.size(), progress, backwards, &first, &count);
  // The whole text is measured even when only a part shows, as the box is centred on its full
  // width.
  if (count == 0 || !painter.Layout(text.data(), text.size())) return;
  const double w = painter.Width(), h = painter.Height();
  const double left = (Width() - w) / 2;
  const double y = (Height() - h) / 2;
  if (!painter.Layout(text.data() + first, count)) return;
  // The line's box stays put: forwards the letters grow from its left,
  // backwards they stand at its right.
  painter.Draw(canvas, backwards ? left + w - painter.Width() : left, y);
}

LMobilizeTitleSource::LMobilizeTitleSource(const LTextTitleClip& clip, const LVideoFormat& requested)
    : LTextTitleSource(clip, requested), startSpacing(clip.start), endSpacing(clip.end) {}

void LMobilizeTitleSource::Draw(LTitleCanvas& canvas, double progress) {
  const int32_t H = Height();
  // Spacing is a percentage of the frame height: from 0 to 10 at progress 0.5 on 1080 rows gives a
  // gap of 54 pixels.
  const double gap = (startSpacing + (endSpacing - startSpacing) * progress) * 0.01 * H;
  const size_t characters = CountTitleCharacters(text);
  if (characters == 0 || !painter.Layout(text.data(), text.size())) return;
  // There is one gap fewer than characters, so the spaced line stays centred as it widens or
  // narrows.
  const double total = painter.Width() + (static_cast<double>(characters) - 1) * gap;
  double x = (Width() - total) / 2;
  for (size_t i = 0; i < text.size();) {
    const size_t units = CharacterUnits(text, i);
    if (painter.Layout(text.data() + i, units)) {
      painter.Draw(canvas, x, (H - painter.Height()) / 2);
      x += painter.Width() + gap;
    } else {
      x += gap;
    }
    i += units;
  }
}

LWaveTitleSource::LWaveTitleSource(const LTextTitleClip& clip, const LVideoFormat& requested)
    : LTextTitleSource(clip, requested),
      popDuration(clip.popupDuration),
      popSize(clip.popupSize),
      backwards(clip.popupBackwards) {}

float WavePopScale(float a, float peak) {
  // Written as a negation so that a NaN gives 0 as well.
  if (!(a > 0.0f)) return 0.0f;
  if (a >= 1.0f) return 1.0f;
  // The rise takes the first 70% and flattens out as it reaches the peak. For a = 0.35 and peak
  // 1.5, s is 0.5 and the scale about 0.47.
  if (a <= 0.7f) {
    const float s = a * 1.4285715f;
    return (4.0f - 3.0f * s) * s * s * s * peak;
  }
  // The rest eases from the peak down to 1: for a = 0.85 and peak 1.5, c is 0.5 and the scale
  // 1.25.
  const float c = (a - 0.7f) * 3.3333333f;
  return 1.0f + (1.0f - (3.0f - 2.0f * c) * c * c) * (peak - 1.0f);
}

void LWaveTitleSource::Draw(LTitleCanvas& canvas, double progress) {
  const size_t characters = CountTitleCharacters(text);
  if (characters == 0 || !painter.Layout(text.data(), text.size())) return;
  const double share = popDuration * 0.01, peak = popSize * 0.01;
  const double w = painter.Width(), h = painter.Height(), ascent = painter.Baseline();
  const int32_t W = Width(), H = Height();
  // The characters' starts in the order they pop.
  std::vector<size_t> starts;
  for (size_t i = 0; i < text.size(); i += CharacterUnits(text, i)) starts.push_back(i);
  if (backwards) std::reverse(starts.begin(), starts.end());
  // Backwards, x is the right edge of the next letter and moves left. With the reversed starts the
  // letters keep their normal reading places and only the popping order changes.
  double x = backwards ? (W - w) / 2 + w : (W - w) / 2;
  cairo_t* cr = canvas.Cairo();
  for (size_t j = 0; j < starts.size(); ++j) {
    const size_t units = CharacterUnits(text, starts[j]);
    if (!painter.Layout(text.data() + starts[j], units)) continue;
    const double c = painter.Width();
    // The starts are spread evenly over the time left beside one pop. With 4 letters and a share
    // of 0.3, letter 1 runs from progress 0.175 to 0.475 and the last one ends at 0.825. A share
    // of 0 would divide by zero, so then all letters appear at progress 1.
    const double local = share > 0 ? (progress - j * (1 - share) / characters) / share : (progress >= 1 ? 1 : 0);
    const float s = WavePopScale(static_cast<float>(local), static_cast<float>(peak));
    // A zero scale would put the cairo context into an error state that cairo_restore does not
    // clear, and later letters would be lost.
    if (s > 0.0001f && cr) {
      // Each letter grows about the middle of its base line.
      cairo_save(cr);
      cairo_translate(cr, backwards ? x - c / 2 : x + c / 2, ascent + (H - h) / 2);
      cairo_scale(cr, s, s);
      cairo_translate(cr, -c / 2, -ascent);
      painter.Draw(canvas, 0, 0);
      cairo_restore(cr);
    }
    x += backwards ? -c : c;
  }
}

LLineTitleSource::LLineTitleSource(const LLineTitleClip& clip, const LVideoFormat& requested, bool isVertical)
    : LTitleFrameSource(requested, clip.GetPlayedDuration(), clip.animationDuration),
      offset(clip.offset * 0.01),
      start(clip.start * 0.01),
      end(clip.end * 0.01),
      width(clip.size * 0.01),
      colour(clip.colour),
      opacity(clip.opacity),
      vertical(isVertical) {}

void LLineTitleSource::Draw(LTitleCanvas& canvas, double progress) {
  cairo_t* cr = canvas.Cairo();
  if (!cr || opacity == 0) return;
  const double W = Width(), H = Height();
  // The pen is a fraction of the frame height for both directions and at least one pixel wide.
  const double pen = std::max(H * width, 1.0);
  const double reach = start + (end - start) * progress;
  double x1, y1, x2, y2;
  if (vertical) {
    x1 = x2 = W * offset;
    y1 = H * start;
    y2 = H * reach;
  } else {
    y1 = y2 = H * offset;
    x1 = W * start;
    x2 = W * reach;
  }
  // One infinite or NaN value makes the whole sum non-finite, so a single test covers all five.
  if (!std::isfinite(x1 + y1 + x2 + y2 + pen)) return;
  cairo_save(cr);
  cairo_set_source_rgba(cr, (colour & 0xFF) / 255.0, ((colour >> 8) & 0xFF) / 255.0,
                        ((colour >> 16) & 0xFF) / 255.0, opacity / 255.0);
  cairo_set_line_width(cr, pen);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
  cairo_move_to(cr, x1, y1);
  cairo_line_to(cr, x2, y2);
  // A line may run towards smaller coordinates, so the corners are sorted; the pen width is added
  // as the stroke spreads to both sides of the path.
  canvas.MarkDrawn(std::min(x1, x2) - pen, std::min(y1, y2) - pen, std::max(x1, x2) + pen, std::max(y1, y2) + pen);
  cairo_stroke(cr);
  cairo_restore(cr);
}
