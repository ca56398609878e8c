/*
 * Joins, splits and resolves path texts held in arrays of 260 wide characters; only
 * GetDriveTypeOfPath asks the platform. CombinePath is the common joining step: it checks the
 * total length before copying, and MakeAbsolutePath ends in it after climbing its base folder. The
 * splitting functions scan for separators, mostly from the end, and copy out one piece.
 */
#include "base/files/Paths.h"

#include <cstring>

#include "base/text/TextCompare.h"

namespace {

uint64_t Length(const char16_t* text) { return text ? StrLenW(text) : 0; }

// memmove lets out and text overlap, as when a path is cut within its own array. The caller makes
// sure that n is at most 259, so the NUL fits.
void Copy(char16_t* out, const char16_t* text, uint64_t n) {
  std::memmove(out, text, n * sizeof(char16_t));
  out[n] = 0;
}

bool IsAsciiLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
bool IsAsciiAlnum(char16_t c) { return IsAsciiLetter(c) || (c >= u'0' && c <= u'9'); }

// Index of the last separator among the first n characters, or -1.
int64_t LastSeparator(const char16_t* text, uint64_t n) {
  for (uint64_t i = n; i > 0; --i)
    if (IsPathSeparator(text[i - 1])) return static_cast<int64_t>(i - 1);
  return -1;
}


}  // namespace

bool CombinePath(char16_t* out, const char16_t* folder, const char16_t* name, const char16_t* suffix) {
  uint64_t folderLength = Length(folder);
  uint64_t nameLength = Length(name);
  uint64_t suffixLength = Length(suffix);
  bool separator = folderLength > 0 && !IsPathSeparator(folder[folderLength - 1]);
  // Worked out before anything is copied: "a", "b" and ".txt" give 1 + 1 + 1 + 4 = 7 for
  // "a/b.txt". A total of 259 is the largest that leaves room for the NUL.
  uint64_t total = folderLength + (separator ? 1 : 0) + nameLength + suffixLength;
  if (total > kMaxPathLength) {
    out[0] = 0;
    return false;
  }
  // Built aside so that out may be any of the inputs.
  char16_t result[kMaxPath];
  uint64_t n = 0;
  if (folderLength) std::memcpy(result, folder, folderLength * sizeof(char16_t));
  n = folderLength;
  if (separator) result[n++] = kPathSeparator;
  if (nameLength) std::memcpy(result + n, name, nameLength * sizeof(char16_t));
  n += nameLength;
  if (suffixLength) std::memcpy(result + n, suffix, suffixLength * sizeof(char16_t));
  n += suffixLength;
  Copy(out, result, n);
  return true;
}

bool CombinePath(char16_t* out, const char16_t* folder, const char16_t* name) {
  return CombinePath(out, folder, name, nullptr);
}

bool GetFolderOfPath(char16_t* out, const char16_t* path) {
  uint64_t n = Length(path);
  if (n > kMaxPathLength) {
    out[0] = 0;
    return false;
  }
  int64_t last = LastSeparator(path, n);
  if (last < 0) {
    out[0] = 0;
  } else if (last == 0) {
    out[0] = kPathSeparator;  // the root keeps its separator
    out[1] = 0;
  } else {
    Copy(out, path, static_cast<uint64_t>(last));
  }
  return true;
}

// out is emptied before path is read, so the two must be different arrays. The same holds for
// GetPathVolume and both extension functions.
void GetPathRoot(char16_t* out, const char16_t* path) {
  out[0] = 0;
  if (!path) return;
  if (IsPathSeparator(path[0])) {
    out[0] = kPathSeparator;
    out[1] = 0;
    return;
  }
  // The name before ':' may be longer than one letter: "media2:x" has a run of 6 and gives
  // "media2:/". The separator is added even when the path has none after the colon.
  uint64_t run = 0;
  while (IsAsciiAlnum(path[run])) ++run;
  if (run == 0 || path[run] != u':' || run + 2 > kMaxPathLength) return;
  Copy(out, path, run);
  out[run] = u':';
  out[run + 1] = kPathSeparator;
  out[run + 2] = 0;
}

void GetPathVolume(char16_t* out, const char16_t* path) {
  out[0] = 0;
  if (!path) return;
  uint64_t n = Length(path);
  if (n > kMaxPathLength) n = kMaxPathLength;
  // Without a separator from index 2 on, the whole path is the result. Starting at 2 steps over
  // the two leading separators of a share: in "\\server\share\x" the first hit is index 8, so end
  // is 9.
  uint64_t end = n;
  for (uint64_t i = 2; i < n; ++i) {
    if (IsPathSeparator(path[i])) {
      end = i + 1;
      break;
    }
  }
  Copy(out, path, end);
  // Drops the separator just copied, turning "\\server\" into "\\server", while "C:\" keeps its
  // own because it begins with a letter. The end > 1 test keeps a lone "/".
  if (end > 1 && !IsAsciiLetter(path[0]) && IsPathSeparator(out[end - 1])) out[end - 1] = 0;
}

void GetFileExtension(char16_t* out, const char16_t* path) {
  out[0] = 0;
  if (!path) return;
  uint64_t n = Length(path);
  for (uint64_t i = n; i > 0; --i) {
    char16_t c = path[i - 1];
    if (IsPathSeparator(c)) return;
    if (c == u'.') {
      // Counts the dot: in "x.tar.gz" n is 8 and the last dot is at 5, so 3 characters, ".gz", are
      // copied. A name such as ".profile" counts as all extension.
      uint64_t length = n - (i - 1);
      if (length <= kMaxPathLength) Copy(out, path + i - 1, length);
      return;
    }
  }
}

// path must not be null here, unlike in GetFileExtension. A separator forgets the dot seen so far,
// so dots in folder names do not count.
void GetLowerFileExtension(char16_t* out, const char16_t* path) {
  out[0] = 0;
  const char16_t* dot = nullptr;
  for (const char16_t* p = path; *p; ++p) {
    if (IsPathSeparator(*p))
      dot = nullptr;
    else if (*p == u'.')
      dot = p;
  }
  if (!dot) return;
  uint64_t n = 0;
  for (; dot[n] && n < kMaxPathLength; ++n) out[n] = LowerAscii(dot[n]);
  out[n] = 0;
}

bool MakeAbsolutePath(char16_t* out, const char16_t* base, const char16_t* relative) {
  if (!relative) relative = u"";
  uint64_t relativeLength = Length(relative);
  if (IsPathSeparator(relative[0])) {
    if (relativeLength > kMaxPathLength) {
      out[0] = 0;
      return false;
    }
    Copy(out, relative, relativeLength);
    return true;
  }
  // Only a ':' before the first separator marks a drive or scheme: "C:/a" is returned unchanged,
  // but "a/b:c" is still resolved against base.
  for (const char16_t* p = relative; *p && !IsPathSeparator(*p); ++p) {
    if (*p == u':') {
      if (relativeLength > kMaxPathLength) {
        out[0] = 0;
        return false;
      }
      Copy(out, relative, relativeLength);
      return true;
    }
  }
  char16_t folder[kMaxPath];
  uint64_t n = Length(base);
  if (n > kMaxPathLength) {
    out[0] = 0;
    return false;
  }
  Copy(folder, base ? base : u"", n);
  const char16_t* rest = relative;
  // Each pass uses up one leading step. For "../media/a.mp4" against "/home/u/project" the last
  // separator is at 7, so the folder shrinks to "/home/u" and rest becomes "media/a.mp4". Steps
  // further inside the path are not resolved.
  while (rest[0] == u'.') {
    if (IsPathSeparator(rest[1])) {
      rest += 2;
      continue;
    }
    if (rest[1] != u'.' || !IsPathSeparator(rest[2])) break;  // ".x", "..x", "." or ".."
    uint64_t m = n;
    // A trailing separator is passed over first; otherwise climbing from "/a/b/" would only remove
    // that separator and stay in the same folder.
    if (m > 0 && IsPathSeparator(folder[m - 1])) --m;
    if (m == 0 && n == 1) {
      rest += 3;  // ".." of the root is the root
      continue;
    }
    if (m < 2) break;  // nothing left to climb: the steps stay in the path
    int64_t last = LastSeparator(folder, m);
    if (last == 0) {
      n = 1;  // up to the root
    } else if (last > 0) {
      n = static_cast<uint64_t>(last);
    }  // no separator ("C:" or a bare name): the folder stays
    folder[n] = 0;
    rest += 3;
  }
  // CombinePath reads both texts before it writes, so out may be the array of base or of relative.
  return CombinePath(out, folder, rest);
}

LDriveType GetDriveTypeOfPath(const char16_t* path) { return PlatformGetDriveType(path); }

// The dot is part of the comparison, so "jpg" without it gets the default type, as does null.
const char* GetMimeTypeOfExtension(const char16_t* extension) {
  struct Entry {
    const char* extension;
    const char* type;
  };
  static const Entry kTypes[] = {
      {".txt", "text/plain"}, {".pdf", "application/pdf"}, {".jpeg", "image/jpeg"}, {".jpg", "image/jpeg"},
      {".bmp", "image/bmp"},  {".gif", "image/gif"},       {".png", "image/png"},   {".mid", "audio/mid"},
      {".midi", "audio/mid"}, {".mp3", "audio/mpeg"},      {".wav", "audio/vnd.wav"}, {".mp4", "video/mp4"},
  };
  if (extension)
    for (const Entry& e : kTypes)
      if (TextEqualsNoCase(extension, e.extension)) return e.type;
  return "application/octet-stream";
}
