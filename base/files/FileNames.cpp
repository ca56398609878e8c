/*
 * Tests and repairs names against one set of portable rules. CheckName applies them to a run of
 * characters, which lets CheckFileName pass a whole name and IsValidPath pass each component in
 * place. MakeValidFileName removes what the rules forbid instead, and refuses what cannot be
 * repaired that way.
 */
#include "base/files/FileNames.h"

#include "base/files/Paths.h"
#include "base/text/Strings.h"
#include "base/text/TextCompare.h"

namespace {

bool IsForbidden(char16_t c) {
  switch (c) {
    case u':':
    case u'*':
    case u'?':
    case u'"':
    case u'<':
    case u'>':
    case u'|':
    case u'\\':
    case u'/':
      return true;
    default:
      return false;
  }
}

// Checks the n characters of a name that need not end in a NUL.
LFileNameCheck CheckName(const char16_t* name, uint64_t n) {
  if (n == 0) return kFileNameEmpty;
  // This limit also keeps the copy below, with its terminator, inside its array.
  if (n > kMaxPathLength) return kFileNameTooLong;
  if (name[n - 1] == u' ' || name[n - 1] == u'.') return kFileNameBadEnding;
  for (uint64_t i = 0; i < n; ++i) {
    if (name[i] < 0x20) return kFileNameControlCharacter;
    if (IsForbidden(name[i])) return kFileNameForbiddenCharacter;
  }
  // IsReservedFileName reads up to a NUL, which a component in the middle of a path does not have.
  char16_t copy[kMaxPath];
  for (uint64_t i = 0; i < n; ++i) copy[i] = name[i];
  copy[n] = 0;
  return IsReservedFileName(copy) ? kFileNameReserved : kFileNameValid;
}

}  // namespace

bool IsReservedFileName(const char16_t* name) {
  if (!name) return false;
  char16_t stem[5];
  uint64_t n = 0;
  while (name[n] && name[n] != u'.') {
    // A fifth character before the dot rules out every device name, so "com10" passes while
    // "CON.txt" is reserved.
    if (n == 4) return false;
    stem[n] = LowerAscii(name[n]);
    ++n;
  }
  if (n == 3) {
    static const char16_t* const kDevices[] = {u"aux", u"con", u"nul", u"prn"};
    for (const char16_t* device : kDevices)
      if (stem[0] == device[0] && stem[1] == device[1] && stem[2] == device[2]) return true;
    return false;
  }
  if (n == 4 && stem[3] >= u'1' && stem[3] <= u'9') {
    return (stem[0] == u'c' && stem[1] == u'o' && stem[2] == u'm') ||
           (stem[0] == u'l' && stem[1] == u'p' && stem[2] == u't');
  }
  return false;
}

LFileNameCheck CheckFileName(const char16_t* name) {
  uint64_t n = name ? StrLenW(name) : 0;
  if (n > kMaxPathLength) return kFileNameTooLong;
  return CheckName(name, n);
}

bool IsValidPath(const char16_t* path) {
  uint64_t n = path ? StrLenW(path) : 0;
  if (n == 0 || n >= kMaxPath) return false;
  // The path has at least one character here, so path[1] is at worst the terminator. A lone
  // separator skips the loop and is valid.
  if (!IsPathSeparator(path[0]) || IsPathSeparator(path[1])) return false;
  uint64_t start = 1;
  while (start < n) {
    uint64_t end = start;
    while (end < n && !IsPathSeparator(path[end])) ++end;
    if (end == start) return false;  // two separators in a row
    if (CheckName(path + start, end - start) != kFileNameValid) return false;
    start = end + 1;  // a trailing separator ends the loop here
  }
  return true;
}

bool MakeValidFileName(const char16_t* source, char16_t* out) {
  uint64_t n = 0;
  if (source) {
    // The limit counts characters kept, not read, so dropped ones use up no room.
    for (const char16_t* p = source; *p && n < kMaxPathLength; ++p)
      if (*p >= 0x20 && !IsForbidden(*p)) out[n++] = *p;
  }
  while (n > 0 && (out[n - 1] == u' ' || out[n - 1] == u'.')) --n;
  out[n] = 0;
  if (n == 0) return false;
  // Tested after the cleaning, since dropping characters can form a device name: "c*on" becomes
  // "con".
  if (IsReservedFileName(out)) {
    out[0] = 0;
    return false;
  }
  return true;
}
