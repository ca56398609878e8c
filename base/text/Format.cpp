#include "base/text/Format.h"

#include <cmath>
#include <type_traits>

#include "base/containers/CheckedAlloc.h"
#include "base/text/Escape.h"
#include "base/text/NumberText.h"
#include "base/text/TextSink.h"
#include "platform/CFormat.h"
#include "platform/Utf8Codec.h"

namespace {

// Also keeps the digit loops in ParseSpec from overflowing: the largest intermediate value is
// 100000 * 10 + 9.
constexpr int kMaxWidth = 100000;
// Integer precision beyond this is cut, so "%.1000d" writes 512 digits.
constexpr int kMaxIntegerPrecision = 512;

// Reading arguments. Each read consumes one record unless it is the end
// record, so missing arguments read as 0, 0.0 or the empty text.

const LFormatArg& NextArg(const LFormatArg** args) {
  const LFormatArg& arg = **args;
  // The end record is not stepped over, so further reads keep finding it and stay inside the
  // array.
  if (arg.type != kFormatArgEnd) ++*args;
  return arg;
}

// A double truncated toward zero; out of range (and NaN) gives the integer
// indefinite value, as the processor's conversion does.
int64_t TruncateToInt64(double d) {
  // The upper bound is 2^63, which a double holds exactly, hence the strict comparison. NaN fails
  // both tests. The check must precede the cast, which is undefined for values out of range.
  if (d >= -9223372036854775808.0 && d < 9223372036854775808.0) return static_cast<int64_t>(d);
  return INT64_MIN;
}

// The record stores the double's bit pattern in an integer field; memcpy gets it back without
// breaking the aliasing rules.
double ArgBitsAsDouble(uint64_t bits) {
  double d;
  std::memcpy(&d, &bits, sizeof d);
  return d;
}

// Reads a record as 64 bits whatever its type: a double 3.9 gives 3, -3.9 gives -3, and a text or
// pointer record gives its address.
int64_t ReadInt64(const LFormatArg** args) {
  const LFormatArg& arg = NextArg(args);
  switch (arg.type) {
    case kFormatArgEnd: return 0;
    case kFormatArgDouble: return TruncateToInt64(ArgBitsAsDouble(arg.value));
    default: return static_cast<int64_t>(arg.value);
  }
}

// Accepts integer records too, converted by value as signed numbers, so "%f" with the integer 5
// prints 5.000000.
double ReadDouble(const LFormatArg** args) {
  const LFormatArg& arg = NextArg(args);
  switch (arg.type) {
    case kFormatArgEnd: return 0.0;
    case kFormatArgDouble: return ArgBitsAsDouble(arg.value);
    default: return static_cast<double>(static_cast<int64_t>(arg.value));
  }
}

// Text of one width: a pointer (null for a type 7 argument) and a limit.
template <typename Ch>
struct TextArg {
  const Ch* text = nullptr;
  int64_t length = -1;  // -1: up to the NUL

  // Characters up to the NUL, the length field or `limit`, whichever first.
  uint64_t Measure(uint64_t limit = UINT64_MAX) const {
    if (!text) return 0;
    // The smaller of the two bounds wins: with length 10 and limit 4, "abcdef" measures 4 and "ab"
    // measures 2.
    if (length >= 0 && static_cast<uint64_t>(length) < limit) limit = static_cast<uint64_t>(length);
    uint64_t n = 0;
    while (n < limit && text[n]) ++n;
    return n;
  }
};

template <typename Ch>
constexpr uint8_t kTextType = sizeof(Ch) == 1 ? kFormatArgTextA : kFormatArgTextW;

// Null and empty are kept apart because PutRuntimeString prints "(null)" for the first. Null text
// comes from a null record or a null pointer in a matching text record. A missing argument, a
// number or text of the other width reads as empty.
template <typename Ch>
TextArg<Ch> ReadText(const LFormatArg** args) {
  static const Ch kEmpty[1] = {0};
  const LFormatArg& arg = NextArg(args);
  TextArg<Ch> t;
  if (arg.type == kTextType<Ch>) {
    t.text = reinterpret_cast<const Ch*>(arg.value);
    t.length = arg.length;
    // A length without text must not be counted by callers that take it unmeasured.
    if (!t.text) t.length = -1;
  } else if (arg.type != kFormatArgNull) {
    t.text = kEmpty;
  }
  return t;
}

template <typename Ch>
bool IsDigit(Ch c) {
  return c >= '0' && c <= '9';
}

// Starts just after the '%' and returns the position after the conversion letter, or null when the
// text ends first. "-8.3lld" gives the left flag, width 8, precision 3, size 'q' and conversion
// 'd'.
template <typename Ch>
const Ch* ParseSpec(const Ch* s, LFormatSpec* spec) {
  *spec = LFormatSpec{};
  // Flags may come in any order and repeat. A leading '0' is taken here, so "08" is the zero flag
  // and width 8.
  for (;; ++s) {
    if (*s == '-')
      spec->flags |= LFormatSpec::kLeft;
    else if (*s == '+')
      spec->flags |= LFormatSpec::kPlus;
    else if (*s == ' ')
      spec->flags |= LFormatSpec::kSpace;
    else if (*s == '#')
      spec->flags |= LFormatSpec::kAlternate;
    else if (*s == '0')
      spec->flags |= LFormatSpec::kZero;
    else
      break;
  }
  if (*s == '*') {
    spec->widthFromArg = true;
    ++s;
  } else {
    for (; IsDigit(*s); ++s) {
      spec->width = spec->width * 10 + (*s - '0');
      if (spec->width > kMaxWidth) spec->width = kMaxWidth;
    }
  }
  if (*s == '.') {
    ++s;
    // A '.' without digits means precision 0, which differs from a negative precision, meaning
    // none was given.
    spec->precision = 0;
    if (*s == '*') {
      spec->precisionFromArg = true;
      ++s;
    } else {
      for (; IsDigit(*s); ++s) {
        spec->precision = spec->precision * 10 + (*s - '0');
        if (spec->precision > kMaxWidth) spec->precision = kMaxWidth;
      }
    }
  }
  // sizeBegin and sizeEnd enclose the size prefix and are equal when there is none.
  spec->sizeBegin = s;
  switch (*s) {
    // "I64" and a bare "I" select 64 bits. "I32" is skipped without setting a size, because
    // integers are read as 32 bits by default.
    case 'I':
      if (s[1] == '6' && s[2] == '4') {
        spec->size = 'q';
        s += 3;
      } else if (s[1] == '3' && s[2] == '2') {
        s += 3;
      } else {
        spec->size = 'q';
        ++s;
      }
      break;
    case 'l':
      // For integers only 'q' reads 64 bits, so "%ld" takes 32 and "%lld" takes 64.
      spec->size = s[1] == 'l' ? 'q' : 'l';
      s += s[1] == 'l' ? 2 : 1;
      break;
    case 'h':
      // "hh" is stored as 'c', which PutSigned and PutUnsigned narrow to 8 bits.
      spec->size = s[1] == 'h' ? 'c' : 'h';
      s += s[1] == 'h' ? 2 : 1;
      break;
    case 'j':
    case 'z':
    case 't':
      spec->size = 'q';
      ++s;
      break;
    case 'L':
    case 'w':
      spec->size = static_cast<char>(*s);
      ++s;
      break;
  }
  spec->sizeEnd = s;
  // Only ASCII letters name conversions; anything else is an unknown one.
  spec->conversion = *s > 0 && *s < 128 ? static_cast<char>(*s) : '\x7f';
  // The spec is filled in even when the text ends here, with the unknown conversion as its letter.
  if (!*s) return nullptr;
  return s + 1;
}

// A growable scratch buffer for a conversion's text: on the stack while it
// is short, on the heap after; a failed allocation drops the text.
template <typename Ch>
class Scratch {
 public:
  Scratch() = default;
  ~Scratch() {
    // While the text is short data_ points at local_, which must not be freed.
    if (data_ != local_) CheckedFree(data_);
  }
  // A copied data_ would point into the other object's local_ or be freed twice.
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;

  // Room for n characters; null when it cannot be had.
  Ch* Reserve(uint64_t n) {
    // Reserve(0) always ends here and so returns the current buffer with its contents, which
    // PutRuntimeString uses.
    if (n <= capacity_) return data_;
    if (n > UINT64_MAX / sizeof(Ch)) {
      ReportAllocationFailure();
      return nullptr;
    }
    Ch* grown = static_cast<Ch*>(CheckedMalloc(n * sizeof(Ch)));
    if (!grown) return nullptr;
    // Old contents are not carried over, so the full size has to be reserved before writing. After
    // a failure the earlier buffer is still in place.
    if (data_ != local_) CheckedFree(data_);
    data_ = grown;
    capacity_ = n;
    return data_;
  }

 private:
  Ch local_[260];
  Ch* data_ = local_;
  uint64_t capacity_ = 260;
};

// Whether the C runtime conversion of a string or character with this size
// prefix takes wide text: 'l' and 'w' do, 'h' and 'hh' do not, and any other
// size means the formatter's own width.
bool SizeMeansWide(char size, bool memberIsWide) {
  if (size == 'l' || size == 'w') return true;
  if (size == 'h' || size == 'c') return false;
  return memberIsWide;
}

template <typename Sink>
class Formatter {
 public:
  using Ch = typename Sink::Char;
  static constexpr bool kWide = sizeof(Ch) == 2;
  using Other = std::conditional_t<kWide, char, char16_t>;

  Formatter(Sink sink, const LFormatArg* args) : sink_(sink), args_(args) {}

  // Returns the sink's length, or 0 for a null format. Text before a conversion is written before
  // its arguments are read.
  uint64_t Run(const Ch* format) {
    if (!format) return 0;
    const Ch* p = format;
    for (;;) {
      const Ch* percent = FindPercent(p);
      if (percent > p) sink_.PutN(p, static_cast<uint64_t>(percent - p));
      if (!*percent) break;
      // The two commonest conversions skip parsing and padding.
      if (percent[1] == 's') {
        PutOwnTextFast();
        p = percent + 2;
        continue;
      }
      if (percent[1] == 'd') {
        PutIntFast();
        p = percent + 2;
        continue;
      }
      LFormatSpec spec;
      const Ch* next = ParseSpec(percent + 1, &spec);
      // Nothing of the unfinished conversion is written and no argument is read: "abc%5" gives
      // "abc".
      if (!next) break;  // the text ends inside the conversion
      // Arguments are taken in the order width, precision, value, so "%*.*f" consumes three
      // records.
      if (spec.widthFromArg) {
        int32_t width = GetFormatArgInt(&args_);
        if (width < 0) {
          spec.flags |= LFormatSpec::kLeft;
          // The bound is tested before negating, since -INT32_MIN would overflow. A width of -5
          // becomes 5 with left alignment.
          width = width < -kMaxWidth ? kMaxWidth : -width;
        }
        spec.width = width > kMaxWidth ? kMaxWidth : width;
      }
      if (spec.precisionFromArg) {
        int32_t precision = GetFormatArgInt(&args_);
        // A negative precision argument counts as no precision at all.
        spec.precision = precision < 0 ? -1 : precision > kMaxWidth ? kMaxWidth : precision;
      }
      Convert(spec, percent, next);
      p = next;
    }
    return sink_.Length();
  }

 private:
  // Returns the next '%' or the terminating NUL; Run relies on the result being readable to tell
  // which it was.
  static const Ch* FindPercent(const Ch* p) {
    // Literal runs between conversions are short: look at a few characters
    // before handing a longer run to the block search.
    for (int i = 0; i < 16; ++i, ++p)
      if (*p == '%' || *p == 0) return p;
    if constexpr (kWide)
      return FindCharW(p, u'%');
    else
      return FindCharA(p, '%');
  }

  // Null text writes nothing here, whereas the paths through PutRuntimeString write "(null)".
  void PutOwnTextFast() {
    TextArg<Ch> t = ReadText<Ch>(&args_);
    if (!t.text) return;
    // A known length is copied as it is, NULs included.
    sink_.PutN(t.text, t.length >= 0 ? static_cast<uint64_t>(t.length) : t.Measure());
  }

  void PutIntFast() {
    int32_t value = GetFormatArgInt(&args_);
    // The longest text is "-2147483648", 11 characters.
    Ch digits[12];
    Ch* end = digits + 12;
    // Negating as unsigned is defined for INT32_MIN too and gives 2147483648.
    uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
    Ch* first = magnitude ? WriteDigits32(end, magnitude) : end - 1;
    if (!magnitude) *first = '0';
    if (value < 0) *--first = '-';
    sink_.PutN(first, static_cast<uint64_t>(end - first));
  }

  // Picks the writer by letter. Apart from '%' and unknown letters, each case consumes one value
  // record, which keeps the following conversions in step.
  void Convert(const LFormatSpec& spec, const Ch* percent, const Ch* next) {
    switch (spec.conversion) {
      // Flags and width are ignored: "%5%" writes a single '%'.
      case '%': sink_.Put('%'); break;
      case 'd':
      case 'i': PutSigned(spec); break;
      case 'u':
      case 'o':
      case 'x':
      case 'X': PutUnsigned(spec); break;
      case 'p': PutInteger(spec, static_cast<uint64_t>(ReadInt64(&args_)), false); break;
      case 'c': PutChar(spec); break;
      case 's': PutString(spec); break;
      case 'S': PutOtherDefaultString(spec); break;
      case 'Z': PutCountedString(spec); break;
      case 'C': PutOtherChar(spec); break;
      case 'f':
      case 'F': PutFixed(spec); break;
      case 'e':
      case 'E':
      case 'g':
      case 'G':
      case 'a':
      case 'A': PutFloatByRuntime(spec, ReadDouble(&args_)); break;
      // Consumes its argument but writes neither text nor through the pointer.
      case 'n': NextArg(&args_); break;
      case 'U':
      case 'H':
      case 'J': PutEscaped(spec.conversion); break;
      default:
        // An unknown conversion is written as it stands and reads nothing.
        sink_.PutN(percent, static_cast<uint64_t>(next - percent));
    }
  }

  // Integers

  void PutSigned(const LFormatSpec& spec) {
    int64_t value;
    if (spec.size == 'q') {
      value = ReadInt64(&args_);
    } else {
      int32_t v = GetFormatArgInt(&args_);
      // The 32-bit value is narrowed and sign-extended: 200 under "%hhd" prints -56, and 70000
      // under "%hd" prints 4464.
      value = spec.size == 'h' ? static_cast<int16_t>(v) : spec.size == 'c' ? static_cast<int8_t>(v) : v;
    }
    // Unsigned subtraction also covers INT64_MIN, whose magnitude does not fit in int64_t.
    uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    PutInteger(spec, magnitude, value < 0);
  }

  void PutUnsigned(const LFormatSpec& spec) {
    uint64_t value;
    if (spec.size == 'q') {
      value = static_cast<uint64_t>(ReadInt64(&args_));
    } else {
      auto v = static_cast<uint32_t>(GetFormatArgInt(&args_));
      // Narrowing drops the high bits without sign extension: -1 prints as 255 under "%hhu" and as
      // 4294967295 under "%u".
      value = spec.size == 'h' ? static_cast<uint16_t>(v) : spec.size == 'c' ? static_cast<uint8_t>(v) : v;
    }
    PutInteger(spec, value, false);
  }

  // Writes padding, prefix, leading zeros and digits in that order. "%+06d" with 42 has 2 digits,
  // a prefix of 1 and padding 3, giving "+00042". "%8.3d" with -5 has 2 leading zeros and padding
  // 4, giving four spaces and "-005".
  void PutInteger(const LFormatSpec& spec, uint64_t magnitude, bool negative) {
    char conversion = spec.conversion;
    uint32_t flags = spec.flags;
    int precision = spec.precision;
    if (conversion == 'p') {
      // Pointers have a fixed 16 digits whatever precision was given: 0x1F prints as
      // 000000000000001F.
      precision = 16;
      flags &= ~LFormatSpec::kZero;
    } else if (precision >= 0) {
      // A given precision switches off zero padding, as in C; the width is then filled with
      // spaces.
      flags &= ~LFormatSpec::kZero;
      if (precision > kMaxIntegerPrecision) precision = kMaxIntegerPrecision;
    } else {
      // The hex and octal loops below write no digit for 0; this minimum of one supplies the "0".
      // An explicit precision of 0 therefore leaves a zero value empty there.
      precision = 1;
    }

    // Octal needs the most room, 22 digits for 64 bits. Leading zeros go straight to the sink, so
    // precision does not affect this size.
    Ch buffer[24];
    Ch* end = buffer + 24;
    Ch* first = end;
    if (conversion == 'x' || conversion == 'X' || conversion == 'p') {
      const char* hex = conversion == 'x' ? kHexDigitsLower : kHexDigitsUpper;
      for (uint64_t v = magnitude; v; v >>= 4) *--first = static_cast<Ch>(hex[v & 15]);
    } else if (conversion == 'o') {
      for (uint64_t v = magnitude; v; v >>= 3) *--first = static_cast<Ch>('0' + (v & 7));
    } else {
      first = WriteDigits64(end, magnitude);
    }
    int64_t digits = end - first;
    int64_t leadingZeros = precision > digits ? precision - digits : 0;
    // Alternate octal needs at least one leading zero: 8 prints as "010". When the precision has
    // already added one, nothing more is put in front.
    if (conversion == 'o' && (flags & LFormatSpec::kAlternate) && leadingZeros == 0) leadingZeros = 1;

    char prefix[2];
    int prefixLength = 0;
    // Only signed conversions carry a sign, and '-' wins over '+', which wins over a space.
    if (conversion == 'd' || conversion == 'i') {
      if (negative)
        prefix[prefixLength++] = '-';
      else if (flags & LFormatSpec::kPlus)
        prefix[prefixLength++] = '+';
      else if (flags & LFormatSpec::kSpace)
        prefix[prefixLength++] = ' ';
    } else if ((flags & LFormatSpec::kAlternate) && magnitude != 0 && conversion != 'o' && conversion != 'u') {
      prefix[prefixLength++] = '0';
      prefix[prefixLength++] = conversion == 'x' ? 'x' : 'X';
    }

    // This is negative when the text is wider than the field, and PutRepeat has to write nothing
    // for such a count.
    int64_t padding = spec.width - digits - prefixLength - leadingZeros;
    bool left = flags & LFormatSpec::kLeft;
    bool zero = (flags & LFormatSpec::kZero) && !left;
    // Spaces go before the sign or "0x" and padding zeros after it, so the prefix stays attached
    // to the number.
    if (!left && !zero) sink_.PutRepeat(' ', padding);
    PutAscii(sink_, prefix, static_cast<uint64_t>(prefixLength));
    if (zero) sink_.PutRepeat('0', padding);
    sink_.PutRepeat('0', leadingZeros);
    sink_.PutN(first, static_cast<uint64_t>(digits));
    if (left) sink_.PutRepeat(' ', padding);
  }

  // Characters

  void PutChar(const LFormatSpec& spec) {
    int32_t value = GetFormatArgInt(&args_);
    // With 'h' in a wide format the argument is a narrow character and must be converted, so it
    // does not count as the formatter's own width.
    bool own = kWide ? (spec.size == 0 || spec.size == 'l' || spec.size == 'w')
                     : (spec.size == 0 || spec.size == 'h');
    PadAround(spec, 1, (spec.flags & LFormatSpec::kZero) ? '0' : ' ', [&] {
      if (own) {
        Ch c = static_cast<Ch>(value);
        // A NUL is left out but still counts as one character for the padding: "%3c" with 0 writes
        // two spaces.
        if (c) sink_.Put(c);
      } else {
        PutRuntimeChar(static_cast<uint64_t>(static_cast<int64_t>(value)), SizeMeansWide(spec.size, kWide));
      }
    });
  }

  // Without a size prefix this takes the width opposite to the formatter's: narrow in a wide
  // format, wide in a narrow one.
  void PutOtherChar(const LFormatSpec& spec) {
    uint64_t value = static_cast<uint64_t>(ReadInt64(&args_));
    bool wide = kWide ? (spec.size == 'l' || spec.size == 'w') : (spec.size != 'h');
    PadAround(spec, 1, (spec.flags & LFormatSpec::kZero) ? '0' : ' ', [&] { PutRuntimeChar(value, wide); });
  }

  // A character of either width in the member's width (no padding); NUL
  // writes nothing.
  void PutRuntimeChar(uint64_t value, bool wide) {
    if (wide) {
      char16_t unit = static_cast<char16_t>(value);
      if (unit) PutConverted(&unit, 1);
    } else {
      char byte = static_cast<char>(value);
      if (byte) PutConverted(&byte, 1);
    }
  }

  // Writes text of either width, converted to the member's width. A lone
  // byte or surrogate that is not a whole character becomes U+FFFD.
  void PutConverted(const char16_t* text, uint64_t n) {
    if constexpr (kWide) {
      sink_.PutN(text, n);
    } else {
      // The conversion buffers here and in the overload below are sized for a single character, as
      // PutRuntimeChar passes; longer text goes through PutRuntimeString.
      char utf8[8];
      LCodecResult r = Utf16ToUtf8(text, n, utf8, sizeof utf8);
      sink_.PutN(utf8, r.written);
    }
  }
  void PutConverted(const char* text, uint64_t n) {
    if constexpr (kWide) {
      char16_t units[4];
      LCodecResult r = Utf8ToUtf16(text, n, units, 4);
      sink_.PutN(units, r.written);
    } else {
      sink_.PutN(text, n);
    }
  }

  // Pads `length` characters written by `write` to the width: on the left
  // with `fill` unless '-', else on the right with spaces.
  template <typename Write>
  void PadAround(const LFormatSpec& spec, int64_t length, Ch fill, Write write) {
    // The zero fill applies on the left only; padding after the text is always spaces.
    int64_t padding = spec.width - length;
    bool left = spec.flags & LFormatSpec::kLeft;
    if (!left) sink_.PutRepeat(fill, padding);
    write();
    if (left) sink_.PutRepeat(' ', padding);
  }

  // Strings

  void PutString(const LFormatSpec& spec) {
    bool own = kWide ? (spec.size == 0 || spec.size == 'l' || spec.size == 'w')
                     : (spec.size == 0 || spec.size == 'h');
    // Text of the other width follows the C runtime's rules, so a null pointer prints "(null)"
    // there but only padding below.
    if (!own) {
      PutRuntimeString(spec, ReadText<Other>(&args_));
      return;
    }
    TextArg<Ch> t = ReadText<Ch>(&args_);
    uint64_t n;
    if (spec.precision >= 0)
      n = t.Measure(static_cast<uint64_t>(spec.precision));
    else
      n = !t.text ? 0 : t.length >= 0 ? static_cast<uint64_t>(t.length) : t.Measure();
    const Ch* text = t.text;
    PadAround(spec, static_cast<int64_t>(n), (spec.flags & LFormatSpec::kZero) ? '0' : ' ',
              [&] { sink_.PutN(text, n); });
  }

  // Even when the prefix selects the formatter's own width, the text goes through
  // PutRuntimeString, so null prints "(null)" here, unlike "%s".
  void PutOtherDefaultString(const LFormatSpec& spec) {
    bool wide = kWide ? (spec.size == 'l' || spec.size == 'w') : (spec.size != 'h');
    if (wide)
      PutRuntimeString(spec, ReadText<char16_t>(&args_));
    else
      PutRuntimeString(spec, ReadText<char>(&args_));
  }

  void PutCountedString(const LFormatSpec& spec) {
    const LFormatArg& arg = NextArg(&args_);
    const auto* counted = arg.type == kFormatArgPointer ? reinterpret_cast<const LCountedString*>(arg.value) : nullptr;
    if (counted && counted->buffer) {
      bool wide = spec.size == 'l' || spec.size == 'w';
      // The counted length is in bytes, so wide text halves it: 10 bytes are 5 characters. Without
      // 'l' or 'w' the buffer is read as narrow, in wide formats too.
      if (wide)
        PutRuntimeString(spec, TextArg<char16_t>{static_cast<const char16_t*>(counted->buffer), counted->length / 2});
      else
        PutRuntimeString(spec, TextArg<char>{static_cast<const char*>(counted->buffer), counted->length});
    } else {
      PutRuntimeString(spec, TextArg<Ch>{});
    }
  }

  // The C runtime's string conversion: text of either width converted to the
  // member's width, "(null)" for a null pointer, the precision counting whole
  // characters of the result, padded to the width. Built in scratch space
  // first, like the runtime's buffer (a failed allocation drops the text).
  template <typename From>
  void PutRuntimeString(const LFormatSpec& spec, TextArg<From> t) {
    static const From kNull[] = {'(', 'n', 'u', 'l', 'l', ')', 0};
    // The precision applies to the substitute as well: "%.3S" with a null pointer prints "(nu".
    if (!t.text) t = TextArg<From>{kNull, 6};
    // The read limit allows four source units per result unit plus one unit beyond the cut:
    // precision 2 reads at most 12. The comparison with UINT64_MAX / 4 keeps the product from
    // wrapping.
    uint64_t precision = spec.precision >= 0 ? static_cast<uint64_t>(spec.precision) : UINT64_MAX;
    // Read no more of the source than the precision can use.
    uint64_t n = t.Measure(precision < UINT64_MAX / 4 - 1 ? 4 * (precision + 1) : UINT64_MAX);
    Scratch<Ch> scratch;
    uint64_t length;
    if constexpr (std::is_same_v<From, Ch>) {
      Ch* out = scratch.Reserve(n);
      if (!out) return;
      std::memcpy(out, t.text, n * sizeof(Ch));
      length = n;
    } else if constexpr (kWide) {
      Ch* out = scratch.Reserve(n);  // never more units than bytes
      if (!out) return;
      length = Utf8ToUtf16(t.text, n, out, n).written;
    } else {
      // The first call has no buffer and only measures; the second fills exactly that much.
      uint64_t need = Utf16ToUtf8(t.text, n, nullptr, 0).written;
      Ch* out = scratch.Reserve(need);
      if (!out) return;
      length = Utf16ToUtf8(t.text, n, out, need).written;
    }
    Ch* out = scratch.Reserve(0);
    if (length > precision) {
      length = precision;
      // Never keep part of a character at the cut.
      if constexpr (kWide) {
        // A high surrogate just before the cut has lost its partner and is dropped. In the narrow
        // branch the cut moves back while the byte after it is a continuation byte: C3 A9 with
        // precision 1 ends up empty.
        if (length > 0 && out[length - 1] >= 0xD800 && out[length - 1] <= 0xDBFF) --length;
      } else {
        while (length > 0 && (static_cast<unsigned char>(out[length]) & 0xC0) == 0x80) --length;
      }
    }
    PadAround(spec, static_cast<int64_t>(length), (spec.flags & LFormatSpec::kZero) ? '0' : ' ',
              [&] { sink_.PutN(out, length); });
  }

  // Floating point

  void PutFixed(const LFormatSpec& spec) {
    // The argument is read once here and handed on as a value, since a second read on the fallback
    // path would consume the next record.
    double value = ReadDouble(&args_);
    int precision = spec.precision < 0 ? 6 : spec.precision;
    // Only precision 0 without '#' leaves out the decimal point.
    bool point = spec.precision != 0 || (spec.flags & LFormatSpec::kAlternate);
    Ch buffer[128];
    Ch* end = buffer + 128;
    bool negative = false;
    Ch* first = FixedExact(end, value, precision, point, &negative);
    // Tried when the exact routine gives up, but not for infinities and NaN. If this fails as
    // well, the C runtime does the whole conversion, padding included.
    if (!first && std::isfinite(value)) first = FixedByRuntimeDigits(end, value, precision, point, &negative);
    if (!first) {
      PutFloatByRuntime(spec, value);
      return;
    }
    // The digits come without a sign, so zeros can be placed between the two: "%+08.2f" with
    // 3.14159 has length 4 and padding 3, giving "+0003.14".
    char sign = negative ? '-' : (spec.flags & LFormatSpec::kPlus) ? '+' : (spec.flags & LFormatSpec::kSpace) ? ' ' : 0;
    int64_t length = end - first;
    int64_t padding = spec.width - (sign ? 1 : 0) - length;
    bool left = spec.flags & LFormatSpec::kLeft;
    bool zero = (spec.flags & LFormatSpec::kZero) && !left;
    if (!left && !zero) sink_.PutRepeat(' ', padding);
    if (sign) sink_.Put(static_cast<Ch>(sign));
    if (zero) sink_.PutRepeat('0', padding);
    sink_.PutN(first, static_cast<uint64_t>(length));
    if (left) sink_.PutRepeat(' ', padding);
  }

  // The C runtime path: the conversion rebuilt as text (no size prefix) and
  // handed to the narrow C formatter in the C locale.
  void PutFloatByRuntime(const LFormatSpec& spec, double value) {
    // With width and precision capped at six digits each, the longest rebuilt format takes 21
    // characters including its NUL.
    char format[32];
    int k = 0;
    format[k++] = '%';
    if (spec.flags & LFormatSpec::kLeft) format[k++] = '-';
    if (spec.flags & LFormatSpec::kPlus) format[k++] = '+';
    if (spec.flags & LFormatSpec::kSpace) format[k++] = ' ';
    if (spec.flags & LFormatSpec::kAlternate) format[k++] = '#';
    if (spec.flags & LFormatSpec::kZero) format[k++] = '0';
    char* end = format + sizeof format;
    auto appendNumber = [&](int v) {
      char digits[12];
      char* dEnd = digits + sizeof digits;
      char* dFirst = v ? WriteDigitsU32A(dEnd, static_cast<uint32_t>(v)) : dEnd - 1;
      if (!v) *dFirst = '0';
      while (dFirst < dEnd && format + k < end - 2) format[k++] = *dFirst++;
    };
    if (spec.width > 0) appendNumber(spec.width);
    // The value -1 stands for no precision, so the runtime's default applies; 0 must be passed on
    // explicitly.
    if (spec.precision != -1) {
      format[k++] = '.';
      appendNumber(spec.precision);
    }
    // 'F' is passed as 'f', so an infinity is spelled in lower case for both.
    format[k++] = spec.conversion == 'F' ? 'f' : spec.conversion;
    format[k] = 0;

    char local[128];
    int n = PlatformFormatC(local, sizeof local, format, value);
    if (n < 0) return;
    // The comparison is strict because the NUL needs a place too. Longer results, such as from
    // "%200e", are formatted again on the heap with n + 1 bytes.
    if (n < static_cast<int>(sizeof local)) {
      PutNarrow(local, static_cast<uint64_t>(n));
      return;
    }
    char* heap = static_cast<char*>(CheckedMalloc(static_cast<uint64_t>(n) + 1));
    if (!heap) return;  // the conversion's text is dropped
    int again = PlatformFormatC(heap, static_cast<size_t>(n) + 1, format, value);
    if (again > 0) PutNarrow(heap, static_cast<uint64_t>(again < n ? again : n));
    CheckedFree(heap);
  }

  void PutNarrow(const char* text, uint64_t n) { PutAscii(sink_, text, n); }

  // Escapes

  void PutEscaped(char kind) {
    // Flags, width and precision have no effect on the escapes, and null text writes nothing.
    TextArg<Ch> t = ReadText<Ch>(&args_);
    if (!t.text) return;
    // A known length is only an upper bound here: the escape functions also stop at a NUL, while a
    // plain "%s" copies NULs within the length.
    EscapeInto(sink_, kind, t.text, t.length);
  }

  // Width-specific helpers

  static Ch* WriteDigits32(Ch* end, uint32_t v) {
    if constexpr (kWide)
      return WriteDigitsU32W(end, v);
    else
      return WriteDigitsU32A(end, v);
  }
  static Ch* WriteDigits64(Ch* end, uint64_t v) {
    if constexpr (kWide)
      return WriteDigitsU64W(end, v, 0);
    else
      return WriteDigitsU64A(end, v, 0);
  }
  static Ch* FixedExact(Ch* end, double v, int p, bool point, bool* negative) {
    if constexpr (kWide)
      return FormatFixedExactW(end, v, p, point, negative);
    else
      return FormatFixedExactA(end, v, p, point, negative);
  }
  static Ch* FixedByRuntimeDigits(Ch* end, double v, int p, bool point, bool* negative) {
    if constexpr (kWide)
      return FormatFixedByFcvtW(end, v, p, point, negative, 0);
    else
      return FormatFixedByFcvtA(end, v, p, point, negative, 0);
  }

  // The overloads choose by sink type between the fixed and the appending escape functions, which
  // write to the target directly. Convert passes only 'U', 'H' or 'J', so the last branch is JSON.
  static void EscapeInto(LFixedSink<char16_t>& s, char kind, const char16_t* t, int64_t n) {
    if (kind == 'U')
      UrlEncodeW(s.target(), t, n);
    else if (kind == 'H')
      HtmlEscapeW(s.target(), t, n);
    else
      JsonEscapeW(s.target(), t, n);
  }
  static void EscapeInto(LGrowSink<char16_t>& s, char kind, const char16_t* t, int64_t n) {
    if (kind == 'U')
      UrlEncodeAppendW(s.target(), t, n);
    else if (kind == 'H')
      HtmlEscapeAppendW(s.target(), t, n);
    else
      JsonEscapeAppendW(s.target(), t, n);
  }
  static void EscapeInto(LFixedSink<char>& s, char kind, const char* t, int64_t n) {
    if (kind == 'U')
      UrlEncodeA(s.target(), t, n);
    else if (kind == 'H')
      HtmlEscapeA(s.target(), t, n);
    else
      JsonEscapeA(s.target(), t, n);
  }
  static void EscapeInto(LGrowSink<char>& s, char kind, const char* t, int64_t n) {
    if (kind == 'U')
      UrlEncodeAppendA(s.target(), t, n);
    else if (kind == 'H')
      HtmlEscapeAppendA(s.target(), t, n);
    else
      JsonEscapeAppendA(s.target(), t, n);
  }

  Sink sink_;
  // The next unread record. It moves forward only and stops at the end record.
  const LFormatArg* args_;
};

// Whether a text argument points into the buffer of the growing target.
template <typename Ch>
bool ArgsPointInto(const LFormatArg* args, const LBasicString<Ch>& target) {
  if (!target.data) return false;
  // Addresses are compared as integers, because ordering pointers into different objects is not
  // defined. The range covers the whole capacity, not just the part in use.
  auto begin = reinterpret_cast<uintptr_t>(target.data);
  auto end = reinterpret_cast<uintptr_t>(target.data + target.capacity);
  for (; args->type != kFormatArgEnd; ++args) {
    bool text = args->type == kFormatArgTextA || args->type == kFormatArgTextW || args->type == kFormatArgPointer;
    if (text && args->value >= begin && args->value < end) return true;
  }
  return false;
}

// A growing target that is also an argument would move under the texts
// being read: format into a separate string and append that.
template <typename String, typename Ch>
uint64_t AppendFormatted(String* target, const Ch* format, const LFormatArg* args) {
  // With target "ab" and format "%s!" reading the target itself, the separate string becomes "ab!"
  // and the target "abab!".
  if (!ArgsPointInto(args, *target)) return Formatter<LGrowSink<Ch>>(LGrowSink<Ch>(target), args).Run(format);
  if (!format) return 0;
  String separate;
  Formatter<LGrowSink<Ch>>(LGrowSink<Ch>(&separate), args).Run(format);
  target->AppendN(separate.data, separate.length);
  // This is the target's total length, including what it held before the call.
  return target->length;
}

}  // namespace

uint64_t FormatString(LFixedStringW* target, const char16_t* format, const LFormatArg* args) {
  return Formatter<LFixedSink<char16_t>>(LFixedSink<char16_t>(target), args).Run(format);
}

uint64_t AppendFormatString(LStringW* target, const char16_t* format, const LFormatArg* args) {
  return AppendFormatted(target, format, args);
}

uint64_t FormatStringA(LFixedStringA* target, const char* format, const LFormatArg* args) {
  return Formatter<LFixedSink<char>>(LFixedSink<char>(target), args).Run(format);
}

uint64_t AppendFormatStringA(LStringA* target, const char* format, const LFormatArg* args) {
  return AppendFormatted(target, format, args);
}

const char16_t* ParseFormatSpec(const char16_t* text, LFormatSpec* spec) { return ParseSpec(text, spec); }

const char* ParseFormatSpecA(const char* text, LFormatSpec* spec) { return ParseSpec(text, spec); }

// Keeps the low 32 bits of any record: 0x100000005 gives 5. A double is truncated to 64 bits
// first, so 3000000000.0 gives -1294967296.
int32_t GetFormatArgInt(const LFormatArg** args) {
  const LFormatArg& arg = NextArg(args);
  switch (arg.type) {
    case kFormatArgEnd: return 0;
    case kFormatArgDouble:
      return static_cast<int32_t>(static_cast<uint32_t>(TruncateToInt64(ArgBitsAsDouble(arg.value))));
    default: return static_cast<int32_t>(static_cast<uint32_t>(arg.value));  // the low 32 bits
  }
}

void FormatToArray(char16_t* array, int64_t n, const char16_t* format) {
  // Tested while n is still signed; a negative count cast to unsigned would become a huge
  // capacity.
  if (n <= 0) return;
  // The list holds just the end record, so conversions in the format still run: "%d" prints 0 and
  // "%%" prints one '%'.
  const LFormatArg none[1] = {FormatArgEnd()};
  FormatToArrayArgs(array, static_cast<uint64_t>(n), format, none);
}

void AppendFormatW(LStringW* target, const char16_t* format, const LFormatArg* args) {
  // Reserving first would move a target that is also an argument.
  if (!ArgsPointInto(args, *target)) target->Reserve(260);
  AppendFormatString(target, format, args);
  target->Terminate();
}

uint64_t FormatToArrayArgs(char16_t* array, uint64_t n, const char16_t* format, const LFormatArg* args) {
  // With no room even for the NUL, the array is left untouched.
  if (n == 0) return 0;
  LFixedStringW target(array, n);
  FormatString(&target, format, args);
  target.Terminate();
  return target.length;
}

uint64_t FormatToArrayArgsA(char* array, uint64_t n, const char* format, const LFormatArg* args) {
  if (n == 0) return 0;
  LFixedStringA target(array, n);
  FormatStringA(&target, format, args);
  target.Terminate();
  return target.length;
}

// The narrow counterpart of AppendFormatW: room is reserved ahead only when no argument lies in
// this string's buffer, since growing it would leave that argument dangling.
void LStringA::AppendFormat(const char* format, const LFormatArg* args) {
  if (!ArgsPointInto(args, *this)) Reserve(260);
  AppendFormatStringA(this, format, args);
  Terminate();
}
