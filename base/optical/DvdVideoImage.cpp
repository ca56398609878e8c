/*
 * Lists the files of an image's VIDEO_TS folder whose names parse as title set VOBs, with their
 * byte positions in the image. The disc test opens the image and asks whether that list has
 * anything in it.
 */
#include "base/optical/DvdVideoImage.h"

#include <algorithm>

#include "base/optical/IsoImageReader.h"
#include "base/text/TextCompare.h"

namespace {

// Reads decimal digits at *p (at least one, at most three); -1 when none.
int32_t ReadNumber(const char16_t*& p) {
  int32_t value = 0;
  int32_t digits = 0;
  // Three digits keep the value at 999 or less; a fourth is left in place and fails the match that
  // follows.
  while (*p >= u'0' && *p <= u'9' && digits < 3) {
    value = value * 10 + (*p++ - u'0');
    ++digits;
  }
  return digits ? value : -1;
}

bool StartsWithNoCase(const char16_t*& p, const char* prefix) {
  const char16_t* q = p;
  for (; *prefix; ++prefix, ++q)
    if (LowerAscii(*q) != static_cast<char16_t>(LowerAscii(*prefix))) return false;
  // The caller's pointer moves after a full match, never after a partial one.
  p = q;
  return true;
}

// "VTS_<title>_<part>.VOB" with a title of 1 to 99 and a part of 1 to 9.
bool ParseVobName(const char16_t* name, int32_t* title, int32_t* part) {
  const char16_t* p = name;
  if (!StartsWithNoCase(p, "VTS_")) return false;
  *title = ReadNumber(p);
  if (*title < 1 || *title > 99 || !StartsWithNoCase(p, "_")) return false;
  *part = ReadNumber(p);
  // Part 0 is turned away: in DVD-Video it holds a title set's menus, not its film.
  if (*part < 1 || *part > 9) return false;
  return StartsWithNoCase(p, ".VOB") && *p == 0;
}

}  // namespace

bool ListDvdVideoVobs(LIsoImageReader& image, std::vector<LDvdVob>* vobs) {
  vobs->clear();
  std::vector<LIsoEntry> entries;
  if (!image.ListFolder(u"VIDEO_TS", &entries)) return false;
  for (const LIsoEntry& entry : entries) {
    LDvdVob vob;
    if (entry.folder || !ParseVobName(entry.name, &vob.title, &vob.part)) continue;
    // Widened before multiplying: sector 3000000 lies at byte 6144000000, beyond 32 bits.
    vob.position = static_cast<uint64_t>(entry.firstSector) * kIsoSectorBytes;
    vob.size = entry.size;
    vobs->push_back(vob);
  }
  // Playing order is by number and does not rely on the order of the folder's records.
  std::sort(vobs->begin(), vobs->end(), [](const LDvdVob& a, const LDvdVob& b) {
    return a.title != b.title ? a.title < b.title : a.part < b.part;
  });
  return true;
}

bool IsDvdVideoImage(const char16_t* imagePath) {
  LIsoImageReader image;
  if (!image.Open(imagePath)) return false;
  std::vector<LDvdVob> vobs;
  // A VIDEO_TS folder without a matching file is not enough.
  return ListDvdVideoVobs(image, &vobs) && !vobs.empty();
}
