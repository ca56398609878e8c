/*
 * Supplies the default behaviour of an effect descriptor: placeholder names, and its header fields
 * written and read as tagged items. Load walks the items of a chunk and offers them to the
 * subclass through ReadParamItem before it tries the header tags itself. The static item readers
 * are meant for that override, and they leave the target value unchanged when an item does not
 * fit.
 */
#include "audio/AudioEffect.h"

#include "base/bytes/ByteOrder.h"
#include "base/formats/SdfReader.h"
#include "base/formats/SdfWriter.h"
#include "base/text/Strings.h"

char16_t* LAudioEffect::GetName(char16_t* buffer) {
  CopyMaxPathW(buffer, u"Unnamed Effect");
  return buffer;
}

int32_t LAudioEffect::GetPresetName(int32_t index, char16_t* buffer) {
  buffer[0] = 0;
  return 0;
}

void LAudioEffect::Save(LSdfWriter* writer) {
  writer->BeginChunk(kEffectHeaderChunkTag, kSdfContainer, -1);
  writer->WriteByte(kEffectHeaderFlagTag, headerFlag ? 1 : 0);
  SdfWriteInt(writer, kEffectHeaderValueTag, headerValue);
  writer->EndChunk();
}

void LAudioEffect::Load(LSdfReader* reader, const LSdfChunk& chunk) { LoadItems(reader, chunk, false); }

// With header set, items are no longer offered to ReadParamItem and a nested header chunk is
// skipped, so the recursion goes one level deep at most.
void LAudioEffect::LoadItems(LSdfReader* reader, const LSdfChunk& chunk, bool header) {
  for (LSdfChildIterator item(reader, chunk); SdfChildValid(&item); reader->NextChild(&item)) {
    const LSdfChunk& child = item.child;
    if (!header && child.tag == kEffectHeaderChunkTag && child.type == kSdfContainer) {
      LoadItems(reader, child, true);
      SdfSkipItem(&item);  // stands at the header's end however its walk ended
    } else if (!header && ReadParamItem(&item)) {
      // ReadParamItem has already read or skipped the item, so skipping it again here would be
      // wrong.
      continue;
    } else if (child.tag == kEffectHeaderFlagTag && child.type == kSdfByte) {
      uint8_t flag = 0;
      // Goes through a local so that a failed read keeps the old flag; a byte other than 0 counts
      // as true.
      if (SdfReadByte(&item, &flag)) headerFlag = flag != 0;
    } else if (child.tag == kEffectHeaderValueTag) {
      ReadInt32Item(&item, &headerValue);
    } else {
      SdfSkipItem(&item);
    }
  }
}

namespace {

// Reads the item when it has the type (the length is checked by the reader);
// skips it otherwise.
template <typename T, bool (*kRead)(LSdfChildIterator*, T*)>
bool ReadTypedItem(LSdfChildIterator* item, uint16_t type, T* value) {
  if (item->child.type != type) {
    SdfSkipItem(item);
    return false;
  }
  return kRead(item, value);
}

}  // namespace

bool LAudioEffect::ReadInt32Item(LSdfChildIterator* item, int32_t* value) {
  return ReadTypedItem<int32_t, &SdfReadInt32Value>(item, kSdfInt32, value);
}

// Keeps the low 16 bits of the stored value, so 65537 would arrive as 1.
bool LAudioEffect::ReadInt16Item(LSdfChildIterator* item, int16_t* value) {
  int32_t wide = 0;
  if (!ReadInt32Item(item, &wide)) return false;
  *value = static_cast<int16_t>(wide);
  return true;
}

bool LAudioEffect::ReadFloatItem(LSdfChildIterator* item, float* value) {
  return ReadTypedItem<float, &SdfReadFloat>(item, kSdfFloat, value);
}

// The value has only float precision: a parameter of 0.1 comes back as roughly 0.1000000015.
bool LAudioEffect::ReadDoubleItem(LSdfChildIterator* item, double* value) {
  float narrow = 0.0f;
  if (!ReadFloatItem(item, &narrow)) return false;
  *value = narrow;
  return true;
}

bool LAudioEffect::ReadInt64Item(LSdfChildIterator* item, int64_t* value) {
  return ReadTypedItem<int64_t, &SdfReadInt64>(item, kSdfInt64, value);
}

bool LAudioEffect::ReadLegacyWord(LSdfChildIterator* items, uint32_t* word) {
  uint8_t bytes[4];
  bool read = SdfReadPayload(items, bytes, 4);
  if (read) *word = LoadLE32(bytes);
  // Moves on even after a failed read, so one unfitting item costs one parameter and the following
  // values still meet their own places in the order.
  items->reader->NextChild(items);
  return read;
}
