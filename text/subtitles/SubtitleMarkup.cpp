// SubRip cue markup, in one pass over the text.
#include "text/subtitles/SubtitleMarkup.h"

#include <cstdint>
#include <vector>

#include "base/containers/CheckedAlloc.h"
#include "project/subtitles/SubtitleClip.h"
#include "project/subtitles/SubtitleTrack.h"

namespace {

char16_t Lower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

bool EqualsNoCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

// Accepts any character: one that is no hex digit gives its distance from '0', and the caller
// masks the sum to a byte.
int PlaceValue(char16_t c) {
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return static_cast<int>(c) - u'0';
}

// A candidate tag grown one ">" at a time: its text without blanks and
// where "font" and "color='#" first occur, searched only in what was added.
class LTagCandidate {
 public:
  void Add(std::u16string_view chars) {
    for (char16_t c : chars)
      if (c > 0x20) text_.push_back(c);
    Find(u"font", &font_);
    Find(u"color='#", &colour_);
    searched_ = text_.size();
  }
  const std::u16string& Text() const { return text_; }
  bool HasFont() const { return font_ != std::u16string::npos; }
  bool IsFontColour() const { return font_ != std::u16string::npos && colour_ != std::u16string::npos; }
  void Clear() {
    text_.clear();
    font_ = colour_ = std::u16string::npos;
    searched_ = 0;
  }

 private:
  void Find(std::u16string_view what, size_t* at) {
    if (*at != std::u16string::npos) return;
    // Starts far enough back to catch a word that straddles the old end: with 10 characters
    // searched and "font" of 4, the search resumes at 7.
    const size_t from = searched_ >= what.size() ? searched_ - what.size() + 1 : 0;
    *at = text_.find(what, from);
  }
  std::u16string text_;
  size_t font_ = std::u16string::npos, colour_ = std::u16string::npos;
  size_t searched_ = 0;
};

// Applies a recognised tag; false for any other tag text.
bool ApplyTag(const LTagCandidate& tag, LTextStyle* style) {
  const std::u16string& t = tag.Text();
  if (t.size() <= 5) {
    if (EqualsNoCase(t, u"b") || EqualsNoCase(t, u"/b")) {
      style->TextWeight = 700;
      return true;
    }
    if (EqualsNoCase(t, u"u") || EqualsNoCase(t, u"/u")) {
      style->TextUnderline = true;
      return true;
    }
    if (EqualsNoCase(t, u"i") || EqualsNoCase(t, u"/i")) {
      style->TextItalic = true;
      return true;
    }
    if (EqualsNoCase(t, u"/font")) return true;
  }
  if (tag.IsFontColour()) {
    int32_t colour;
    // A font tag whose colour cannot be read still counts as applied: it leaves the text and the
    // style keeps its colour.
    if (ReadFontTagColour(t, &colour)) style->TextColor = colour;
    return true;
  }
  return false;
}

}  // namespace

bool ReadFontTagColour(std::u16string_view tag, int32_t* colour) {
  const size_t hash = tag.find(u'#');
  if (hash == std::u16string_view::npos) return false;
  std::u16string_view part = tag.substr(hash + 1);
  const size_t quote = part.find(u'\'');
  if (quote != std::u16string_view::npos) part = part.substr(0, quote);
  if (part.size() != 6) return false;
  char16_t places[6];
  int filled = 0;
  for (char16_t c : part) {
    // An x restarts the digits, so the "0x" of a six-character "0xFF80" is dropped; FF80 is padded
    // with zeros to red 255, green 128, blue 0.
    if (c == u'x' || c == u'X') {
      filled = 0;
      continue;
    }
    places[filled++] = c;
  }
  for (; filled < 6; ++filled) places[filled] = u'0';
  // Red goes into the lowest byte of the result: "FF8000" becomes 0x0080FF.
  const int red = (PlaceValue(places[0]) * 16 + PlaceValue(places[1])) & 0xFF;
  const int green = (PlaceValue(places[2]) * 16 + PlaceValue(places[3])) & 0xFF;
  const int blue = (PlaceValue(places[4]) * 16 + PlaceValue(places[5])) & 0xFF;
  *colour = red | green << 8 | blue << 16;
  return true;
}

// Copies the text and tries each "<" as the start of a tag: "a<b>c" gives "ac" and weight 700. The
// candidate first reaches to the nearest ">"; one that holds "font" may grow to later ones.
std::u16string ApplySubtitleMarkup(std::u16string_view text, LTextStyle* style) {
  const size_t n = text.size();
  // Where the next ">" at or after each position stands, found once.
  std::vector<uint32_t> nextClose(n + 1, static_cast<uint32_t>(n));
  // Runs backwards so that each entry can reuse the one after it. The extra entry at n holds n,
  // meaning no ">" follows, and keeps the lookup at i + 1 valid for a "<" in last place.
  for (size_t i = n; i-- > 0;) nextClose[i] = text[i] == u'>' ? static_cast<uint32_t>(i) : nextClose[i + 1];
  std::u16string out;
  out.reserve(n);
  LTagCandidate tag;
  size_t i = 0;
  while (i < n) {
    const char16_t c = text[i];
    if (c != u'<') {
      out.push_back(c);
      ++i;
      continue;
    }
    size_t close = nextClose[i + 1];
    if (close >= n) break;  // no ">" after it: the rest is dropped
    bool applied = false;
    tag.Clear();
    if (close - i - 1 <= kMaxSubtitleTagChars) tag.Add(text.substr(i + 1, close - i - 1));
    while (close - i - 1 <= kMaxSubtitleTagChars) {
      if (ApplyTag(tag, style)) {
        applied = true;
        break;
      }
      // Only a font tag can match once a ">" is inside the candidate, so a
      // candidate without "font" is not grown.
      if (!tag.HasFont()) break;
      const size_t further = close + 1 < n ? nextClose[close + 1] : n;
      if (further >= n || further - i - 1 > kMaxSubtitleTagChars) break;
      // The added piece begins with the ">" that ended the candidate so far, so that character
      // becomes part of the tag text.
      tag.Add(text.substr(close, further - close));
      close = further;
    }
    if (applied) {
      i = close + 1;
    } else {
      // Only the "<" is copied; the scan resumes right behind it, so a tag that starts inside the
      // rejected text is still found.
      out.push_back(u'<');
      ++i;
    }
  }
  return out;
}

// Works on the template itself: its style and text stay changed after the call, also when the copy
// fails, so a caller that wants the next cue to start plain must restore the style.
bool AddMarkedUpCue(LSubtitleTrack* track, LSubtitleClip* cueTemplate, std::u16string_view text) {
  const std::u16string plain = ApplySubtitleMarkup(text, &cueTemplate->style);
  cueTemplate->SetText(plain.c_str());
  auto* copy = CheckedNew<LSubtitleClip>(*cueTemplate);
  if (!copy) return false;
  track->PushClip(copy);
  return true;
}
