/*
 * Holds the fixed table of image file types and answers questions from it. The type code is the
 * row number, and a row's component column is in turn an index into the list of library names.
 * IsImageTypeSupported and LocateCodecComponent both go through GetImageFileTypeInfo, so a code
 * outside the table ends as false in either. The data is constant, so the calls need no set-up and
 * no order.
 */
#include "image/ImageTypeTable.h"

#include "base/system/Components.h"
#include "base/threads/ProgressSink.h"

namespace {

// Rows are found by position, so inserting or moving one renumbers the types, which the codec
// dispatch switches on by number. The four flags are reading, writing, save settings and several
// images, followed by the component index. Row 7, JPEG2000, has component 1, which is
// "openjpeg3x64".
constexpr LImageFileTypeInfo kTable[kImageFileTypeCount] = {
    {u"BMP", u"BMP", u"Microsoft Bitmap", 1, 1, 1, 0, -1},
    {u"DNG", u"DNG", u"Digital Negative", 1, 0, 0, 0, 5},
    {u"GIF", u"GIF", u"Graphics Interchange Format", 1, 1, 0, 1, -1},
    {u"HEIF", u"HEIF", u"High Efficiency Image File Format", 1, 1, 1, 1, 0},
    {u"JPEG", u"JPEG", u"Joint Photographic Experts Group", 1, 1, 1, 0, -1},
    {u"JPEG Stereoscopic", u"JPEG Stereoscopic", u"JPEG Stereoscopic", 1, 0, 0, 0, -1},
    {u"JPEG XR", u"JPEG XR", u"JPEG Extended Range", 1, 1, 1, 0, 2},
    {u"JPEG2000", u"JPEG 2000", u"JPEG 2000", 1, 1, 1, 0, 1},
    {u"OpenEXR", u"OpenEXR", u"Industrial Light and Magic (ILM) OpenEXR", 1, 0, 0, 0, 3},
    {u"PCX", u"PCX", u"Personal Computer Exchange", 1, 1, 0, 0, -1},
    {u"PGF", u"PGF", u"Progressive Graphics File", 1, 1, 1, 0, 4},
    {u"APNG", u"APNG", u"Animated Portable Network Graphics", 1, 1, 0, 1, -1},
    {u"PNG", u"PNG", u"Portable Network Graphics", 1, 1, 0, 0, -1},
    {u"PNM", u"PNM", u"Portable Anymap", 1, 1, 1, 0, -1},
    {u"PBM", u"PBM", u"Portable Anymap", 1, 1, 1, 0, -1},
    {u"PGM", u"PGM", u"Portable Anymap", 1, 1, 1, 0, -1},
    {u"PPM", u"PPM", u"Portable Anymap", 1, 1, 1, 0, -1},
    {u"PSD", u"PSD", u"Adobe Photoshop Document", 1, 1, 0, 0, -1},
    {u"RAS", u"RAS", u"Sun Raster", 1, 1, 0, 0, -1},
    {u"RAW", u"RAW", u"Raw Digital Photograph", 1, 0, 0, 0, 5},
    {u"RawCanon", u"Raw Canon", u"Canon Digital Photograph", 1, 0, 0, 0, 5},
    {u"RawEpson", u"Raw Epson", u"Epson Digital Photograph", 1, 0, 0, 0, 5},
    {u"RawFuji", u"Raw Fuji", u"Fuji Digital Photograph", 1, 0, 0, 0, 5},
    {u"RawKodak", u"Raw Kodak", u"Kodak Digital Photograph", 1, 0, 0, 0, 5},
    {u"RawLeaf", u"Raw Leaf", u"Leaf Digital Photograph", 1, 0, 0, 0, 5},
    {u"RawMinolta", u"Raw Minolta", u"Minolta Digital Photograph", 1, 0, 0, 0, 5},
    {u"RawNikon", u"Raw Nikon", u"Nikon Digital Photograph", 1, 0, 0, 0, 5},
    {u"RawOlympus", u"Raw Olympus", u"Olympus Digital Photograph", 1, 0, 0, 0, 5},
    {u"RawPanasonic", u"Raw Panasonic", u"Panasonic Digital Photograph", 1, 0, 0, 0, 5},
    {u"RawPentax", u"Raw Pentax", u"Pentax Digital Photograph", 1, 0, 0, 0, 5},
    {u"RawSamsung", u"Raw Samsung", u"Samsung Digital Photograph", 1, 0, 0, 0, 5},
    {u"RawSony", u"Raw Sony", u"Sony Digital Photograph", 1, 0, 0, 0, 5},
    {u"RawMamiya", u"Raw Mamiya", u"Mamiya Digital Photograph", 1, 0, 0, 0, 5},
    {u"RawRed", u"Raw Red", u"Red Digital Photograph", 1, 0, 0, 0, 5},
    {u"RawSignma", u"Raw Signma", u"Sigma Digital Photograph", 1, 0, 0, 0, 5},
    {u"SVG", u"SVG", u"Scalable Vector Graphics", 1, 1, 0, 0, -1},
    {u"TGA", u"TGA", u"Avid TARGA", 1, 1, 0, 0, -1},
    {u"TIFF", u"TIFF", u"Tagged Image File Format", 1, 1, 0, 1, -1},
    {u"WBMP", u"WBMP", u"Wireless Bitmap", 1, 1, 0, 0, -1},
    {u"WEBP", u"WEBP", u"WebP", 1, 1, 1, 0, 7},
    {u"MPO", u"MPO", u"Multi-Picture Format", 1, 0, 0, 1, -1},
};

// The order must match the component column of the table; index 5, for example, serves code 1 and
// the raw codes 19 to 34.
constexpr const char16_t* kComponents[8] = {u"libheif",    u"openjpeg3x64", u"jpegxr",      u"openexr",
                                            u"libpgf4x64", u"librawx64",    u"libtiff5x64", u"libwebpx64"};

}  // namespace

const LImageFileTypeInfo* GetImageFileTypeInfo(int32_t type) {
  return type >= 0 && type < kImageFileTypeCount ? &kTable[type] : nullptr;
}

const char16_t* GetCodecComponentName(int32_t index) { return index >= 0 && index < 8 ? kComponents[index] : nullptr; }

bool IsImageTypeSupported(int32_t type, int32_t mode) {
  const LImageFileTypeInfo* info = GetImageFileTypeInfo(type);
  // Code 35 is refused here although its row has both flags set, so the flags alone do not answer
  // the question.
  if (!info || type == 35) return false;
  // The flags are read separately because a type may have only one: code 8 gives true for mode 2
  // and false for mode 3. Other modes give false.
  if (mode == 2) return info->canDecode != 0;
  if (mode == 3) return info->canEncode != 0;
  return false;
}

bool LocateCodecComponent(int32_t type, LProgressSink& sink, char16_t* path) {
  // Emptied first, so each early return leaves a terminated string; path must therefore not be
  // null.
  path[0] = 0;
  const LImageFileTypeInfo* info = GetImageFileTypeInfo(type);
  if (!info) return false;
  // True with an empty path means that nothing is needed, so callers must look at the path before
  // they load from it.
  if (info->component == -1) return true;
  const char16_t* name = GetCodecComponentName(info->component);
  // Catches a component column outside 0 to 7 other than -1.
  if (!name) return false;
  // Only the store's lookup: the store resolves codec names to installed
  // libraries, and this lookup never fetches or installs anything.
  if (FindInstalledComponent(name, path)) return true;
  (void)sink.IsCancelled();
  // Whatever the failed lookup may have left in the buffer is dropped, so false always comes with
  // an empty path.
  path[0] = 0;
  return false;
}
