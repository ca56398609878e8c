// WebVTT reading and writing.
#include "text/subtitles/VttFile.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <unordered_map>

#include "base/containers/CheckedAlloc.h"
#include "project/subtitles/SubtitleClip.h"
#include "project/subtitles/SubtitleTrack.h"
#include "text/subtitles/SubtitleCueStyle.h"
#include "text/subtitles/SubtitleText.h"

namespace {

constexpr size_t kMaxBlockChars = 259;
// Colours here hold red in the low byte, then green, then blue. White also serves for cue
// identifiers that no style block names.
constexpr int32_t kWhite = 0xFFFFFF;

// Fields of 1 to 9 digits separated as the pattern asks; false unless all
// of them are there.
bool ReadFields(std::u16string_view text, const char16_t* separators, int count, int64_t* f, size_t* used) {
  size_t pos = 0;
  while (pos < text.size() && (text[pos] == u' ' || text[pos] == u'\t')) ++pos;
  for (int k = 0; k < count; ++k) {
    // On failure f may be partly filled and used is not set; text behind the last field is not
    // looked at.
    if (!ReadDigitField(text, &pos, &f[k])) return false;
    if (k + 1 < count) {
      if (pos >= text.size() || text[pos] != separators[k]) return false;
      ++pos;
    }
  }
  *used = pos;
  return true;
}

// A blank line ends the block, with CR LF or LF line ends; one scan, so
// many blocks cost time in proportion to the text.
size_t FindBlockEnd(std::u16string_view text, size_t from, size_t* after) {
  // For CR LF ends the match is seen from its middle: in "a}\r\n\r\nb" it is found at index 3, the
  // block ends at 2 and reading goes on at 6.
  for (size_t i = from; i + 1 < text.size(); ++i) {
    if (text[i] != u'\n') continue;
    if (text[i + 1] == u'\n') {
      *after = i + 2;
      return i;
    }
    if (i > from && text[i - 1] == u'\r' && i + 2 < text.size() && text[i + 1] == u'\r' && text[i + 2] == u'\n') {
      *after = i + 3;
      return i - 1;
    }
  }
  return std::u16string_view::npos;
}

int32_t ParseHexPair(std::u16string_view s) {
  int32_t v = 0;
  for (char16_t c : s) {
    int d;
    if (c >= u'0' && c <= u'9')
      d = c - u'0';
    else if (c >= u'a' && c <= u'f')
      d = c - u'a' + 10;
    else if (c >= u'A' && c <= u'F')
      d = c - u'A' + 10;
    else
      return -1;
    v = v * 16 + d;
  }
  return v;
}

// The colour of a style block: "#rrggbb" or "rgb(r, g, b)" after "color".
int32_t ReadBlockColour(std::u16string_view block) {
  int32_t red = 255, green = 255, blue = 255;
  const size_t at = block.find(u"color");
  if (at != std::u16string_view::npos) {
    std::u16string_view rest = block.substr(std::min(block.size(), at + 5));
    size_t i = 0;
    while (i < rest.size() && (rest[i] == u':' || rest[i] <= 0x20)) ++i;
    rest = rest.substr(i);
    if (!rest.empty() && rest[0] == u'#') {
      std::u16string_view hex = rest.substr(1);
      const size_t semi = hex.find(u';');
      if (semi != std::u16string_view::npos) hex = hex.substr(0, semi);
      // Exactly six characters must stand before the semicolon and all three pairs must be valid,
      // or the colour stays white as a whole. "#FF8000;" gives 255, 128, 0, packed as 0x0080FF.
      if (hex.size() == 6) {
        const int32_t r = ParseHexPair(hex.substr(0, 2)), g = ParseHexPair(hex.substr(2, 2)),
                      b = ParseHexPair(hex.substr(4, 2));
        if (r >= 0 && g >= 0 && b >= 0) red = r, green = g, blue = b;
      }
    } else if (rest.substr(0, 4) == u"rgb(") {
      int64_t values[3] = {255, 255, 255};
      size_t pos = 4;
      for (int k = 0; k < 3; ++k) {
        while (pos < rest.size() && !IsDigit16(rest[pos]) && rest[pos] != u')') ++pos;
        int64_t v = 0;
        // The skip above stops at the closing bracket, so a missing number keeps 255: "rgb(10,
        // 20)" gives 10, 20, 255. Larger numbers are cut to their low byte below, so 300 becomes
        // 44.
        if (ReadDigitField(rest, &pos, &v)) values[k] = v;
      }
      red = static_cast<int32_t>(values[0] & 0xFF);
      green = static_cast<int32_t>(values[1] & 0xFF);
      blue = static_cast<int32_t>(values[2] & 0xFF);
    }
  }
  return red | green << 8 | blue << 16;
}

// Removes the tags, applying <b>, <i>, <u> and their closings (case
// matters); an unclosed "<" drops the rest.
std::u16string StripVttTags(std::u16string_view text, LTextStyle* style) {
  std::u16string out;
  out.reserve(text.size());
  std::u16string tag;
  for (size_t i = 0; i < text.size();) {
    if (text[i] != u'<') {
      out.push_back(text[i++]);
      continue;
    }
    const size_t close = text.find(u'>', i + 1);
    if (close == std::u16string_view::npos) break;
    tag.clear();
    // Blanks are left out, and eight characters are enough: the longest name tested has two, so a
    // longer tag cannot match when cut.
    for (size_t k = i + 1; k < close && tag.size() < 8; ++k)
      if (text[k] > 0x20) tag.push_back(text[k]);
    if (tag == u"b" || tag == u"/b")
      style->TextWeight = 700;
    else if (tag == u"u" || tag == u"/u")
      style->TextUnderline = true;
    else if (tag == u"i" || tag == u"/i")
      style->TextItalic = true;
    i = close + 1;
  }
  return out;
}

// The from text must not be empty, or the search would find the same place forever. The scan goes
// on behind each match in the source, so inserted text is not searched again.
std::u16string ReplaceAll(std::u16string_view text, std::u16string_view from, std::u16string_view to) {
  std::u16string out;
  out.reserve(text.size());
  size_t pos = 0;
  while (true) {
    const size_t at = text.find(from, pos);
    if (at == std::u16string_view::npos) break;
    out.append(text.substr(pos, at - pos)).append(to);
    pos = at + from.size();
  }
  out.append(text.substr(pos));
  return out;
}

// Applies blank-separated name:value items in order; an item without a colon or with another name
// changes nothing.
void ApplySettings(std::u16string_view settings, LSubtitleClip* cue) {
  LTextStyle& s = cue->style;
  bool havePosition = false;
  int64_t position = 0;
  size_t i = 0;
  while (i < settings.size()) {
    while (i < settings.size() && settings[i] <= 0x20) ++i;
    size_t end = i;
    while (end < settings.size() && settings[end] > 0x20) ++end;
    const std::u16string_view item = settings.substr(i, end - i);
    i = end;
    const size_t colon = item.find(u':');
    if (colon == std::u16string_view::npos) continue;
    const std::u16string_view name = item.substr(0, std::min(colon, kMaxBlockChars));
    const std::u16string_view value = item.substr(colon + 1, kMaxBlockChars);
    if (name == u"align") {
      if (value == u"left" || value == u"start")
        s.TextHorizontalAlign = 0;
      else if (value == u"right" || value == u"end")
        s.TextHorizontalAlign = 2;
      else
        s.TextHorizontalAlign = 1;
    } else if (name == u"position") {
      // Kept until all items are read, because "align" may come later and decides how the position
      // turns into a margin.
      havePosition = true;
      position = LeadingInteger(value);
    } else if (name == u"line") {
      int64_t d;
      // A percentage is taken as it stands; a plain line number is reduced to its sign: below 0
      // gives 100, otherwise 0.
      if (value.find(u'%') != std::u16string_view::npos)
        d = LeadingInteger(value);
      else
        d = LeadingInteger(value) < 0 ? 100 : 0;
      // Values outside 0..100 leave alignment and margin untouched. 50 means the middle with no
      // margin, another value a margin with top alignment.
      if (d >= 0 && d <= 100) {
        if (d == 50) {
          s.TextVerticalAlign = 1;
          d = 0;
        } else {
          s.TextVerticalAlign = 0;
        }
        cue->vmargin = static_cast<int32_t>(d);
        cue->MarkModified();
      }
    }
  }
  if (havePosition) {
    // With right alignment the margin counts from the right edge: "position:80% align:right" gives
    // 20, the reverse of what BuildVttText writes.
    if (position >= 0 && position <= 100 && s.TextHorizontalAlign == 2) position = 100 - position;
    cue->hmargin = static_cast<int32_t>(std::clamp<int64_t>(position, -1000000, 1000000));
    cue->MarkModified();
  }
}

void AppendAscii(std::u16string* out, const char* text) {
  for (; *text; ++text) out->push_back(static_cast<char16_t>(*text));
}

}  // namespace

// Tries the form with hours first, then the short one: "01:02.500" lacks the second colon and is
// read as minutes, seconds and milliseconds, 62500 ms.
bool ParseVttStamp(std::u16string_view text, int64_t* ms, size_t* used) {
  int64_t f[4];
  if (ReadFields(text, u"::.", 4, f, used)) {
    *ms = ((f[0] * 60 + f[1]) * 60 + f[2]) * 1000 + f[3];
    return true;
  }
  if (ReadFields(text, u":.", 3, f, used)) {
    *ms = (f[0] * 60 + f[1]) * 1000 + f[2];
    return true;
  }
  return false;
}

// Walks the lines once. STYLE blocks fill a colour table or set the document colour; a line with
// two stamps starts a cue, whose text runs to the next empty line. Colours are looked up while a
// cue is read, so a style block counts only for the cues after it. False is returned only when
// "WEBVTT" is missing; a cue that cannot be used is left out and the load goes on.
bool ReadVttText(LSubtitleTrack* track, std::u16string_view text, const LTextStyle& base, int32_t* count) {
  if (count) *count = 0;
  if (text.substr(0, 6) != u"WEBVTT") return false;
  LSubtitleLines lines(text);
  std::u16string_view line, previous;
  lines.Next(&line);  // the rest of the header line
  std::unordered_map<std::u16string, int32_t> colours;
  int32_t documentColour = kWhite;
  int32_t added = 0;
  std::u16string cueText;
  // Every WebVTT cue starts from this look whatever the settings say.
  LTextStyle vttStyle = base;
  vttStyle.TextHorizontalAlign = 1;
  vttStyle.TextVerticalAlign = 2;
  vttStyle.TextBorder = true;
  vttStyle.TextBorderColor = 0;
  vttStyle.TextBorderScale = 0.05f;
  vttStyle.TextHeightPercent = 14;
  vttStyle.TextColor = kWhite;
  const LSubtitleClip prototype(vttStyle);
  while (!lines.AtEnd() && added < kMaxSubtitleCues) {
    // Taken before previous moves on: when the line read next turns out to hold stamps, the line
    // above it is the key into colours, such as "i1".
    const std::u16string_view identifier = previous;
    if (!lines.Next(&line)) break;
    previous = line;
    if (line.substr(0, 5) == u"STYLE") {
      // Without an empty line FindBlockEnd leaves this value alone, so the block and the reading
      // run to the end of the text.
      size_t after = text.size();
      const size_t blockStart = lines.Position();
      const size_t end = FindBlockEnd(text, blockStart, &after);
      const size_t blockEnd = end == std::u16string_view::npos ? text.size() : end;
      const std::u16string_view block = text.substr(blockStart, std::min(blockEnd - blockStart, kMaxBlockChars));
      lines.SetPosition(after);
      std::u16string id;
      const size_t open = block.find(u"(#");
      if (open != std::u16string_view::npos) {
        const size_t close = block.find(u')', open + 2);
        id = std::u16string(block.substr(open + 2, (close == std::u16string_view::npos ? block.size() : close) - open - 2));
      }
      const int32_t colour = ReadBlockColour(block);
      if (!id.empty())
        colours[id] = colour;
      else
        documentColour = colour;
      continue;
    }
    if (line.substr(0, 4) == u"NOTE") {
      std::u16string_view skipped;
      lines.Next(&skipped);
      continue;
    }
    const size_t arrow = line.find(u"--> ");
    const std::u16string_view startStamp = arrow == std::u16string_view::npos ? line : line.substr(0, arrow);
    const std::u16string_view endPart =
        arrow == std::u16string_view::npos ? std::u16string_view() : line.substr(arrow + 4);
    int64_t start = 0, end = 0;
    size_t used = 0, endUsed = 0;
    // A line without an arrow has an empty end part, which cannot parse, so identifier lines are
    // passed over here and remembered in previous.
    if (!ParseVttStamp(startStamp, &start, &used) || !ParseVttStamp(endPart, &end, &endUsed)) continue;

    // The cue is made once and handed to the track when it is sound.
    std::unique_ptr<LSubtitleClip> made(NewCueFrom(prototype, vttStyle));
    cueText.clear();
    bool first = true;
    while (lines.Next(&line) && !line.empty()) {
      if (!first) cueText.append(u"\r\n");
      cueText.append(line);
      first = false;
    }
    // Tested only after the text lines were read, so the lines of a cue that could not be
    // allocated are not taken for something else.
    if (!made) continue;
    LSubtitleClip& cue = *made;
    cue.MarkModified();
    LTextStyle& s = cue.style;
    ApplySettings(endPart.substr(endUsed), &cue);
    // Tags go before the entities are turned back, so "&lt;b&gt;" ends as a visible "<b>". "&amp;"
    // comes last: "&amp;lt;" becomes "&lt;" and is not turned a second time.
    std::u16string plain = StripVttTags(cueText, &s);
    plain = ReplaceAll(plain, u"&lt;", u"<");
    plain = ReplaceAll(plain, u"&gt;", u">");
    plain = ReplaceAll(plain, u"&amp;", u"&");
    if (!identifier.empty()) {
      const auto found = colours.find(std::u16string(identifier));
      s.TextColor = found == colours.end() ? kWhite : found->second;
    } else {
      s.TextColor = documentColour;
    }
    const int64_t length = CueLengthFromStamps(&start, end);
    if (length <= 0) continue;
    cue.offset = start;
    cue.length = cue.out = length;
    cue.SetText(plain.c_str());
    ClampSubtitleCue(&cue);
    track->PushClip(made.release());
    ++added;
  }
  if (count) *count = added;
  return true;
}

bool ReadVttFile(LSubtitleTrack* track, const char16_t* path, int32_t* count) {
  if (count) *count = 0;
  std::u16string text;
  if (!ReadSubtitleTextFile(path, &text)) return false;
  return ReadVttText(track, text, ReadNewCueStyle(), count);
}

// Fills two texts in step: a cue is numbered by its place in offset order, and its block in styles
// and its entry in out share the identifier made from that number. Both strings are appended to,
// not cleared.
bool BuildVttText(const LSubtitleTrack& track, std::u16string* styles, std::u16string* out) {
  std::unique_ptr<const LSubtitleClip*[]> cues;
  size_t n = 0;
  if (!SortedCueView(track, &cues, &n)) return false;
  char16_t from[64], to[64];
  char narrow[128];
  for (size_t k = 0; k < n; ++k) {
    const LSubtitleClip& cue = *cues[k];
    const LTextStyle& s = cue.style;
    const int number = static_cast<int>(k + 1);
    std::snprintf(narrow, sizeof narrow, "i%d\r\n", number);
    AppendAscii(out, narrow);
    FormatVttTime(cue.offset, from, 64);
    FormatVttTime(CueEnd(cue), to, 64);
    out->append(from).append(u" --> ").append(to);
    const bool left = s.TextHorizontalAlign == 0, right = s.TextHorizontalAlign == 2;
    if (cue.hmargin != 0) {
      // A right-aligned margin is written as seen from the left edge: 20 becomes position:80%,
      // which ApplySettings turns back into 20.
      std::snprintf(narrow, sizeof narrow, " position:%d%%,line-%s", right ? 100 - cue.hmargin : cue.hmargin,
                    left ? "left" : "right");
      AppendAscii(out, narrow);
    }
    if (left) out->append(u" align:left");
    if (right) out->append(u" align:right");
    // Each of these branches must end the timing line itself. Bottom alignment without a margin
    // needs no setting, as the reader starts from it.
    if (cue.vmargin != 0) {
      std::snprintf(narrow, sizeof narrow, " line:%d%%\r\n",
                    s.TextVerticalAlign == 2 ? 100 - cue.vmargin : cue.vmargin);
      AppendAscii(out, narrow);
    } else if (s.TextVerticalAlign == 0) {
      out->append(u" line:0%\r\n");
    } else if (s.TextVerticalAlign == 1) {
      out->append(u" line:50%\r\n");
    } else {
      out->append(u"\r\n");
    }
    // ReadBlockColour needs the semicolon right behind the six digits, and FindBlockEnd needs the
    // empty line. The colour 0x0080FF prints as #FF8000.
    std::snprintf(narrow, sizeof narrow, "STYLE\r\n::cue(#i%d) { color: #%02X%02X%02X;}\r\n\r\n", number,
                  s.TextColor & 0xFF, (s.TextColor >> 8) & 0xFF, (s.TextColor >> 16) & 0xFF);
    AppendAscii(styles, narrow);
    const bool bold = s.TextWeight > 699;
    LSubtitleLines lines(std::u16string_view(s.Text.c_str(), s.Text.length));
    std::u16string_view line;
    // Stops at the first empty line, since one inside a cue would end it for a reader.
    while (lines.Next(&line) && !line.empty()) {
      if (bold) out->append(u"<b>");
      if (s.TextItalic) out->append(u"<i>");
      if (s.TextUnderline) out->append(u"<u>");
      // Escaping one character at a time keeps the "&" of an entity written here from being
      // escaped again: "a<b" gives "a&lt;b".
      for (char16_t c : line) {
        if (c == u'&')
          out->append(u"&amp;");
        else if (c == u'<')
          out->append(u"&lt;");
        else if (c == u'>')
          out->append(u"&gt;");
        else
          out->push_back(c);
      }
      if (s.TextUnderline) out->append(u"</u>");
      if (s.TextItalic) out->append(u"</i>");
      if (bold) out->append(u"</b>");
      out->append(u"\r\n");
    }
    out->append(u"\r\n");
  }
  return true;
}

// Both texts are built before the first write, so a failed build writes nothing. The styles go
// ahead of the cues because ReadVttText uses only colours it has already met.
bool WriteVttFile(const LSubtitleTrack& track, LFileHandle file) {
  std::u16string styles, cues;
  if (!BuildVttText(track, &styles, &cues)) return false;
  // Every part must reach the file, not only the cues.
  return WriteWholeText(file, "WEBVTT\r\n\r\n") && WriteWholeText(file, SubtitleTextToUtf8(styles)) &&
         WriteWholeText(file, "\r\n") && WriteWholeText(file, SubtitleTextToUtf8(cues));
}
