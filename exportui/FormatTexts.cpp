/*
 * Builds the entry texts from constant tables and reads sizes and rates back out of such texts.
 * ReadResolutionText and ReadFrameRateText try their patterns in order through ScanEntryText,
 * which hands each number to ReadInt or ReadReal at the current position. The tables and the
 * patterns depend on each other: an entry whose leading words change is no longer read unless its
 * pattern changes too. Nothing here keeps state between calls, so the functions can be called in
 * any order.
 */
#include "exportui/FormatTexts.h"

#include <cmath>
#include <cstdio>
#include <cwctype>
#include <iterator>

namespace {

struct LListedExtension {
  const char16_t* extension;
  LOutputType type;
};

// Holds more extensions than the format list offers: ".m2ts" or ".divx" gets a type here but is
// not in kNormalFormats. Two extensions may share a type, as ".wmv" and ".asf" do, so a type does
// not lead back to one extension.
constexpr LListedExtension kExtensions[] = {
    {u".avi", 0},  {u".wmv", 1},  {u".asf", 1},   {u".mpg", 2},  {u".3gp", 3},  {u".mp4", 4},   {u".m4v", 18},
    {u".mov", 5},  {u".flv", 6},  {u".dpg", 8},   {u".swf", 9},  {u".rm", 10},  {u".gif", 11},  {u".dv", 12},
    {u".m2ts", 13}, {u".mkv", 15}, {u".divx", 19}, {u".xvid", 20}, {u".apng", 22}, {u".amv", 21}, {u".ogv", 16},
    {u".webm", 17},
};

constexpr const char16_t* kNormalFormats[] = {u".3gp", u".asf", u".avi", u".dv",  u".flv", u".gif",
                                              u".apng", u".mkv", u".mov", u".mp4", u".mpg", u".ogv",
                                              u".rm",  u".swf", u".webm", u".wmv"};

// Positions matter: ResolutionEntries takes the 360 sizes by index, 9 to 13. Each size must come
// first in its text, as "width x height", for the first pattern to read it.
constexpr const char16_t* kDefaultSizes[] = {
    u"320 x 240 - Low resolution",
    u"854 x 480 - 480p",
    u"768 x 576 - TV PAL",
    u"640 x 480 - TV NTSC",
    u"1024 x 576 - TV Wide",
    u"1280 x 720 - 720p",
    u"1920 x 1080 - 1080p HD",
    u"2560 x 1440 - 1440p (2K)",
    u"3840 x 2160 - 2160p (4K)",
    u"1280 x 640 - 360 Degree 640p",
    u"1440 x 720 - 360 Degree 720p",
    u"1920 x 960 - 360 Degree 960p",
    u"2560 x 1280 - 360 Degree 1280p",
    u"3840 x 1920 - 360 Degree 1920p",
    u"600 x 1200 - Vertical Resolution (1:2)",
    u"600 x 900 - Vertical Resolution (2:3)",
    u"1080 x 1350 - Vertical Resolution (4:5)",
    u"720 x 1280 - Vertical Resolution (9:16)",
    u"1080 x 1920 - Vertical Resolution (9:16)",
    u"2160 x 3840 - Vertical Resolution (4K)",
    u"Custom",
};
constexpr const char16_t* kPortableSizes[] = {u"320 x 240",  u"480 x 272",   u"640 x 480",   u"720 x 480", u"960 x 544",
                                              u"1280 x 720", u"1920 x 1080", u"3840 x 2160", u"Custom"};
// Has no "Custom" entry, so this list offers only these fixed sizes.
constexpr const char16_t* kH263Sizes[] = {u"128 x 96", u"176 x 144", u"352 x 288", u"704 x 576", u"1408 x 1152"};

// The constant rates must stay the first eight entries, because the constant-only list is cut from
// the front by that count.
constexpr const char16_t* kDefaultRates[] = {
    u"Constant 15fps",
    u"Constant 24fps [Film]",
    u"Constant 25fps [TV PAL]",
    u"Constant 29.97fps [TV NTSC]",
    u"Constant 30fps",
    u"Constant 48fps",
    u"Constant 50fps",
    u"Constant 60fps",
    u"Variable Frame Rate (Max 15fps)",
    u"Variable Frame Rate (Max 24fps)",
    u"Variable Frame Rate (Max 25fps)",
    u"Variable Frame Rate (Max 30fps)",
    u"Variable Frame Rate (Max 48fps)",
    u"Variable Frame Rate (Max 50fps)",
    u"Variable Frame Rate (Max 60fps)",
    u"Custom",
};
constexpr const char16_t* kPortableRates[] = {u"Constant 29.97fps [NTSC / PSP]", u"Constant 59.94fps [NTSC-HD]",
                                              u"Custom"};

// At most one of these can read both numbers from a given text, since they part at the first
// literal that differs. Text after the second number is not looked at, so "1920 x 1080 - 1080p HD"
// gives 1920 and 1080.
constexpr const char16_t* kSizePatterns[] = {
    u"%d x %d",
    u"Auto Match Content (%d x %d)",
    u"Auto Match Content But Force 16:9 (%d x %d)",
    u"Auto Match Content - Max SD (%d x %d)",
    u"Auto Match Content - Max HD (%d x %d)",
    u"Auto Match Content - Max 4K (%d x %d)",
};

char16_t Lower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

// Folds only the letters A to Z. Both strings must end together, so ".mp" does not equal ".mp4".
bool EqualsNoCase(const std::u16string& a, const char16_t* b) {
  size_t i = 0;
  for (; i < a.size() && b[i]; ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return i == a.size() && !b[i];
}

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f'; }
bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// Reads a real number the way strtod does for plain decimal text; false
// when none starts at pos or it is not finite.
bool ReadReal(const std::u16string& text, size_t* pos, double* out) {
  std::string narrow;
  size_t i = *pos;
  if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) narrow += static_cast<char>(text[i++]);
  bool digits = false;
  // The length cap bounds the copy; digits beyond it stay unread in the text.
  while (i < text.size() && IsDigit(text[i]) && narrow.size() < 400) {
    narrow += static_cast<char>(text[i++]);
    digits = true;
  }
  if (i < text.size() && text[i] == u'.') {
    narrow += '.';
    ++i;
    while (i < text.size() && IsDigit(text[i]) && narrow.size() < 400) {
      narrow += static_cast<char>(text[i++]);
      digits = true;
    }
  }
  // A sign or a point alone is not a number, so at least one digit is required on either side of
  // the point.
  if (!digits) return false;
  if (i < text.size() && (text[i] == u'e' || text[i] == u'E')) {
    // The exponent is taken only if a digit follows the "e" and its optional sign. Otherwise the
    // position stays on the "e", and "5em" reads as 5 with "em" left over.
    size_t j = i + 1;
    std::string exponent = "e";
    if (j < text.size() && (text[j] == u'+' || text[j] == u'-')) exponent += static_cast<char>(text[j++]);
    if (j < text.size() && IsDigit(text[j])) {
      while (j < text.size() && IsDigit(text[j]) && exponent.size() < 8) exponent += static_cast<char>(text[j++]);
      narrow += exponent;
      i = j;
    }
  }
  const double value = std::strtod(narrow.c_str(), nullptr);
  if (!std::isfinite(value)) return false;
  *out = value;
  *pos = i;
  return true;
}

// Writes the position and the result only on success, so a caller can give up without restoring
// anything.
bool ReadInt(const std::u16string& text, size_t* pos, double* out) {
  size_t i = *pos;
  bool negative = false;
  if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
  if (i >= text.size() || !IsDigit(text[i])) return false;
  int64_t value = 0;
  while (i < text.size() && IsDigit(text[i])) {
    value = value * 10 + (text[i++] - u'0');
    // Stopping here keeps the 64-bit sum from overflowing on a long run of digits. The bound is
    // one above the largest positive value so that -2147483648 still passes; the check after the
    // sign then refuses +2147483648.
    if (value > 2147483648LL) return false;
  }
  if (negative) value = -value;
  if (value > 2147483647LL) return false;
  *out = static_cast<double>(value);
  *pos = i;
  return true;
}

}  // namespace

// ".mp4" gives 4, while ".MP4" or "mp4" without the point finds no row and gives kOutputNone.
LOutputType OutputTypeOfExtension(const std::u16string& extension) {
  for (const LListedExtension& e : kExtensions)
    if (extension == e.extension) return e.type;
  return kOutputNone;
}

bool IsLosslessExtension(const std::u16string& extension) {
  for (const char16_t* e : {u".avi", u".mkv", u".mov", u".mp4"})
    if (EqualsNoCase(extension, e)) return true;
  return false;
}

std::vector<std::u16string> FileFormatEntries(bool windowsMedia) {
  std::vector<std::u16string> out;
  for (const char16_t* e : kNormalFormats) {
    const std::u16string text = e;
    if (!windowsMedia && (text == u".asf" || text == u".wmv")) continue;
    out.push_back(text);
  }
  return out;
}

std::vector<std::u16string> ResolutionEntries(LResolutionList list) {
  std::vector<std::u16string> out;
  switch (list) {
    case LResolutionList::kDefault:
    case LResolutionList::kRealMedia:
      for (const char16_t* e : kDefaultSizes) {
        const std::u16string text = e;
        // Matches on the leading size, not the label, so a reworded label is still dropped but a
        // respaced size would not be. Three entries go, and 2560 x 1440 stays.
        if (list == LResolutionList::kRealMedia &&
            (text.starts_with(u"3840 x 2160") || text.starts_with(u"3840 x 1920") || text.starts_with(u"2160 x 3840")))
          continue;
        out.push_back(text);
      }
      break;
    case LResolutionList::kPortable:
      out.assign(std::begin(kPortableSizes), std::end(kPortableSizes));
      break;
    case LResolutionList::k360:
      // Indexes 9 to 13 run from 1280 x 640 to 3840 x 1920; inserting a row earlier in
      // kDefaultSizes shifts them.
      for (int i = 9; i <= 13; ++i) out.push_back(kDefaultSizes[i]);
      out.push_back(u"Custom");
      break;
    case LResolutionList::kH263:
      out.assign(std::begin(kH263Sizes), std::end(kH263Sizes));
      break;
  }
  return out;
}

std::vector<std::u16string> FrameRateEntries(LFrameRateList list) {
  std::vector<std::u16string> out;
  switch (list) {
    case LFrameRateList::kDefault:
      out.assign(std::begin(kDefaultRates), std::end(kDefaultRates));
      break;
    case LFrameRateList::kConstantOnly:
      out.assign(std::begin(kDefaultRates), std::begin(kDefaultRates) + 8);
      out.push_back(u"Custom");
      break;
    case LFrameRateList::kPortable:
      out.assign(std::begin(kPortableRates), std::end(kPortableRates));
      break;
  }
  return out;
}

// A count equal to the pattern's numbers does not prove that the whole text matched: literals
// after the last number may differ without lowering it. Literals compare with case, and entries of
// numbers beyond the returned count are not written.
int32_t ScanEntryText(const std::u16string& text, const char16_t* pattern, double* numbers, int32_t capacity) {
  size_t pos = 0;
  int32_t count = 0;
  for (const char16_t* p = pattern; *p;) {
    // A blank in the pattern also matches no blank at all, so "%d x %d" reads "640x480" as well as
    // "640 x 480".
    if (IsBlank(*p)) {
      while (IsBlank(*p)) ++p;
      while (pos < text.size() && IsBlank(text[pos])) ++pos;
      continue;
    }
    if (*p == u'%') {
      const bool real = p[1] == u'l' && p[2] == u'f';
      if (!real && p[1] != u'd') return count;
      p += real ? 3 : 2;
      while (pos < text.size() && IsBlank(text[pos])) ++pos;
      double value = 0;
      // The capacity test comes before the read, so the array is not overrun when a pattern holds
      // more numbers than it has room for.
      if (count >= capacity || !(real ? ReadReal(text, &pos, &value) : ReadInt(text, &pos, &value))) return count;
      numbers[count++] = value;
      continue;
    }
    if (pos >= text.size() || text[pos] != *p) return count;
    ++pos;
    ++p;
  }
  return count;
}

// Only the first digit found is tried as a start, and a sign before it is not seen. "Auto Match
// Content (29.97fps)" gives 29.97.
double NumberFromFirstDigit(const std::u16string& text) {
  for (size_t i = 0; i < text.size(); ++i) {
    if (!IsDigit(text[i])) continue;
    double value = 0;
    size_t pos = i;
    return ReadReal(text, &pos, &value) ? value : 0.0;
  }
  return 0.0;
}

bool ReadResolutionText(const std::u16string& text, int32_t* width, int32_t* height) {
  for (const char16_t* pattern : kSizePatterns) {
    double n[2];
    // Both numbers must read before either output is written; for "Custom" every pattern fails and
    // the outputs keep their values.
    if (ScanEntryText(text, pattern, n, 2) == 2) {
      *width = static_cast<int32_t>(n[0]);
      *height = static_cast<int32_t>(n[1]);
      return true;
    }
  }
  return false;
}

// A content rate counts as constant and a smart maximum as variable. The rate is left untouched
// when the result is kNone.
LRateKind ReadFrameRateText(const std::u16string& text, double* rate) {
  const struct {
    const char16_t* pattern;
    LRateKind kind;
  } forms[] = {
      {u"%lffps", LRateKind::kPlain},
      {u"Constant %lf", LRateKind::kConstant},
      {u"Auto Match Content (%lffps)", LRateKind::kConstant},
      {u"Variable Frame Rate (Max %lffps)", LRateKind::kVariable},
      {u"Variable (Smart Max %lffps)", LRateKind::kVariable},
  };
  for (const auto& f : forms) {
    double n = 0;
    // The scan only decides the form; the value is read again from the first digit, which works
    // because no literal in the patterns holds a digit. "Constant 24fps [Film]" gives kConstant
    // and 24.
    if (ScanEntryText(text, f.pattern, &n, 1) == 1) {
      *rate = NumberFromFirstDigit(text);
      return f.kind;
    }
  }
  return LRateKind::kNone;
}

// 25 gives 37.5 and so 38, and 29.97 gives 44.955 and so 45. Rates of 40 and above end at 60.
double SmartMaxFrameRate(double rate) { return std::fmin(60.0, std::ceil(rate * 1.5)); }

// Copies each char into one UTF-16 unit without decoding, which is right for ASCII text only.
std::u16string Widen(const std::string& narrow) { return std::u16string(narrow.begin(), narrow.end()); }

// The format must take exactly two ints, width first. Text longer than 127 characters is cut to
// fit the buffer.
std::u16string SizeEntry(const char* format, int32_t width, int32_t height) {
  char buffer[128];
  std::snprintf(buffer, sizeof buffer, format, width, height);
  return Widen(buffer);
}

// The format must take exactly one double. For the panel to read the entry back, its text must fit
// one of the forms in ReadFrameRateText.
std::u16string RateEntry(const char* format, double rate) {
  char buffer[128];
  std::snprintf(buffer, sizeof buffer, format, rate);
  return Widen(buffer);
}
