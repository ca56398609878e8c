/*
 * Learns a picture's size, orientation and pixel format from its file header. The file name's
 * extension, not the content, picks the parser in ReadHeaderFacts; the parser then checks the
 * signature and fills an LHeaderFacts, whose defaults stand for whatever it does not find. Both
 * public queries work from that record and open the file anew on each call, so nothing is kept
 * between them.
 */
#include "image/still/ImageHeaders.h"

#include <cstring>

#include "base/files/BufferedFile.h"
#include "frame/ImageFileType.h"
#include "image/ExifOrientation.h"
#include "image/PngExif.h"

namespace {

// A parser can succeed with format still kPixelNone: the size query then answers while the pixel
// format query fails. Orientation 1 means that the picture is stored upright.
struct LHeaderFacts {
  int32_t width = 0;
  int32_t height = 0;
  int32_t orientation = 1;
  LPixelFormat format = kPixelNone;
};

uint32_t Be16(const uint8_t* p) { return (uint32_t{p[0]} << 8) | p[1]; }
// Each byte is widened before the shift, because as a plain int a first byte of 0x80 or more would
// be shifted into the sign bit.
uint32_t Be32(const uint8_t* p) { return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3]; }
uint32_t Le16(const uint8_t* p) { return p[0] | (uint32_t{p[1]} << 8); }
int32_t Le32(const uint8_t* p) {
  return static_cast<int32_t>(p[0] | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24));
}

// C4, C8 and CC lie within the range but are not frame headers: Huffman tables, a reserved code
// and arithmetic coding conditions.
bool IsStartOfFrame(uint8_t marker) {
  return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// Walks the markers up to the first frame header; the EXIF block of APP1
// (read whole only up to 64 KiB, the most a segment holds) gives the
// orientation.
bool ReadJpegHeader(LBufferedFile& file, LHeaderFacts& facts) {
  uint8_t head[4];
  if (file.Read(head, 2) != 2 || head[0] != 0xFF || head[1] != 0xD8) return false;
  for (;;) {
    uint8_t marker = 0;
    // Looks for the next FF and then passes over repeated ones, since a marker may be preceded by
    // any number of FF fill bytes.
    do {
      if (file.Read(&marker, 1) != 1) return false;
    } while (marker != 0xFF);
    do {
      if (file.Read(&marker, 1) != 1) return false;
    } while (marker == 0xFF);
    // At the end of the image or the start of a scan no frame header has been seen, and scan data
    // cannot be walked by segment lengths.
    if (marker == 0xD9 || marker == 0xDA) return false;
    // These markers stand alone; reading a length after one would swallow the bytes of the next
    // marker.
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;
    if (file.Read(head, 2) != 2) return false;
    const uint32_t length = Be16(head);
    // The length counts its own two bytes, so less than 2 would wrap the unsigned subtraction. The
    // largest, 65535, leaves a body of 65533, which fits segment.
    if (length < 2) return false;
    const uint32_t body = length - 2;
    uint8_t segment[65536];
    if (file.Read(segment, body) != body) return false;
    // 14 bytes are the 6-byte identifier plus the 8-byte TIFF header. Once a block has given an
    // orientation other than 1, later ones are ignored.
    if (marker == 0xE1 && body >= 14 && std::memcmp(segment, "Exif\0\0", 6) == 0 && facts.orientation == 1) {
      facts.orientation = ReadExifOrientation(segment + 6, body - 6);
    } else if (IsStartOfFrame(marker)) {
      if (body < 6) return false;
      // Height comes before width, after one byte of sample precision: 04 38 07 80 is 1080 rows of
      // 1920. Component counts other than 3 leave the format at kPixelNone but still give the
      // size.
      facts.height = static_cast<int32_t>(Be16(segment + 1));
      facts.width = static_cast<int32_t>(Be16(segment + 3));
      facts.format = segment[5] == 3 ? kPixelBgr24 : kPixelNone;
      return facts.width > 0 && facts.height > 0;
    }
  }
}

bool ReadPngHeader(LBufferedFile& file, LHeaderFacts& facts) {
  static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  // The 8-byte signature plus the whole IHDR chunk of 25 bytes, so the file stands at the
  // following chunk when GetPngOrientation is called.
  uint8_t head[33];
  if (file.Read(head, sizeof head) != sizeof head || std::memcmp(head, kSignature, 8) != 0 ||
      std::memcmp(head + 12, "IHDR", 4) != 0)
    return false;
  const uint32_t width = Be32(head + 16);
  const uint32_t height = Be32(head + 20);
  if (width == 0 || height == 0 || width > 0x7FFFFFFF || height > 0x7FFFFFFF) return false;
  facts.width = static_cast<int32_t>(width);
  facts.height = static_cast<int32_t>(height);
  const uint8_t depth = head[24];
  const uint8_t colour = head[25];
  // Only 8-bit truecolour has a match, type 6 with alpha and type 2 without; grey, palette and
  // 16-bit images give kPixelNone.
  facts.format = depth != 8 ? kPixelNone : colour == 6 ? kPixelBgra32 : colour == 2 ? kPixelBgr24 : kPixelNone;
  facts.orientation = GetPngOrientation(file);
  return true;
}

bool ReadBmpHeader(LBufferedFile& file, LHeaderFacts& facts) {
  uint8_t head[30];
  if (file.Read(head, sizeof head) != sizeof head || head[0] != 'B' || head[1] != 'M') return false;
  const int32_t width = Le32(head + 18);
  const int32_t height = Le32(head + 22);
  // A negative height marks rows stored top-down, so -480 counts as 480. INT32_MIN is refused
  // because its negation does not fit an int32_t.
  if (width <= 0 || height == 0 || height == INT32_MIN) return false;
  facts.width = width;
  facts.height = height < 0 ? -height : height;
  const uint32_t bits = Le16(head + 28);
  facts.format = bits == 24 ? kPixelBgr24 : bits == 16 ? kPixelRgb555 : kPixelNone;
  return true;
}

bool ReadGifHeader(LBufferedFile& file, LHeaderFacts& facts) {
  uint8_t head[10];
  // Four characters cover both GIF87a and GIF89a. The format is left at kPixelNone, so only the
  // size query succeeds for GIF.
  if (file.Read(head, sizeof head) != sizeof head || std::memcmp(head, "GIF8", 4) != 0) return false;
  facts.width = static_cast<int32_t>(Le16(head + 6));
  facts.height = static_cast<int32_t>(Le16(head + 8));
  return facts.width > 0 && facts.height > 0;
}

bool ReadHeaderFacts(const char16_t* path, LHeaderFacts& facts) {
  int32_t type = -1;
  if (!path || !GetImageTypeFromExtension(type, path, kImageTypeForReading)) return false;
  LBufferedFile file;
  if (!file.Open(path, 0)) return false;
  switch (type) {
    case kImageFileJpeg:
    case kImageFileJps:
    case kImageFileMpo: return ReadJpegHeader(file, facts);
    case kImageFilePng: return ReadPngHeader(file, facts);
    case kImageFileBmp: return ReadBmpHeader(file, facts);
    case kImageFileGif: return ReadGifHeader(file, facts);
    default: return false;
  }
}

}  // namespace

bool QueryImageFileDimensions(const char16_t* path, int32_t* width, int32_t* height) {
  LHeaderFacts facts;
  if (!width || !height || !ReadHeaderFacts(path, facts)) return false;
  // These orientations include a quarter turn: 4000 x 3000 with orientation 6 is reported as 3000
  // x 4000.
  const bool turned = facts.orientation >= 5 && facts.orientation <= 8;
  *width = turned ? facts.height : facts.width;
  *height = turned ? facts.width : facts.height;
  return true;
}

bool QueryImageFilePixelFormat(const char16_t* path, LPixelFormat* format) {
  if (!format) return false;
  *format = kPixelNone;
  int32_t type = -1;
  // Decided by the extension alone, so true does not show that the file exists or can be opened.
  if (path && GetImageTypeFromExtension(type, path, kImageTypeForReading) && type >= kImageFileRawFirst &&
      type <= kImageFileRawLast) {
    *format = kPixelBgr24;
    return true;
  }
  LHeaderFacts facts;
  if (!ReadHeaderFacts(path, facts) || facts.format == kPixelNone) return false;
  *format = facts.format;
  return true;
}
