// Items of the current level of an "lsdf" file read into a small record:
// the flag-and-value record (a bool flag item and a 32-bit value item), and
// the test whether an item is open on a sound file.
#pragma once

#include <cstdint>

struct LSdfChildIterator;

inline constexpr uint16_t kSdfFlagItemTag = 0x2000;   // 1-byte payload
inline constexpr uint16_t kSdfValueItemTag = 0x3000;  // 4-byte payload

struct LSdfFlagValue {
  bool flag = false;
  int32_t value = 0;
};

// An item is open and the file is sound.
bool SdfHasItem(const LSdfChildIterator* iterator);
// Walks every remaining item of the level: the flag and the value items are
// read when their payload has the size expected (otherwise left unchanged),
// other tags are skipped. Each item ends at its own end, bounded by its
// parent, so every step advances. Answers SdfHasItem at the end.
bool SdfReadItemValue(LSdfFlagValue* record, LSdfChildIterator* iterator);
