/*
 * Fills a small record from the rest of one chunk level, tolerating unknown tags.
 */
#include "base/formats/SdfItems.h"

#include "base/formats/SdfReader.h"

bool SdfHasItem(const LSdfChildIterator* iterator) { return SdfChildValid(iterator); }

bool SdfReadItemValue(LSdfFlagValue* record, LSdfChildIterator* iterator) {
  while (SdfChildValid(iterator)) {
    if (iterator->child.tag == kSdfFlagItemTag) {
      uint8_t byte = 0;
      if (SdfReadByte(iterator, &byte)) record->flag = byte != 0;
    } else if (iterator->child.tag == kSdfValueItemTag) {
      int32_t value = 0;
      if (SdfReadInt32Value(iterator, &value)) record->value = value;
    } else {
      SdfSkipItem(iterator);
    }
    // Each branch leaves a sound file at the child's end, where NextChild expects a header; a
    // repeated tag overwrites the earlier value.
    if (!iterator->reader->ok || !iterator->reader->NextChild(iterator)) break;
  }
  return SdfHasItem(iterator);
}
