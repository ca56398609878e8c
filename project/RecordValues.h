// Reading values out of an object's parsed record the way every record
// reader of the project model does: a missing key keeps a default, numbers
// parse leniently, handles ignore empty and negative texts.
#pragma once

#include <cstdint>

#include "base/formats/ParamMap.h"

// The value as a decimal 32-bit number, as C strtol reads it (leading
// blanks, a sign, digits up to the first other character; out-of-range
// values saturate); the default when the key is missing or empty.
int32_t RecordInt32(const LParamMap& map, const char* key, int32_t defaultValue);

// The value as a signed 64-bit number (optional sign, saturating).
int64_t RecordInt64(const LParamMap& map, const char* key, int64_t defaultValue);

// The handle rule: when the value is present, not empty and does not begin
// with "-", *value becomes its unsigned decimal reading and the result is
// true; otherwise *value is left alone.
bool RecordUnsigned(const LParamMap& map, const char* key, int64_t* value);

// A clip time: as RecordUnsigned, then held to [0, kMaxClipTime] (a reading
// beyond that, also one past the signed 64-bit range, gives kMaxClipTime),
// so the model can add and subtract the times it reads.
bool RecordClipTime(const LParamMap& map, const char* key, int64_t* value);

// Whether the key occurs at all (with or without a value).
bool RecordHasKey(const LParamMap& map, const char* key);

// The value of the key's last occurrence (a record may carry a key more than
// once) and in *occurrences how often it occurs; null when it is missing.
const char* RecordLastValue(const LParamMap& map, const char* key, int32_t* occurrences);

// How many pairs the record holds: no count read from a record can name
// more items than that, so loops over such counts are bounded by it.
int64_t RecordPairCount(const LParamMap& map);

// A key built from a format with one integer, such as "type%d" and 3.
class LIndexedKey {
 public:
  LIndexedKey(const char* format, int64_t index);
  operator const char*() const { return text_; }

 private:
  char text_[64];
};
