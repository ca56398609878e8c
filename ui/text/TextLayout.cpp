/*
 * Breaks a formatted document into lines and same-format segments for a given width, and draws the
 * result. Layout walks the text once, measuring characters through a process-wide cache, and
 * leaves lines, segments and the vertical offset for TextHeight and Draw to read, so it has to run
 * before them. A segment's x counts from its line's start and its top from the top of the text;
 * Draw adds the line's alignment and the vertical offset. Measuring and metric lookups share one
 * mutex-guarded object, so layouts on several threads can use the same cache.
 */
#include "ui/text/TextLayout.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "base/editing/FontSpec.h"
#include "frame/ImageBuffer.h"
#include "platform/gdi/GdiPlus.h"
#include "ui/draw/DrawContext.h"
#include "ui/text/FontFaces.h"

namespace {

// The shared measuring surface.
struct LSharedTextMeasurer {
  // Guards both maps and the drawing context. It is not recursive, so a function that holds it
  // must not call another one here that takes it.
  std::mutex lock;
  LImageBuffer image;
  std::unique_ptr<LImageDrawContext> context;
  // Advances per font ("face|size|style") and code point.
  std::unordered_map<std::u16string, std::unordered_map<uint32_t, LTextMetrics>> advances;
  std::unordered_map<std::u16string, std::pair<float, float>> ascents;
};

LSharedTextMeasurer& Measurer() {
  // Built once on first use and never deleted, so it stays valid while static objects are
  // destroyed. If the image cannot be created, the context stays null and the measuring functions
  // have to check for it.
  static LSharedTextMeasurer* measurer = [] {
    auto* m = new LSharedTextMeasurer;
    if (m->image.Create(1, 1, kPixelBgra32)) m->context = std::make_unique<LImageDrawContext>(m->image);
    return m;
  }();
  return *measurer;
}

// The one format measuring and drawing use: no wrapping, spaces counted.
LGpStringFormat MeasureFormat() {
  LGpStringFormat f = LGpStringFormat::Typographic();
  f.flags = (f.flags & ~kGpStringLineLimit) | kGpStringNoClip | kGpStringNoWrap | kGpStringMeasureTrailingSpaces;
  return f;
}

// The pointer refers to the document's own string, so it is good only while that font entry is
// unchanged. An index outside the table gives an empty name.
const char16_t* FaceOf(const LTextLayout& layout, int32_t font) {
  if (font < 0 || static_cast<uint64_t>(font) >= layout.document.fonts.used) return u"";
  const LStringW& face = layout.document.fonts[static_cast<uint64_t>(font)];
  return face.length ? face.c_str() : u"";
}

LGpFont FontOf(const LTextLayout& layout, const LTextFormatValues& format) {
  LGpFont font;
  font.family = FaceOf(layout, format.font);
  // The stored size counts half units: 24 at scale 1 gives 12, at scale 2 gives 24.
  font.size = static_cast<float>(format.size) * 0.5f * layout.scale;
  font.style = (format.bold == 1 ? 1 : 0) | (format.italic == 1 ? 2 : 0) | (format.underline == 1 ? 4 : 0);
  font.unit = LGpUnit::World;
  return font;
}

std::u16string FontKey(const LGpFont& font) {
  char buffer[48];
  // Sizes that agree to four decimals share one cache entry.
  std::snprintf(buffer, sizeof buffer, "|%.4f|%d", static_cast<double>(font.size), font.style);
  std::u16string key = font.family;
  for (const char* p = buffer; *p; ++p) key += static_cast<char16_t>(*p);
  return key;
}

uint32_t CodePoint(const char16_t* c, int32_t units) {
  // For the pair D83D DE00 this is 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
  return units == 2 ? 0x10000 + ((c[0] - 0xD800u) << 10) + (c[1] - 0xDC00u) : c[0];
}

// An unpaired surrogate counts as one unit, so scanning loops move forward on malformed text too.
int32_t UnitsAt(const char16_t* text, uint64_t i, uint64_t length) {
  return text[i] >= 0xD800 && text[i] < 0xDC00 && i + 1 < length && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000
             ? 2
             : 1;
}

// Changes one field and keeps the others, so a format builds up as runs are applied in order.
// Unknown kinds are ignored.
void ApplyRun(LTextFormatValues* f, const LFormatRun& run) {
  switch (run.kind) {
    case kRunFont: f->font = run.value; break;
    case kRunSize: f->size = run.value; break;
    case kRunColour: f->colour = run.value; break;
    case kRunBold: f->bold = run.value; break;
    case kRunItalic: f->italic = run.value; break;
    case kRunUnderline: f->underline = run.value; break;
    case kRunPicture: f->picture = run.value; break;
    default: break;
  }
}

}  // namespace

void InitSharedTextMeasurer() { Measurer(); }

LTextMetrics MeasureLayoutCharacter(const LTextLayout& layout, const LTextFormatValues& format, const char16_t* c,
                                    int32_t units) {
  LSharedTextMeasurer& m = Measurer();
  LGpFont font = FontOf(layout, format);
  std::lock_guard<std::mutex> hold(m.lock);
  // The reference into the outer map is used only under the lock, since other threads may add
  // fonts.
  auto& table = m.advances[FontKey(font)];
  uint32_t point = CodePoint(c, units);
  auto found = table.find(point);
  if (found != table.end()) return found->second;
  LTextMetrics metrics;
  if (m.context && m.context->graphics) {
    LGpRectF box = m.context->graphics->MeasureString(c, units, font, {0, 0, 0, 0}, MeasureFormat());
    metrics = {box.width, box.height};
  }
  // The result is stored even when there was no surface to measure on; later calls then get the
  // same default metrics.
  table.emplace(point, metrics);
  return metrics;
}

namespace {

std::pair<float, float> AscentDescent(const LTextLayout& layout, const LTextFormatValues& format) {
  LSharedTextMeasurer& m = Measurer();
  LGpFont font = FontOf(layout, format);
  std::lock_guard<std::mutex> hold(m.lock);
  std::u16string key = FontKey(font);
  auto found = m.ascents.find(key);
  if (found != m.ascents.end()) return found->second;
  // The description borrows the name from the local font, which outlives both calls below.
  LFontDescription d{font.family.c_str(), font.size, font.style};
  std::pair<float, float> v{GetFontAscent(d), GetFontDescent(d)};
  m.ascents.emplace(key, v);
  return v;
}

}  // namespace

float LayoutFontAscent(const LTextLayout& layout, const LTextFormatValues& format) {
  return AscentDescent(layout, format).first;
}

float LayoutFontDescent(const LTextLayout& layout, const LTextFormatValues& format) {
  return AscentDescent(layout, format).second;
}

// Measures the range inside the whole string and returns its outer edges relative to the string's
// start. On false, left and right are untouched. Pieces are appended without clearing what the
// caller already had in the vector.
bool MeasureLayoutRange(const LTextLayout& layout, const LTextFormatValues& format, const char16_t* text,
                        int32_t length, int32_t first, int32_t count, float* left, float* right,
                        std::vector<std::pair<float, float>>* pieces) {
  LSharedTextMeasurer& m = Measurer();
  LGpFont font = FontOf(layout, format);
  std::lock_guard<std::mutex> hold(m.lock);
  if (!m.context || !m.context->graphics || count <= 0) return false;
  std::vector<std::vector<LGpRectF>> rects;
  int32_t range[2] = {first, count};
  if (!m.context->graphics->MeasureCharacterRanges(text, length, font, {0, 0, 0, 0}, MeasureFormat(), range, 1,
                                                   &rects) ||
      rects.empty() || rects[0].empty()) {
    return false;
  }
  // Starts with the edges crossed, so if all boxes are skipped as empty, l stays above r and the
  // call fails.
  float l = 1e30f, r = -1e30f;
  for (const LGpRectF& box : rects[0]) {
    if (box.width <= 1.1920929e-7f || box.height <= 1.1920929e-7f) continue;
    l = std::min(l, box.x);
    r = std::max(r, box.x + box.width);
    if (pieces) pieces->emplace_back(box.x, box.x + box.width);
  }
  if (l > r) return false;
  *left = l;
  *right = r;
  return true;
}

void CopyCharFormat(LCharFormat* to, const LCharFormat& from) { std::memcpy(to, &from, sizeof from); }

// Gives the format fields for font, size, colour, bold, italic and underline a run at position 0,
// so Layout has values for them from the first character: Arial, size 24 (12 units at scale 1),
// colour entry 0.
LTextLayout::LTextLayout() {
  InitSharedTextMeasurer();
  document.SetFontName(0, u"Arial");
  document.SetColour(0, 0);
  document.AddFormatRun(0, kRunFont, 0);
  document.AddFormatRun(0, kRunSize, 24);
  document.AddFormatRun(0, kRunColour, 0);
  document.AddFormatRun(0, kRunBold, 0);
  document.AddFormatRun(0, kRunItalic, 0);
  document.AddFormatRun(0, kRunUnderline, 0);
}

void LTextLayout::AppendSegment(const LTextSegment& segment) {
  // Doubles the capacity when full; the second operand covers the empty vector, where doubling
  // would give 0.
  if (segments.size() == segments.capacity()) segments.reserve(std::max(segments.size() * 2, segments.size() + 1));
  segments.push_back(segment);
}

void LTextLayout::SegmentFontSpec(const LTextFormatValues& format, LFontSpec* spec) const {
  *spec = LFontSpec{};
  std::u16string face = FaceOf(*this, format.font);
  face.resize(std::min<size_t>(face.size(), 259));
  std::copy(face.begin(), face.end(), spec->faceName);
  // The layout's scale is already in the size, so the spec's own scale stays 1. Size and style
  // follow FontOf, which keeps drawn text in step with the measured advances.
  spec->size = static_cast<float>(format.size) * 0.5f * scale;
  spec->sizeUnit = kFontUnitWorld;
  spec->scale = 1.0f;
  spec->style = (format.bold == 1 ? 1u : 0u) | (format.italic == 1 ? 2u : 0u) | (format.underline == 1 ? 4u : 0u);
}

// 1 centres and 2 aligns right: a line of 50 in a width of 200 starts at 75 or 150. A line wider
// than the width gets a negative x.
float LTextLayout::AlignedX(float width, float lineWidth) const {
  if (horizontal == 1) return (width - lineWidth) * 0.5f;
  if (horizontal == 2) return width - lineWidth;
  return 0;
}

float LTextLayout::TextHeight() const {
  if (lines.empty()) return 0;
  if (lines.size() == 1) return lines[0].bottom;
  const LTextLine& last = lines.back();
  // The last line's height is the distance between the last two bottoms.
  float height = last.bottom - lines[lines.size() - 2].bottom;
  if (segments.empty()) return last.bottom;
  const LTextSegment& s = segments.back();
  // Starts from the last segment's top and adds the line's height, plus the amount by which the
  // segment's ascent falls short of the line's. Top 20, height 20 and equal ascents give 40.
  return s.top + height + last.ascent - s.ascent;
}

// 0 is top, 2 bottom and other values middle: text 40 high in a height of 100 moves down by 60 or
// 30. It reads the lines through TextHeight, so they must be complete first.
float LTextLayout::VerticalOffset(float height) const {
  if (vertical == 0) return 0;
  if (vertical == 2) return height - TextHeight();
  return height * 0.5f - TextHeight() * 0.5f;
}

// Leaves one line of the base format's height and no segments, so code that reads the lines still
// finds one.
void LTextLayout::LayoutEmpty(float width, float height) {
  segments.clear();
  bidiRuns.clear();
  lines.resize(1);
  LTextFormatValues base = FormatAt(-1);
  float ascent = LayoutFontAscent(*this, base), descent = LayoutFontDescent(*this, base);
  lines[0] = {0, ascent + descent, ascent, AlignedX(width, 0), 0, 0};
  lastWidth = width;
  dirty = false;
  verticalOffset = VerticalOffset(height);
}

void LTextLayout::Layout(float width, float height) {
  const char16_t* text = Text();
  uint64_t length = Length();
  if (length == 0 || text[0] == 0) return LayoutEmpty(width, height);
  // Reuses the lines when the width moved by less than an eighth of a scaled unit. lastWidth is
  // not updated here, so small steps add up until they force a new layout. Changes to text,
  // formats or horizontal alignment need dirty set to show at an unchanged width; height and
  // vertical alignment are picked up here.
  if (!dirty && std::fabs(width - lastWidth) < 0.125f * scale) {
    verticalOffset = VerticalOffset(height);
    return;
  }
  lastWidth = width;
  segments.clear();
  lines.clear();
  bidiRuns.clear();

  const LArray<LFormatRun>& runs = document.runs;
  // Each run applies from its position; runs are kept in position order.
  std::vector<uint64_t> order(runs.used);
  for (uint64_t i = 0; i < runs.used; ++i) order[i] = i;
  // The sort must be stable: of two runs of one kind at the same position, the later in the array
  // is applied last and wins.
  std::stable_sort(order.begin(), order.end(),
                   [&](uint64_t a, uint64_t b) { return runs[a].position < runs[b].position; });
  uint64_t nextRun = 0;

  LTextFormatValues format;
  float top = 0;            // the current line's top
  float total = 0;          // advance on the line so far
  float lineHeight = 0, lineAscent = 0;
  int64_t lineFirst = 0;    // first segment of the line
  uint64_t segStart = 0;
  float segX = 0;
  uint64_t previousLineEnd = 0;
  bool anyLine = false;
  // The break opportunity of the line: after a space.
  struct {
    // Holds the line's totals up to and including the space, so the line can be ended there after
    // later characters have been measured.
    bool valid = false;
    uint64_t position = 0;
    float width = 0, height = 0, ascent = 0;
    int64_t segment = 0;  // first segment after it
  } opportunity;
  float heightAfter = 0, ascentAfter = 0;  // measured since the opportunity
  float fontAscent = 0;
  float lastLineHeight = 0;
  float previousSizeHeight = 0;

  // Reads the current format, segX, top and line count by reference, so it must run before any of
  // them moves on. An empty range adds nothing.
  auto closeSegment = [&](uint64_t end) {
    if (end <= segStart) return;
    LTextSegment s;
    s.format = format;
    s.start = static_cast<uint32_t>(segStart);
    s.end = static_cast<uint32_t>(end);
    s.x = segX;
    s.top = top;
    s.ascent = fontAscent;
    s.line = static_cast<uint32_t>(lines.size());
    AppendSegment(s);
  };
  // Takes its top and first segment from the enclosing variables and then moves top down, so
  // callers update lineFirst only afterwards. The end index is one past the line's last segment.
  auto endLine = [&](float lineWidth, float height, float ascent, int64_t end) {
    LTextLine line;
    line.width = lineWidth;
    line.ascent = ascent;
    line.x = AlignedX(width, lineWidth);
    line.bottom = top + height;
    line.firstSegment = lineFirst;
    line.endSegment = end;
    lines.push_back(line);
    top = line.bottom;
    lastLineHeight = height;
    anyLine = true;
  };

  uint64_t position = 0;
  while (position < length) {
    while (nextRun < order.size() && runs[order[nextRun]].position <= static_cast<int64_t>(position)) {
      ApplyRun(&format, runs[order[nextRun]]);
      ++nextRun;
    }
    // The range stops at the next run's position, so its characters share one format and no
    // segment spans two.
    uint64_t rangeEnd = length;
    for (uint64_t k = nextRun; k < order.size(); ++k) {
      int64_t p = runs[order[k]].position;
      if (p > static_cast<int64_t>(position)) {
        rangeEnd = std::min<uint64_t>(length, static_cast<uint64_t>(p));
        break;
      }
    }
    fontAscent = LayoutFontAscent(*this, format);
    lineAscent = std::max(lineAscent, fontAscent);
    ascentAfter = std::max(ascentAfter, fontAscent);
    bool picture = format.picture >= 0 && static_cast<uint64_t>(format.picture) < document.pictures.used;
    segStart = position;
    segX = total;
    for (uint64_t i = position; i < rangeEnd;) {
      int32_t units = UnitsAt(text, i, length);
      char16_t c = text[i];
      LTextMetrics m;
      if (picture) {
        const LRichTextPicture& p = document.pictures[static_cast<uint64_t>(format.picture)];
        // Picture goal sizes are divided by 20: 1440 gives 72. Advance uses the same factor, and
        // the two must stay equal.
        m = {static_cast<float>(p.goalWidth) * 0.05f, static_cast<float>(p.goalHeight) * 0.05f};
      } else if (c == u'\n') {
        m = {0, LayoutFontAscent(*this, format) + LayoutFontDescent(*this, format)};
      } else {
        m = MeasureLayoutCharacter(*this, format, text + i, units);
      }
      // The first character on a line is tested without its advance, so a width of 5 still takes
      // one character of advance 8. Together with the previousLineEnd test this puts at least one
      // character on a wrapped line and keeps the loop from producing empty ones.
      bool overflow = width < total + (total == 0 ? 0 : m.advance);
      if (c == u'\n' || (overflow && i > previousLineEnd)) {
        if (opportunity.valid && opportunity.position <= i && c != u'\n' &&
            opportunity.position > previousLineEnd) {
          // Closes the started word while top and the line count still belong to the old line, so
          // the loop below can move all its segments by the same amounts. With advances of 10 and
          // a width of 60, "aaa bbb" overflows at the last b: the line ends with width 40, "bb"
          // moves from x 40 to 0, and total becomes 20, then 30 with the last b.
          closeSegment(i);
          float endedHeight = opportunity.height;
          endLine(opportunity.width, endedHeight, opportunity.ascent, opportunity.segment);
          for (size_t k = static_cast<size_t>(opportunity.segment); k < segments.size(); ++k) {
            segments[k].x -= opportunity.width;
            segments[k].top += endedHeight;
            segments[k].line += 1;
          }
          lineFirst = opportunity.segment;
          total = total - opportunity.width;
          segStart = i;
          segX = total;
          total += m.advance;
          // Only what was measured after the break counts, so a tall character left on the old
          // line does not stretch the new one.
          lineHeight = std::max(heightAfter, m.height);
          lineAscent = std::max(ascentAfter, fontAscent);
          previousLineEnd = opportunity.position;
        } else {
          // Reached for a line feed, or when a word has no usable break before it and must be
          // split at this character.
          closeSegment(i);
          float height = lineHeight;
          if (c == u'\n') {
            // A line feed in another size than the text before it on the
            // line is measured in that size for the ended line.
            if (height == 0) height = previousSizeHeight > 0 && i > previousLineEnd ? previousSizeHeight : m.height;
          }
          endLine(total, height, lineAscent, static_cast<int64_t>(segments.size()));
          lineFirst = static_cast<int64_t>(segments.size());
          if (c == u'\n') {
            total = 0;
            // The line feed itself belongs to no segment. A blank line therefore has equal first
            // and end segment indexes.
            segStart = i + 1;
            segX = 0;
            lineHeight = 0;
            lineAscent = fontAscent;
            previousLineEnd = i + 1;
          } else {
            // The character that did not fit opens the new line. Its advance and height are set
            // here because the continue below skips the normal accumulation.
            segStart = i;
            segX = 0;
            total = m.advance;
            lineHeight = m.height;
            lineAscent = fontAscent;
            previousLineEnd = i;
          }
        }
        // A break position on the ended line must not be used again for the next one.
        opportunity.valid = false;
        heightAfter = ascentAfter = 0;
        i += static_cast<uint64_t>(units);
        continue;
      }
      total += m.advance;
      lineHeight = std::max(lineHeight, m.height);
      heightAfter = std::max(heightAfter, m.height);
      previousSizeHeight = m.height;
      // In a row of spaces only the last one offers a break, and a space that opens a segment
      // offers none. The space stays on the ended line and counts in its width, which also affects
      // centred and right-aligned text.
      if (c == u' ' && i > segStart && i + 1 < length && text[i + 1] != 0 && text[i + 1] != u'\n' &&
          text[i + 1] != u' ') {
        // Closed before the opportunity is recorded, so segments.size() is the index of the next
        // word's first segment.
        closeSegment(i + 1);
        segStart = i + 1;
        segX = total;
        opportunity = {true, i + 1, total, lineHeight, lineAscent, static_cast<int64_t>(segments.size())};
        heightAfter = 0;
        ascentAfter = fontAscent;
      }
      i += static_cast<uint64_t>(units);
    }
    closeSegment(rangeEnd);
    position = rangeEnd;
  }
  if (text[length - 1] == u'\n') {
    // One more, empty line with an empty segment at the end.
    LTextSegment s;
    // The empty line borrows the last segment's format and ascent, and the height of the line
    // before it. "a\n" gives the segments 0 to 1 and 2 to 2 on two lines.
    s.format = segments.empty() ? format : segments.back().format;
    s.start = s.end = static_cast<uint32_t>(length);
    s.top = top;
    s.ascent = segments.empty() ? fontAscent : segments.back().ascent;
    s.line = static_cast<uint32_t>(lines.size());
    lineFirst = static_cast<int64_t>(segments.size());
    AppendSegment(s);
    LTextLine line;
    line.x = AlignedX(width, 0);
    line.ascent = s.ascent;
    line.bottom = top + (anyLine ? lastLineHeight : s.ascent);
    line.firstSegment = lineFirst;
    line.endSegment = lineFirst + 1;
    lines.push_back(line);
  } else {
    // Covers characters that measured no height, so the last line still gets the height of its
    // font.
    if (lineHeight == 0) lineHeight = LayoutFontAscent(*this, format) + LayoutFontDescent(*this, format);
    endLine(total, lineHeight, lineAscent, static_cast<int64_t>(segments.size()));
  }
  BuildBidiRuns();
  dirty = false;
  // Comes last because TextHeight reads the finished lines and segments.
  verticalOffset = VerticalOffset(height);
}

// Sums the same per-character advances that Layout used, so a position inside a segment is its x
// plus this sum. The end is limited to the text length.
float LTextLayout::Advance(const LTextSegment& segment, uint64_t from, uint64_t to) const {
  const char16_t* text = Text();
  uint64_t length = Length();
  bool picture = segment.format.picture >= 0 && static_cast<uint64_t>(segment.format.picture) < document.pictures.used;
  float sum = 0;
  for (uint64_t i = from; i < to && i < length;) {
    int32_t units = UnitsAt(text, i, length);
    if (picture) {
      sum += static_cast<float>(document.pictures[static_cast<uint64_t>(segment.format.picture)].goalWidth) * 0.05f;
    } else {
      sum += MeasureLayoutCharacter(*this, segment.format, text + i, units).advance;
    }
    i += static_cast<uint64_t>(units);
  }
  return sum;
}

void LTextLayout::Draw(LDrawContext& context, float x, float y) {
  const char16_t* text = Text();
  auto drawPiece = [&](const LTextSegment& s) {
    // Skips the empty segment after a final line feed.
    if (s.end <= s.start || s.line >= lines.size()) return;
    const LTextLine& line = lines[s.line];
    LFontSpec spec;
    SegmentFontSpec(s.format, &spec);
    context.SetFontSpec(spec);
    uint32_t colour = s.format.colour >= 0 && static_cast<uint64_t>(s.format.colour) < document.colours.used
                          ? document.colours[static_cast<uint64_t>(s.format.colour)]
                          : 0;
    LSolidBrush brush(colour);
    // Lowers a segment by the difference in ascents so that baselines meet: 10 on a line with 16
    // moves down by 6.
    context.DrawStringAt(text + s.start, s.end - s.start, x + line.x + s.x,
                         y + s.top + (line.ascent - s.ascent) + verticalOffset, brush);
  };
  size_t nextRun = 0;
  for (size_t i = 0; i < segments.size(); ++i) {
    // A bidirectional run is drawn as one merged piece in place of its segments, and the loop goes
    // on after the last of them. The runs must be in ascending order without overlap: a run whose
    // first segment was passed over would hold back all later ones.
    if (nextRun < bidiRuns.size() && bidiRuns[nextRun].firstSegment == i) {
      drawPiece(bidiRuns[nextRun].merged);
      i = static_cast<size_t>(bidiRuns[nextRun].lastSegment);
      ++nextRun;
      continue;
    }
    drawPiece(segments[i]);
  }
}
