// SubStation Alpha v4.00 reading and building.
#include "text/subtitles/SsaFile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <unordered_map>
#include <vector>

#include "base/containers/CheckedAlloc.h"
#include "project/subtitles/SubtitleClip.h"
#include "project/subtitles/SubtitleTrack.h"
#include "text/subtitles/SubtitleText.h"

namespace {

// Longest piece of a field that is used; the reader still moves on to the next comma.
constexpr size_t kMaxFieldChars = 259;
// Script sizes beyond these are damage, not scripts.
constexpr int64_t kMaxFontSize = 100000;
constexpr int64_t kMaxPlayRes = 100000;

struct LSsaStyle {
  LTextStyle style;
  int32_t hmargin = 5;
  int32_t vmargin = 5;
};

// a × b ÷ c in 64 bits, rounded half away from zero; -1 for c = 0.
int64_t MulDiv64(int64_t a, int64_t b, int64_t c) {
  // Adding half the divisor to the magnitude before dividing does the rounding: 5 × 1 ÷ 2 is (5 +
  // 1) / 2 = 3, and -5 gives -3. The product is formed first, so a × b must itself fit in 64 bits.
  if (c == 0) return -1;
  const int64_t p = a * b;
  const bool negative = (p < 0) != (c < 0);
  const int64_t ap = p < 0 ? -p : p, ac = c < 0 ? -c : c;
  const int64_t q = (ap + ac / 2) / ac;
  return negative ? -q : q;
}

// Folds ASCII letters only, whatever the locale; other characters compare as they are.
char16_t Lower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

bool StartsNoCase(std::u16string_view line, std::u16string_view prefix) {
  if (line.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (Lower(line[i]) != Lower(prefix[i])) return false;
  return true;
}

// Digits only (1 to 9 of them) after the blanks up to U+0020.
bool ReadPlayRes(std::u16string_view line, std::u16string_view key, int64_t* value) {
  const size_t at = line.find(key);
  if (at == std::u16string_view::npos) return false;
  std::u16string_view rest = line.substr(at + key.size());
  size_t i = 0;
  while (i < rest.size() && rest[i] <= 0x20) ++i;
  // Everything left on the line has to be digits: "PlayResY: 720" reads as 720, but a trailing
  // blank or unit makes it fail. On these failures *value is not written, so callers must test the
  // result first.
  rest = rest.substr(i, std::min(kMaxFieldChars, rest.size() - i));
  if (rest.empty() || rest.size() > 9) return false;
  for (char16_t c : rest)
    if (!IsDigit16(c)) return false;
  size_t pos = 0;
  return ReadDigitField(rest, &pos, value);
}

// Comma-separated fields, each cut at 259 characters.
class LFieldReader {
 public:
  // Keeps a view, not a copy, so the line must outlive the reader.
  explicit LFieldReader(std::u16string_view text) : text_(text) {}
  // Empty fields count: "a,,b" gives "a", "" and "b", and an empty text gives one empty field
  // before the reader is done. Callers rely on this to skip columns by calling Next twice.
  bool Next(std::u16string_view* field) {
    if (done_) return false;
    const size_t comma = text_.find(u',', pos_);
    const size_t end = comma == std::u16string_view::npos ? text_.size() : comma;
    *field = text_.substr(pos_, std::min(end - pos_, kMaxFieldChars));
    if (comma == std::u16string_view::npos)
      done_ = true;
    else
      pos_ = comma + 1;
    return true;
  }
  // Everything after the fields read so far, commas included.
  std::u16string_view Rest() const { return done_ ? std::u16string_view() : text_.substr(pos_); }

 private:
  std::u16string_view text_;
  size_t pos_ = 0;
  bool done_ = false;
};

int32_t ReadColour(std::u16string_view field) {
  // Hex digits are taken from index 2, which presumes that the marker opens the field. The mask
  // drops the top byte, so "&H00FFFFFF" becomes 0xFFFFFF; the low byte is red, as in a COLORREF.
  if (field.find(u"&H") != std::u16string_view::npos || field.find(u"&h") != std::u16string_view::npos) {
    uint32_t v = 0;
    for (size_t i = 2; i < field.size(); ++i) {
      const char16_t c = field[i];
      int d;
      if (IsDigit16(c))
        d = c - u'0';
      else if (c >= u'a' && c <= u'f')
        d = c - u'a' + 10;
      else if (c >= u'A' && c <= u'F')
        d = c - u'A' + 10;
      else
        break;
      v = (v << 4) | static_cast<uint32_t>(d);
    }
    return static_cast<int32_t>(v & 0xFFFFFF);
  }
  size_t i = 0;
  while (i < field.size() && field[i] == u' ') ++i;
  int64_t v = 0;
  // Ten digits at most keep the sum well inside 64 bits before it is masked to 24. "65535" becomes
  // 0x00FFFF; a field with no leading digit, such as "-1", gives 0.
  for (int digits = 0; i < field.size() && IsDigit16(field[i]) && digits < 10; ++i, ++digits) v = v * 10 + (field[i] - u'0');
  return static_cast<int32_t>(v & 0xFFFFFF);
}

// A decimal number as C's wcstod reads its leading part; 0 when none.
double LeadingNumber(std::u16string_view field) {
  char narrow[64];
  size_t n = 0;
  // strtod needs a terminated narrow string, so at most 63 characters are copied, ending at the
  // first one outside ASCII.
  for (size_t i = 0; i < field.size() && n + 1 < sizeof narrow; ++i) {
    const char16_t c = field[i];
    if (c > 0x7F) break;
    narrow[n++] = static_cast<char>(c);
  }
  narrow[n] = 0;
  const double v = std::strtod(narrow, nullptr);
  // strtod also accepts "inf" and "nan"; those count as 0 so that they never reach a style's
  // fractions.
  return std::isfinite(v) ? v : 0.0;
}

bool IsAllDigits(std::u16string_view field) {
  // Nine digits is also the limit of ReadDigitField, which reads the value once this check has
  // passed.
  if (field.empty() || field.size() > 9) return false;
  for (char16_t c : field)
    if (!IsDigit16(c)) return false;
  return true;
}

// "%d%c%d%c%d%c%d" with no comma among the separators: hours, minutes,
// seconds, centiseconds. Fields are unsigned, at most 9 digits each.
bool ParseSsaStamp(std::u16string_view field, int64_t* ms) {
  // Any character but a comma separates the fields: "0:01:02.50" gives 60000 + 2000 + 50 × 10 =
  // 62500 ms. A last field of "5" means 5 centiseconds, or 50 ms. *ms is written only when all
  // four fields were read.
  size_t pos = 0;
  int64_t f[4];
  for (int k = 0; k < 4; ++k) {
    while (pos < field.size() && (field[pos] == u' ' || field[pos] == u'\t')) ++pos;
    if (!ReadDigitField(field, &pos, &f[k])) return false;
    if (k < 3) {
      if (pos >= field.size() || field[pos] == u',') return false;
      ++pos;
    }
  }
  *ms = f[0] * 3600000 + f[1] * 60000 + f[2] * 1000 + f[3] * 10;
  return true;
}

// Takes the script line by line and keeps what later lines depend on, so order matters. "[V4
// Styles]" turns on the border fields, the PlayRes lines set the height that font sizes are scaled
// against, and "Style:" lines fill the table that "Dialogue:" lines look names up in. A style read
// before any script height is scaled against 1080, and a cue read before its style gets the
// built-in look.
class LSsaReader {
 public:
  LSsaReader(LSubtitleTrack* track, const LTextStyle& defaults)
      : track_(track), working_(defaults), prototype_(defaults) {
    // The look for every cue whose style name is not in the table, "Default" included: the
    // caller's defaults with a fixed height and face.
    builtIn_.style = defaults;
    builtIn_.style.TextHeightPercent = 5;
    builtIn_.style.SetFace(u"Arial");
  }

  // False for a "!" line.
  bool ReadLine(std::u16string_view line) {
    if (StartsNoCase(line, u";")) return true;
    if (StartsNoCase(line, u"!")) return false;
    if (StartsNoCase(line, u"[V4 Styles]")) {
      v4_ = true;
    } else if (StartsNoCase(line, u"PlayResY:")) {
      int64_t v;
      // Heights below 100 are replaced by 1080 and large ones capped. This overrides a height
      // derived from PlayResX, whichever line comes first.
      if (ReadPlayRes(line, u"PlayResY:", &v)) playResY_ = v < 100 ? 1080 : std::min(v, kMaxPlayRes);
    } else if (StartsNoCase(line, u"PlayResX:")) {
      int64_t v;
      // The width only matters while no height is known; it then gives a height of three quarters,
      // so 640 becomes 640 / 4 × 3 = 480.
      if (ReadPlayRes(line, u"PlayResX:", &v) && v >= 100 && playResY_ == 0) {
        const int64_t y = v == 1280 ? 1204 : v / 4 * 3;
        playResY_ = y < 100 ? 1080 : std::min(y, kMaxPlayRes);
      }
    } else if (StartsNoCase(line, u"Style:")) {
      ReadStyle(line);
    } else if (StartsNoCase(line, u"Dialogue:")) {
      ReadDialogue(line);
    }
    return true;
  }

  // Counts cues added, not lines read; dropped dialogue lines do not use up the limit.
  bool Full() const { return cues_ >= kMaxSubtitleCues; }
  int32_t Cues() const { return cues_; }
  int32_t Styles() const { return static_cast<int32_t>(table_.size()); }

 private:
  // Fields are read strictly in column order, and any early return leaves the table without this
  // style. working_ is not reset between lines, so whatever a line does not set carries over from
  // the one before.
  void ReadStyle(std::u16string_view line) {
    const size_t at = line.find(u"Style: ");
    if (at == std::u16string_view::npos || table_.size() >= static_cast<size_t>(kMaxSsaStyles)) return;
    LFieldReader fields(line.substr(at + 7));
    std::u16string_view f;
    if (!fields.Next(&f)) return;
    // The asterisk is dropped here and in ReadDialogue alike; both must do so for the names to
    // match.
    if (!f.empty() && f[0] == u'*') f.remove_prefix(1);
    std::u16string name(f);
    // Checked before working_ is touched. Keeping "Default" out of the table is what sends cues
    // naming it to builtIn_.
    if (name == u"Default" || table_.count(name)) return;  // the first definition wins
    if (!fields.Next(&f)) return;
    working_.SetFace(std::u16string(f).c_str());
    if (!fields.Next(&f) || !IsAllDigits(f)) return;
    {
      size_t pos = 0;
      int64_t size = 0;
      ReadDigitField(f, &pos, &size);
      // The height is fixed at this moment; a PlayRes line further down does not rescale styles
      // already read.
      working_.TextHeightPercent = SsaHeightFromFontSize(size, playResY_ ? static_cast<int32_t>(playResY_) : 1080);
    }
    if (!fields.Next(&f)) return;
    working_.TextColor = ReadColour(f);
    if (!fields.Next(&f) || !fields.Next(&f)) return;  // SecondaryColour skipped
    working_.TextBorderColor = ReadColour(f);
    if (!fields.Next(&f)) return;
    working_.TextBackColor = ReadColour(f);
    if (!fields.Next(&f)) return;
    // Any nonzero number means bold. The weight is exactly 700 because BuildSsaText writes the
    // bold flag for that value.
    working_.TextWeight = LeadingInteger(f) != 0 ? 700 : 400;
    if (!fields.Next(&f)) return;
    working_.TextItalic = LeadingInteger(f) != 0;
    // At least 1, so the fractions below never divide by zero.
    const double size =
        static_cast<double>(std::max<int64_t>(1, MulDiv64(working_.TextHeightPercent / 2, 1080, 72)));
    // BorderStyle and Outline are expected only after the "[V4 Styles]" line. Without it, the
    // field after Italic is taken as the shadow.
    if (v4_) {
      if (!fields.Next(&f)) return;
      const int64_t b = LeadingInteger(f);
      // Style 3 selects the box behind the text, 1 selects border and shadow, and any other number
      // clears all three.
      working_.TextBackground = b == 3;
      working_.TextBorder = b == 1;
      working_.TextShadow = b == 1;
      if (!fields.Next(&f)) return;
      // Outline and shadow are stored as fractions of the font size. With a height of 8, size is 4
      // × 1080 / 72 = 60, so an outline of 3 is kept as 0.05, which BuildSsaText turns back into
      // 60 × 0.05 = 3.
      working_.TextBorderScale = static_cast<float>(LeadingNumber(f) / size);
    }
    if (!fields.Next(&f)) return;
    working_.TextShadowOffset = static_cast<float>(LeadingNumber(f) / size);
    if (!fields.Next(&f)) return;
    const int64_t a = LeadingInteger(f);
    // Bit 4 means top, bit 8 middle, neither bottom; the low two bits less one give the column. 6
    // is thus top (0) and centred (1), and SsaAlignment makes 4 + 1 + 1 = 6 of it again.
    working_.TextVerticalAlign = (a & 4) ? 0 : (a & 8) ? 1 : 2;
    // With both low bits clear there is no column to take, so the present alignment stays.
    if ((a & 3) != 0) working_.TextHorizontalAlign = static_cast<int32_t>((a & 3) - 1);
    if (!fields.Next(&f)) return;
    hmargin_ = static_cast<int32_t>(LeadingInteger(f));
    if (!fields.Next(&f) || !fields.Next(&f)) return;  // MarginR skipped
    vmargin_ = static_cast<int32_t>(LeadingInteger(f));
    if (!fields.Next(&f)) return;  // AlphaLevel, skipped
    // The last column is optional: a style that ends after AlphaLevel is still accepted and keeps
    // the present character set.
    const std::u16string_view rest = fields.Rest();
    if (!rest.empty()) working_.TextCharSet = static_cast<int32_t>(LeadingInteger(rest));
    LSsaStyle entry;
    entry.style = working_;
    entry.hmargin = hmargin_;
    entry.vmargin = vmargin_;
    // Only the table's copy is clamped; working_ keeps the values as read.
    ClampTextStyle(&entry.style);
    table_.emplace(std::move(name), std::move(entry));
  }

  void ReadDialogue(std::u16string_view line) {
    const size_t at = line.find(u"Dialogue:");
    if (at == std::u16string_view::npos) return;
    std::u16string_view body = line.substr(at + 9);
    // The first column is skipped unread, whatever it holds, but its comma has to be there.
    const size_t comma = body.find(u',');
    if (comma == std::u16string_view::npos) return;
    LFieldReader fields(body.substr(comma + 1));
    std::u16string_view f;
    int64_t start = 0, end = 0;
    if (!fields.Next(&f) || !ParseSsaStamp(f, &start)) return;
    if (!fields.Next(&f) || !ParseSsaStamp(f, &end)) return;
    if (!fields.Next(&f)) return;
    if (!f.empty() && f[0] == u'*') f.remove_prefix(1);
    const auto found = table_.find(std::u16string(f));
    // A reference into the table, valid because nothing is inserted while this line is handled.
    const LSsaStyle& style = found == table_.end() ? builtIn_ : found->second;
    int32_t hmargin = 0, vmargin = 0;
    if (!fields.Next(&f) || !fields.Next(&f)) return;  // Name skipped
    hmargin = static_cast<int32_t>(LeadingInteger(f));
    if (!fields.Next(&f) || !fields.Next(&f)) return;  // MarginR skipped
    vmargin = static_cast<int32_t>(LeadingInteger(f));
    if (!fields.Next(&f)) return;  // Effect skipped
    // The text is the last column and may hold commas, so it is taken whole instead of through
    // Next, which would split and shorten it.
    const std::u16string_view raw = fields.Rest();
    if (raw.empty()) return;
    std::u16string text;
    text.reserve(raw.size());
    for (size_t i = 0; i < raw.size(); ++i) {
      // Only a backslash with a capital N is a line break; every other backslash sequence stays in
      // the text as it is.
      if (raw[i] == u'\\' && i + 1 < raw.size() && raw[i + 1] == u'N') {
        text.append(u"\r\n");
        ++i;
      } else {
        text.push_back(raw[i]);
      }
    }
    // Both stamps and the text have been accepted by now, so a cue object is made only for a line
    // that can be shown.
    const int64_t length = CueLengthFromStamps(&start, end);
    if (length <= 0) return;
    LSubtitleClip* cue = NewCueFrom(prototype_, style.style);
    if (!cue) return;
    cue->offset = start;
    cue->length = cue->out = length;
    cue->style.Text.Assign(text.c_str());
    cue->MarkModified();
    cue->hmargin = hmargin;
    cue->MarkModified();
    cue->vmargin = vmargin;
    cue->MarkModified();
    // Clamped once text, times and margins are all in place, and before the track gets the cue.
    ClampSubtitleCue(cue);
    track_->PushClip(cue);
    ++cues_;
  }

  LSubtitleTrack* track_;
  LSsaStyle builtIn_;
  // Keyed by the name without its asterisk; entries are never replaced or removed.
  std::unordered_map<std::u16string, LSsaStyle> table_;
  LTextStyle working_;
  const LSubtitleClip prototype_;
  int32_t hmargin_ = 5, vmargin_ = 5;
  // 0 until a usable PlayRes line is seen; ReadStyle then falls back to 1080.
  int64_t playResY_ = 0;
  bool v4_ = false;
  int32_t cues_ = 0;
};

// The inverse of the alignment step in ReadStyle: top right is 4 + 2 + 1 = 7. Unknown values fall
// back to left and bottom.
int32_t SsaAlignment(const LTextStyle& s) {
  const int32_t column = s.TextHorizontalAlign == 1 ? 1 : s.TextHorizontalAlign == 2 ? 2 : 0;
  const int32_t row = s.TextVerticalAlign == 0 ? 4 : s.TextVerticalAlign == 1 ? 8 : 0;
  return row + column + 1;
}

int32_t RoundHalfAway(double v) {
  if (!std::isfinite(v)) return 0;
  // Converting a double outside the integer's range is undefined, so the clamp must precede the
  // cast. Halves move away from zero: 2.5 gives 3 and -2.5 gives -3.
  v = std::clamp(v, -2147483647.0, 2147483647.0);
  return static_cast<int32_t>(v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5));
}

void AppendAscii(std::u16string* out, const char* text) {
  for (; *text; ++text) out->push_back(static_cast<char16_t>(*text));
}

// A head field takes one line, so a break inside a title would start a new script line.
void AppendWithoutBreaks(std::u16string* out, std::u16string_view text) {
  for (char16_t c : text)
    if (c != u'\r' && c != u'\n') out->push_back(c);
}

}  // namespace

int32_t SsaHeightFromFontSize(int64_t fontSize, int32_t playResY) {
  fontSize = std::clamp<int64_t>(fontSize, 1, kMaxFontSize);
  if (playResY <= 0) playResY = 1080;
  // Scales the size to a script 1080 high and doubles it: 40 at a height of 720 gives 40 / 720 ×
  // 1080 × 2 = 120, then 120 × 72 / 1080 = 8, the same as size 60 at 1080.
  const auto t = static_cast<int64_t>(static_cast<double>(fontSize) / playResY * 1080.0 * 2.0);
  const int64_t h = MulDiv64(t, 72, 1080);
  return static_cast<int32_t>(std::min<int64_t>(h < 0 ? -h : h, 1000000));
}

int32_t SsaFontSizeFromHeight(int32_t height, int32_t playResY) {
  // Takes a height of 8 back to 4 × 720 / 72 = 40 for a script 720 high. The halving drops an odd
  // unit, so 9 gives 40 too.
  return static_cast<int32_t>(MulDiv64(height / 2, playResY, 72));
}

bool ReadSsaText(LSubtitleTrack* track, std::u16string_view text, const LTextStyle& defaults, int32_t* count,
                 int32_t* styles) {
  LSsaReader reader(track, defaults);
  LSubtitleLines lines(text);
  std::u16string_view line;
  bool ok = true;
  // Reaching the cue limit ends the read as a success; only a "!" line makes the result false.
  // Both counts are filled in either way.
  while (!reader.Full() && lines.Next(&line)) {
    if (!reader.ReadLine(line)) {
      ok = false;
      break;
    }
  }
  if (count) *count = reader.Cues();
  if (styles) *styles = reader.Styles();
  return ok;
}

bool ReadSsaFile(LSubtitleTrack* track, const char16_t* path, int32_t* count) {
  // Zeroed first, so that a file that cannot be read reports no cues.
  if (count) *count = 0;
  std::u16string text;
  if (!ReadSubtitleTextFile(path, &text)) return false;
  LTextStyle defaults;
  defaults.ReadSettings(u"DefaultSettings");
  return ReadSsaText(track, text, defaults, count);
}

bool BuildSsaText(const LSubtitleTrack& track, std::u16string* header, std::u16string* events, int32_t playResX,
                  int32_t playResY, std::u16string_view title, std::u16string_view author) {
  struct Entry {
    std::u16string name;
    LTextStyle style;
    int32_t hmargin = 5, vmargin = 5;
  };
  std::vector<Entry> table;  // oldest first; written newest first
  {
    Entry builtIn;
    builtIn.name = u"Default";
    builtIn.style.ReadSettings(u"DefaultSettings");
    builtIn.style.TextHeightPercent = 5;
    builtIn.style.SetFace(u"Arial");
    table.push_back(std::move(builtIn));
  }
  // An index, not a pointer, because push_back may move the entries.
  size_t current = 0;
  int32_t counter = 1;
  char16_t from[64], to[64];
  char narrow[512];
  for (const LClip* c = track.clips; c; c = c->next) {
    const auto& cue = *static_cast<const LSubtitleClip*>(c);
    // Compares with the style in use only, not the whole table, so cues styled A, B, A produce
    // three entries, the last repeating the first under a new name.
    if (cue.style != table[current].style) {
      Entry entry;
      std::snprintf(narrow, sizeof narrow, "Style%d", counter++);
      AppendAscii(&entry.name, narrow);
      entry.style = cue.style;
      table.push_back(std::move(entry));
      current = table.size() - 1;
    }
    FormatSsaTime(cue.offset, from, 64);
    FormatSsaTime(cue.offset + cue.length, to, 64);
    std::u16string line = u"Dialogue: Marked=0,";
    line.append(from).append(u",").append(to).append(u",").append(table[current].name).append(u",,");
    // There is one horizontal margin per cue, so it fills both MarginL and MarginR; 5 is written
    // as "0005".
    std::snprintf(narrow, sizeof narrow, "%04d,%04d,%04d,", cue.hmargin, cue.hmargin, cue.vmargin);
    AppendAscii(&line, narrow);
    line.append(u"!Effect,");
    for (uint64_t i = 0; i < cue.style.Text.length; ++i) {
      const char16_t ch = cue.style.Text.data[i];
      // Dropping the carriage return makes a CR LF pair one "\N", which ReadDialogue expands to CR
      // LF again.
      if (ch == u'\r') continue;
      if (ch == u'\n')
        line.append(u"\\N");
      else
        line.push_back(ch);
    }
    line.append(u"\r\n");
    // WriteSsaExportHeader discards the joined events, so the line stored on each cue is what
    // remains of them after that call.
    cue.ssaLine.Assign(line.c_str());
    events->append(line);
  }
  header->append(
      u"[Script Info]\r\n"
      u"; This script was generated by the Roduvido video editor\r\n"
      u"; Roduvido: a desktop video editor\r\n"
      u"\r\n");
  header->append(u"Title: ");
  AppendWithoutBreaks(header, title);
  header->append(u"\r\nOriginal Script: ");
  AppendWithoutBreaks(header, author);
  std::snprintf(narrow, sizeof narrow,
                "\r\nScriptType: v4.00\r\nCollisions: Normal\r\nPlayResY: %d\r\nPlayResX: %d\r\nPlayDepth: 0\r\n"
                "Timer: 100.0000\r\n\r\n",
                playResY, playResX);
  AppendAscii(header, narrow);
  header->append(
      u"[V4 Styles]\r\nFormat: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, TertiaryColour, "
      u"BackColour, Bold, Italic, BorderStyle, Outline, Shadow, Alignment, MarginL, MarginR, MarginV, "
      u"AlphaLevel, Encoding\r\n");
  // Newest first, with the built-in "Default" last; the test decrements k, so the unsigned index
  // stops after entry 0.
  for (size_t k = table.size(); k-- > 0;) {
    const Entry& e = table[k];
    const LTextStyle& s = e.style;
    const int32_t fontSize = SsaFontSizeFromHeight(s.TextHeightPercent, playResY);
    // Turns the stored fraction back into script units, using the font size for this script
    // height; a border that is switched off is written as 0.
    const int32_t outline = s.TextBorder ? RoundHalfAway(fontSize * static_cast<double>(s.TextBorderScale)) : 0;
    const int32_t shadow = s.TextShadow ? RoundHalfAway(fontSize * static_cast<double>(s.TextShadowOffset)) : 0;
    // Name and face are appended directly because their length is not bounded by the narrow
    // buffer, which takes just the numbers.
    header->append(u"Style: ").append(e.name).append(u",").append(s.TextFace).append(u",");
    std::snprintf(narrow, sizeof narrow, "%d,%u,%u,%u,%u,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%f\r\n", fontSize,
                  static_cast<uint32_t>(s.TextColor), 0u, static_cast<uint32_t>(s.TextBorderColor),
                  static_cast<uint32_t>(s.TextBackColor), s.TextWeight == 700 ? 1 : 0, s.TextItalic ? 1 : 0,
                  s.TextBackground ? 3 : 1, outline, shadow, SsaAlignment(s), e.hmargin, e.hmargin, e.vmargin, 0, 0,
                  0.0);
    AppendAscii(header, narrow);
  }
  // The format line closes the head, so dialogue lines can be appended straight after it.
  header->append(
      u"\r\n[Events]\r\nFormat: Marked, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\r\n");
  return true;
}

bool WriteSsaFile(const LSubtitleTrack& track, LFileHandle file, int32_t playResX, int32_t playResY,
                  std::u16string_view title, std::u16string_view author) {
  std::u16string header, events;
  if (!BuildSsaText(track, &header, &events, playResX, playResY, title, author)) return false;
  // Events must follow the head, whose last line announces their columns.
  header.append(events);
  return WriteWholeText(file, SubtitleTextToUtf8(header));
}

void WriteSsaExportHeader(const LSubtitleTrack& track, int32_t, int32_t playHeight, int32_t, int32_t,
                          LStringA* header) {
  std::u16string head, events;
  // Only a height arrives here, so the width is derived as 16:9: 1080 × 16 / 9 = 1920.
  const int32_t height = playHeight > 0 ? playHeight : 1080;
  // On failure the caller's header is left as it was.
  if (!BuildSsaText(track, &head, &events, height * 16 / 9, height, u"", u"")) return;
  const std::string utf8 = SubtitleTextToUtf8(head);
  header->AppendN(utf8.data(), utf8.size());
  header->Terminate();
}
