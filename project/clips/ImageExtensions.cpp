/*
 * Cuts the lower-cased extension out of a path and looks it up in a fixed list of still picture
 * formats; the lookup is an exact comparison, so the table's entries must be lower case and
 * without a dot.
 */
#include "project/clips/ImageExtensions.h"

#include "base/text/Strings.h"

void GetLowerExtension(const char16_t* path, char16_t* extension) {
  extension[0] = 0;
  if (!path) return;
  const char16_t* dot = nullptr;
  for (const char16_t* p = path; *p; ++p) {
    // A separator forgets any earlier dot, so "a.b/c" has no extension.
    if (*p == u'/' || *p == u'\\')
      dot = nullptr;
    else if (*p == u'.')
      dot = p;
  }
  if (!dot) return;
  uint64_t n = 0;
  for (const char16_t* p = dot + 1; *p && n < kMaxPath - 1; ++p, ++n)
    extension[n] = *p >= u'A' && *p <= u'Z' ? static_cast<char16_t>(*p + 32) : *p;
  extension[n] = 0;
}

bool IsStillImageExtension(const char16_t* path) {
  static const char16_t* const kStill[] = {u"png", u"bmp", u"gif",  u"webp", u"tga", u"ico",
                                           u"icns", u"tif", u"tiff", u"dds",  u"dib"};
  char16_t extension[kMaxPath];
  GetLowerExtension(path, extension);
  for (const char16_t* still : kStill)
    if (StrCompareW(extension, still) == 0) return true;
  return false;
}
