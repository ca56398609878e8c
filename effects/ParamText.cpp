/*
 * Turns parameter values and their keys into "name=value" text and back. Writing starts with
 * WriteParamHead, which clears the text, and goes on with WriteParamKey, which only appends.
 * Reading first collects the usable key indices from the parsed map, then fetches the entries of
 * one index at a time. The count written in the head limits which indices are accepted, so it must
 * exceed the highest index written.
 */
#include "effects/ParamText.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "base/text/Format.h"
#include "base/text/NumberParse.h"
#include "base/text/NumberText.h"
#include "project/RecordValues.h"

void FormatParamNumber(char* text, double value) {
  // The second form takes over when the fixed one reports failure, so text gets filled either way.
  if (!DoubleToFixedA(text, value, 6)) DoubleToTextA(text, value);
}

void WriteParamHead(LStringA* out, const char* value, uint64_t userData, int32_t keyCount) {
  out->Clear();
  AppendFormatStringA(out, "value=%U", FormatArgs(value).data());
  if (userData) AppendFormatStringA(out, "&userdata=%I64u", FormatArgs(userData).data());
  // With no "keys" entry, CollectParamKeyIndices finds a count of 0 and returns no keys.
  if (keyCount > 0) AppendFormatStringA(out, "&keys=%d", FormatArgs(keyCount).data());
  out->Terminate();
}

void WriteParamKey(LStringA* out, int32_t index, const LParamKeyText& key) {
  char position[kMaxPath], prev[kMaxPath], next[kMaxPath];
  FormatParamNumber(position, key.position);
  FormatParamNumber(prev, key.prevTime);
  FormatParamNumber(next, key.nextTime);
  int64_t userData = key.userData;
  AppendFormatStringA(out,
                      "&position%d=%s&value%d=%U&userdata%d=%lld&prevcpposition%d=%s&prevcpvalue%d=%U"
                      "&nextcpposition%d=%s&nextcpvalue%d=%U",
                      FormatArgs(index, position, index, key.value, index, userData, index, prev, index,
                                 key.prevValue, index, next, index, key.nextValue)
                          .data());
  out->Terminate();
}

double ReadParamNumber(const char* text) {
  double value = 0.0;
  // Resets value after a failed parse, so nothing the parser may have stored gets out.
  if (text && !ParseDoubleA(text, &value)) value = 0.0;
  return value;
}

bool ReadParamSwitch(const char* text) { return text && StrToInt64A(text) == 1; }

int64_t ReadParamUserData(const char* text) { return text && *text ? StrToInt64A(text) : 0; }

namespace {

// The index of a key named "position" and a decimal number written as %d
// writes it (no sign, no leading zero); -1 for any other key.
int64_t PositionKeyIndex(const char* key, uint64_t length) {
  static const char kPrefix[] = "position";
  // Leaves out the terminating zero: 8 characters.
  constexpr uint64_t kPrefixLength = sizeof kPrefix - 1;
  // At least one digit must follow, and at most ten, the length of INT32_MAX; ten digits also
  // can't overflow the 64-bit sum below.
  if (length <= kPrefixLength || length > kPrefixLength + 10) return -1;
  for (uint64_t i = 0; i < kPrefixLength; ++i)
    if (key[i] != kPrefix[i]) return -1;
  // "position0" passes but "position07" does not: the later lookup builds its key with %d and
  // would ask for "position7".
  if (key[kPrefixLength] == '0' && length > kPrefixLength + 1) return -1;
  int64_t n = 0;
  for (uint64_t i = kPrefixLength; i < length; ++i) {
    if (key[i] < '0' || key[i] > '9') return -1;
    n = n * 10 + (key[i] - '0');
  }
  // Ten digits can still exceed 32 bits: "position3000000000" gives -1.
  return n <= INT32_MAX ? n : -1;
}

int CompareIndices(const void* a, const void* b) {
  int32_t x = *static_cast<const int32_t*>(a), y = *static_cast<const int32_t*>(b);
  // Compares instead of subtracting, since a difference of two int32_t values can overflow.
  return x < y ? -1 : x > y;
}

}  // namespace

void CollectParamKeyIndices(const LParamMap& map, LIntArray* indices) {
  indices->used = 0;
  const char* countText = map.Get("keys", nullptr);
  uint64_t count = countText && *countText ? StrToUInt64A(countText) : 0;
  if (count == 0) return;
  // A map node adds at most one index, so room for the node count lets the loop append without a
  // check. It also keeps a huge "keys" value from driving the allocation.
  indices->SetCapacity(LParamMap::CountNodes(map.root));
  if (!indices->capacity) return;
  for (const LParamMap::Node* node = map.FirstNode(); node; node = LParamMap::NextNode(node)) {
    int64_t n = PositionKeyIndex(node->key.c_str(), node->key.length);
    // With keys=3 and entries for positions 0, 2 and 5, this keeps 0 and 2; the gap at 1 is
    // allowed.
    if (n >= 0 && static_cast<uint64_t>(n) < count) indices->items[indices->used++] = static_cast<int32_t>(n);
  }
  // Map order need not be numeric, and the duplicate pass below relies on equal indices being
  // neighbours.
  std::qsort(indices->items, indices->used, sizeof(int32_t), CompareIndices);
  // A repeated entry names its key once.
  uint64_t kept = 0;
  // Compacts in place: 0, 2, 2 becomes 0, 2 with kept at 2. The write position never passes the
  // read position.
  for (uint64_t i = 0; i < indices->used; ++i)
    if (kept == 0 || indices->items[kept - 1] != indices->items[i]) indices->items[kept++] = indices->items[i];
  indices->used = kept;
}

bool ReadParamKey(const LParamMap& map, int32_t n, LParamKeyRead* key) {
  const char* position = map.Get(LIndexedKey("position%d", n), nullptr);
  // The position decides whether the key exists at all; the other entries fall back to defaults.
  if (!position || !ParseDoubleA(position, &key->position)) return false;
  key->value = map.Get(LIndexedKey("value%d", n), "");
  key->userData = ReadParamUserData(map.Get(LIndexedKey("userdata%d", n), nullptr));
  const char* prev = map.Get(LIndexedKey("prevcpposition%d", n), nullptr);
  key->hasPrev = prev && ParseDoubleA(prev, &key->prevTime);
  // A control point's value is fetched only when its time is a number; otherwise prevValue stays
  // as the caller set it.
  if (key->hasPrev) key->prevValue = map.Get(LIndexedKey("prevcpvalue%d", n), "");
  const char* next = map.Get(LIndexedKey("nextcpposition%d", n), nullptr);
  key->hasNext = next && ParseDoubleA(next, &key->nextTime);
  if (key->hasNext) key->nextValue = map.Get(LIndexedKey("nextcpvalue%d", n), "");
  return true;
}

int32_t ReadParamInt32(const char* text, int32_t defaultValue) {
  if (!text || !*text) return defaultValue;
  // strtoll sets errno on overflow but does not clear it on success, so an old ERANGE would
  // otherwise look like a failure.
  errno = 0;
  char* end = nullptr;
  long long v = strtoll(text, &end, 10);
  // end equal to text means no digits were found. Trailing characters are accepted: "12abc" reads
  // as 12, while "3000000000" gives the default.
  if (end == text || errno == ERANGE || v < INT32_MIN || v > INT32_MAX) return defaultValue;
  return static_cast<int32_t>(v);
}
