// Attribute values of the SVG reader: the dispatcher, lengths, colours,
// transforms, number lists, the small CSS subset and relative units.
#include <cmath>
#include <cstring>
#include <cwctype>

#include "base/text/NumberParse.h"
#include "frame/ImageFileType.h"
#include "image/svg/SvgMatrix.h"
#include "image/svg/SvgNamedColors.h"
#include "image/svg/SvgPathData.h"
#include "image/svg/SvgReader.h"

namespace {

constexpr float kEpsilon = 1.1920929e-7f;
// Pi over 180: transform angles are written in degrees, while cos, sin and tan take radians.
constexpr float kDegrees = 0.017453292f;

bool IsSeparator(char16_t c) { return c == u' ' || c == u',' || c == u'\t' || c == u'\n' || c == u'\r'; }
bool IsNumberChar(char16_t c) {
  return (c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'.' || c == u'e' || c == u'E';
}
bool IsBlank(char16_t c) { return c == u' ' || (c >= 9 && c <= 13); }
bool StartsWith(const char16_t* text, const char16_t* prefix) {
  // A text shorter than the prefix fails at its own terminator, which differs from the prefix
  // character there, so the loop does not read past the end.
  while (*prefix)
    if (*text++ != *prefix++) return false;
  return true;
}
bool StartsWith(const std::u16string& text, const char16_t* prefix) { return StartsWith(text.c_str(), prefix); }

std::u16string Trim(const std::u16string& text) {
  size_t a = 0, b = text.size();
  while (a < b && text[a] == u' ') ++a;
  while (b > a && text[b - 1] == u' ') --b;
  return text.substr(a, b - a);
}

// The numbers between "(" and the first ")" after it; the offset of ")"
// or -1 (none, or more than max numbers).
int ParseArgumentList(const char16_t* text, float* values, int max, int* count) {
  *count = 0;
  const char16_t* open = std::char_traits<char16_t>::find(text, std::char_traits<char16_t>::length(text), u'(');
  if (!open) return -1;
  const char16_t* close = open;
  while (*close && *close != u')') ++close;
  if (!*close) return -1;
  for (const char16_t* p = open + 1; p < close;) {
    if (!IsNumberChar(*p)) {
      ++p;
      continue;
    }
    // Tested before a number is stored, so values is never overrun. On this -1 the first max
    // numbers and their count remain with the caller.
    if (*count >= max) return -1;
    char16_t number[260];
    int n = 0;
    while (p < close && IsNumberChar(*p)) {
      // Characters beyond the buffer are dropped but still consumed, so the scan gets past an
      // overlong number instead of reading its tail as another one.
      if (n < 259) number[n++] = *p;
      ++p;
    }
    number[n] = 0;
    double v = 0;
    ParseDoubleW(number, &v);
    values[(*count)++] = static_cast<float>(v);
  }
  // For "translate(10, 20)" this is 16, the offset of ")" from the start of the name, which lets
  // ParseTransform continue behind the arguments.
  return static_cast<int>(close - text);
}

// A component of rgb(): clamped to 0..255, a percentage scaled to 255.
uint8_t RgbComponent(const char16_t* text, int index) {
  const char16_t* p = std::char_traits<char16_t>::find(text, std::char_traits<char16_t>::length(text), u'(');
  if (!p) return 0;
  ++p;
  for (int i = 0;; ++i) {
    while (*p && *p != u')' && !IsNumberChar(*p)) ++p;
    // A component that is not there counts as 0, so "rgb(10, 20)" has no blue.
    if (!*p || *p == u')') return 0;
    char16_t number[64];
    int n = 0;
    while (IsNumberChar(*p)) {
      if (n < 63) number[n++] = *p;
      ++p;
    }
    number[n] = 0;
    while (*p == u' ') ++p;
    const bool percent = *p == u'%';
    if (i == index) {
      double v = 0;
      ParseDoubleW(number, &v);
      if (percent) v = v * 255.0 / 100.0;
      v = std::fmax(0.0, std::fmin(255.0, v));
      // Percentages are rounded and plain numbers truncated: 50% becomes 127.5 and then 128, while
      // 127.9 becomes 127.
      return static_cast<uint8_t>(percent ? std::lround(v) : static_cast<long>(v));
    }
  }
}

}  // namespace

// Reads one length and returns how many characters were used, so that SetPositions can walk a list
// with it. Without a number, value stays untouched; with an unknown unit, value receives the bare
// number but found is false. The relative flag is only ever raised, so callers must clear it
// first.
size_t LSvgReader::ParseLength(const char16_t* text, float* value, bool* found, bool* relative) const {
  size_t i = 0;
  *found = false;
  if (!text) return 0;
  while (text[i] && IsSeparator(text[i])) ++i;
  if (!text[i] || !IsNumberChar(text[i])) return i;
  char16_t number[260];
  int n = 0;
  while (text[i] && IsNumberChar(text[i])) {
    // The letter e is also a number character. Stopping before "em" and "ex" keeps the unit out of
    // the number, while "1e3" is still read as an exponent.
    if ((text[i] == u'e' && (text[i + 1] == u'm' || text[i + 1] == u'x'))) break;
    if (n < 259) number[n++] = text[i];
    ++i;
  }
  number[n] = 0;
  double v = 0;
  ParseDoubleW(number, &v);
  *found = true;
  float f = static_cast<float>(v);
  const char16_t* u = text + i;
  // With no style on the stack, em and ex are measured against a font size of 16.
  const float fontSize = stack_.empty() ? 16.0f : stack_.back()->fontSize;
  if (!*u) {
  } else if (IsSeparator(*u)) {
    ++i;
  } else if (StartsWith(u, u"px")) {
    i += 2;
  } else if (StartsWith(u, u"em")) {
    f *= fontSize, i += 2;
  } else if (StartsWith(u, u"ex")) {
    f *= fontSize * 0.5f, i += 2;
  } else if (StartsWith(u, u"pt")) {
    // 96/72 pixels to the point, so 12pt gives 16. Points and picas use this fixed ratio, whereas
    // cm, mm and in follow resolution_.
    f *= 96 * 0.013888889f, i += 2;
  } else if (StartsWith(u, u"pc")) {
    f *= 96 * 0.013888889f * 12, i += 2;
  } else if (StartsWith(u, u"cm")) {
    // Converted to inches first: 2.54cm is one inch and therefore gives resolution_ itself.
    f = resolution_ * (f * 0.39370078f), i += 2;
  } else if (StartsWith(u, u"mm")) {
    f = resolution_ * (f * 0.03937008f), i += 2;
  } else if (StartsWith(u, u"in")) {
    f = resolution_ * f, i += 2;
  } else if (*u == u'%') {
    // A percentage is stored as a fraction, 50% as 0.5 with the relative flag, and waits for
    // ResolveRelativeUnits to multiply it by the reference size.
    f *= 0.01f;
    if (relative) *relative = true;
    ++i;
  } else {
    *found = false;
  }
  *value = f;
  return i;
}

// Writes red into the lowest byte, then green and blue. When it returns false, color and alpha are
// unchanged, so the caller's previous or preset values stay in force.
bool LSvgReader::ParseColor(const char16_t* text, uint32_t* color, uint8_t* alpha) {
  while (*text == u' ') ++text;
  if (*text == u'#') {
    const size_t length = std::char_traits<char16_t>::length(text);
    uint32_t v = 0;
    for (const char16_t* p = text + 1; *p; ++p) {
      int d = *p >= u'0' && *p <= u'9' ? *p - u'0' : *p >= u'a' && *p <= u'f' ? *p - u'a' + 10
              : *p >= u'A' && *p <= u'F' ? *p - u'A' + 10 : -1;
      if (d < 0) break;
      v = v << 4 | static_cast<uint32_t>(d);
    }
    uint32_t r, g, b;
    if (length == 4) {
      // A single hex digit is doubled by multiplying with 17: "#f80" gives 255, 136 and 0, the
      // same as "#ff8800". The length counts the "#", hence 4 and 7.
      r = (v >> 8 & 15) * 17, g = (v >> 4 & 15) * 17, b = (v & 15) * 17;
    } else if (length == 7) {
      r = v >> 16 & 255, g = v >> 8 & 255, b = v & 255;
    } else {
      return false;
    }
    *color = r | g << 8 | b << 16;
    *alpha = 255;
    return true;
  }
  if (StartsWith(text, u"rgb")) {
    *color = RgbComponent(text, 0) | RgbComponent(text, 1) << 8 | RgbComponent(text, 2) << 16;
    *alpha = 255;
    return true;
  }
  if (StartsWith(text, u"inherit")) return false;
  const size_t length = std::char_traits<char16_t>::length(text);
  // Longer text is refused so that 43 characters and the terminator fit into lower.
  if (length > 43) return false;
  char16_t lower[44];
  for (size_t i = 0; i <= length; ++i) lower[i] = text[i] >= u'A' && text[i] <= u'Z' ? text[i] + 32 : text[i];
  uint8_t r, g, b;
  if (!FindSvgNamedColor(lower, &r, &g, &b)) return false;
  *color = r | g << 8 | uint32_t{b} << 16;
  *alpha = 255;
  return true;
}

// Walks the text from left to right and composes each recognised function into target, which must
// already hold a valid matrix. Several functions in one attribute therefore accumulate, and so do
// repeated calls on the same target.
void LSvgReader::ParseTransform(const char16_t* text, float* target) const {
  if (!text) return;
  for (const char16_t* p = text; *p;) {
    if (!(*p >= u'a' && *p <= u'z')) {
      ++p;
      continue;
    }
    static const char16_t* const kNames[] = {u"matrix", u"translate", u"rotate", u"scale", u"skewX", u"skewY"};
    int which = -1;
    for (int k = 0; k < 6 && which < 0; ++k)
      if (StartsWith(p, kNames[k])) which = k;
    if (which < 0) {
      ++p;
      continue;
    }
    float v[6] = {};
    int n = 0;
    // The skews take one number but are allowed two here, so that a surplus number shows up in n
    // and the n != 1 tests below can refuse it.
    const int end = ParseArgumentList(p, v, which == 0 ? 6 : which == 2 ? 3 : 2, &n);
    float f[16];
    SetIdentityMatrix4(f);
    bool apply = true;
    switch (which) {
      case 0:
        if (n < 6) apply = false;  // an incomplete matrix changes nothing
        // The six numbers go into a 4x4 matrix: the linear part to 0, 1, 4 and 5, the translation
        // to 12 and 13. The remaining elements keep their identity values.
        f[0] = v[0], f[1] = v[1], f[4] = v[2], f[5] = v[3], f[12] = v[4], f[13] = v[5];
        break;
      case 1:
        f[12] = v[0], f[13] = n > 1 ? v[1] : 0;
        if (n == 0) apply = false;
        break;
      case 2: {
        if (n != 1 && n != 3) {
          apply = false;
          break;
        }
        const float c = std::cos(v[0] * kDegrees), s = std::sin(v[0] * kDegrees);
        f[0] = c, f[1] = s, f[4] = -s, f[5] = c;
        // Example: rotate(90, 10, 20) has c = 0 and s = 1, so the translation is (30, 10), and the
        // centre (10, 20) is mapped onto itself.
        if (n == 3) {
          // translate(cx, cy) rotate(a) translate(-cx, -cy)
          f[12] = v[1] - v[1] * c + v[2] * s;
          f[13] = v[2] - v[1] * s - v[2] * c;
        }
        break;
      }
      case 3:
        f[0] = n > 0 ? v[0] : 0;
        // One number scales both axes: scale(2) equals scale(2, 2).
        f[5] = n > 1 ? v[1] : f[0];
        break;
      case 4:
        if (n != 1) apply = false;
        f[4] = std::tan(v[0] * kDegrees);
        break;
      default:
        if (n != 1) apply = false;
        f[1] = std::tan(v[0] * kDegrees);
        break;
    }
    if (apply) ComposeSvgMatrix(f, target, target);
    // Continues at ")" when the arguments were read, otherwise just behind the name. Either way p
    // advances, so broken arguments cannot stall the loop.
    p += end > 0 ? end : static_cast<int>(std::char_traits<char16_t>::length(kNames[which]));
  }
}

// Takes the id between "#" and the next ")", so "url(#g1)" stores "g1" in refId. Any text without
// that shape leaves refId as it was.
void LSvgReader::ParseUrlReference(const std::u16string& text) {
  if (!StartsWith(text, u"url")) return;
  const size_t open = text.find(u'(');
  if (open == std::u16string::npos) return;
  const size_t hash = text.find(u'#', open);
  if (hash == std::u16string::npos) return;
  const size_t close = text.find(u')', hash);
  if (close == std::u16string::npos) return;
  Style().refId = text.substr(hash + 1, close - hash - 1);
}

void LSvgReader::SetFill(const std::u16string& value, bool fill) {
  LSvgStyle& s = Style();
  bool& on = fill ? s.fillOn : s.strokeOn;
  bool& isRef = fill ? s.fillIsRef : s.strokeIsRef;
  if (value == u"none") {
    on = false;
    isRef = false;
  } else if (StartsWith(value, u"url")) {
    ParseUrlReference(value);
    // The reference is taken over only if FindId knows the id; otherwise the paint settings stay
    // as they were.
    if (FindId(s.refId)) {
      (fill ? s.fillRef : s.strokeRef) = s.refId;
      isRef = true;
    }
  } else {
    on = true;
    isRef = false;
    ParseColor(value.c_str(), fill ? &s.fillColor : &s.strokeColor, fill ? &s.fillAlpha : &s.strokeAlpha);
  }
}

// The list index selects the attribute: 0 x, 1 y, 2 dx, 3 dy, 4 rotate, as passed by SetAttribute.
void LSvgReader::SetPositions(int list, const std::u16string& value) {
  LSvgStyle& s = Style();
  // x, y and rotate outside text take one value; dx and dy are lists always.
  if (!s.inText && list != 2 && list != 3) {
    float v = 0;
    bool found = false, rel = false;
    ParseLength(value.c_str(), &v, &found, &rel);
    if (!found) return;
    if (list == 0) s.x = {v, rel};
    else if (list == 1) s.y = {v, rel};
    else s.rotate = v;
    return;
  }
  std::vector<float>& out = s.given.list[list];
  const char16_t* p = value.c_str();
  for (;;) {
    float v = 0;
    bool found = false, rel = false;
    const size_t used = ParseLength(p, &v, &found, &rel);
    // ParseLength skips leading separators, so "10 20, 30" yields three values. It may also use
    // characters without finding a number, as with trailing blanks, so found has to end the loop
    // as well.
    if (!found || used == 0) break;
    out.push_back(v);
    p += used;
  }
  // The first entry doubles as the plain position, so code that reads only s.x or s.y sees where
  // the list starts.
  if (list == 0 && !out.empty()) s.x = {out.front(), false};
  if (list == 1 && !out.empty()) s.y = {out.front(), false};
}

void LSvgReader::SetDashArray(const std::u16string& value) {
  LSvgStyle& s = Style();
  if (value == u"none") {
    s.dashStyle = 0;
    return;
  }
  std::vector<float> read;
  const char16_t* p = value.c_str();
  float v;
  while (read.size() < 100 && ReadSvgNumbers(&p, &v, 1)) read.push_back(v);
  float sum = 0;
  for (float d : read) sum += d;
  // Dashes whose lengths add up to nothing would never advance along a line, so they are treated
  // like "none".
  if (read.empty() || std::fabs(sum) <= kEpsilon) {
    s.dashStyle = 0;
    return;
  }
  // An odd list is repeated once so that dashes and gaps pair up: 5 3 2 becomes 5 3 2 5 3 2.
  const size_t n = read.size(), total = n % 2 ? 2 * n : n;
  s.dashes.resize(total);
  for (size_t k = 0; k < total; ++k) s.dashes[k] = read[k % n];
  s.dashStyle = 5;
}

void LSvgReader::SetHref(const std::u16string& value) {
  LSvgStyle& s = Style();
  const size_t data = value.find(u"data:image");
  if (data != std::u16string::npos) {
    s.embeddedImage = true;
    // Skips "data:image" and the slash, 11 characters. In "data:image/png;base64,..." the subtype
    // is then "png", which is looked up as the extension ".png". The size checks around it matter
    // because substr throws when its start lies past the end.
    const size_t from = data + 11;
    const size_t semi = value.find(u';', std::min(from, value.size()));
    const std::u16string subtype =
        from <= value.size() ? value.substr(from, (semi == std::u16string::npos ? value.size() : semi) - from) : u"";
    int32_t type = -1;
    const std::u16string extension = (u"." + subtype).substr(0, 259);
    if (!GetImageTypeFromExtension(type, extension.c_str(), 2) || type >= 41) type = -1;
    s.imageType = type;
    // Only base64 data reaches href, starting behind the comma. For other data the image is marked
    // as embedded, but href keeps its previous value.
    if (semi != std::u16string::npos && StartsWith(value.c_str() + semi + 1, u"base64")) {
      const size_t comma = value.find(u',', semi);
      s.href = comma == std::u16string::npos ? u"" : value.substr(comma + 1);
    }
    return;
  }
  const size_t hash = value.find(u'#');
  if (hash != std::u16string::npos) {
    // A lone "#" names nothing, and the previous reference is kept.
    if (hash + 1 >= value.size()) return;
    s.href = value.substr(hash + 1);
    s.hrefIsLocal = true;
    s.embeddedImage = false;
    return;
  }
  // A file path: pictures come from the program's own resources, so a
  // document never reaches into the file system.
  s.href.clear();
  s.hrefIsLocal = false;
  s.embeddedImage = false;
}

// Turns the fractions left by ParseLength into absolute lengths. It must run after the viewBox or
// bounding box is known. Clearing each rel flag makes a second call harmless, since a resolved
// length is not scaled again.
void LSvgReader::ResolveRelativeUnits() {
  LSvgStyle& s = Style();
  LSvgLength* horizontal[] = {&s.width, &s.x, &s.cx, &s.fx, &s.rx, &s.x1, &s.x2};
  LSvgLength* vertical[] = {&s.height, &s.y, &s.cy, &s.fy, &s.ry, &s.y1, &s.y2};
  LSvgLength* diagonal[] = {&s.strokeWidth, &s.r};
  bool any = false;
  for (auto* l : horizontal) any |= l->rel;
  for (auto* l : vertical) any |= l->rel;
  for (auto* l : diagonal) any |= l->rel;
  if (!any) return;
  float w, h;
  if (s.units == 1) {
    w = s.bbox[2], h = s.bbox[3];
    // With an empty bounding box, the element's own width and height stand in. All of w, h and d
    // are fixed before the loops below start to change those lengths.
    if (std::fabs(w) <= kEpsilon && std::fabs(h) <= kEpsilon) w = s.width.value, h = s.height.value;
  } else {
    w = s.viewBox[2], h = s.viewBox[3];
  }
  // Lengths without a direction use the root mean square of the two sides: for 300 by 400 that is
  // about 353.6, so a radius of 10% becomes about 35.4.
  const float d = std::sqrt((w * w + h * h) / 2);
  for (auto* l : horizontal)
    if (l->rel) l->value *= w, l->rel = false;
  for (auto* l : vertical)
    if (l->rel) l->value *= h, l->rel = false;
  for (auto* l : diagonal)
    if (l->rel) l->value *= d, l->rel = false;
}

// Central dispatcher for attributes, and also for CSS: "style" and "class" go through
// ApplyDeclarations, which calls back here for each declaration. Attributes take effect in the
// order they arrive, and unknown names are ignored.
void LSvgReader::SetAttribute(const std::u16string& name, const std::u16string& value,
                              const std::u16string& elementName, bool isStop) {
  LSvgStyle& s = Style();
  // In mode 0 only the id is recorded. "display: none" in mode 2 switches to this mode, so
  // whatever is set afterwards is dropped except for an id.
  if (s.mode == 0) {
    if (name == u"id") s.id = value;
    return;
  }
  if (s.mode != 1 && s.mode != 2) return;
  const char16_t* v = value.c_str();
  auto length = [&](LSvgLength& target) {
    float f = 0;
    bool found = false, rel = false;
    ParseLength(v, &f, &found, &rel);
    // A value that cannot be read keeps the earlier length instead of resetting it to zero.
    if (found) target = {f, rel};
  };
  static const std::pair<const char16_t*, LSvgLength LSvgStyle::*> kLengths[] = {
      {u"width", &LSvgStyle::width}, {u"height", &LSvgStyle::height}, {u"cx", &LSvgStyle::cx},
      {u"cy", &LSvgStyle::cy},       {u"r", &LSvgStyle::r},           {u"fx", &LSvgStyle::fx},
      {u"fy", &LSvgStyle::fy},       {u"rx", &LSvgStyle::rx},         {u"ry", &LSvgStyle::ry},
      {u"x1", &LSvgStyle::x1},       {u"y1", &LSvgStyle::y1},         {u"x2", &LSvgStyle::x2},
      {u"y2", &LSvgStyle::y2}};
  for (const auto& [key, field] : kLengths) {
    if (name == key) {
      length(s.*field);
      return;
    }
  }
  auto opacity = [&](uint8_t* alpha) {
    float f = 1;
    bool found = false, rel = false;
    ParseLength(v, &f, &found, &rel);
    // Unreadable opacity counts as opaque. A percentage is already a fraction, so "50%" and "0.5"
    // both end as 127 after truncation.
    if (!found) f = 1;
    f = std::fmax(0.0f, std::fmin(1.0f, f));
    *alpha = static_cast<uint8_t>(f * 255);
  };
  if (name == u"x") SetPositions(0, value);
  else if (name == u"y") SetPositions(1, value);
  else if (name == u"dx") SetPositions(2, value);
  else if (name == u"dy") SetPositions(3, value);
  else if (name == u"rotate") SetPositions(4, value);
  else if (name == u"viewBox") {
    const char16_t* p = v;
    float b[4];
    if (ReadSvgNumbers(&p, b, 4)) {
      std::memcpy(s.viewBox, b, sizeof b);
      s.hasViewBox = true;
    }
  } else if (name == u"id") s.id = value;
  else if (name == u"style") ApplyDeclarations(value, elementName, isStop);
  else if (name == u"class") ApplyClassRules(value, elementName, isStop);
  else if (name == u"fill") SetFill(value, true);
  else if (name == u"stroke") SetFill(value, false);
  else if (name == u"fill-opacity" || name == u"opacity") opacity(&s.fillAlpha);
  else if (name == u"stroke-opacity") opacity(&s.strokeAlpha);
  else if (name == u"fill-rule") {
    if (value == u"nonzero") s.fillRule = 0;
    else if (value == u"evenodd") s.fillRule = 1;
  } else if (name == u"stroke-width") {
    s.strokeWidth.rel = false;
    length(s.strokeWidth);
    // Mean of the two axis scales: with scale(2, 4) in the transform, a clipped stroke of width 1
    // becomes 3. Only a transform applied before this attribute is seen.
    const float scale = (std::fabs(s.transform[0]) + std::fabs(s.transform[5])) / 2;
    if (s.clipped && scale > 0) s.strokeWidth.value *= scale;
  } else if (name == u"stroke-linecap") {
    if (value == u"butt") s.lineCap = 0;
    else if (value == u"square") s.lineCap = 1;
    else if (value == u"round") s.lineCap = 2;
  } else if (name == u"stroke-linejoin") {
    if (value == u"miter") s.lineJoin = 0;
    else if (value == u"bevel") s.lineJoin = 1;
    else if (value == u"round") s.lineJoin = 2;
  } else if (name == u"stroke-miterlimit") {
    float f = 0;
    bool found = false, rel = false;
    ParseLength(v, &f, &found, &rel);
    if (found) s.miterLimit = std::fmax(1.0f, f);
  } else if (name == u"stroke-dasharray") SetDashArray(value);
  else if (name == u"transform") ParseTransform(v, s.transform);
  else if (name == u"gradientTransform") ParseTransform(v, s.gradientTransform);
  else if (name == u"font-family") s.fontFamily = value.substr(0, 259);
  else if (name == u"font-size") {
    float f = 0;
    bool found = false, rel = false;
    ParseLength(v, &f, &found, &rel);
    s.fontSize = found || f != 0 ? f : 0;
  } else if (name == u"font-weight") {
    if (value == u"normal") s.fontWeight = 400;
    else if (value == u"bold") s.fontWeight = 700;
    else if (value == u"bolder") s.fontWeight = std::min(900, s.fontWeight + 100);
    else if (value == u"lighter") s.fontWeight = std::max(100, s.fontWeight - 100);
    else {
      // The bound on n stops long digit strings before they overflow an int. Only full hundreds
      // from 100 to 900 are accepted, so 450 leaves the weight alone.
      int n = 0;
      const char16_t* p = v;
      while (*p >= u'0' && *p <= u'9' && n < 100000) n = n * 10 + (*p++ - u'0');
      if (n >= 100 && n <= 900 && n % 100 == 0) s.fontWeight = n;
    }
  } else if (name == u"font-style") {
    if (value == u"normal") s.italic = false;
    else if (value == u"italic" || value == u"oblique") s.italic = true;
  } else if (name == u"text-anchor") {
    if (value == u"start") s.textAnchor = 0;
    else if (value == u"middle") s.textAnchor = 1;
    else if (value == u"end") s.textAnchor = 2;
  } else if (name == u"text-decoration") {
    if (value == u"none") s.underline = s.lineThrough = false;
    else if (value == u"underline") s.underline = true;
    else if (value == u"line-through") s.lineThrough = true;
  } else if (name == u"xml:space") s.preserveSpace = value == u"preserve";
  else if (name == u"preserveAspectRatio") {
    const char16_t* p = v;
    s.defer = StartsWith(p, u"defer");
    if (s.defer) p += 5;
    auto token = [&] {
      while (*p && IsSeparator(*p)) ++p;
      std::u16string t;
      while (*p && !IsSeparator(*p)) t.push_back(*p++);
      return t;
    };
    static const char16_t* const kAligns[] = {u"xMinYMin", u"xMidYMin", u"xMaxYMin", u"xMinYMid", u"xMidYMid",
                                              u"xMaxYMid", u"xMinYMax", u"xMidYMax", u"xMaxYMax"};
    // Alignment comes first, then the fit: "xMidYMid slice" sets align to 5 and meet to false. Any
    // name not in the table, "none" included, leaves align at 0, and a missing second word means
    // meet.
    const std::u16string a = token();
    s.align = 0;
    for (int k = 0; k < 9; ++k)
      if (a == kAligns[k]) s.align = k + 1;
    s.meet = token() != u"slice";
  } else if (name == u"gradientUnits" || name == u"maskUnits") {
    // ResolveRelativeUnits reads this choice: 1 measures percentages against the bounding box, 0
    // against the viewBox.
    s.units = Trim(value.substr(0, 259)) == u"userSpaceOnUse" ? 0 : 1;
  } else if (name == u"spreadMethod") {
    const std::u16string t = Trim(value);
    if (t == u"pad") s.spreadMethod = 0;
    else if (t == u"reflect") s.spreadMethod = 1;
    else if (t == u"repeat") s.spreadMethod = 2;
  } else if (name == u"xlink:href") SetHref(value);
  else if (name == u"clip-path") SetClipPath(value);
  else if (name == u"mask") ParseUrlReference(value);
  else if (isStop && !s.stops.empty() && (name == u"offset" || name == u"stop-color" || name == u"stop-opacity")) {
    // Writes to the last stop, so the caller must have appended the new stop before passing its
    // attributes.
    LSvgStop& stop = s.stops.back();
    float f = 0;
    bool found = false, rel = false;
    if (name == u"offset") {
      ParseLength(v, &f, &found, &rel);
      stop.offset = found || rel ? f : 0;
    } else if (name == u"stop-color") {
      uint32_t c = 0;
      uint8_t a = 255;
      // A refused colour leaves the preset c, so the stop turns black instead of keeping an
      // earlier colour.
      ParseColor(v, &c, &a);
      stop.color = c;
    } else {
      ParseLength(v, &f, &found, &rel);
      stop.opacity = found ? std::fmax(0.0f, std::fmin(1.0f, f)) : 1.0f;
    }
  } else if (name == u"display") {
    if (s.mode == 2 && value == u"none") s.mode = 0;
  }
}

// Splits "name: value; name: value" and hands each pair to SetAttribute in order, so a later
// declaration of the same property overrides an earlier one. The last one needs no semicolon.
void LSvgReader::ApplyDeclarations(const std::u16string& text, const std::u16string& elementName, bool isStop) {
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && IsBlank(text[i])) ++i;
    if (i >= text.size()) break;
    size_t end = text.find(u';', i);
    if (end == std::u16string::npos) end = text.size();
    std::u16string declaration = text.substr(i, end - i);
    // Moved on before any check, so a declaration that is skipped for lack of a name or colon
    // cannot hold up the loop.
    i = end + 1;
    const size_t colon = declaration.find(u':');
    if (colon == std::u16string::npos || colon == 0) continue;
    std::u16string name = declaration.substr(0, colon);
    while (!name.empty() && (IsBlank(name.back()) || name.back() == u':')) name.pop_back();
    size_t at = colon;
    while (at < declaration.size() && (declaration[at] == u':' || IsBlank(declaration[at]))) ++at;
    std::u16string value = declaration.substr(at);
    while (!value.empty() && value.back() <= 32) value.pop_back();
    if (name.empty()) continue;
    SetAttribute(name.substr(0, 262), value.substr(0, 262), elementName, isStop);
  }
}

void LSvgReader::ReadStyleElement(const LXmlElement* element) {
  const char16_t* type = element->attributes.Get(u"type", nullptr);
  // A missing or empty type is accepted as CSS; any other type leaves the style sheet unchanged.
  if (type && *type && std::u16string(type) != u"text/css") return;
  const char16_t* own = element->text ? element->text
                        : element->firstChild && element->firstChild->text ? element->firstChild->text : u"";
  ParseStyleSheet(own);
  for (const LXmlElement* c = element->firstChild; c; c = c->next)
    if (c->name && std::u16string(c->name) == u"![CDATA[") {
      const char16_t* t = c->text ? c->text : c->firstChild && c->firstChild->text ? c->firstChild->text : u"";
      ParseStyleSheet(t);
    }
}

// Reads "selectors { block }" pairs into styleSheet_, stored under each selector of the
// comma-separated list. An unclosed block ends the reading, while rules before it stay in force.
void LSvgReader::ParseStyleSheet(const std::u16string& text) {
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && text[i] <= 32) ++i;
    const size_t open = text.find(u'{', i);
    if (open == std::u16string::npos) return;
    const size_t close = text.find(u'}', open);
    if (close == std::u16string::npos) return;
    std::u16string selectors = text.substr(i, std::min<size_t>(open - i, 259));
    const std::u16string block = text.substr(open + 1, close - open - 1);
    i = close + 1;
    while (!selectors.empty() && selectors.back() == u' ') selectors.pop_back();
    size_t start = 0;
    while (start <= selectors.size()) {
      size_t comma = selectors.find(u',', start);
      if (comma == std::u16string::npos) comma = selectors.size();
      std::u16string token = selectors.substr(start, comma - start);
      start = comma + 1;
      size_t lead = 0;
      while (lead < token.size() && token[lead] <= 32) ++lead;
      token = token.substr(lead);
      // Besides dropping empty tokens, this guarantees two characters, which the substr(2) below
      // relies on.
      if (token.size() <= 1) continue;
      std::u16string key;
      // Both ".a" and "*.a" are stored as "a", and "rect.a" under its full text, matching the two
      // keys that ApplyClassRules looks up. Selectors that start otherwise, such as "#id", are
      // skipped.
      if (token[0] == u'.') key = token.substr(1);
      else if (token[0] == u'*') key = token.substr(2);
      else if ((token[0] >= u'a' && token[0] <= u'z') || (token[0] >= u'A' && token[0] <= u'Z')) key = token;
      else continue;
      auto found = styleSheet_.find(key);
      if (found == styleSheet_.end()) {
        styleSheet_[key] = block;
      } else {
        const std::u16string old = found->second.substr(0, 259);
        // The semicolon keeps the last declaration of one block from running into the first of the
        // other when the joined text is split again.
        found->second = !block.empty() && block.back() != u';' ? block + u";" + old : block + old;
      }
    }
  }
}

// Looks up each space-separated class on its own and then with the element name. For the classes
// "a b" on a rect the order is a, rect.a, b, rect.b.
void LSvgReader::ApplyClassRules(const std::u16string& value, const std::u16string& elementName, bool isStop) {
  size_t i = 0;
  while (i < value.size()) {
    size_t space = value.find(u' ', i);
    if (space == std::u16string::npos) space = value.size();
    const std::u16string name = value.substr(i, std::min<size_t>(space - i, 259));
    i = space + 1;
    if (name.empty()) continue;
    auto apply = [&](const std::u16string& key) {
      auto found = styleSheet_.find(key);
      if (found != styleSheet_.end()) ApplyDeclarations(found->second.substr(0, 259), elementName, isStop);
    };
    apply(name);
    // Applied second, so a rule for this element overrides the general rule of the same class.
    if (!elementName.empty()) apply((elementName + u"." + name).substr(0, 259));
  }
}
