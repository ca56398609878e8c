/*
 * Implements an owning string for narrow and 16-bit text, a fixed-buffer variant, a list of owned
 * strings and free routines on NUL-terminated text. The owning string's capacity counts the
 * terminator, so its length stays below it once a buffer exists. Its Append family writes the NUL
 * each time; the builder family (AppendChar, AppendN and what calls them) only leaves room for it,
 * so the text must be terminated before it is read as a C string. Assignments prepare the new
 * buffer before freeing the old one.
 */
#include "base/text/Strings.h"

#include <strings.h>

#include <cstring>

#include "base/containers/CheckedAlloc.h"
#include "base/text/TextCompare.h"

namespace {

template <typename Ch>
Ch* AllocChars(uint64_t n) {
  // The byte count would wrap otherwise: 2^63 two-byte units would ask for 0 bytes.
  if (n > UINT64_MAX / sizeof(Ch)) {
    ReportAllocationFailure();
    return nullptr;
  }
  return static_cast<Ch*>(CheckedMalloc(n * sizeof(Ch)));
}

template <typename Ch>
void CopyChars(Ch* to, const Ch* from, uint64_t n) {
  // A string may append part of itself, so the ranges can share a buffer. A count of 0 may come
  // with null pointers and must not reach memmove.
  if (n) std::memmove(to, from, n * sizeof(Ch));
}

// Builder growth: fourfold (260 from empty), doubled until it holds `needed`.
// False when the string is past the builder limit or the allocation failed.
template <typename Ch>
bool GrowForBuilder(LBasicString<Ch>* s, uint64_t needed, bool oneChar) {
  if (s->capacity > kBuilderCapacityLimit) return false;
  // From 260, a need of 3000 goes 1040, 2080, 4160. One character skips the loop, since a full
  // string needs just one more unit and quadrupling covers that.
  uint64_t cap = s->capacity ? s->capacity * 4 : 260;
  if (!oneChar)
    while (cap < needed) {
      if (cap > UINT64_MAX / 4) return false;  // no allocation could hold it
      cap *= 2;
    }
  return s->Reserve(cap);
}

// Where text lies inside a string's own buffer, its offset there (so the text
// can be found again after the buffer moves); otherwise -1.
template <typename Ch>
int64_t OffsetInside(const LBasicString<Ch>* s, const Ch* text) {
  // Tested against the capacity, not the length, so text lying past the current end of the string
  // is recognised too.
  if (!s->data || text < s->data || text >= s->data + s->capacity) return -1;
  return text - s->data;
}

const char kEmptyA[1] = {0};
const char16_t kEmptyW[1] = {0};

}  // namespace

template <typename Ch>
LBasicString<Ch>::LBasicString(const Ch* text) {
  uint64_t n = TextLength(text);
  data = AllocChars<Ch>(n + 1);
  if (!data) return;
  CopyChars(data, text, n);
  data[n] = 0;
  length = n;
  capacity = n + 1;
}

template <typename Ch>
LBasicString<Ch>::LBasicString(const LBasicString& other) {
  // Copies the length, not the spare capacity. A source that is empty but allocated still gets a
  // one-unit buffer here, unlike in the copy assignment.
  if (!other.data) return;
  data = AllocChars<Ch>(other.length + 1);
  if (!data) return;
  CopyChars(data, other.data, other.length);
  data[other.length] = 0;
  length = other.length;
  capacity = other.length + 1;
}

template <typename Ch>
LBasicString<Ch>::LBasicString(LBasicString&& other) noexcept
    : data(other.data), length(other.length), capacity(other.capacity) {
  // Leaves one owner; otherwise both destructors would free the same buffer.
  other.data = nullptr;
  other.length = other.capacity = 0;
}

template <typename Ch>
LBasicString<Ch>::~LBasicString() {
  CheckedFree(data);
}

template <typename Ch>
LBasicString<Ch>& LBasicString<Ch>::operator=(const LBasicString& other) {
  if (this == &other) return *this;
  Ch* copy = nullptr;
  uint64_t n = 0;
  // A source that is empty or starts with a NUL leaves this string with no buffer at all, so data
  // is null afterwards and readers should go through c_str().
  if (other.data && other.length > 0 && other.data[0]) {
    n = other.length;
    copy = AllocChars<Ch>(n + 1);
    if (copy) {
      CopyChars(copy, other.data, n);
      copy[n] = 0;
    } else {
      n = 0;
    }
  }
  // The old text goes even when the copy could not be allocated; the string is then empty rather
  // than unchanged.
  CheckedFree(data);
  data = copy;
  length = n;
  capacity = copy ? n + 1 : 0;
  return *this;
}

template <typename Ch>
LBasicString<Ch>& LBasicString<Ch>::operator=(LBasicString&& other) noexcept {
  // Without this test a self-move would free the buffer it is about to take over.
  if (this == &other) return *this;
  CheckedFree(data);
  data = other.data;
  length = other.length;
  capacity = other.capacity;
  other.data = nullptr;
  other.length = other.capacity = 0;
  return *this;
}

template <typename Ch>
LBasicString<Ch> LBasicString<Ch>::WithCapacity(uint64_t n) {
  // n includes the terminator, so the result holds n - 1 characters before it must grow. With n =
  // 0 or a failed allocation it has no buffer.
  LBasicString s;
  if (n == 0) return s;
  s.data = AllocChars<Ch>(n);
  if (!s.data) return s;
  s.data[0] = 0;
  s.capacity = n;
  return s;
}

template <typename Ch>
void LBasicString<Ch>::Assign(const Ch* text) {
  // Measured and copied before the old buffer is freed, so the text may point into this very
  // string. A failed allocation empties the string.
  uint64_t n = TextLength(text);
  Ch* copy = AllocChars<Ch>(n + 1);
  if (copy) {
    CopyChars(copy, text, n);
    copy[n] = 0;
  }
  CheckedFree(data);
  data = copy;
  length = copy ? n : 0;
  capacity = copy ? n + 1 : 0;
}

template <typename Ch>
void LBasicString<Ch>::AssignMid(const Ch* source, uint64_t sourceLength, uint64_t start,
                                 uint64_t count) {
  Ch* copy = nullptr;
  uint64_t n = 0;
  if (source && start < sourceLength && count > 0) {
    // Subtracting avoids the overflow that start + count could have. Length 10, start 7 and count
    // 5 give 3 units; a start at or past the end empties the string.
    n = sourceLength - start < count ? sourceLength - start : count;
    // The source may be our own buffer: copy before freeing it.
    copy = AllocChars<Ch>(n + 1);
    if (copy) {
      CopyChars(copy, source + start, n);
      copy[n] = 0;
    }
  }
  CheckedFree(data);
  data = copy;
  length = copy ? n : 0;
  capacity = copy ? n + 1 : 0;
}

template <typename Ch>
bool LBasicString<Ch>::Reserve(uint64_t n) {
  // Never shrinks. On failure the string keeps its buffer and text, which the append routines rely
  // on.
  if (capacity >= n) return true;
  Ch* grown = AllocChars<Ch>(n);
  if (!grown) return false;
  CopyChars(grown, data, length);
  // Builder text may have no NUL yet, so growth terminates it at its current length.
  grown[length] = 0;
  CheckedFree(data);
  data = grown;
  capacity = n;
  return true;
}

namespace {

// The terminating append: grows to max(capacity + needed, 260); false, with
// nothing appended, when that fails.
template <typename Ch>
bool AppendTerminated(LBasicString<Ch>* s, const Ch* text, uint64_t n) {
  // Keeps the sums below from wrapping, and leaves room for the terminator.
  if (n > UINT64_MAX / 2 - s->length) {
    ReportAllocationFailure();
    return false;
  }
  uint64_t needed = s->length + n + 1;
  if (needed > s->capacity) {
    // Has to be taken before Reserve frees the old buffer; the offset then finds the same text in
    // the new one.
    int64_t inside = OffsetInside(s, text);
    // Adding the old capacity to the need makes growth at least double: capacity 260, length 250
    // and 20 more units need 271, so 531 are reserved.
    uint64_t cap = s->capacity + needed;
    if (cap < 260) cap = 260;
    if (!s->Reserve(cap)) return false;
    if (inside >= 0) text = s->data + inside;
  }
  CopyChars(s->data + s->length, text, n);
  s->length += n;
  s->data[s->length] = 0;
  return true;
}

}  // namespace

template <typename Ch>
Ch* LBasicString<Ch>::Append(const Ch* text, uint64_t n) {
  // The result does not tell success from failure: a failed append returns the old, unchanged
  // text. The overload for NUL-terminated text returns null instead.
  AppendTerminated(this, text, n);
  return data;
}

template <typename Ch>
Ch* LBasicString<Ch>::Append(const Ch* text) {
  return AppendTerminated(this, text, TextLength(text)) ? data : nullptr;
}

template <typename Ch>
Ch* LBasicString<Ch>::Append(const LBasicString& other) {
  // Appending a string to itself works, because its length is passed by value and its text is
  // found again after growth. Appending nothing to a string without a buffer still allocates 260
  // units.
  AppendTerminated(this, other.data, other.data ? other.length : 0);
  return data;
}

template <typename Ch>
Ch* LBasicString<Ch>::Append(Ch c) {
  Append(&c, 1);
  return data;
}

template <typename Ch>
void LBasicString<Ch>::AppendChar(Ch c) {
  // The strict comparison keeps one unit free for a later NUL. When growth is refused the
  // character is dropped without a sign to the caller.
  if (!(length + 1 < capacity) && !GrowForBuilder(this, length + 2, true)) return;
  data[length++] = c;
}

template <typename Ch>
void LBasicString<Ch>::AppendN(const Ch* text, uint64_t n) {
  if (n == 0) return;
  if (n > UINT64_MAX / 2 - length) return;  // could never fit
  // With capacity 260 and length 250, 8 more units fit but 9 cause growth. If that fails the whole
  // run is dropped, never a part of it.
  if (!(length + n + 1 < capacity)) {
    int64_t inside = OffsetInside(this, text);
    if (!GrowForBuilder(this, length + n + 1, false)) return;
    if (inside >= 0) text = data + inside;
  }
  CopyChars(data + length, text, n);
  length += n;
}

template <typename Ch>
void LBasicString<Ch>::AppendText(const Ch* text) {
  if (!text) return;
  for (; *text; ++text) AppendChar(*text);
}

template <typename Ch>
void LBasicString<Ch>::AppendRepeat(Ch c, int64_t n) {
  // A negative count adds nothing.
  for (int64_t i = 0; i < n; ++i) AppendChar(c);
}

template <typename Ch>
void LBasicString<Ch>::Prepend(const Ch* text) {
  // Built aside, so the text may lie in this string's buffer, and a failure at either step leaves
  // the string as it was.
  LBasicString joined;
  if (!AppendTerminated(&joined, text, TextLength(text))) return;
  if (data && !AppendTerminated(&joined, static_cast<const Ch*>(data), length)) return;
  *this = static_cast<LBasicString&&>(joined);
}

template <typename Ch>
void LBasicString<Ch>::ReplaceAll(const Ch* find, const Ch* replacement) {
  uint64_t findLength = TextLength(find);
  // An empty search text would match at every position, so it changes nothing.
  if (findLength == 0 || !data || length == 0) return;
  uint64_t replacementLength = TextLength(replacement);
  // The texts may lie in our own buffer, which is replaced as we go.
  LBasicString findCopy, replacementCopy;
  if (OffsetInside(this, find) >= 0) {
    findCopy.AssignMid(find, findLength, 0, findLength);
    if (!findCopy.data) return;
    find = findCopy.data;
  }
  if (replacementLength && OffsetInside(this, replacement) >= 0) {
    replacementCopy.AssignMid(replacement, replacementLength, 0, replacementLength);
    if (!replacementCopy.data) return;
    replacement = replacementCopy.data;
  }
  uint64_t pos = 0;
  // Scans left to right without overlaps: "aaa" with "aa" replaced by "b" becomes "ba". Each match
  // builds a new buffer, so the cost grows with matches times length.
  while (pos + findLength <= length) {
    if (std::memcmp(data + pos, find, findLength * sizeof(Ch)) != 0) {
      ++pos;
      continue;
    }
    uint64_t newLength = length - findLength + replacementLength;
    Ch* rebuilt = AllocChars<Ch>(newLength + 1);
    if (!rebuilt) return;  // keep what was replaced so far
    CopyChars(rebuilt, data, pos);
    CopyChars(rebuilt + pos, replacement, replacementLength);
    CopyChars(rebuilt + pos + replacementLength, data + pos + findLength, length - pos - findLength);
    rebuilt[newLength] = 0;
    CheckedFree(data);
    data = rebuilt;
    length = newLength;
    capacity = newLength + 1;
    pos += replacementLength;  // the replacement is not searched again
  }
}

namespace {

// After a trim the length is the position of the first NUL found scanning
// down from length - 1; unchanged when there is none.
template <typename Ch>
void RecomputeLength(LBasicString<Ch>* s) {
  // Scanning down matters after a left trim: "  ab" becomes 'a', 'b', NUL, 'b', NUL, and the scan
  // from index 3 passes the stale 'b' and stops at 2.
  for (uint64_t i = s->length; i-- > 0;) {
    if (s->data[i] == 0) {
      s->length = i;
      return;
    }
  }
}

}  // namespace

template <typename Ch>
void LBasicString<Ch>::TrimLeft() {
  if (!data || length == 0) return;
  uint64_t k = 0;
  while (k < length && data[k] == ' ') ++k;
  // The extra unit carries the terminator along, so builder text has to be terminated before it is
  // trimmed.
  if (k > 0) std::memmove(data, data + k, (length - k + 1) * sizeof(Ch));
  RecomputeLength(this);
}

template <typename Ch>
void LBasicString<Ch>::TrimRight() {
  if (!data || length == 0) return;
  uint64_t n = length;
  while (n > 0 && data[n - 1] == ' ') --n;
  data[n] = 0;
  RecomputeLength(this);
}

template <typename Ch>
bool LBasicString<Ch>::Equals(const LBasicString& other) const {
  // A string without a buffer equals an empty one. The comparison covers the full length,
  // including NULs inside the text.
  uint64_t a = data ? length : 0;
  uint64_t b = other.data ? other.length : 0;
  if (a != b) return false;
  return a == 0 || std::memcmp(data, other.data, a * sizeof(Ch)) == 0;
}

template <typename Ch>
bool LBasicString<Ch>::Equals(const Ch* text) const {
  const Ch* mine = c_str();
  // Null compares as empty text by pointing at our own terminator. Unlike the overload above, this
  // one stops at the first NUL.
  const Ch* theirs = text ? text : mine + TextLength(mine);
  uint64_t n = TextLength(mine);
  return n == TextLength(theirs) && std::memcmp(mine, theirs, n * sizeof(Ch)) == 0;
}

template <typename Ch>
void LBasicString<Ch>::Clear() {
  // Keeps the buffer and its capacity for reuse.
  if (!data) return;
  data[0] = 0;
  length = 0;
}

template <typename Ch>
const Ch* LBasicString<Ch>::c_str() const {
  if (data) return data;
  // A string without a buffer yields a shared constant NUL, which must be neither written nor
  // freed.
  if constexpr (sizeof(Ch) == 1)
    return kEmptyA;
  else
    return kEmptyW;
}

// The template bodies live here, so these two instantiations are the ones other sources can link
// against.
template class LBasicString<char>;
template class LBasicString<char16_t>;

void LStringW::AppendWidened(const char* bytes, uint64_t n) {
  char16_t slice[64];
  while (n > 0) {
    uint64_t k = n < 64 ? n : 64;
    // Going through unsigned char stops sign extension: byte 0xE9 becomes 0x00E9, not 0xFFE9. Each
    // byte becomes one unit, with no character set decoding.
    for (uint64_t i = 0; i < k; ++i) slice[i] = static_cast<unsigned char>(bytes[i]);
    AppendN(slice, k);
    bytes += k;
    n -= k;
  }
}

template <typename Ch>
void LFixedString<Ch>::AppendN(const Ch* text, uint64_t n) {
  if (!text || length >= capacity) return;
  // Text that does not fit is cut: capacity 10 and length 7 take 3 of 5 units. No NUL is written,
  // and a length equal to the capacity is how a caller can notice a possible cut.
  uint64_t room = capacity - length;
  if (n > room) n = room;
  CopyChars(data + length, text, n);
  length += n;
}

template <typename Ch>
void LFixedString<Ch>::Append(const Ch* text) {
  if (!text) return;
  while (*text && length < capacity) data[length++] = *text++;
}

template struct LFixedString<char>;
template struct LFixedString<char16_t>;

// LStrList

LStrList::LStrList() {
  // 256 slots hold 255 strings and the closing null pointer; capacity counts the strings only.
  items = static_cast<char16_t**>(CheckedMalloc(256 * sizeof(char16_t*)));
  if (!items) return;
  items[0] = nullptr;
  capacity = 255;
}

LStrList::~LStrList() {
  Clear();
  CheckedFree(items);
}

char16_t* LStrList::AddBuffer(uint64_t n) {
  char16_t* buffer = AllocChars<char16_t>(n ? n : 1);
  if (!buffer) return nullptr;
  buffer[0] = 0;
  if (count >= capacity) {
    // Counts the null slot too: from 255, 2048 slots are made and capacity becomes 2047. Only the
    // pointers move, so buffers handed out earlier keep their addresses.
    uint64_t slots = capacity * 8 + 8;
    char16_t** grown = static_cast<char16_t**>(CheckedMalloc(slots * sizeof(char16_t*)));
    if (!grown) {
      // The new buffer is not in the list yet, so nothing else would free it.
      CheckedFree(buffer);
      return nullptr;
    }
    for (uint64_t i = 0; i < count; ++i) grown[i] = items[i];
    CheckedFree(items);
    items = grown;
    capacity = slots - 1;
  }
  items[count++] = buffer;
  items[count] = nullptr;
  return buffer;
}

char16_t* LStrList::Add(const char16_t* text) {
  uint64_t n = TextLength(text);
  char16_t* buffer = AddBuffer(n + 1);
  if (buffer) {
    CopyChars(buffer, text, n);
    buffer[n] = 0;
  }
  return buffer;
}

// Exact, case-sensitive match; among duplicates the first index is returned.
int64_t LStrList::Find(const char16_t* text) const {
  for (uint64_t i = 0; i < count; ++i)
    if (StrCompareW(items[i], text) == 0) return static_cast<int64_t>(i);
  return -1;
}

void LStrList::Clear() {
  // Pointers returned by Add and AddBuffer are invalid from here on; the slot table itself stays
  // for reuse.
  for (uint64_t i = 0; i < count; ++i) CheckedFree(items[i]);
  count = 0;
  if (items) items[0] = nullptr;
}

// C-string routines

uint64_t StrLenW(const char16_t* text) { return TextLength(text); }

int StrCompareW(const char16_t* a, const char16_t* b) {
  for (;; ++a, ++b) {
    // Orders by 16-bit unit value, not by any locale's rules. Neither text may be null.
    if (*a != *b) return *a < *b ? -1 : 1;
    if (*a == 0) return 0;
  }
}

int StrCompareNW(const char16_t* a, const char16_t* b, uint64_t n) {
  for (uint64_t i = 0; i < n; ++i) {
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
    if (a[i] == 0) return 0;
  }
  return 0;
}

int StrCompareNoCaseA(const char* a, const char* b) { return strcasecmp(a, b); }

const char* StrFindA(const char* text, const char* find) { return std::strstr(text, find); }

uint64_t CopyStringTo(char16_t* array, const LStringW& text, uint64_t n) {
  if (n == 0) return 0;
  uint64_t k = text.data ? text.length : 0;
  // n counts the NUL: "hello" with n = 4 stores "hel" and returns 3. With n = 0 nothing is
  // written, not even the NUL.
  if (k > n - 1) k = n - 1;
  CopyChars(array, text.data, k);
  array[k] = 0;
  return k;
}

void CopyMaxPathW(char16_t* array, const char16_t* text) {
  // The array must have room for kMaxPath units; longer text is cut without notice and null gives
  // empty text.
  uint64_t k = 0;
  if (text)
    while (k < kMaxPath - 1 && text[k]) {
      array[k] = text[k];
      ++k;
    }
  array[k] = 0;
}

const char16_t* StrStrNoCaseW(const char16_t* text, const char16_t* find) {
  uint64_t textLength = TextLength(text), findLength = TextLength(find);
  if (findLength > textLength) return nullptr;
  // The C locale's letters only, whatever locale the process runs under.
  auto fold = [](char16_t c) -> char16_t { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; };
  // An empty search text matches at once and returns the start of the text. Letters outside a-z
  // and A-Z must match exactly.
  for (uint64_t i = 0; i + findLength <= textLength; ++i) {
    uint64_t j = 0;
    while (j < findLength && fold(text[i + j]) == fold(find[j])) ++j;
    if (j == findLength) return text + i;
  }
  return nullptr;
}

const char16_t* FindCharW(const char16_t* text, char16_t c) {
  // Unrolled scalar scan: never reads past the terminating NUL.
  for (;; text += 4) {
    // Reaching the end returns the NUL's position rather than null, so callers test the character
    // found there.
    if (text[0] == c || text[0] == 0) return text;
    if (text[1] == c || text[1] == 0) return text + 1;
    if (text[2] == c || text[2] == 0) return text + 2;
    if (text[3] == c || text[3] == 0) return text + 3;
  }
}

const char* FindCharA(const char* text, char c) {
  // glibc's vectorised search stops at the NUL like ours must.
  return strchrnul(text, c);
}

void GetFileNamePart(char16_t* array, const char16_t* path) {
  uint64_t n = TextLength(path);
  // A bare drive such as "C:" has no file name. A longer "C:name" comes back whole, because ':' is
  // not a separator; a path ending in a slash gives empty text.
  if (n == 2 && path[1] == ':') {
    array[0] = 0;
    return;
  }
  const char16_t* name = path;
  for (const char16_t* p = path; p && *p; ++p)
    if (*p == '/' || *p == '\\') name = p + 1;
  CopyMaxPathW(array, name);
}

void GetFileTitlePart(char16_t* array, const char16_t* path) {
  GetFileNamePart(array, path);
  char16_t* dot = nullptr;
  for (char16_t* p = array; *p; ++p)
    if (*p == '.') dot = p;
  // Only the last extension goes: "a.tar.gz" gives "a.tar". A name whose only dot is its first
  // character, like ".profile", stays whole.
  if (dot && dot != array) *dot = 0;
}

char16_t* RemoveCharW(char16_t* text, char16_t c) {
  // Edits in place: the write position never passes the read position, so no unread character is
  // overwritten.
  char16_t* out = text;
  for (const char16_t* in = text; *in; ++in)
    if (*in != c) *out++ = *in;
  *out = 0;
  return text;
}

uint64_t ReadTokenW(const char16_t* text, char16_t delimiter, LStringW* out) {
  // The delimiter is neither stored nor counted: "ab;cd" with ';' gives "ab" and 2, so the caller
  // steps over it. The text must not lie in the output string, which is cleared before the scan.
  out->Reserve(260);
  out->Clear();
  uint64_t n = 0;
  while (text[n] && text[n] != delimiter) ++n;
  out->Append(text, n);
  out->Terminate();
  return n;
}

uint64_t ReadLineW(const char16_t* text, LStringW* builder) {
  uint64_t n = 0;
  while (text[n] && text[n] != '\r' && text[n] != '\n') ++n;
  // Adds to what the builder already holds and leaves it unterminated. The line break is not
  // consumed, so the caller has to skip it.
  builder->AppendN(text, n);
  return n;
}

void AssignFromCursorW(const char16_t** cursor, uint64_t n, LStringW* out) {
  // The caller's cursor ends just past the units taken, ready for the next read. Append keeps the
  // output terminated throughout, even when nothing is left to read and a buffer exists.
  out->Clear();
  // Stops at the NUL too, so a short text is never read past its end.
  for (uint64_t i = 0; i < n && **cursor; ++i) out->Append(*(*cursor)++);
}
