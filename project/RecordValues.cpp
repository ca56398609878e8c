/*
 * Turns the text values of a parsed record into numbers and settles what a missing or empty value
 * means: RecordInt32 and RecordInt64 give the default, while RecordUnsigned and RecordClipTime
 * answer false and leave the caller's variable alone. RecordClipTime builds on RecordUnsigned and
 * adds the range of clip times. The other functions deal with repeated keys, the size of the
 * record and numbered keys.
 */
#include "project/RecordValues.h"

#include <cerrno>
#include <cstdlib>

#include "base/text/Format.h"
#include "base/text/NumberText.h"
#include "project/clips/TimeMath.h"

int32_t RecordInt32(const LParamMap& map, const char* key, int32_t defaultValue) {
  const char* text = map.Get(key, nullptr);
  if (!text || !*text) return defaultValue;
  long value = std::strtol(text, nullptr, 10);
  // Where long has 64 bits, as on 64-bit Linux, strtol returns values that do not fit the result.
  // They are held at the limits here: 3000000000 gives 2147483647 instead of wrapping to a
  // negative number.
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(value);
}

int64_t RecordInt64(const LParamMap& map, const char* key, int64_t defaultValue) {
  const char* text = map.Get(key, nullptr);
  if (!text || !*text) return defaultValue;
  return StrToInt64A(text);
}

bool RecordUnsigned(const LParamMap& map, const char* key, int64_t* value) {
  const char* text = map.Get(key, nullptr);
  if (!text || !*text || *text == '-') return false;
  *value = static_cast<int64_t>(StrToUInt64A(text));
  return true;
}

bool RecordClipTime(const LParamMap& map, const char* key, int64_t* value) {
  // A refused text skips the clamp too, so the caller's starting value stays even if it lies
  // outside the range.
  if (!RecordUnsigned(map, key, value)) return false;
  // A reading past INT64_MAX arrives negative.
  if (*value < 0 || *value > kMaxClipTime) *value = kMaxClipTime;
  return true;
}

bool RecordHasKey(const LParamMap& map, const char* key) { return map.FindNode(key) != nullptr; }

const char* RecordLastValue(const LParamMap& map, const char* key, int32_t* occurrences) {
  *occurrences = 0;
  const char* last = nullptr;
  // Equal keys follow one another in the map's order, the first parsed first.
  for (const LParamMap::Node* n = map.FindNode(key); n && LParamMap::CompareKeyA(n, key) == 0;
       n = LParamMap::NextNode(n)) {
    ++*occurrences;
    // A key without a value still counts and gives an empty text, which keeps null for a missing
    // key alone.
    last = n->value ? n->value->c_str() : "";
  }
  return last;
}

int64_t RecordPairCount(const LParamMap& map) { return static_cast<int64_t>(LParamMap::CountNodes(map.root)); }

LIndexedKey::LIndexedKey(const char* format, int64_t index) {
  // The text lives inside the object, so a pointer from the conversion operator is valid only as
  // long as the key itself.
  FormatToArrayArgsA(text_, sizeof text_, format, FormatArgs(index).data());
}
