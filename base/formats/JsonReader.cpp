/*
 * Parses JSON text into a value tree in one forward pass of a shared cursor, for narrow and wide
 * text alike. An entry point resets the state and reads the text as the content of an implicit
 * container, whose single element then becomes the root. The container loop parks a key in key_
 * until its value arrives; NextTarget turns a parked key into a member and its absence into a new
 * element. Nested containers recurse, and any result but kSignalled unwinds all levels. When a
 * parse fails, the message in errorText is reported with the line and column the cursor had
 * reached.
 */
#include "base/formats/JsonReader.h"

#include "base/text/CharsetConversion.h"
#include "base/text/Format.h"
#include "base/text/NumberParse.h"
#include "base/text/NumberText.h"

namespace {

// Units that end a bare token: , ] } space tab CR LF and the NUL.
struct LTokenEnds {
  bool table[128] = {};
  constexpr LTokenEnds() {
    for (char c : {',', ']', '}', ' ', '\t', '\r', '\n', '\0'}) table[static_cast<int>(c)] = true;
  }
};
constexpr LTokenEnds kTokenEnds;

template <typename Ch>
inline bool EndsToken(Ch c) {
  // The unsigned cast keeps bytes of UTF-8 sequences from becoming negative indexes: 0xC3 is 195,
  // past the table, and so part of a token.
  auto u = static_cast<std::make_unsigned_t<Ch>>(c);
  return u < 128 && kTokenEnds.table[u];
}

template <typename Ch>
inline bool IsSpace(Ch c) {
  auto u = static_cast<std::make_unsigned_t<Ch>>(c);
  // NUL is excluded, which is what stops the space-skipping loops at the end of the text.
  return u >= 1 && u <= 32;
}

// Prefix test over exactly the letters of word.
template <typename Ch>
bool StartsWith(const Ch* text, uint64_t n, const char* word) {
  uint64_t i = 0;
  for (; word[i]; ++i)
    if (i >= n || text[i] != static_cast<Ch>(word[i])) return false;
  return true;
}

// These overloads let the templates below pick the narrow or wide routine by the type of the text.
inline bool ParseDoubleT(const char* text, double* out) { return ParseDoubleA(text, out); }
inline bool ParseDoubleT(const char16_t* text, double* out) { return ParseDoubleW(text, out); }
inline int64_t StrToInt64T(const char* text) { return StrToInt64A(text); }
inline int64_t StrToInt64T(const char16_t* text) { return StrToInt64W(text); }
inline bool IsIntegerTextT(const char* text) { return IsIntegerTextA(text); }
inline bool IsIntegerTextT(const char16_t* text) { return IsIntegerTextW(text); }

// One UTF-16 unit (or a pair) as the narrow tree holds it: UTF-8, with an
// unpaired surrogate written as U+FFFD. Returns the end of what was written.
char* WriteUnitUtf8(char* w, uint32_t cp) {
  if (cp >= 0xD800 && cp <= 0xDFFF) cp = 0xFFFD;
  // U+20AC, for example, takes the three-byte branch and becomes E2 82 AC.
  if (cp < 0x80) {
    *w++ = static_cast<char>(cp);
  } else if (cp < 0x800) {
    *w++ = static_cast<char>(0xC0 | (cp >> 6));
    *w++ = static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    *w++ = static_cast<char>(0xE0 | (cp >> 12));
    *w++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    *w++ = static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    *w++ = static_cast<char>(0xF0 | (cp >> 18));
    *w++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    *w++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    *w++ = static_cast<char>(0x80 | (cp & 0x3F));
  }
  return w;
}

// The decoded \u units: the narrow tree gets UTF-8 (a high surrogate whose
// partner is not a low surrogate stays unpaired), the wide tree the units.
char* WriteEscapedUnits(char* w, uint32_t unit, uint32_t second, bool pair) {
  // D83D followed by DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600.
  if (pair && second >= 0xDC00 && second <= 0xDFFF)
    return WriteUnitUtf8(w, 0x10000 + ((unit - 0xD800) << 10) + (second - 0xDC00));
  if (unit) w = WriteUnitUtf8(w, unit);
  if (pair && second) w = WriteUnitUtf8(w, second);
  return w;
}

char16_t* WriteEscapedUnits(char16_t* w, uint32_t unit, uint32_t second, bool pair) {
  // Surrogates are copied as they are, since a pair is already the wide form of its character.
  if (unit) *w++ = static_cast<char16_t>(unit);
  if (pair && second) *w++ = static_cast<char16_t>(second);
  return w;
}

}  // namespace

template <typename Ch>
void LJsonReaderOf<Ch>::SetError(const char* message) {
  int i = 0;
  // The message is cut to leave room for the NUL; a later message replaces an earlier one.
  for (; message[i] && i < kErrorUnits - 1; ++i) errorText[i] = static_cast<Ch>(message[i]);
  errorText[i] = 0;
}

template <typename Ch>
void LJsonReaderOf<Ch>::SkipSpaces() {
  while (IsSpace(*cursor)) ++cursor;
}

template <typename Ch>
bool LJsonReaderOf<Ch>::HexDigit(Ch* c) {
  // The digit is replaced in place by its value, 0 to 15.
  Ch d = *c;
  if (d >= '0' && d <= '9') {
    *c = static_cast<Ch>(d - '0');
  } else if (d >= 'A' && d <= 'F') {
    *c = static_cast<Ch>(d - 'A' + 10);
  } else if (d >= 'a' && d <= 'f') {
    *c = static_cast<Ch>(d - 'a' + 10);
  } else {
    SetError("Character isn't in range [0; F]");
    return false;
  }
  return true;
}

template <typename Ch>
bool LJsonReaderOf<Ch>::ReadHex4(const Ch* p, const Ch* end, uint32_t* value) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) {
    // Positions past the end read as 0, which HexDigit refuses, so a cut-off escape fails without
    // reading beyond the range.
    Ch d = p + i < end ? p[i] : Ch(0);
    if (!HexDigit(&d)) return false;
    // The digits 00E9 build up as 0, 0, 0xE and 0xE9.
    v = v << 4 | static_cast<uint32_t>(d);
  }
  *value = v;
  return true;
}

// Resolves the escapes of [begin, end) into out, which the result never
// outgrows (an escape is never shorter than what it stands for).
template <typename Ch>
bool LJsonReaderOf<Ch>::UnescapeInto(const Ch* begin, const Ch* end, String* out) {
  out->Clear();
  uint64_t room = static_cast<uint64_t>(end - begin) + 1;
  if (!out->Reserve(room)) return false;
  // The raw write pointer stays valid because nothing in the loop resizes out; begin and end must
  // not point into out, which was cleared above.
  Ch* w = out->data;
  for (const Ch* p = begin; p < end;) {
    if (*p != '\\') {
      *w++ = *p++;
      continue;
    }
    if (p + 1 >= end) break;  // a lone backslash at the end adds nothing
    Ch c = p[1];
    p += 2;
    switch (c) {
      case '"':
      case '/':
      case '\\':
        *w++ = c;
        break;
      case 'b': *w++ = 8; break;
      case 'f': *w++ = 12; break;
      case 'n': *w++ = 10; break;
      case 'r': *w++ = 13; break;
      case 't': *w++ = 9; break;
      case 'u': {
        uint32_t unit, second = 0;
        if (!ReadHex4(p, end, &unit)) return false;
        p += 4;
        bool pair = unit >= 0xD800 && unit <= 0xDBFF && end - p >= 2 && p[0] == '\\' && p[1] == 'u';
        if (pair) {
          if (!ReadHex4(p + 2, end, &second)) return false;
          p += 6;
        }
        w = WriteEscapedUnits(w, unit, second, pair);
        break;
      }
      default:
        break;  // an unknown escape drops both characters
    }
  }
  out->length = static_cast<uint64_t>(w - out->data);
  out->Terminate();
  return true;
}

template <typename Ch>
const Ch* LJsonReaderOf<Ch>::FindClosingQuote(bool* escaped) {
  *escaped = false;
  // The cursor must stand on the opening quote; it is not moved here, so the callers can still
  // derive the start of the string from it.
  const Ch* p = cursor + 1;
  for (;;) {
    Ch c = *p;
    if (c == '"') return p;
    if (c == 0) break;
    if (c == '\\') {
      *escaped = true;
      // The escaped character, or \u and its four digits, cannot end the string.
      int skip = p[1] == 'u' ? 5 : 1;
      ++p;
      // The test for NUL ends the skip early when the text stops inside an escape, so the scan
      // cannot run past the terminator.
      for (; skip > 0 && *p; --skip) ++p;
      continue;
    }
    ++p;
  }
  SetError("String isn't delimited by double quote.");
  return nullptr;
}

template <typename Ch>
bool LJsonReaderOf<Ch>::ReadQuoted(String* out) {
  bool escaped;
  const Ch* close = FindClosingQuote(&escaped);
  if (!close) return false;
  const Ch* open = cursor;
  cursor = close + 1;
  // The range includes both quotes, so the result keeps them, unlike that of ReadQuotedContent.
  return UnescapeInto(open, close + 1, out);
}

template <typename Ch>
bool LJsonReaderOf<Ch>::ReadQuotedContent(const Ch** text, uint64_t* n) {
  bool escaped;
  const Ch* close = FindClosingQuote(&escaped);
  if (!close) return false;
  const Ch* open = cursor + 1;
  cursor = close + 1;
  // Without escapes the result points straight into the source text and nothing is copied.
  // Otherwise it points into scratch_, which the next string with escapes overwrites, so the
  // caller has to use it before reading on.
  if (!escaped) {
    *text = open;
    *n = static_cast<uint64_t>(close - open);
    return true;
  }
  if (!UnescapeInto(open, close, &scratch_)) return false;
  *text = scratch_.data;
  *n = scratch_.length;
  return true;
}

template <typename Ch>
bool LJsonReaderOf<Ch>::Unescape(String* text) {
  if (!text->data || !text->length) return true;
  // The source is moved out first because UnescapeInto clears its output before reading; after a
  // failure the text no longer holds the original.
  String source = std::move(*text);
  if (!UnescapeInto(source.data, source.data + source.length, text)) return false;
  if (!text->length) *text = String();
  return true;
}

template <typename Ch>
bool LJsonReaderOf<Ch>::StripQuotes(String* text) {
  uint64_t n = text->data ? text->length : 0;
  if (n <= 1) return true;
  if (text->data[0] != '"' || text->data[n - 1] != '"') {
    SetError("Text isn't bound by double quotes.");
    return false;
  }
  // For "ab" in quotes n is 4, and the 2 units from position 1 are kept.
  text->AssignMid(text->data, n, 1, n - 2);
  return true;
}

template <typename Ch>
uint64_t LJsonReaderOf<Ch>::ReadToken(Ch* buffer) {
  uint64_t n = 0;
  // The cursor passes the whole token, but units beyond the buffer's room are dropped. It stops on
  // the ending unit, which the caller handles.
  for (; !EndsToken(*cursor); ++cursor)
    if (n < kTokenUnits - 1) buffer[n++] = *cursor;
  buffer[n] = 0;
  return n;
}

template <typename Ch>
void LJsonReaderOf<Ch>::SkipRestOfToken() {
  while (!EndsToken(*cursor)) ++cursor;
}

template <typename Ch>
bool LJsonReaderOf<Ch>::ParseScalar(const Ch* token, uint64_t n, Value* value) {
  if (n && token[0] == '"') {
    // A lone quote has no partner to strip and is kept as a one-unit string.
    if (n <= 1) {
      value->SetString(token, n);
      return true;
    }
    if (token[n - 1] != '"') {
      SetError("Text isn't bound by double quotes.");
      return false;
    }
    value->SetString(token + 1, n - 2);
    return true;
  }
  if (StartsWith(token, n, "true") || StartsWith(token, n, "false")) {
    value->SetBoolean(token[0] == 't');
    return true;
  }
  if (StartsWith(token, n, "null")) {
    value->SetNull();
    return true;
  }
  // Integers are tried before doubles so that large values keep all their digits: 9007199254740993
  // would be rounded as a double.
  if (n && IsIntegerTextT(token)) {
    value->SetInteger(StrToInt64T(token));
    return true;
  }
  double d;
  if (!ParseDoubleT(token, &d)) {
    SetError("Failed to parse value.");
    return false;
  }
  value->SetDouble(d);
  return true;
}

// Out of line so the token buffer is not part of every nested container frame.
template <typename Ch>
__attribute__((noinline)) bool LJsonReaderOf<Ch>::ReadBareValue(Value* target) {
  Ch token[kTokenUnits];
  uint64_t n = ReadToken(token);
  // An empty token fails, as when a comma directly follows the colon.
  return n && ParseScalar(token, n, target);
}

template <typename Ch>
LJsonValueOf<Ch>* LJsonReaderOf<Ch>::NextTarget(Value* value, LJsonMemberIndexOf<Ch>* index) {
  // An empty key_ means that no key is pending, so the value becomes an element.
  if (!key_[0]) return value->AppendNewElement();
  // A repeated key yields the member made by its first appearance, so the later value goes into
  // the same place.
  LJsonMemberOf<Ch>* member = index->FindOrAdd(value, key_);
  // The key is used up here; left in place, it would also name the next value.
  key_[0] = 0;
  return member ? &member->value : nullptr;
}

// kKeyed tells whether the container was opened as the value of a key, kWithSink whether progress
// handling is compiled in. Cancellation is polled in the unkeyed form with a sink, and the keyed
// form without one refuses bare values in objects. The recursion keeps kWithSink and chooses
// kKeyed anew for each nested container.
template <typename Ch>
template <bool kKeyed, bool kWithSink>
LWaitResult LJsonReaderOf<Ch>::RunContainer(LProgressSink* sink, Value* value, bool inArray) {
  // Leaving a container ends its depth level and drops a key it left pending.
  struct LLevel {
    LJsonReaderOf* reader;
    ~LLevel() {
      --reader->depth;
      reader->key_[0] = 0;
    }
  } level{this};
  // The guard already exists at this point, so the increment is undone even when the level is
  // refused.
  if (++depth > kMaxDepth) {
    SetError("JSON is nested too deeply");
    return LWaitResult::kFailed;
  }
  key_[0] = 0;
  bool afterKey = false;
  LJsonMemberIndexOf<Ch> index;
  // Empty text succeeds with no children; at the root, RunEntry then reports the missing value.
  if (!*cursor) return LWaitResult::kSignalled;
  for (;;) {
    if constexpr (!kKeyed && kWithSink) {
      if (sink && sink->IsCancelled()) return LWaitResult::kCancelled;
    }
    SkipSpaces();
    Ch c = *cursor;
    if (c == '}' || c == ']') {
      // Brackets are not matched against the container's type.
      ++cursor;
      SkipSpaces();
      // The comma after a nested container is taken here, so the parent's loop resumes at its next
      // item.
      if (*cursor == ',') ++cursor;
      return LWaitResult::kSignalled;
    }
    if (afterKey && c != '[' && c != '{') {
      afterKey = false;
      Value* target = NextTarget(value, &index);
      if (!target) return LWaitResult::kFailed;
      if (c == '"') {
        const Ch* text;
        uint64_t n;
        if (!ReadQuotedContent(&text, &n)) return LWaitResult::kFailed;
        target->SetString(text, n);
        // Units attached to the closing quote are passed over up to the next token end.
        SkipRestOfToken();
      } else if (!ReadBareValue(target)) {
        return LWaitResult::kFailed;
      }
      if (*cursor == ',') ++cursor;
    } else if (c == '{' || c == '[') {
      afterKey = false;
      ++cursor;
      // This must be noted before NextTarget, which clears key_.
      bool keyed = key_[0] != 0;
      Value* target = NextTarget(value, &index);
      if (!target) return LWaitResult::kFailed;
      target->type = c == '{' ? kJsonObject : kJsonArray;
      LWaitResult result = keyed ? RunContainer<true, kWithSink>(sink, target, c == '[')
                                 : RunContainer<false, kWithSink>(sink, target, c == '[');
      // A failure or cancellation ends this level too, and so travels up to RunEntry.
      if (result != LWaitResult::kSignalled) return result;
    } else if (c == '"') {
      const Ch* text;
      uint64_t n;
      if (!ReadQuotedContent(&text, &n)) return LWaitResult::kFailed;
      SkipSpaces();
      // In an array, a string is a key only if a colon follows; in an object, it is taken as a key
      // without that test.
      if (inArray && *cursor != ':') {
        Value* element = value->AppendNewElement();
        if (!element) return LWaitResult::kFailed;
        element->SetString(text, n);
        if (*cursor == ',') ++cursor;
      } else {
        // A key: cut to the member name's size, then step over the colon.
        uint64_t keep = n < kJsonNameUnits - 1 ? n : kJsonNameUnits - 1;
        // The copy is needed because text may point into scratch_, which a following string value
        // can overwrite. Names that agree up to the cut share one member.
        for (uint64_t i = 0; i < keep; ++i) key_[i] = text[i];
        key_[keep] = 0;
        if (*cursor) ++cursor;
        afterKey = true;
      }
    } else {
      // In this form a bare word or number where a key belongs is an error; the other forms append
      // it as an element.
      if constexpr (kKeyed && !kWithSink) {
        if (!inArray) {
          SetError("Unexpected symbol.");
          return LWaitResult::kFailed;
        }
      }
      Value* element = value->AppendNewElement();
      if (!element || !ReadBareValue(element)) return LWaitResult::kFailed;
      if (*cursor == ',') ++cursor;
    }
    // The end of the text closes the container as a bracket would, so [1,2 still yields both
    // elements.
    if (!*cursor) return LWaitResult::kSignalled;
  }
}

template <typename Ch>
LWaitResult LJsonReaderOf<Ch>::ParseKeyedContainer(LProgressSink* sink, Value* value, bool inArray) {
  return RunContainer<true, true>(sink, value, inArray);
}

template <typename Ch>
LWaitResult LJsonReaderOf<Ch>::ParseContainer(LProgressSink* sink, Value* value, bool inArray) {
  return RunContainer<false, true>(sink, value, inArray);
}

// The plain forms run without a sink, so neither they nor the containers nested in them poll for
// cancellation.
template <typename Ch>
LWaitResult LJsonReaderOf<Ch>::ParseKeyedContainerPlain(Value* value, bool inArray) {
  return RunContainer<true, false>(nullptr, value, inArray);
}

template <typename Ch>
LWaitResult LJsonReaderOf<Ch>::ParseContainerPlain(Value* value, bool inArray) {
  return RunContainer<false, false>(nullptr, value, inArray);
}

template <typename Ch>
void LJsonReaderOf<Ch>::Report(LProgressSink* sink, const Ch* text) {
  // Line from 1, column from 0; CR LF, a lone CR and a lone LF each end a line.
  int64_t line = 1, column = 0;
  for (const Ch* p = text; p < cursor; ++p) {
    if (*p == '\r' || *p == '\n') {
      if (*p == '\r' && p + 1 < cursor && p[1] == '\n') ++p;
      ++line;
      column = 0;
    } else {
      ++column;
    }
  }
  char16_t report[kReportUnits];
  LFixedStringW target(report, kReportUnits);
  // The positions are counted in 64 bits but formatted with %d, so they are capped at INT32_MAX.
  auto clamp = [](int64_t v) { return static_cast<int32_t>(v > INT32_MAX ? INT32_MAX : v); };
  if constexpr (kNarrow) {
    // The converted text is a named local so that it lives until FormatString has read it.
    LWideBuf error(errorText);
    FormatString(&target, u"Error near(%d:%d): %s", FormatArgs(clamp(line), clamp(column), error.text).data());
  } else {
    FormatString(&target, u"Error near(%d:%d): %s",
                 FormatArgs(clamp(line), clamp(column), static_cast<const char16_t*>(errorText)).data());
  }
  target.Terminate();
  if (sink) sink->ShowError(report);
}

template <typename Ch>
LWaitResult LJsonReaderOf<Ch>::RunEntry(LProgressSink* sink, Value* root, const Ch* text, bool cancellable) {
  static const Ch kEmpty[1] = {0};
  // Null text is parsed as empty text and ends in the error about the root value.
  if (!text) text = kEmpty;
  cursor = text;
  errorText[0] = 0;
  depth = 0;
  // The root has no key in either case; the unkeyed form is chosen because it polls the sink.
  // Containers that are values of keys do not poll themselves, but unkeyed ones inside them do.
  LWaitResult result = cancellable ? ParseContainer(sink, root, false) : ParseKeyedContainer(sink, root, false);
  if (result == LWaitResult::kCancelled) return LWaitResult::kCancelled;
  if (result == LWaitResult::kSignalled) {
    // Two values such as [1] [2] leave two children and go on to the error below.
    if (root->ChildCount() == 1) {
      // The one value becomes the root; a lone member is refused silently.
      if (root->elementCount != 1) return LWaitResult::kFailed;
      Value* only = root->TakeElement(0);
      if (!only) return LWaitResult::kFailed;
      // The contents move into the caller's root, after which the detached value is an empty shell
      // to delete.
      root->MoveFrom(only);
      delete only;
      return LWaitResult::kSignalled;
    }
    // This is reached only after a parse that succeeded, so it does not replace the message of a
    // failed step.
    SetError("Must be exactly one root value.");
  }
  Report(sink, text);
  return LWaitResult::kFailed;
}

// The requires clauses tie each entry point to its unit type: char text for the narrow reader,
// UTF-16 for the wide one.
template <typename Ch>
LWaitResult LJsonReaderOf<Ch>::ParseUtf8(LProgressSink* sink, Value* root, const char* text) requires kNarrow {
  return RunEntry(sink, root, text, false);
}

template <typename Ch>
LWaitResult LJsonReaderOf<Ch>::Parse(LProgressSink* sink, Value* root, const char16_t* text) requires(!kNarrow) {
  return RunEntry(sink, root, text, false);
}

template <typename Ch>
LWaitResult LJsonReaderOf<Ch>::ParseCancellable(LProgressSink* sink, Value* root, const char16_t* text)
    requires(!kNarrow) {
  return RunEntry(sink, root, text, true);
}

// The member templates are defined in this source file, so both readers are instantiated here for
// their users.
template class LJsonReaderOf<char>;
template class LJsonReaderOf<char16_t>;
