/*
 * Packs a command line into one of two fixed-size blocks and unpacks it into owned strings. The
 * size alone tells the forms apart; the longer one ends in a tail that is read in place of slot 1.
 * Building clamps the argument count, while parsing refuses one out of range. Both sides compute
 * the same slot offsets, so a layout change must be made in both.
 */
#include "app/HandOffBlock.h"

#include "base/bytes/ByteOrder.h"
#include "base/containers/CheckedAlloc.h"

namespace {

// Copies at most limit characters of text into the block at p and ends them
// with NUL (the rest of the slot is left as it is: not significant).
void PutText(uint8_t* p, const char16_t* text, uint32_t limit) {
  uint32_t i = 0;
  for (; text && text[i] && i < limit; ++i) StoreLE16(p + 2 * i, text[i]);
  StoreLE16(p + 2 * i, 0);
}

// A string of capacity characters from the block at p, cut at limit.
char16_t* TakeText(const uint8_t* p, uint32_t capacity, uint32_t limit) {
  // Callers pass a limit one below capacity, which leaves room for the NUL.
  auto* text = static_cast<char16_t*>(CheckedMalloc(capacity * sizeof(char16_t)));
  if (!text) return nullptr;
  uint32_t i = 0;
  for (; i < limit; ++i) {
    char16_t c = static_cast<char16_t>(LoadLE16(p + 2 * i));
    if (!c) break;
    text[i] = c;
  }
  text[i] = 0;
  return text;
}

uint64_t Length(const char16_t* text) {
  uint64_t n = 0;
  while (text && text[n]) ++n;
  return n;
}

}  // namespace

uint8_t* BuildHandOffBlock(int32_t count, const char16_t* const* arguments, uint64_t* size) {
  // A slot keeps one character for the NUL: 259 characters fit, 260 need the tail.
  bool longForm = count >= 2 && Length(arguments[1]) >= kHandOffSlotChars;
  *size = longForm ? kHandOffLongBlockSize : kHandOffShortBlockSize;
  auto* block = static_cast<uint8_t*>(CheckedMalloc(*size));
  if (!block) return nullptr;
  // With 300 arguments the first 128 are sent.
  int32_t sent = count < 0 ? 0 : count > kHandOffMaxArguments ? kHandOffMaxArguments : count;
  StoreLE32(block, static_cast<uint32_t>(sent));
  for (int32_t i = 0; i < sent; ++i) {
    // Argument 2 starts at byte 4 + 2 * 260 * 2 = 1044.
    PutText(block + 4 + 2 * kHandOffSlotChars * i, arguments[i], kHandOffSlotChars - 1);
  }
  if (longForm) PutText(block + kHandOffShortBlockSize, arguments[1], kHandOffTailChars - 1);
  return block;
}

bool ParseHandOffBlock(const void* data, uint64_t size, LHandOffArguments* out) {
  *out = LHandOffArguments();
  if (!data || (size != kHandOffShortBlockSize && size != kHandOffLongBlockSize)) return false;
  const auto* block = static_cast<const uint8_t*>(data);
  bool longForm = size == kHandOffLongBlockSize;
  auto count = static_cast<int32_t>(LoadLE32(block));
  if (count < (longForm ? 2 : 1) || count > kHandOffMaxArguments) return false;
  auto** strings = static_cast<char16_t**>(CheckedMalloc(sizeof(char16_t*) * static_cast<uint64_t>(count)));
  if (!strings) return false;
  // The count starts at 0 and grows with each stored string, so cleanup after a failure never
  // touches the pointers not yet filled in.
  LHandOffArguments taken{0, strings};
  for (int32_t i = 0; i < count; ++i) {
    char16_t* text = longForm && i == 1
                         ? TakeText(block + kHandOffShortBlockSize, kHandOffTailChars, kHandOffTailChars - 1)
                         : TakeText(block + 4 + 2 * kHandOffSlotChars * i, kHandOffSlotChars, kHandOffSlotChars - 1);
    if (!text) {
      FreeHandOffArguments(&taken);
      return false;
    }
    strings[taken.count++] = text;
  }
  *out = taken;
  return true;
}

void FreeHandOffArguments(LHandOffArguments* arguments) {
  for (int32_t i = 0; i < arguments->count; ++i) CheckedFree(arguments->strings[i]);
  CheckedFree(arguments->strings);
  *arguments = LHandOffArguments();
}
