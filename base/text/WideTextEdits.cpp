/*
 * Checks and edits wide text inside the caller's own array. Only a growing replacement with many
 * matches needs heap memory, and it is released before returning.
 */
#include "base/text/WideTextEdits.h"

#include <cstring>

#include "base/containers/CheckedAlloc.h"
#include "base/text/Format.h"
#include "base/text/Strings.h"

bool IsDecimalNumberW(const char16_t* text) {
  if (!text || !*text) return false;
  // Only a first "-" is skipped; a later one fails the digit test below.
  if (*text == u'-') ++text;
  bool point = false;
  for (; *text; ++text) {
    if (*text == u'.') {
      if (point) return false;
      point = true;
    } else if (*text < u'0' || *text > u'9') {
      return false;
    }
  }
  return true;
}

void TrimSpacesW(char16_t* text) {
  if (!text) return;
  uint64_t start = 0;
  while (text[start] == u' ') ++start;
  uint64_t end = start + StrLenW(text + start);
  while (end > start && text[end - 1] == u' ') --end;
  if (start) std::memmove(text, text + start, (end - start) * sizeof(char16_t));
  // The move above leaves out the NUL, so it is written here; text of spaces alone has end equal
  // to start and becomes empty.
  text[end - start] = 0;
}

bool ContainsDigitW(const char16_t* text) {
  if (!text) return false;
  for (; *text; ++text)
    if (*text >= u'0' && *text <= u'9') return true;
  return false;
}

// Matches are taken left to right without overlap, so "aa" occurs once in "aaa". Both find and
// replacement must lie outside buffer, since they are read while it is being rewritten.
bool ReplaceAllW(char16_t* buffer, uint64_t capacity, const char16_t* find, const char16_t* replacement) {
  if (!buffer || !capacity || !find || !*find) return true;
  if (!replacement) replacement = u"";
  const uint64_t length = StrLenW(buffer);
  if (length >= capacity) return false;  // the text already overruns the buffer
  const uint64_t findLength = StrLenW(find);
  const uint64_t replacementLength = StrLenW(replacement);
  // Count first, so a result that does not fit changes nothing.
  uint64_t count = 0;
  for (uint64_t i = 0; i + findLength <= length;) {
    if (std::memcmp(buffer + i, find, findLength * sizeof(char16_t)) == 0) {
      ++count;
      i += findLength;
    } else {
      ++i;
    }
  }
  if (!count) return true;
  // Dividing the free room by count avoids an overflowing product; count is nonzero here. With
  // capacity 10, length 7 and three matches growing by 1, 2 / 3 is 0, so the call refuses.
  if (replacementLength > findLength &&
      (replacementLength - findLength) > (capacity - 1 - length) / count)
    return false;
  const uint64_t newLength = length - count * findLength + count * replacementLength;
  if (replacementLength <= findLength) {
    // Shrinking or equal: one pass from the front.
    uint64_t read = 0, write = 0;
    // write never passes read, so the unread text stays intact.
    while (read < length) {
      if (read + findLength <= length &&
          std::memcmp(buffer + read, find, findLength * sizeof(char16_t)) == 0) {
        std::memmove(buffer + write, replacement, replacementLength * sizeof(char16_t));
        write += replacementLength;
        read += findLength;
      } else {
        buffer[write++] = buffer[read++];
      }
    }
    buffer[write] = 0;
    return true;
  }
  // Growing: note the matches' places, then fill from the back so nothing
  // unread is overwritten.
  uint64_t local[64];
  uint64_t* places = count <= 64 ? local : static_cast<uint64_t*>(CheckedMalloc(count * sizeof(uint64_t)));
  if (!places) return false;
  uint64_t k = 0;
  // The buffer is still unchanged, so this scan finds the same matches as the count did.
  for (uint64_t i = 0; i + findLength <= length && k < count;) {
    if (std::memcmp(buffer + i, find, findLength * sizeof(char16_t)) == 0) {
      places[k++] = i;
      i += findLength;
    } else {
      ++i;
    }
  }
  uint64_t read = length, write = newLength;
  buffer[newLength] = 0;
  // Each round moves the text after a match, then writes the replacement before it. For "a,b" with
  // "," becoming "--", b goes to index 3 and "--" to 1. Text before the first match is already in
  // place.
  while (k > 0) {
    uint64_t place = places[--k];
    uint64_t tail = read - (place + findLength);
    write -= tail;
    std::memmove(buffer + write, buffer + place + findLength, tail * sizeof(char16_t));
    write -= replacementLength;
    std::memcpy(buffer + write, replacement, replacementLength * sizeof(char16_t));
    read = place;
  }
  if (places != local) CheckedFree(places);
  return true;
}

// The size passed on is fixed at kMaxPath, so a smaller array could be overrun.
uint64_t FormatIntIntText(char16_t* buffer, const char16_t* format, int32_t a, int32_t b, const char16_t* text) {
  return FormatToArrayArgs(buffer, kMaxPath, format, FormatArgs(a, b, text).data());
}
