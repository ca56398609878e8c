// The parameter text that number and switch parameters write and read: the
// entries "value", "userdata" and "keys", then eight entries per key
// (position, value, user data and both control points), URL-encoded and
// joined by "&".
#pragma once

#include <cstdint>

#include "base/containers/Array.h"
#include "base/containers/CheckedAlloc.h"
#include "base/containers/LinkedList.h"
#include "base/formats/ParamMap.h"
#include "base/text/Strings.h"

// Numbers in the text: six decimals, '.' and a leading '-' ("12.500000");
// values without such a form (not finite) in the C library's form. Into an
// array of 260.
void FormatParamNumber(char* text, double value);

// One key as written, its values already turned into text.
struct LParamKeyText {
  double position = 0.0;
  int64_t userData = 0;
  const char* value = "";
  double prevTime = 0.0;
  const char* prevValue = "";
  double nextTime = 0.0;
  const char* nextValue = "";
};

// Replaces out's text with "value=", then "&userdata=" when userData is not
// 0, then "&keys=" when keyCount is above 0.
void WriteParamHead(LStringA* out, const char* value, uint64_t userData, int32_t keyCount);
// Appends the eight entries of key index.
void WriteParamKey(LStringA* out, int32_t index, const LParamKeyText& key);

// One key as read: the texts point into the map; a missing value is "".
struct LParamKeyRead {
  double position = 0.0;
  int64_t userData = 0;
  const char* value = "";
  bool hasPrev = false;  // "prevcpposition" read as a number
  double prevTime = 0.0;
  const char* prevValue = "";
  bool hasNext = false;
  double nextTime = 0.0;
  const char* nextValue = "";
};

// The number of a value text: 0 when it is missing, empty or no number.
double ReadParamNumber(const char* text);
// A switch value text is on exactly when it reads as the integer 1.
bool ReadParamSwitch(const char* text);
// An integer entry: its leading signed decimal when that fits in 32 bits;
// the default when the text is missing, empty, no number or out of range.
int32_t ReadParamInt32(const char* text, int32_t defaultValue);
// "userdata" texts: signed decimal, saturating; 0 when missing or empty.
int64_t ReadParamUserData(const char* text);

// The indices of the keys a text holds, ascending: every n below the count
// of "keys" for which a "position<n>" entry exists. The count alone bounds
// nothing: only entries present in the map are collected.
void CollectParamKeyIndices(const LParamMap& map, LIntArray* indices);

// Reads key index n; false when its position is missing or not a number.
bool ReadParamKey(const LParamMap& map, int32_t n, LParamKeyRead* key);

// Replaces *list by the keys the text holds, in the order of their indices
// (not sorted). Each new key gets its position and user data; fill(read,
// key) sets the rest. A key that cannot be allocated is left out.
template <typename Key, typename Fill>
void ReadParamKeys(const LParamMap& map, Key** list, Fill fill) {
  FreeList(*list);
  LIntArray indices;
  CollectParamKeyIndices(map, &indices);
  Key** end = list;
  for (uint64_t i = 0; i < indices.used; ++i) {
    LParamKeyRead read;
    if (!ReadParamKey(map, indices[i], &read)) continue;
    Key* key = CheckedNew<Key>();
    if (!key) continue;
    key->position = read.position;
    key->userData = read.userData;
    fill(read, key);
    *end = key;
    end = &key->next;
  }
}
