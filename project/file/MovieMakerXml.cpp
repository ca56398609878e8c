/*
 * Turns attribute text into numbers and milliseconds without ever reporting an error, so callers
 * get a usable value from malformed input; both time readers build on MovieMakerReal and check the
 * range before casting.
 */
#include "project/file/MovieMakerXml.h"

#include <cmath>

#include "base/text/NumberParse.h"
#include "base/formats/XmlElement.h"

const char16_t* MovieMakerAttribute(const LXmlElement& element, const char16_t* name, const char16_t* fallback) {
  const char16_t* value = element.attributes.Get(name, nullptr);
  return value ? value : fallback;
}

int32_t MovieMakerInt(const char16_t* text) {
  if (!text) return 0;
  while (*text == u' ' || (*text >= 9 && *text <= 13)) ++text;
  bool negative = false;
  if (*text == u'-' || *text == u'+') negative = *text++ == u'-';
  int64_t value = 0;
  for (; *text >= u'0' && *text <= u'9'; ++text) {
    value = value * 10 + (*text - u'0');
    // The cap sits one above INT32_MAX so that -2147483648 can still be reached, and it keeps a
    // long run of digits from overflowing 64 bits.
    if (value > int64_t{INT32_MAX} + 1) value = int64_t{INT32_MAX} + 1;  // saturates below
  }
  if (negative) value = -value;
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(value);
}

double MovieMakerReal(const char16_t* text) {
  double value = 0;
  if (!text || !ParseDoubleW(text, &value)) return 0;
  return value;
}

namespace {
// Out-of-range or not-a-number times read as 0 rather than undefined values.
int64_t ToMs(double ms) {
  if (!std::isfinite(ms) || std::fabs(ms) >= 9.2e18) return 0;
  return static_cast<int64_t>(ms);
}
}  // namespace

int64_t MovieMakerMs(const char16_t* seconds) { return ToMs(MovieMakerReal(seconds) * 1000.0); }

int64_t MovieMakerWholeSecondsMs(const char16_t* seconds) {
  const double s = MovieMakerReal(seconds);
  // The limit is a thousand times lower than in ToMs because the multiplication happens after the
  // cast, in integers; that order is what drops the fraction.
  if (!std::isfinite(s) || std::fabs(s) >= 9.2e15) return 0;
  return static_cast<int64_t>(s) * 1000;
}

bool MovieMakerEquals(const char16_t* a, const char16_t* b) {
  if (!a) a = u"";
  if (!b) b = u"";
  while (*a && *a == *b) ++a, ++b;
  return *a == *b;
}
