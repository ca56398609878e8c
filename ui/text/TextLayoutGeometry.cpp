// Hit tests, caret points and selection areas of a laid-out text, with the
// right-to-left runs measured as wholes.
#include <algorithm>
#include <cmath>

#include "platform/gdi/ScriptRuns.h"
#include "ui/draw/DrawContext.h"
#include "ui/text/TextLayout.h"

namespace {

constexpr float kNoArea = 1.1920929e-7f;

bool IsLow(char16_t c) { return c >= 0xDC00 && c < 0xE000; }
bool IsHigh(char16_t c) { return c >= 0xD800 && c < 0xDC00; }

// Gives 2 for a complete surrogate pair and 1 for everything else, including a lone half, so a
// loop stepping by it always moves forward.
int32_t UnitsAt(const char16_t* text, int64_t i, int64_t length) {
  return IsHigh(text[i]) && i + 1 < length && IsLow(text[i + 1]) ? 2 : 1;
}

// Whether any item of the span is right to left.
bool ItemizeForBidi(const char16_t* text, int32_t count, std::vector<LScriptRun>* items) {
  items->clear();
  bool wide = false;
  // Text of plain ASCII holds no right-to-left characters, so the common case is settled without
  // itemizing.
  for (int32_t i = 0; i < count && !wide; ++i) wide = text[i] > 127;
  if (!wide) return false;
  if (!ItemizeBidiLevels(text, count, items) || items->empty()) return false;
  for (const LScriptRun& item : *items) {
    if (item.level != 0) return true;
  }
  return false;
}

// The usable length: trailing spaces after right-to-left text are left out.
int32_t TrailingSpaceLimit(const char16_t* text, int32_t count, const std::vector<LScriptRun>& items) {
  int32_t last = count - 1;
  while (last >= 0 && text[last] == u' ') --last;
  // With no trailing spaces, or nothing but spaces, the full length stands. For 5 units ending in
  // 2 spaces the last visible unit is 2: an odd level there gives 3, an even level 5.
  if (last < 0 || last == count - 1) return count;
  for (const LScriptRun& item : items) {
    if (last >= item.start && last < item.start + item.length) return (item.level & 1) ? last + 1 : count;
  }
  return count;
}

}  // namespace

// Takes the first segment whose end reaches the position, which relies on segments being in text
// order. With segments 0-4 and 4-9, position 4 belongs to the second; with 0-4 and 5-9 it stays
// with the first. A position past the last end gives -1.
int64_t LTextLayout::FindSegment(int64_t position) const {
  for (size_t i = 0; i < segments.size(); ++i) {
    if (static_cast<int64_t>(segments[i].end) < position) continue;
    if (static_cast<int64_t>(segments[i].end) == position && i + 1 < segments.size() &&
        static_cast<int64_t>(segments[i + 1].start) == position) {
      return static_cast<int64_t>(i + 1);
    }
    return static_cast<int64_t>(i);
  }
  return -1;
}

// The x is measured from the segment's own left edge, so callers add the line's and the segment's
// x. The y is the bottom of the line, with the vertical offset included. A position outside the
// segment leaves x at 0.
LTextPoint LTextLayout::PrefixPoint(int64_t position, int64_t segment) const {
  if (segment < 0 || static_cast<size_t>(segment) >= segments.size()) return {};
  const LTextSegment& s = segments[static_cast<size_t>(segment)];
  LTextPoint p;
  if (position >= s.start && position <= s.end) p.x = Advance(s, s.start, static_cast<uint64_t>(position));
  if (s.line < lines.size()) p.y = lines[s.line].bottom + verticalOffset;
  return p;
}

int64_t LTextLayout::HitTest(LTextPoint point, bool* after) const {
  if (after) *after = false;
  if (Length() == 0) return 0;
  if (lines.empty()) return -1;
  float y = point.y - verticalOffset;
  // The last line is the default, so a point below the text hits it, and a point above the text
  // hits the first line.
  size_t line = lines.size() - 1;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].bottom > y) {
      line = i;
      break;
    }
  }
  const LTextLine& l = lines[line];
  for (int64_t i = l.firstSegment; i < l.endSegment; ++i) {
    size_t next = static_cast<size_t>(i) + 1;
    // A segment is hit when the next one on its line starts to the right of the point. The last
    // segment of the line also takes everything beyond its end.
    if (next >= segments.size() || segments[next].line != segments[static_cast<size_t>(i)].line ||
        lines[segments[next].line].x + segments[next].x > point.x) {
      return HitTestSegment(point.x, i, after);
    }
  }
  return -1;
}

int64_t LTextLayout::HitTestSegment(float x, int64_t segment, bool* after) const {
  if (segment < 0 || static_cast<size_t>(segment) >= segments.size()) return -1;
  const LTextSegment& s = segments[static_cast<size_t>(segment)];
  if (after) *after = false;
  if (s.end > s.start) {
    for (const LBidiRun& run : bidiRuns) {
      // Inside a right-to-left run the visual order differs from the text order, so the run is
      // tested as a whole. If that fails, the plain walk below answers.
      if (run.line == s.line && run.merged.start <= s.start && run.merged.end >= s.end) {
        int64_t position = 0;
        bool a = false;
        if (HitTestBidi(run, x, &position, &a)) {
          if (after) *after = a;
          return position;
        }
        break;
      }
    }
  }
  const char16_t* text = Text();
  int64_t length = static_cast<int64_t>(Length());
  x -= (s.line < lines.size() ? lines[s.line].x : 0) + s.x;
  int64_t position = s.start;
  while (position < s.end && x > 0) {
    int32_t units = UnitsAt(text, position, length);
    float w = Advance(s, static_cast<uint64_t>(position), static_cast<uint64_t>(position + units));
    // A character is passed once the point is 70% across it: with a width of 10, an x of 6 stays
    // before it and an x of 8 goes past it.
    if (x - 0.7f * w < 0) break;
    x -= w;
    position += units;
  }
  return position;
}

// Works in two steps: it finds the directional item nearest to the point, then searches that item
// by halves. Returns false when the span has no right-to-left text or nothing can be measured, so
// that the caller can fall back.
bool LTextLayout::HitTestBidi(const LBidiRun& run, float x, int64_t* position, bool* after) const {
  const char16_t* span = Text() + run.merged.start;
  auto count = static_cast<int32_t>(run.merged.end - run.merged.start);
  std::vector<LScriptRun> items;
  if (count <= 0 || !ItemizeForBidi(span, count, &items)) return false;
  int32_t usable = TrailingSpaceLimit(span, count, items);
  float rx = x - ((run.line < lines.size() ? lines[run.line].x : 0) + run.merged.x);
  const LScriptRun* chosen = nullptr;
  float best = 0;
  for (const LScriptRun& item : items) {
    // Trailing spaces beyond the usable length are cut off, and an item made up entirely of them
    // is passed over.
    int32_t end = std::min(item.start + item.length, usable);
    if (end <= item.start) continue;
    float left = 0, right = 0;
    if (!MeasureLayoutRange(*this, run.merged.format, span, count, item.start, end - item.start, &left, &right)) {
      continue;
    }
    // Zero inside the item, otherwise the gap to its nearer edge, so a point outside the piece
    // still finds an item.
    float distance = rx < left ? left - rx : rx > right ? rx - right : 0;
    if (!chosen || distance < best) {
      chosen = &item;
      best = distance;
      if (distance == 0) break;
    }
  }
  if (!chosen) return false;
  bool rtl = chosen->level & 1;
  // Within one item the x of the characters runs steadily in one direction, which is what makes a
  // search by halves valid. For four right-to-left characters of width 10 and a point at 12, the
  // centre 15 of character 2 moves lo to 3, then the centre 5 of character 3 brings hi to 3, the
  // answer.
  int32_t lo = chosen->start, hi = std::min(chosen->start + chosen->length, usable);
  // Each step narrows [lo, hi): lo moves past mid or hi comes down to mid.
  while (lo < hi) {
    int32_t mid = lo + (hi - lo) / 2;
    // Keeps mid off the second half of a surrogate pair, so that a pair is measured whole and
    // never split by the result.
    if (mid > lo && IsLow(span[mid]) && IsHigh(span[mid - 1])) --mid;
    int32_t units = UnitsAt(span, mid, count);
    float left = 0, right = 0;
    float centre;
    if (MeasureLayoutRange(*this, run.merged.format, span, count, mid, units, &left, &right)) {
      centre = left + (right - left) * 0.5f;
    } else {
      float pl = 0, pr = 0;
      // A character that cannot be measured by itself is placed at the far edge of the text before
      // it in the item: the left edge for right-to-left text, the right edge otherwise.
      bool prefix = mid > chosen->start &&
                    MeasureLayoutRange(*this, run.merged.format, span, count, chosen->start, mid - chosen->start, &pl, &pr);
      centre = prefix ? (rtl ? pl : pr) : 0;
    }
    // In right-to-left text, later characters lie further to the left, so the comparison is
    // reversed.
    bool later = rtl ? rx < centre : rx > centre;
    if (later) {
      lo = mid + units;
    } else {
      hi = mid;
    }
  }
  *position = run.merged.start + lo;
  *after = lo == chosen->start;
  return true;
}

// A caret stands on an edge of a neighbouring character, and where directions meet the two
// neighbours give different places. The flag chooses the following character; otherwise the
// preceding one is used. The x is relative to the run's piece.
bool LTextLayout::BidiCaretX(const LBidiRun& run, int64_t position, bool after, float* x) const {
  const char16_t* span = Text() + run.merged.start;
  auto count = static_cast<int32_t>(run.merged.end - run.merged.start);
  std::vector<LScriptRun> items;
  if (count <= 0 || !ItemizeForBidi(span, count, &items)) return false;
  int32_t usable = TrailingSpaceLimit(span, count, items);
  auto index = static_cast<int32_t>(position - run.merged.start);
  if (index < 0 || index > count) return false;
  // The start of the span has no preceding character and its end no following one, so there the
  // flag is overruled.
  bool before = index > 0 && (!after || index == count);
  int32_t at = before ? index - 1 : index;
  // A caret among trailing spaces left out of the measure is held at the last usable character.
  if (before && at >= usable) at = usable - 1;
  if (at < 0) return false;
  if (at < count && IsLow(span[at]) && at > 0 && IsHigh(span[at - 1])) --at;
  float left = 0, right = 0;
  // Characters without area are skipped; never before the first.
  for (;;) {
    if (at < 0 || at >= count) return false;
    int32_t units = UnitsAt(span, at, count);
    if (MeasureLayoutRange(*this, run.merged.format, span, count, at, units, &left, &right)) break;
    if (before) {
      if (at == 0) return false;
      --at;
      if (at > 0 && IsLow(span[at]) && IsHigh(span[at - 1])) --at;
    } else {
      at += units;
    }
  }
  // The preceding character gives its trailing edge and the following one its leading edge.
  // Trailing is right for left-to-right text and left for right-to-left text; leading is the
  // reverse. Comparing the two flags covers all four cases.
  bool rtl = false;
  for (const LScriptRun& item : items) {
    if (at >= item.start && at < item.start + item.length) rtl = item.level & 1;
  }
  *x = before == rtl ? left : right;
  return true;
}

float LTextLayout::CaretPoint(int64_t position, int64_t segment, bool after) const {
  if (segment < 0 || static_cast<size_t>(segment) >= segments.size()) return 0;
  const LTextSegment& s = segments[static_cast<size_t>(segment)];
  if (s.line >= lines.size()) return 0;
  int64_t use = segment;
  // A caret tied to the preceding text looks for its run through the segment that ends here,
  // provided it is on the same line. At the start of a line the given segment is kept, so the
  // caret does not jump to the line above.
  if (!after && position == s.start && position > 0) {
    int64_t previous = -1;
    for (size_t i = 0; i < segments.size(); ++i) {
      if (segments[i].start <= position - 1 && segments[i].end >= position) {
        previous = static_cast<int64_t>(i);
        break;
      }
    }
    if (previous >= 0 && segments[static_cast<size_t>(previous)].end == position &&
        segments[static_cast<size_t>(previous)].line == s.line) {
      use = previous;
    }
  }
  const LTextSegment& u = segments[static_cast<size_t>(use)];
  for (const LBidiRun& run : bidiRuns) {
    if (run.line == u.line && run.merged.start <= u.start && run.merged.end >= u.end && u.end > u.start) {
      float x = 0;
      if (BidiCaretX(run, position, after, &x)) return lines[run.line].x + run.merged.x + x;
      break;
    }
  }
  // Outside right-to-left runs, the summed advances from the segment's start give the place.
  return lines[s.line].x + s.x + PrefixPoint(position, segment).x;
}

// Finds the segment itself and uses plain advances throughout, without consulting the
// right-to-left runs. An empty text gives the aligned start of its first line, if there is one.
LTextPoint LTextLayout::CaretPointFallback(int64_t position) const {
  if (Length() == 0) return {lines.empty() ? 0 : lines[0].x, 0};
  int64_t segment = FindSegment(position);
  if (segment < 0) return {};
  const LTextSegment& s = segments[static_cast<size_t>(segment)];
  LTextPoint prefix = PrefixPoint(position, segment);
  return {(s.line < lines.size() ? lines[s.line].x : 0) + s.x + prefix.x, prefix.y};
}

// Adjoining pieces are measured together because the order and shape of right-to-left text depend
// on its neighbours. Runs are added in segment order, which PaintBidiSelection relies on. Rebuild
// them whenever segments, lines or text change, since they hold segment indexes.
void LTextLayout::BuildBidiRuns() {
  bidiRuns.clear();
  const char16_t* text = Text();
  uint64_t length = Length();
  for (size_t i = 0; i < segments.size();) {
    const LTextSegment& first = segments[i];
    if (first.end <= first.start || first.end > length) {
      ++i;
      continue;
    }
    size_t last = i;
    auto same = [](const LTextFormatValues& a, const LTextFormatValues& b) {
      // The picture value is not compared here; the loop below refuses to join any segment holding
      // a picture.
      return a.font == b.font && a.size == b.size && a.bold == b.bold && a.italic == b.italic &&
             a.underline == b.underline && a.colour == b.colour;
    };
    while (last + 1 < segments.size()) {
      const LTextSegment& next = segments[last + 1];
      if (next.line != first.line || next.start != segments[last].end || next.end > length ||
          next.format.picture >= 0 || segments[last].format.picture >= 0 || !same(next.format, first.format)) {
        break;
      }
      ++last;
    }
    LTextSegment merged = first;
    merged.end = segments[last].end;
    auto count = static_cast<int32_t>(merged.end - merged.start);
    std::vector<LScriptRun> items;
    if (ItemizeForBidi(text + merged.start, count, &items)) {
      bool keep = true;
      // A single segment keeps the x it was laid out with. A joined group is measured anew, and if
      // that fails no run is recorded and its segments are handled one by one.
      if (last > i) {
        float left = 0, right = 0;
        keep = MeasureLayoutRange(*this, merged.format, text + merged.start, count, 0, count, &left, &right);
        if (keep) {
          merged.x = first.x - left;
          float nextX = last + 1 < segments.size() && segments[last + 1].line == first.line ? segments[last + 1].x
                                                                                             : lines[first.line].width;
          // The joined width can differ from the room its segments were given. With first.x 20,
          // the next x 120 and measured bounds 0 to 90, the slack is 10: centred text starts at
          // 25, right-aligned at 30 and left-aligned at 20.
          float slack = nextX - first.x - (right - left);
          if (horizontal == 1) merged.x += slack * 0.5f;
          if (horizontal == 2) merged.x += slack;
        }
      }
      if (keep) bidiRuns.push_back({i, last, merged, first.line});
    }
    i = last + 1;
  }
}

// Returns false without painting when the selection touches no right-to-left run. Otherwise it
// paints the whole selection, including the ordinary segments in it.
bool LTextLayout::PaintBidiSelection(LDrawContext& context, LTextPoint origin, const LBrushHolder& brush,
                                     int64_t from, int64_t to) const {
  const LBidiRun* firstRun = nullptr;
  for (const LBidiRun& run : bidiRuns) {
    if (static_cast<int64_t>(run.merged.end) > from) {
      firstRun = &run;
      break;
    }
  }
  if (!firstRun || static_cast<int64_t>(firstRun->merged.start) >= to) return false;
  const char16_t* text = Text();
  auto fill = [&](float x, float top, float w, float bottom) {
    if (context.graphics) context.graphics->FillRectangle(brush.gpBrush, x, top, w, bottom - top);
  };
  size_t nextRun = 0;
  for (size_t i = 0; i < segments.size(); ++i) {
    const LTextSegment* piece = &segments[i];
    const LBidiRun* run = nullptr;
    // Segments and runs advance together: on reaching a run's first segment, the merged piece
    // stands in for all its members and the loop skips to the last of them, so none is painted
    // twice.
    if (nextRun < bidiRuns.size() && bidiRuns[nextRun].firstSegment == i) {
      run = &bidiRuns[nextRun];
      piece = &run->merged;
      i = static_cast<size_t>(run->lastSegment);
      ++nextRun;
    }
    int64_t start = std::max<int64_t>(piece->start, from), end = std::min<int64_t>(piece->end, to);
    if (start >= end || piece->line >= lines.size()) continue;
    const LTextLine& line = lines[piece->line];
    // Each line's area begins where the line above ends, so selected lines join without gaps.
    float top = origin.y + (piece->line == 0 ? 0 : lines[piece->line - 1].bottom);
    float bottom = origin.y + line.bottom;
    float x = origin.x + line.x + piece->x;
    if (!run) {
      // Both edges are measured from the start of the piece, so the selection begins after the
      // unselected part of the segment.
      float a = Advance(*piece, piece->start, static_cast<uint64_t>(start));
      float b = Advance(*piece, piece->start, static_cast<uint64_t>(end));
      fill(x + a, top, b - a, bottom);
      continue;
    }
    // A range that is continuous in the text can fall into several separate areas where directions
    // mix, so each measured piece is filled by itself instead of the span from left to right.
    std::vector<std::pair<float, float>> pieces;
    float left = 0, right = 0;
    auto count = static_cast<int32_t>(piece->end - piece->start);
    if (MeasureLayoutRange(*this, piece->format, text + piece->start, count, static_cast<int32_t>(start - piece->start),
                           static_cast<int32_t>(end - start), &left, &right, &pieces)) {
      for (auto& [l, r] : pieces) fill(x + l, top, r - l, bottom);
    }
  }
  return true;
}
