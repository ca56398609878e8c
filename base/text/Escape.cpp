/*
 * Walks a text character by character and writes it to a target, replacing what the chosen format
 * reserves. Apart from the OAuth encoder, the public functions go through Escape, which deals with
 * null and overlapping input, wraps the text in a Source and passes it to one of three encoders.
 * The sink type decides between a fixed and a growing target. The encoders keep no state between
 * calls. The OAuth encoder stands apart, with its own character set and a terminated target.
 */
#include "base/text/Escape.h"

#include <type_traits>

#include "base/text/NumberText.h"
#include "base/text/TextSink.h"
#include "platform/Utf8Codec.h"

namespace {

// '!' passes unchanged here, while OAuthPercentEncodeAppend writes it as "%21", so the two sets
// cannot be merged.
bool IsUnreserved(unsigned c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '!' ||
         c == '-' || c == '.' || c == '_' || c == '~';
}

// The source ends at its NUL or after `length` characters, whichever is first.
template <typename Ch>
class Source {
 public:
  // A negative length becomes the largest unsigned value, which leaves the NUL as the end of the
  // text.
  Source(const Ch* text, int64_t length)
      : text_(text), limit_(length < 0 ? UINT64_MAX : static_cast<uint64_t>(length)) {}
  // The limit is tested before the read, so an unterminated text is not touched past its length.
  // The encoders stop at the first 0 and need no other end test.
  Ch At(uint64_t i) const { return i < limit_ ? text_[i] : 0; }

 private:
  const Ch* text_;
  uint64_t limit_;
};

template <typename Sink>
void PutPercentByte(Sink& sink, unsigned char byte) {
  char escaped[3] = {'%', kHexDigitsUpper[byte >> 4], kHexDigitsUpper[byte & 15]};
  PutAscii(sink, escaped, 3);
}

template <typename Sink>
void UrlEncode(Sink& sink, Source<char> text) {
  for (uint64_t i = 0;; ++i) {
    auto c = static_cast<unsigned char>(text.At(i));
    if (!c) return;
    if (IsUnreserved(c))
      sink.Put(static_cast<typename Sink::Char>(c));
    else
      PutPercentByte(sink, c);
  }
}

// Units from 128 up are converted to UTF-8 and each resulting byte is escaped: U+00E9 becomes C3
// A9 and is written as "%C3%A9".
template <typename Sink>
void UrlEncode(Sink& sink, Source<char16_t> text) {
  for (uint64_t i = 0;;) {
    char16_t c = text.At(i);
    if (!c) return;
    if (c < 128) {
      if (IsUnreserved(c))
        sink.Put(static_cast<typename Sink::Char>(c));
      else
        PutPercentByte(sink, static_cast<unsigned char>(c));
      ++i;
      continue;
    }
    // A surrogate is converted with the unit after it (an ill-formed pair
    // yields U+FFFD); one at the very end of the text is dropped.
    char16_t units[2] = {c, 0};
    size_t n = 1;
    if (c >= 0xD800 && c <= 0xDFFF) {
      units[1] = text.At(i + 1);
      if (!units[1]) return;
      n = 2;
    }
    char utf8[8];
    LCodecResult r = Utf16ToUtf8(units, n, utf8, sizeof utf8);
    for (size_t k = 0; k < r.written; ++k) PutPercentByte(sink, static_cast<unsigned char>(utf8[k]));
    i += n;
  }
}

// Line breaks are held back until the run's length is known. One break gives "<br>", two give
// "<p>", and each further one puts a "<br>" in front: "a\n\n\nb" becomes "a<br><p>b". Only repeats
// of the run's first character count, so CR LF is one break and CR LF CR LF is two.
template <typename Sink, typename Ch>
void HtmlEscape(Sink& sink, Source<Ch> text) {
  bool breakPending = false, paragraphPending = false;
  Ch runStart = 0;  // the character that began the current run of line breaks
  for (uint64_t i = 0;; ++i) {
    Ch c = text.At(i);
    if (c == '\r' || c == '\n') {
      if (!breakPending) {
        breakPending = true;
        paragraphPending = false;
        runStart = c;
      } else if (c == runStart) {
        if (paragraphPending)
          PutAscii(sink, "<br>", 4);
        else
          paragraphPending = true;
      }  // the other half of a CR LF or LF CR pair is ignored
      continue;
    }
    if (paragraphPending) {
      PutAscii(sink, "<p>", 3);
      paragraphPending = false;
    } else if (breakPending) {
      PutAscii(sink, "<br>", 4);
    }
    // The end test comes after the pending break is written, so "a\n" still gives "a<br>".
    if (!c) return;
    breakPending = false;
    switch (c) {
      case '"': PutAscii(sink, "&quot;", 6); break;
      case '&': PutAscii(sink, "&amp;", 5); break;
      case '\'': PutAscii(sink, "&#39;", 5); break;
      case '<': PutAscii(sink, "&lt;", 4); break;
      case '>': PutAscii(sink, "&gt;", 4); break;
      default: sink.Put(c);
    }
  }
}

template <typename Sink, typename Ch>
void JsonEscape(Sink& sink, Source<Ch> text) {
  for (uint64_t i = 0;; ++i) {
    Ch c = text.At(i);
    if (!c) return;
    // Where plain char is signed, UTF-8 bytes from 0x80 up are negative and would pass the `code <
    // 32` test below; the unsigned value keeps them unchanged.
    auto code = static_cast<std::make_unsigned_t<Ch>>(c);
    const char* escaped = nullptr;
    switch (c) {
      case '\b': escaped = "\\b"; break;
      case '\t': escaped = "\\t"; break;
      case '\n': escaped = "\\n"; break;
      case '\f': escaped = "\\f"; break;
      case '\r': escaped = "\\r"; break;
      case '"': escaped = "\\\""; break;
      case '\\': escaped = "\\\\"; break;
    }
    if (escaped) {
      PutAscii(sink, escaped, 2);
    } else if (code < 32) {
      char unicode[6] = {'\\', 'u', '0', '0', kHexDigitsUpper[code >> 4], kHexDigitsUpper[code & 15]};
      PutAscii(sink, unicode, 6);
    } else {
      sink.Put(c);
    }
  }
}

enum class Escaping { kUrl, kHtml, kJson };

template <typename Sink, typename Ch>
void Escape(Escaping kind, Sink sink, const Ch* text, int64_t length) {
  if (!text) return;
  // A growing target may move while we read from it: read a copy instead.
  LBasicString<Ch> copy;
  if (sink.Overlaps(text)) {
    uint64_t n = 0;
    while ((length < 0 || n < static_cast<uint64_t>(length)) && text[n]) ++n;
    copy.AssignMid(text, n, 0, n);
    text = copy.c_str();
    // The copy holds just the measured characters, so its own NUL now marks the end.
    length = -1;
  }
  Source<Ch> source(text, length);
  switch (kind) {
    case Escaping::kUrl: UrlEncode(sink, source); break;
    case Escaping::kHtml: HtmlEscape(sink, source); break;
    case Escaping::kJson: JsonEscape(sink, source); break;
  }
}

}  // namespace

void UrlEncodeW(LFixedStringW* target, const char16_t* text, int64_t length) {
  Escape(Escaping::kUrl, LFixedSink<char16_t>(target), text, length);
}
void UrlEncodeAppendW(LStringW* target, const char16_t* text, int64_t length) {
  Escape(Escaping::kUrl, LGrowSink<char16_t>(target), text, length);
}
void UrlEncodeA(LFixedStringA* target, const char* text, int64_t length) {
  Escape(Escaping::kUrl, LFixedSink<char>(target), text, length);
}
void UrlEncodeAppendA(LStringA* target, const char* text, int64_t length) {
  Escape(Escaping::kUrl, LGrowSink<char>(target), text, length);
}

void HtmlEscapeW(LFixedStringW* target, const char16_t* text, int64_t length) {
  Escape(Escaping::kHtml, LFixedSink<char16_t>(target), text, length);
}
// Break runs do not carry over between calls: appending "\n" twice gives "<br><br>", while "\n\n"
// in one call gives "<p>".
void HtmlEscapeAppendW(LStringW* target, const char16_t* text, int64_t length) {
  Escape(Escaping::kHtml, LGrowSink<char16_t>(target), text, length);
}
void HtmlEscapeA(LFixedStringA* target, const char* text, int64_t length) {
  Escape(Escaping::kHtml, LFixedSink<char>(target), text, length);
}
void HtmlEscapeAppendA(LStringA* target, const char* text, int64_t length) {
  Escape(Escaping::kHtml, LGrowSink<char>(target), text, length);
}

void JsonEscapeW(LFixedStringW* target, const char16_t* text, int64_t length) {
  Escape(Escaping::kJson, LFixedSink<char16_t>(target), text, length);
}
void JsonEscapeAppendW(LStringW* target, const char16_t* text, int64_t length) {
  Escape(Escaping::kJson, LGrowSink<char16_t>(target), text, length);
}
void JsonEscapeA(LFixedStringA* target, const char* text, int64_t length) {
  Escape(Escaping::kJson, LFixedSink<char>(target), text, length);
}
void JsonEscapeAppendA(LStringA* target, const char* text, int64_t length) {
  Escape(Escaping::kJson, LGrowSink<char>(target), text, length);
}

void OAuthPercentEncodeAppend(LStringA* target, const char* text) {
  // A null text leaves the target as it was, not even terminated.
  if (!target || !text) return;
  static const char kHex[] = "0123456789ABCDEF";
  for (const char* p = text; *p; ++p) {
    // The byte must be unsigned, since a negative char shifted right would index in front of kHex.
    const unsigned char c = static_cast<unsigned char>(*p);
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                       c == '.' || c == '_' || c == '~';
    if (plain) {
      target->AppendChar(char(c));
    } else {
      target->AppendChar('%');
      target->AppendChar(kHex[c >> 4]);
      target->AppendChar(kHex[c & 15]);
    }
  }
  target->Terminate();
}
