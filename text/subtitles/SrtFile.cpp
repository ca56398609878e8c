// SubRip reading and writing.
#include "text/subtitles/SrtFile.h"

#include <algorithm>
#include <cstdio>

#include "base/containers/CheckedAlloc.h"
#include "project/subtitles/SubtitleClip.h"
#include "project/subtitles/SubtitleTrack.h"
#include "text/subtitles/SubtitleCueStyle.h"
#include "text/subtitles/SubtitleMarkup.h"
#include "text/subtitles/SubtitleText.h"

namespace {

// Bounds the scan for one stamp; a longer run of characters is cut here before it is parsed.
constexpr size_t kMaxStampChars = 259;

// "h:m:s,f" with every field 1 to 9 digits; the fraction counts
// milliseconds whatever its number of digits. 0 when it does not match.
int64_t ParseSrtStamp(std::u16string_view stamp) {
  // "00:01:02,500" gives 60000 + 2000 + 500 = 62500, while a fraction of ",5" counts as 5 ms, not
  // 500. Text after the fourth field is ignored.
  size_t pos = 0;
  int64_t f[4];
  for (int k = 0; k < 4; ++k) {
    if (!ReadDigitField(stamp, &pos, &f[k])) return 0;
    if (k < 3) {
      const char16_t want = k < 2 ? u':' : u',';
      if (pos >= stamp.size() || stamp[pos] != want) return 0;
      ++pos;
    }
  }
  return f[0] * 3600000 + f[1] * 60000 + f[2] * 1000 + f[3];
}

// Does not look for the arrow itself: the first stamp ends at a blank or hyphen and the second
// starts at the next digit, so "00:00:01,000-->00:00:02,000" splits without blanks. An unreadable
// stamp becomes 0 instead of stopping the read.
void ReadTiming(std::u16string_view line, int64_t* start, int64_t* end) {
  size_t i = 0;
  while (i < line.size() && i < kMaxStampChars && line[i] != u' ' && line[i] != u'-') ++i;
  *start = ParseSrtStamp(line.substr(0, i));
  while (i < line.size() && !IsDigit16(line[i])) ++i;
  size_t j = i;
  while (j < line.size() && j - i < kMaxStampChars && line[j] != u' ' && line[j] != u'\t') ++j;
  *end = ParseSrtStamp(line.substr(i, j - i));
}

void AppendAscii(std::u16string* out, const char* text) {
  for (; *text; ++text) out->push_back(static_cast<char16_t>(*text));
}

}  // namespace

int32_t ReadSrtText(LSubtitleTrack* track, std::u16string_view text, const LTextStyle& base) {
  LSubtitleLines lines(text);
  int32_t count = 0;
  // Every SubRip cue has this look whatever the settings say.
  LTextStyle srtStyle = base;
  // Centred at the bottom, the pair that SsaAlignment in the SSA writer turns into alignment 2.
  srtStyle.TextHorizontalAlign = 1;
  srtStyle.TextVerticalAlign = 2;
  srtStyle.TextBorder = true;
  srtStyle.TextBorderColor = 0;
  srtStyle.TextBorderScale = 0.05f;
  srtStyle.TextHeightPercent = 14;
  const LSubtitleClip prototype(srtStyle);
  std::u16string_view line;
  std::u16string cueText;
  while (!lines.AtEnd() && count < kMaxSubtitleCues) {
    // The cue number: the rest of the line from its first digit.
    size_t pos = lines.Position();
    while (pos < text.size() && !IsDigit16(text[pos])) ++pos;
    // No digit is left, so only blank or stray text remains and the read ends normally.
    if (pos >= text.size()) break;
    lines.SetPosition(pos);
    if (!lines.Next(&line)) break;
    // Only this line is given up; the search for a cue number resumes on the next one.
    if (LeadingInteger(line) < 1) continue;

    int64_t start = 0, end = 0;
    if (lines.Next(&line)) ReadTiming(line, &start, &end);
    cueText.clear();
    bool first = true;
    // The text runs to the first empty line or the end of the input. Breaks go between lines, so
    // none trails the last.
    while (lines.Next(&line) && !line.empty()) {
      if (!first) cueText.append(u"\r\n");
      cueText.append(line);
      first = false;
    }
    // Checked after the text lines are consumed, so a rejected cue leaves the reader at the next
    // block.
    const int64_t length = CueLengthFromStamps(&start, end);
    if (length <= 0) continue;  // nothing to show
    // The cue is made once, with its markup already applied to its style:
    // the same as a template copied after the markup, at half the cost.
    LTextStyle style = srtStyle;
    const std::u16string plain = ApplySubtitleMarkup(cueText, &style);
    LSubtitleClip* cue = NewCueFrom(prototype, style);
    if (!cue) continue;
    cue->MarkModified();
    cue->length = cue->out = length;
    cue->offset = start;
    cue->SetText(plain.c_str());
    // Clamping follows the last field set, so the track receives the clamped cue.
    ClampSubtitleCue(cue);
    track->PushClip(cue);
    ++count;
  }
  return count;
}

bool ReadSrtFile(LSubtitleTrack* track, const char16_t* path, int32_t* count) {
  std::u16string text;
  if (!ReadSubtitleTextFile(path, &text)) return false;
  // On a failed read the function has already returned, leaving *count untouched.
  const int32_t added = ReadSrtText(track, text, ReadNewCueStyle());
  if (count) *count = added;
  return true;
}

bool BuildSrtText(const LSubtitleTrack& track, std::u16string* out) {
  out->clear();
  std::unique_ptr<const LSubtitleClip*[]> cues;
  size_t n = 0;
  if (!SortedCueView(track, &cues, &n)) return false;
  char16_t from[64], to[64];
  char narrow[64];
  for (size_t k = 0; k < n; ++k) {
    const LSubtitleClip& cue = *cues[k];
    // Numbers follow the sorted order, not the track's: 001, 002, and simply 1000 once three
    // digits are exceeded.
    std::snprintf(narrow, sizeof narrow, "%03d\r\n", static_cast<int>(k + 1));
    AppendAscii(out, narrow);
    FormatSrtTime(cue.offset, from, 64);
    FormatSrtTime(CueEnd(cue), to, 64);
    out->append(from);
    out->append(u" --> ");
    out->append(to);
    out->append(u"\r\n");
    const LTextStyle& s = cue.style;
    char colour[16];
    // TextColor holds red in its low byte, so 0x0000FF is written as "#FF0000".
    std::snprintf(colour, sizeof colour, "#%02X%02X%02X", s.TextColor & 0xFF, (s.TextColor >> 8) & 0xFF,
                  (s.TextColor >> 16) & 0xFF);
    const bool bold = s.TextWeight >= 700;
    LSubtitleLines lines(std::u16string_view(s.Text.c_str(), s.Text.length));
    std::u16string_view line;
    // An empty line ends a cue in this format, so writing stops at the first one in the text.
    while (lines.Next(&line) && !line.empty()) {
      // Tags open and close on every line, in mirrored order, so each line is complete by itself.
      if (bold) out->append(u"<b>");
      if (s.TextItalic) out->append(u"<i>");
      if (s.TextUnderline) out->append(u"<u>");
      out->append(u"<font color='");
      AppendAscii(out, colour);
      out->append(u"'>");
      out->append(line);
      out->append(u"</font>");
      if (s.TextUnderline) out->append(u"</u>");
      if (s.TextItalic) out->append(u"</i>");
      if (bold) out->append(u"</b>");
      out->append(u"\r\n");
    }
    // The blank line that ends the cue, written even when the cue has no text.
    out->append(u"\r\n");
  }
  return true;
}

bool WriteSrtFile(const LSubtitleTrack& track, LFileHandle file) {
  std::u16string text;
  // The whole text is built first, so a failure here writes nothing to the file.
  if (!BuildSrtText(track, &text)) return false;
  return WriteWholeText(file, SubtitleTextToUtf8(text));
}
