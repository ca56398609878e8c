// The lenient JSON parser of the online-service answers: UTF-8 text into the
// narrow value tree (LJsonReaderA), UTF-16 into the wide one (LJsonReader),
// with positioned messages ("Error near(line:column): ...") and a nesting limit.
#pragma once

#include <cstdint>

#include "base/formats/JsonMemberIndex.h"
#include "base/formats/JsonValue.h"
#include "base/threads/ProgressSink.h"

template <typename Ch>
class LJsonReaderOf {
 public:
  static constexpr bool kNarrow = sizeof(Ch) == 1;
  using Value = LJsonValueOf<Ch>;
  using String = typename Value::String;

  // Container routines running at once, the root's included: 128 nested
  // brackets parse, the 129th is refused.
  static constexpr uint64_t kMaxDepth = 129;
  static constexpr int kErrorUnits = 260;
  static constexpr int kTokenUnits = 260;  // a bare token keeps at most 259 units
  static constexpr int kReportUnits = 519;

  const Ch* cursor = nullptr;
  Ch errorText[kErrorUnits] = {};  // the last message written
  uint64_t depth = 0;

  LJsonReaderOf() = default;
  LJsonReaderOf(const LJsonReaderOf&) = delete;
  LJsonReaderOf& operator=(const LJsonReaderOf&) = delete;

  // Entry points: parse the whole text into the root (prepared empty). A text
  // holding exactly one value makes that value the root. 0 done, 1 cancelled,
  // 2 failed; a failure is reported to the sink (when there is one) with the
  // line and column of the cursor. The partly built tree stays in the root.
  LWaitResult ParseUtf8(LProgressSink* sink, Value* root, const char* text) requires kNarrow;
  LWaitResult Parse(LProgressSink* sink, Value* root, const char16_t* text) requires(!kNarrow);
  // The same, polling the sink's cancel test between values.
  LWaitResult ParseCancellable(LProgressSink* sink, Value* root, const char16_t* text)
      requires(!kNarrow);

  // Container routines: the inside of one object or array into value (whose
  // type the caller set). Keyed routines serve the root and the values of
  // keys, unkeyed ones array elements and containers met without a key; only
  // the unkeyed routine with a sink polls it. The plain keyed routine refuses
  // a bare value outside an array ("Unexpected symbol.").
  LWaitResult ParseKeyedContainer(LProgressSink* sink, Value* value, bool inArray);
  LWaitResult ParseContainer(LProgressSink* sink, Value* value, bool inArray);
  LWaitResult ParseKeyedContainerPlain(Value* value, bool inArray);
  LWaitResult ParseContainerPlain(Value* value, bool inArray);

  // Sets value from a quoted string (its escapes already resolved) or a bare
  // token: true, false, null, an integer (saturating) or a double.
  bool ParseScalar(const Ch* token, uint64_t n, Value* value);
  // The quoted string at the cursor with its escapes resolved, quotes kept.
  bool ReadQuoted(String* out);
  bool Unescape(String* text);
  bool StripQuotes(String* text);
  // One hexadecimal digit turned into its value in place.
  bool HexDigit(Ch* c);
  // Copies the bare token at the cursor into 260 units (at most 259 kept)
  // and moves past all of it; returns the units kept.
  uint64_t ReadToken(Ch* buffer);
  void SkipRestOfToken();

 private:
  template <bool kKeyed, bool kWithSink>
  LWaitResult RunContainer(LProgressSink* sink, Value* value, bool inArray);
  LWaitResult RunEntry(LProgressSink* sink, Value* root, const Ch* text, bool cancellable);
  void Report(LProgressSink* sink, const Ch* text);
  void SetError(const char* message);
  void SkipSpaces();
  Value* NextTarget(Value* value, LJsonMemberIndexOf<Ch>* index);
  bool ReadBareValue(Value* target);
  // The closing quote of the string opened at the cursor, or null (reported).
  const Ch* FindClosingQuote(bool* escaped);
  // The string's contents without quotes: a stretch of the text when it has
  // no escapes, otherwise the resolved copy in scratch_.
  bool ReadQuotedContent(const Ch** text, uint64_t* n);
  bool UnescapeInto(const Ch* begin, const Ch* end, String* out);
  bool ReadHex4(const Ch* p, const Ch* end, uint32_t* value);

  String scratch_;
  Ch key_[kJsonNameUnits] = {};  // the pending key; empty when there is none
};

using LJsonReader = LJsonReaderOf<char16_t>;
using LJsonReaderA = LJsonReaderOf<char>;

extern template class LJsonReaderOf<char>;
extern template class LJsonReaderOf<char16_t>;
