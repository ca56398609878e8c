/*
 * Finds the codec code of a file name by cutting out its last extension, lowering A to Z and
 * comparing the result with a table in order. The table's first 54 rows count in any mode and the
 * last six only for reading, so a new row's place decides which callers see it.
 */
#include "frame/ImageFileType.h"

#include <cstddef>

#include "base/text/TextCompare.h"

namespace {

struct ExtensionRow {
  const char16_t* extension;
  int32_t type;
};

// Compared in order; the rows after kAlwaysRows only take part when reading.
constexpr ExtensionRow kRows[] = {
    {u".bmp", 0},   {u".dng", 1},  {u".gif", 2},  {u".heic", 3}, {u".heif", 3}, {u".jpg", 4},
    {u".jpeg", 4},  {u".jpe", 4},  {u".jfif", 4}, {u".jps", 5},  {u".wdp", 6},  {u".hdp", 6},
    {u".jxr", 6},   {u".jp2", 7},  {u".jpf", 7},  {u".exr", 8},  {u".pcx", 9},  {u".pgf", 10},
    {u".png", 12},  {u".pnm", 13}, {u".pbm", 14}, {u".pgm", 15}, {u".ppm", 16}, {u".psd", 17},
    {u".ras", 18},  {u".raw", 19}, {u".cr2", 20}, {u".crw", 20}, {u".erf", 21}, {u".raf", 22},
    {u".dcr", 23},  {u".kdc", 23}, {u".mos", 24}, {u".mrw", 25}, {u".nef", 26}, {u".nrw", 26},
    {u".orf", 27},  {u".rw2", 28}, {u".pef", 29}, {u".ptx", 29}, {u".srw", 30}, {u".arw", 31},
    {u".srf", 31},  {u".sr2", 31}, {u".mef", 32}, {u".r3d", 33}, {u".x3f", 34}, {u".svg", 35},
    {u".tga", 36},  {u".tif", 37}, {u".tiff", 37}, {u".wbmp", 38}, {u".webp", 39}, {u".mpo", 40},
    {u".jpx", 7},   {u".hif", 3},  {u".3fr", 19}, {u".iiq", 19}, {u".rwl", 19}, {u".fff", 19},
};
constexpr size_t kAlwaysRows = 54;
constexpr size_t kMaxExtension = 259;


}  // namespace

// Adding a row stops the build until the counts are brought into line; the order of the rows is
// not checked.
static_assert(sizeof kRows / sizeof kRows[0] == kAlwaysRows + 6);

bool GetImageTypeFromExtension(int32_t& type, const char16_t* fileName, int32_t mode) {
  type = kImageFileUnknown;
  if (!fileName) return false;
  const char16_t* dot = nullptr;
  for (const char16_t* p = fileName; *p; ++p) {
    // A separator drops earlier dots: "a.b/c" has no extension, while "a.b/c.JPG" gives ".jpg" and
    // code 4.
    if (*p == u'/' || *p == u'\\') dot = nullptr;
    else if (*p == u'.') dot = p;
  }
  if (!dot) return false;
  char16_t extension[kMaxExtension + 1];
  size_t n = 0;
  // A longer extension is cut at 259 units, which leaves room for the terminator and is far beyond
  // the longest row.
  for (; n < kMaxExtension && dot[n]; ++n) {
    char16_t c = dot[n];
    extension[n] = c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + (u'a' - u'A')) : c;
  }
  extension[n] = 0;
  size_t rows = mode == kImageTypeForReading ? sizeof kRows / sizeof kRows[0] : kAlwaysRows;
  for (size_t i = 0; i < rows; ++i) {
    if (TextEquals(extension, kRows[i].extension)) {
      type = kRows[i].type;
      return true;
    }
  }
  return false;
}
