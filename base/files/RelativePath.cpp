/*
 * Expresses one path relative to a folder by comparing the two part by part. MakeRelativePath
 * first requires equal roots, then Split lists the remaining parts as pointers into the caller's
 * texts, without copying them. Leading parts in common are skipped, each folder part left over
 * becomes "../", and the target's remaining parts follow. out is emptied before the inputs are
 * read, so it must not be either of them.
 */
#include "base/files/RelativePath.h"

#include "base/files/Paths.h"

namespace {

struct LPart {
  const char16_t* text;
  int length;
};

// Splits the path after its root into its non-empty parts; false when there
// are more than fit a path anyway.
bool Split(const char16_t* path, int rootLength, LPart* parts, int* count) {
  *count = 0;
  const char16_t* p = path + rootLength;
  while (*p) {
    while (IsPathSeparator(*p)) ++p;
    if (!*p) break;
    const char16_t* start = p;
    while (*p && !IsPathSeparator(*p)) ++p;
    if (*count == kMaxPath) return false;
    parts[(*count)++] = {start, static_cast<int>(p - start)};
  }
  return true;
}

// Parts must match exactly, including case, unlike the roots: "Media" and "media" are two folders
// here.
bool SamePart(const LPart& a, const LPart& b) {
  if (a.length != b.length) return false;
  for (int i = 0; i < a.length; ++i) {
    if (a.text[i] != b.text[i]) return false;
  }
  return true;
}

int Length(const char16_t* text) {
  int n = 0;
  while (text[n]) ++n;
  return n;
}

}  // namespace

bool MakeRelativePath(char16_t* out, const char16_t* folder, const char16_t* target) {
  out[0] = 0;
  if (!folder || !target) return false;
  char16_t folderRoot[kMaxPath], targetRoot[kMaxPath];
  GetPathRoot(folderRoot, folder);
  GetPathRoot(targetRoot, target);
  // Roots compare without regard to the case of a drive letter.
  int rootLength = Length(folderRoot);
  if (rootLength != Length(targetRoot)) return false;
  for (int i = 0; i < rootLength; ++i) {
    char16_t a = folderRoot[i], b = targetRoot[i];
    // Raises ASCII letters only: 'c' (99) becomes 'C' (67), so "c:/" and "C:/" are one root.
    if (a >= u'a' && a <= u'z') a = static_cast<char16_t>(a - 32);
    if (b >= u'a' && b <= u'z') b = static_cast<char16_t>(b - 32);
    if (a != b) return false;
  }
  LPart from[kMaxPath], to[kMaxPath];
  int fromCount, toCount;
  if (!Split(folder, rootLength, from, &fromCount) || !Split(target, rootLength, to, &toCount)) return false;
  // From "/p/cut" to "/p/x/clip.mp4" only "p" is common, so "cut" gives one "../" and the result
  // is "../x/clip.mp4".
  int common = 0;
  while (common < fromCount && common < toCount && SamePart(from[common], to[common])) ++common;

  int n = 0;
  auto put = [&](const char16_t* text, int length) {
    // Stops at 259 characters to keep room for the NUL; a piece that does not fit is not written
    // in part.
    if (n + length > kMaxPath - 1) return false;
    for (int i = 0; i < length; ++i) out[n++] = text[i];
    return true;
  };
  bool ok = true;
  for (int i = common; ok && i < fromCount; ++i) ok = put(u"../", 3);
  for (int i = common; ok && i < toCount; ++i) {
    ok = put(to[i].text, to[i].length) && (i + 1 == toCount || put(u"/", 1));
  }
  if (ok && n == 0) ok = put(u".", 1);
  if (ok && n > 0 && out[n - 1] == u'/') --n;  // "../" alone when the target is an ancestor
  if (!ok) {
    out[0] = 0;
    return false;
  }
  out[n] = 0;
  return true;
}
