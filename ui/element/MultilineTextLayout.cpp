/*
 * Breaks text into tokens, measures them and wraps them into lines of positioned pieces, then
 * translates between text positions and points. MeasureTokens must run after each change of text
 * and before Layout, which reads the tokens and rebuilds the lines. The queries use those lines
 * together with the same text, so stale lines would index it wrongly. Positions count UTF-16
 * units, and boxes are in unscrolled pixels.
 */
#include "ui/element/MultilineTextLayout.h"

#include <algorithm>
#include <cmath>

namespace {

// Control characters up to 32 count as blanks, apart from the three that form tokens of their own.
// Wider spaces such as U+00A0 are above 32 and so belong to words.
bool IsBlank(char16_t c) { return c <= 32 && c != u'\r' && c != u'\n' && c != u'\t'; }

// The first box replaces the target, so its earlier contents do not widen the union.
void Extend(LFloatRect& into, const LFloatRect& box, bool first) {
  if (first) {
    into = box;
    return;
  }
  into.left = std::min(into.left, box.left);
  into.top = std::min(into.top, box.top);
  into.right = std::max(into.right, box.right);
  into.bottom = std::max(into.bottom, box.bottom);
}

float RunWidth(LTextRunMeasure& measure, const std::u16string& text, int64_t start, int64_t count) {
  if (count <= 0) return 0;
  float width = 0, height = 0;
  measure.Measure(text.data() + start, count, &width, &height);
  return width;
}

}  // namespace

// Returns 2 for a high surrogate followed by a low one, as in 0xD83D 0xDE00, and 1 for a lone
// half. Outside the text it returns 1, so loops that add the result still advance.
int64_t CharUnits(const std::u16string& text, int64_t position) {
  if (position < 0 || position >= static_cast<int64_t>(text.size())) return 1;
  const char16_t c = text[position];
  if (c >= 0xD800 && c <= 0xDBFF && position + 1 < static_cast<int64_t>(text.size()) && text[position + 1] >= 0xDC00 &&
      text[position + 1] <= 0xDFFF)
    return 2;
  return 1;
}

struct LCachedRunMeasure::Impl {
  explicit Impl(const LFontSpec& font) : measurer(font) {}
  LTextMeasurer measurer;
  // Keyed by the characters of the run; the sizes hold for the font the measurer was built with.
  std::unordered_map<std::u16string, std::pair<float, float>> runs;
};

LCachedRunMeasure::LCachedRunMeasure(const LFontSpec& font) : impl(new Impl(font)) {}
LCachedRunMeasure::~LCachedRunMeasure() { delete impl; }

// Cached sizes are worthless for another font, so measurer and cache are replaced together.
void LCachedRunMeasure::Reset(const LFontSpec& font, bool clearType, bool gdiText) {
  delete impl;
  impl = new Impl(font);
  (void)clearType, (void)gdiText;
}

void LCachedRunMeasure::Measure(const char16_t* text, int64_t count, float* width, float* height) {
  std::u16string key(text, static_cast<size_t>(std::max<int64_t>(count, 0)));
  auto found = impl->runs.find(key);
  if (found == impl->runs.end()) {
    float w = 0, h = 0;
    impl->measurer.Measure(key.c_str(), static_cast<int64_t>(key.size()), &w, &h);
    // Prefix measures of long words would fill the cache: keep whole runs.
    if (impl->runs.size() < 65536) found = impl->runs.emplace(std::move(key), std::make_pair(w, h)).first;
    *width = w, *height = h;
    // Returns here because found still equals end() if the cache was full and nothing was stored.
    return;
  }
  *width = found->second.first, *height = found->second.second;
}

// Tokens cover the text without gaps or overlaps, which TokenAt and the wrapping rely on. "a", two
// blanks, "b" and CR LF give tokens at 0, 1, 3 and 4 with lengths 1, 2, 1 and 2. Empty text gives
// none.
std::vector<LTextToken> TokenizeText(const std::u16string& text) {
  std::vector<LTextToken> tokens;
  const int64_t n = static_cast<int64_t>(text.size());
  int64_t i = 0;
  while (i < n) {
    const char16_t c = text[i];
    LTextToken token;
    token.start = i;
    if (c == u'\r' || c == u'\n') {
      token.newline = true;
      token.length = (c == u'\r' && i + 1 < n && text[i + 1] == u'\n') ? 2 : 1;
    } else if (c == u'\t') {
      token.tab = true;
      token.length = 1;
    } else {
      const bool blank = IsBlank(c);
      int64_t j = i + 1;
      while (j < n && text[j] != u'\r' && text[j] != u'\n' && text[j] != u'\t' && IsBlank(text[j]) == blank) ++j;
      token.length = j - i;
    }
    tokens.push_back(token);
    i += token.length;
  }
  return tokens;
}

void LMultilineLayout::MeasureTokens(const std::u16string& text, LTextRunMeasure& measure) {
  tokens = TokenizeText(text);
  float aWidth = 0, aHeight = 0;
  measure.Measure(u"A", 1, &aWidth, &aHeight);
  for (LTextToken& token : tokens) {
    if (token.newline || token.tab) {
      float w = 0;
      measure.Measure(token.tab ? u" " : u"A", 1, &w, &token.height);
      // A tab's width depends on where it falls in the line, so Layout works it out and 0 stands
      // here.
      token.width = token.newline ? newlineWidth : 0;
      continue;
    }
    measure.Measure(text.data() + token.start, token.length, &token.width, &token.height);
    // CharRect marks a missing character by a box of no height, so a real token should not have
    // one.
    if (token.height <= 0) token.height = aHeight;
  }
  // Differs from any width of zero or more, so the next Layout runs even without force.
  laidOutWidth = -1;
}

// Places tokens from left to right and opens a new line where one does not fit. Returns false if
// the width is unchanged and force is not set, in which case the lines stay as they were.
bool LMultilineLayout::Layout(const std::u16string& text, LTextRunMeasure& measure, float width, bool force) {
  if (!force && std::fabs(width - laidOutWidth) <= 1.1920929e-7f) return false;
  laidOutWidth = width;
  float spaceHeight = 0;
  measure.Measure(u" ", 1, &spaceWidth, &spaceHeight);
  // The fallback of 1 keeps tabWidth above zero, as std::fmod needs a divisor other than zero.
  const float s = spaceWidth > 0 ? spaceWidth : 1, tabWidth = 5 * s;
  const float L = leftMargin;
  lines.clear();
  auto open = [&](float top, int64_t start) {
    LWrappedLine line;
    line.box = {L, top, L, top};
    line.start = start;
    lines.push_back(line);
  };
  auto add = [&](const LWrappedPiece& piece) {
    LWrappedLine& line = lines.back();
    Extend(line.box, piece.box, line.pieces.empty());
    line.pieces.push_back(piece);
    line.length += piece.length;
  };
  auto right = [&]() { return lines.back().pieces.empty() ? L : lines.back().box.right; };
  // There is a line even for empty text, which gives the caret a place.
  open(topMargin, 0);
  for (const LTextToken& token : tokens) {
    const float top = lines.back().box.top;
    const float t = right();
    if (token.newline) {
      add({token.start, token.length, {t, top, t + token.width, top + token.height}, true, false});
      // Opened even if the break is the last token, so text that ends in a break has an empty line
      // below for the caret.
      open(lines.back().box.bottom, token.start + token.length);
      continue;
    }
    if (token.tab) {
      // Stops lie every tabWidth from the left margin. With a blank of 4, stops 20 apart and a
      // margin of 10, a tab at 37 ends at 50. At 47 the gap of 3 is less than a blank, so it goes
      // on to 70.
      float stop = t + tabWidth - std::fmod(t + tabWidth - L, tabWidth);
      if (stop - t < s) stop += tabWidth;
      add({token.start, 1, {t, top, std::min(width, stop), top + token.height}, false, true});
      continue;
    }
    if (t + token.width <= width) {
      add({token.start, token.length, {t, top, t + token.width, top + token.height}, false, false});
      continue;
    }
    // With width 100 and margin 10, a token 60 wide at 70 moves down whole, as it fits in 90. One
    // 95 wide would not fit there either, so it is split from the current place.
    if (!lines.back().pieces.empty() && token.width < width - L) {
      open(lines.back().box.bottom, token.start);
      add({token.start, token.length, {L, lines.back().box.top, L + token.width, lines.back().box.top + token.height},
           false, false});
      continue;
    }
    // Split by characters: close what fits at the width, go on below.
    int64_t pos = token.start;
    const int64_t end = token.start + token.length;
    while (pos < end) {
      const float lineTop = lines.back().box.top, at = right();
      int64_t next = pos;
      while (next < end) {
        const int64_t after = next + CharUnits(text, next);
        // Measures the run from pos as a whole instead of adding up single characters, so the sum
        // matches the run as it is drawn.
        if (at + RunWidth(measure, text, pos, after - pos) > width) break;
        next = after;
      }
      // The rest fits, so the line stays open and the next token goes on behind it.
      if (next == end) {
        add({pos, end - pos, {at, lineTop, at + RunWidth(measure, text, pos, end - pos), lineTop + token.height}, false,
             false});
        break;
      }
      // Not one character fits. A line with pieces is closed and the character tried again below;
      // an empty line must take it anyway, or the loop would not end.
      if (next == pos) {
        if (!lines.back().pieces.empty()) {
          open(lines.back().box.bottom, pos);
          continue;
        }
        next = pos + CharUnits(text, pos);  // at least one character a line
      }
      // The box reaches to the full width, beyond the last character, and std::max keeps it from
      // turning negative if the line is already wider.
      add({pos, next - pos, {at, lineTop, std::max(width, at), lineTop + token.height}, false, false});
      open(lines.back().box.bottom, next);
      pos = next;
    }
  }
  bool first = true;
  for (const LWrappedLine& line : lines) {
    Extend(bounds, line.box, first);
    first = false;
  }
  return true;
}

// Takes the last line that starts at or before the position, so a position where two lines meet
// belongs to the lower one. Without lines it gives 0, so callers must check for that before
// indexing.
int32_t LMultilineLayout::LineOf(int64_t position) const {
  int32_t found = 0;
  for (int32_t i = 0; i < static_cast<int32_t>(lines.size()); ++i)
    if (lines[i].start <= position) found = i;
  return found;
}

// A y on the edge shared by two lines gives the upper one, and one below the text gives the last.
// Only an empty layout gives -1.
int32_t LMultilineLayout::LineAtY(float y) const {
  if (lines.empty()) return -1;
  if (y < lines.front().box.top) return 0;
  for (int32_t i = 0; i < static_cast<int32_t>(lines.size()); ++i)
    if (y >= lines[i].box.top && y <= lines[i].box.bottom) return i;
  return static_cast<int32_t>(lines.size()) - 1;
}

// A position at or behind the end gives the last token, which lets a word step back from the end
// of the text. Without tokens the result is -1.
int32_t LMultilineLayout::TokenAt(int64_t position) const {
  for (int32_t i = 0; i < static_cast<int32_t>(tokens.size()); ++i)
    if (position >= tokens[i].start && position < tokens[i].start + tokens[i].length) return i;
  return static_cast<int32_t>(tokens.size()) - 1;
}

// Measures from the piece's start up to the position and past its character. A position that no
// piece holds, such as the end of the text, gives a box without height at the line's right end,
// which CaretRect tests for.
LFloatRect LMultilineLayout::CharRect(const std::u16string& text, LTextRunMeasure& measure, int64_t position) const {
  if (lines.empty()) return {};
  const LWrappedLine& line = lines[LineOf(position)];
  for (const LWrappedPiece& piece : line.pieces) {
    if (position < piece.start || position >= piece.start + piece.length) continue;
    if (piece.tab || piece.newline) {
      LFloatRect box = piece.box;
      if (piece.newline) box.right = box.left + newlineWidth;
      return box;
    }
    const float left = piece.box.left + RunWidth(measure, text, piece.start, position - piece.start);
    const float right = piece.box.left + RunWidth(measure, text, piece.start, position + CharUnits(text, position) - piece.start);
    return {left, piece.box.top, right, piece.box.bottom};
  }
  return {line.box.right, line.box.top, line.box.right, line.box.top};
}

LFloatRect LMultilineLayout::CaretRect(const std::u16string& text, LTextRunMeasure& measure, int64_t position) const {
  if (lines.empty()) return {};
  const LWrappedLine& line = lines[LineOf(position)];
  // An empty line has a box without height, so the caret borrows the height of an "A".
  if (line.pieces.empty()) {
    float w = 0, h = 0;
    measure.Measure(u"A", 1, &w, &h);
    return {std::round(line.box.left), std::round(line.box.top), std::round(line.box.left) + 1,
            std::round(line.box.top + h)};
  }
  LFloatRect box = CharRect(text, measure, position);
  if (box.bottom - box.top > 0)
    return {std::round(box.left), std::round(box.top), std::round(box.left) + 1, std::round(box.bottom)};
  // Behind the last character the caret stands at that character's right edge. For "ab" and
  // position 2 this is the right edge of "b". The lower bound keeps the lookup on the same line.
  box = CharRect(text, measure, std::max<int64_t>(position - 1, line.start));
  return {std::round(box.right), std::round(box.top), std::round(box.right) + 1, std::round(box.bottom)};
}

// Finds the position on the line whose character edge is nearest to x. A line index out of range
// gives 0.
int64_t LMultilineLayout::HitTestLine(const std::u16string& text, LTextRunMeasure& measure, int32_t lineIndex,
                                      float x) const {
  if (lineIndex < 0 || lineIndex >= static_cast<int32_t>(lines.size())) return 0;
  const LWrappedLine& line = lines[lineIndex];
  if (line.pieces.empty()) return line.start;
  if (x <= line.pieces.front().box.left) return line.pieces.front().start;
  for (const LWrappedPiece& piece : line.pieces) {
    if (x < piece.box.left || x > piece.box.right) continue;
    // A click on the break stays before it, so the caret does not jump to the next line.
    if (piece.newline) return piece.start;
    if (x >= piece.box.right) return piece.start + piece.length;
    if (piece.tab) return x < (piece.box.left + piece.box.right) / 2 ? piece.start : piece.start + 1;
    int64_t best = piece.start;
    float previous = piece.box.left;
    for (int64_t pos = piece.start; pos < piece.start + piece.length;) {
      const int64_t next = pos + CharUnits(text, pos);
      const float edge = piece.box.left + RunWidth(measure, text, piece.start, next - piece.start);
      // Ties go to the left edge. Between edges 10 and 18, x 13 gives the position before the
      // character and 15 the one after.
      if (x < edge) return x - previous <= edge - x ? pos : next;
      previous = edge;
      best = next;
      pos = next;
    }
    // Reached if x lies behind the last character but inside the box, as in split pieces widened
    // to the full width; best is then the piece's end.
    return best;
  }
  const LWrappedPiece& last = line.pieces.back();
  return last.newline ? last.start : last.start + last.length;
}
