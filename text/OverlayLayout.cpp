/*
 * Turns a rich text into glyph paths and placed pictures, one item per stretch of equal format on
 * a line. Both public layouts go through Layout, which splits the text at its breaks, asks the
 * builder for wrap points if wanted, and passes the resulting lines in order to AddLine. The
 * builder carries the line top, line number and font cache between calls, so lines must come top
 * to bottom, with Finish last to set the total height. A line is measured in full before it is
 * placed, since its runs share one baseline.
 */
#include "text/OverlayLayout.h"

#include <pango/pango.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <utility>

#include "frame/ImageBuffer.h"
#include "project/clips/RichText.h"
#include "project/clips/TextLook.h"
#include "text/GlyphPath.h"

namespace {

// The format in force at a character.
struct LOverlayFormat {
  // Font and colour are indices into the document's tables, size is in units that OverlayScale
  // turns into pixels, and picture is -1 for ordinary text.
  int32_t font = 0, size = 20, bold = 0, italic = 0, underline = 0, colour = 0, hl = -1, picture = -1;

  void Apply(const LFormatRun& run) {
    switch (run.kind) {
      case kRunFont: font = run.value; break;
      case kRunSize: size = run.value; break;
      case kRunColour: colour = run.value; break;
      case kRunBold: bold = run.value; break;
      case kRunItalic: italic = run.value; break;
      case kRunUnderline: underline = run.value; break;
      case kRunHl: hl = run.value; break;
      case kRunPicture: picture = run.value; break;
      default: break;
    }
  }
  bool operator==(const LOverlayFormat& o) const {
    return std::tie(font, size, bold, italic, underline, colour, hl, picture) ==
           std::tie(o.font, o.size, o.bold, o.italic, o.underline, o.colour, o.hl, o.picture);
  }
};

// A stretch of one line in one format: characters [start, end).
struct LFormatSpan {
  int64_t start = 0, end = 0;
  LOverlayFormat format;
};

class LOverlayLayoutBuilder {
 public:
  LOverlayLayoutBuilder(const LRichText& document, const LTextLook& look, float scale, LOverlayLayout* out)
      : doc_(document), look_(look), scale_(scale), out_(out) {}

  // The spans of [start, end), each run at a position up to a character in
  // force from that character on (runs before start give the first format).
  std::vector<LFormatSpan> Spans(int64_t start, int64_t end) const {
    // Runs must be sorted by position, because r only moves forward. With bold set at 3, the line
    // [0, 5) gives [0, 3) and [3, 5); a run that repeats the value in force starts no new span.
    LOverlayFormat format;
    uint64_t r = 0;
    const uint64_t count = doc_.runs.used;
    for (; r < count && doc_.runs[r].position <= start; ++r) format.Apply(doc_.runs[r]);
    // Starting from an empty span means that even an empty line returns one format, from which
    // AddLine gets its height.
    std::vector<LFormatSpan> spans{{start, start, format}};
    for (int64_t i = start; i < end; ++i) {
      bool changed = false;
      for (; r < count && doc_.runs[r].position <= i; ++r) {
        format.Apply(doc_.runs[r]);
        changed = true;
      }
      if (changed && !(format == spans.back().format)) {
        if (spans.back().end == spans.back().start) spans.back().format = format;
        else spans.push_back({i, i, format});
      }
      spans.back().end = i + 1;
    }
    return spans;
  }

  const LRichTextPicture* Picture(int32_t index) const {
    if (index < 0 || static_cast<uint64_t>(index) >= doc_.pictures.used) return nullptr;
    return &doc_.pictures[static_cast<uint64_t>(index)];
  }

  // Opens each combination of face, em and style once and keeps it in fonts_, so the pointer lasts
  // as long as the builder. A failed open stays cached too and gives null without another try. A
  // font index outside the table means the default face when measuring and Arial otherwise.
  const LOutlineFont* Font(const LOverlayFormat& f, bool forMeasure) {
    std::u16string face;
    if (f.font >= 0 && static_cast<uint64_t>(f.font) < doc_.fonts.used) {
      const LStringW& name = doc_.fonts[static_cast<uint64_t>(f.font)];
      if (name.data) face.assign(name.data, name.length);
    } else if (!forMeasure) {
      face = u"Arial";
    }
    float em = static_cast<float>(f.size) * scale_;
    auto key = std::make_tuple(face, em, f.bold != 0, f.italic != 0, f.underline != 0);
    auto& slot = fonts_[key];
    if (!slot) {
      slot = std::make_unique<LOutlineFont>();
      slot->Open(face.c_str(), em, f.bold != 0, f.italic != 0, f.underline != 0);
    }
    return slot->IsOpen() ? slot.get() : nullptr;
  }

  // Widens the line's height and ascent to hold the format.
  void Measure(const LOverlayFormat& f) {
    float pictureHeight = 0.0f;
    if (f.picture != -1) {
      const LRichTextPicture* picture = Picture(f.picture);
      // A picture without an image adds nothing to the line, while an index outside the table
      // falls through and is measured as text.
      if (picture && !picture->Image()) return;
      if (picture) pictureHeight = picture->goalHeight * 0.2f;
    }
    float em = static_cast<float>(f.size) * scale_;
    float height = 0.0f, ascent = 0.0f;
    if (const LOutlineFont* font = Font(f, true)) {
      height = font->Ascent() + font->Descent();
      ascent = font->Ascent();
    }
    lineHeight_ = std::max({lineHeight_, height, pictureHeight});
    // A picture counts wholly as ascent, so the baseline of text beside it is never above the
    // picture's bottom edge: a goalHeight of 300 puts it at least 60 pixels below the line top.
    lineAscent_ = std::max({lineAscent_, ascent, pictureHeight});
    largest_ = std::max(largest_, em);
  }

  // Lays out characters [start, end) of the document as the next line.
  void AddLine(int64_t start, int64_t end) {
    std::vector<LFormatSpan> spans = Spans(start, end);
    lineHeight_ = lineAscent_ = 0.0f;
    for (const LFormatSpan& span : spans) Measure(span.format);
    float x = 0.0f;
    int64_t pending = -1;  // characters of a picture that could not be placed wait for the next format
    for (const LFormatSpan& span : spans) {
      // If the picture in [2, 3) has no image, the text span [3, 8) after it is emitted as [2, 8)
      // in its own format. Characters still pending after the last span are not drawn.
      int64_t from = pending >= 0 ? pending : span.start;
      if (span.end > from) {
        if (!Emit(from, span.end, span.format, &x)) {
          if (pending < 0) pending = from;
        } else {
          pending = -1;
        }
      }
    }
    lastTop_ = lineTop_;
    lastHeight_ = lineHeight_;
    lineTop_ += lineHeight_;
    ++line_;
  }

  // One item; false when a picture format has no picture to show.
  bool Emit(int64_t start, int64_t end, const LOverlayFormat& f, float* x) {
    const float g = static_cast<float>(f.size) * scale_;
    LTextLayoutItem item;
    item.line = line_;
    item.pixelSize = g;
    if (f.picture != -1) {
      const LRichTextPicture* picture = Picture(f.picture);
      if (!picture || !picture->Image()) return false;
      item.picture = picture->Image();
      item.pictureRect = {*x, lineTop_, *x + picture->goalWidth * 0.2f, lineTop_ + picture->goalHeight * 0.2f};
      float pad = 0.2f * g;
      item.bounds = {item.pictureRect.left - pad, item.pictureRect.top - pad, item.pictureRect.right + pad,
                     item.pictureRect.bottom + pad};
      *x += picture->goalWidth * 0.2f;
      out_->items.push_back(std::move(item));
      return true;
    }
    const LOutlineFont* font = Font(f, false);
    // Without a usable font the stretch gives no item and no advance, but the result is true so
    // that its characters do not wait for the next format.
    if (!font) return true;
    // AddTextPath takes the top of the text, so each font is lowered until its baseline meets the
    // line's: a line ascent of 30 and a font ascent of 18 start it 12 below the line top.
    const float originY = lineTop_ + lineAscent_ - font->Ascent();
    const char16_t* text = doc_.text.data + start;
    float advance = AddTextPath(*font, &item.fill, text, static_cast<int32_t>(end - start), *x, originY);
    LPathBounds pb = item.fill.Bounds();
    LOverlayRect b{*x, lineTop_, *x + advance, lineTop_ + lineHeight_};
    // Glyphs can reach outside the advance box, as slanted ones do, so the bounds cover both;
    // spaces have no outline and keep the advance box alone.
    if (!pb.empty) {
      b.left = std::min(pb.left, b.left);
      b.right = std::max(pb.right, b.right);
      b.top = std::min(pb.top, b.top);
      b.bottom = std::max(pb.bottom, b.bottom);
    }
    float pad = 0.2f * g;
    item.bounds = {b.left - pad, b.top - pad, b.right + pad, b.bottom + pad};
    // An index outside the table gives black, and the mask clears the top byte.
    item.colour = f.colour >= 0 && static_cast<uint64_t>(f.colour) < doc_.colours.used
                      ? doc_.colours[static_cast<uint64_t>(f.colour)] & 0xFFFFFFu
                      : 0u;
    if (look_.border) item.outlineWidth = g * look_.outlineScale;
    *x += advance;
    out_->items.push_back(std::move(item));
    return true;
  }

  void Finish() { out_->totalHeight = line_ > 0 ? lastTop_ + lastHeight_ + 0.2f * largest_ : 0.0f; }

  // Where the line [start, end) may wrap to stay within the width: the
  // starts of its wrapped lines after the first.
  std::vector<int64_t> WrapPoints(int64_t start, int64_t end, float width) {
    std::vector<int64_t> points;
    if (end <= start) return points;
    const int32_t n = static_cast<int32_t>(end - start);
    const char16_t* text = doc_.text.data + start;
    // Each unit's advance in its format.
    std::vector<float> advance(static_cast<size_t>(n), 0.0f);
    for (const LFormatSpan& span : Spans(start, end)) {
      std::vector<float> part;
      if (span.format.picture != -1) {
        const LRichTextPicture* picture = Picture(span.format.picture);
        if (picture && picture->Image() && span.end > span.start)
          advance[static_cast<size_t>(span.start - start)] = picture->goalWidth * 0.2f;
        continue;
      }
      // The same font choice as in Emit, so the widths tested here belong to the face that is
      // drawn.
      const LOutlineFont* font = Font(span.format, false);
      if (!font) continue;
      MeasureTextAdvance(*font, doc_.text.data + span.start, static_cast<int32_t>(span.end - span.start), &part);
      for (size_t k = 0; k < part.size(); ++k) advance[static_cast<size_t>(span.start - start) + k] = part[k];
    }
    // Break opportunities from pango, by code point; each code point's
    // first UTF-16 unit and its number of units.
    std::string utf8;
    std::vector<std::pair<int32_t, int32_t>> units;
    for (int32_t i = 0; i < n;) {
      uint32_t c = text[i];
      int32_t count = 1;
      // A surrogate pair becomes one code point (D83D DE00 gives 1F600), since pango's attributes
      // count characters while advances and wrap points count UTF-16 units.
      if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
        c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
        count = 2;
      }
      char buffer[6];
      utf8.append(buffer, static_cast<size_t>(g_unichar_to_utf8(c, buffer)));
      units.push_back({i, count});
      i += count;
    }
    std::vector<PangoLogAttr> attrs(units.size() + 1);
    pango_get_log_attrs(utf8.c_str(), static_cast<int>(utf8.size()), -1, pango_language_from_string("en"),
                        attrs.data(), static_cast<int>(attrs.size()));
    // Greedy: a line ends at the last break before the first character that
    // would cross the width; spaces may hang over it.
    float used = 0.0f;
    int32_t lastBreak = -1;
    int32_t lineStart = 0;
    for (size_t cp = 0; cp < units.size(); ++cp) {
      const auto [u, count] = units[cp];
      // The flag allows a break before this character. It is noted ahead of the width test, so the
      // character that overflows can itself start the next line; u > lineStart keeps a wrapped
      // line from being empty.
      if (attrs[cp].is_line_break && u > lineStart) lastBreak = u;
      float w = 0.0f;
      for (int32_t k = 0; k < count; ++k) w += advance[static_cast<size_t>(u + k)];
      // With units 10 wide and a width of 80, "aaaa bbbb" overflows at unit 8, so the line breaks
      // at 5 and used restarts at 30 for units 5 to 7 before unit 8 is added. A word with no break
      // inside it is not split and runs over the width.
      if (!attrs[cp].is_white && used + w > width && lastBreak > lineStart) {
        points.push_back(start + lastBreak);
        lineStart = lastBreak;
        used = 0.0f;
        for (int32_t k = lineStart; k < u; ++k) used += advance[static_cast<size_t>(k)];
        lastBreak = -1;
      }
      used += w;
    }
    return points;
  }

 private:
  const LRichText& doc_;
  const LTextLook& look_;
  float scale_;
  LOverlayLayout* out_;
  std::map<std::tuple<std::u16string, float, bool, bool, bool>, std::unique_ptr<LOutlineFont>> fonts_;
  int64_t line_ = 0;
  float lineTop_ = 0.0f, lineHeight_ = 0.0f, lineAscent_ = 0.0f, largest_ = 0.0f;
  float lastTop_ = 0.0f, lastHeight_ = 0.0f;
};

void Layout(const LRichText& document, const LTextLook& look, int32_t frameWidth, int32_t frameHeight, bool wrap,
            LOverlayLayout* out) {
  out->items.clear();
  out->totalHeight = 0.0f;
  if (!document.text.data || document.text.length == 0 || frameHeight <= 0) return;
  LOverlayLayoutBuilder builder(document, look, OverlayScale(frameHeight), out);
  const float width = static_cast<float>(frameWidth) * 0.95f;
  for (auto [start, length] : SplitTextLines(document.text.data, static_cast<int32_t>(document.text.length))) {
    // Each stretch between document breaks is wrapped on its own. Without wrap points it goes
    // whole to AddLine, and an empty one still takes up a line's height.
    int64_t from = start;
    if (wrap)
      for (int64_t point : builder.WrapPoints(start, start + length, width)) {
        builder.AddLine(from, point);
        from = point;
      }
    builder.AddLine(from, start + length);
  }
  builder.Finish();
}

}  // namespace

// A height of 1080 gives 4.428, so a run of size 20 has an em of 88.56 pixels.
float OverlayScale(int32_t frameHeight) { return static_cast<float>(frameHeight * 0.01 * 0.82 * 0.5); }

void LayoutOverlayLines(const LRichText& document, const LTextLook& look, int32_t frameHeight, LOverlayLayout* out) {
  Layout(document, look, 0, frameHeight, false, out);
}

void LayoutOverlayWrapped(const LRichText& document, const LTextLook& look, int32_t frameWidth, int32_t frameHeight,
                          LOverlayLayout* out) {
  Layout(document, look, frameWidth, frameHeight, true, out);
}

void AlignOverlayLine(int32_t alignment, LTextLayoutItem* first, LTextLayoutItem* last, const LOverlayRect& block) {
  if (first == last || alignment < 0 || alignment > 2) return;
  float left = first->bounds.left, right = first->bounds.right;
  for (LTextLayoutItem* item = first; item != last; ++item) {
    left = std::min(left, item->bounds.left);
    right = std::max(right, item->bounds.right);
  }
  // The line moves as one, by its padded extent: in a block from 0 to 1000, a line from 100 to 300
  // shifts by 300 to centre and by 700 to the right. Left needs no shift.
  float shift = alignment == 1 ? (block.left + block.right - (left + right)) / 2
                : alignment == 2 ? block.right - right
                                 : 0.0f;
  if (shift == 0.0f) return;
  for (LTextLayoutItem* item = first; item != last; ++item) {
    item->fill.Translate(shift, 0.0f);
    item->bounds.left += shift;
    item->bounds.right += shift;
    item->pictureRect.left += shift;
    item->pictureRect.right += shift;
  }
}
