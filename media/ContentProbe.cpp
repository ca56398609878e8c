/*
 * Recognises media files by extension or by a few leading bytes. Each content probe opens its own
 * buffered file and reads strictly forward, so the order of the reads is the layout of the format.
 * A file that cannot be opened or ends too early answers false, the same as one of another kind.
 */
#include "media/ContentProbe.h"

#include <cstdint>
#include <cstring>

#include "base/files/BufferedFile.h"
#include "base/bytes/ByteOrder.h"

namespace {

const char* const kVideoExtensions[] = {
    ".264",  ".3g2",  ".3gp",    ".3gpp", ".apng",  ".amv",  ".asf",  ".asx",  ".avi",  ".bik",  ".dat",  ".dav",
    ".div",  ".divx", ".dv",     ".dvr-ms", ".evo", ".f4v",  ".flc",  ".flv",  ".gif",  ".h264", ".hevc", ".hdmov",
    ".iso",  ".k3g",  ".kmv",    ".m1v",  ".m2p",   ".m2t",  ".m2ts", ".m2v",  ".m4v",  ".mjpeg", ".mkv", ".mod",
    ".moov", ".mov",  ".mp4",    ".mp4v", ".mpe",   ".mpeg", ".mpg",  ".mqv",  ".mts",  ".mtv",  ".mxf",  ".nsv",
    ".nut",  ".ogg",  ".ogm",    ".ogv",  ".prores", ".rm",  ".rmvb", ".rv",   ".swf",  ".thp",  ".tod",  ".ts",
    ".ts4",  ".vob",  ".vro",    ".webm", ".wmv",   ".wtv",  ".xmv",  ".xvid", ".y4m",
};

// Only the wide side is lowered, so the table entries must be lower case. A shorter extension
// stops at its terminating zero, which matches no table character, so nothing is read past it.
bool EqualsIgnoringAsciiCase(const char16_t* wide, const char* ascii) {
  for (; *ascii; ++wide, ++ascii) {
    char16_t c = *wide;
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
    if (c != static_cast<unsigned char>(*ascii)) return false;
  }
  return *wide == 0;
}

// Opens path for a probe; false for an empty path or a file that cannot be
// opened.
bool OpenProbe(LBufferedFile& file, const char16_t* path) {
  return path && path[0] && file.Open(path, 0);
}

bool ReadExactly(LBufferedFile& file, void* destination, uint64_t n) { return file.Read(destination, n) == n; }

}  // namespace

bool IsVideoFileExtension(const char16_t* extension) {
  if (!extension) return false;
  for (const char* known : kVideoExtensions)
    if (EqualsIgnoringAsciiCase(extension, known)) return true;
  return false;
}

bool IsIsoMediaFile(const char16_t* path) {
  LBufferedFile file;
  if (!OpenProbe(file, path)) return false;
  uint8_t head[8];
  // The first four bytes hold the box size and are not checked.
  return ReadExactly(file, head, 8) && std::memcmp(head + 4, "ftyp", 4) == 0;
}

bool IsAnimatedGifFile(const char16_t* path) {
  LBufferedFile file;
  if (!OpenProbe(file, path)) return false;
  uint8_t head[13];
  if (!ReadExactly(file, head, sizeof head)) return false;
  // The top bit announces a global colour table of 2 to 256 entries, three bytes each; a size
  // field of 7 means 256 entries, 768 bytes. It is read past so that colour values cannot be taken
  // for the pattern.
  if (head[10] & 0x80) {
    uint32_t entries = 1u << ((head[10] & 7) + 1);
    for (uint32_t i = 0; i < entries; ++i) {
      uint8_t rgb[3];
      if (!ReadExactly(file, rgb, 3)) return false;
    }
  }
  // 21 F9 04 <packed> <delay> <delay> <transparent> 00 2C, where the packed
  // byte's disposal method is 1, 2 or 3.
  int matched = 0;
  // The count of bytes matched so far is also the index of the byte expected next.
  uint8_t b;
  while (file.Read(&b, 1) == 1) {
    bool fits;
    switch (matched) {
      case 0: fits = b == 0x21; break;
      case 1: fits = b == 0xF9; break;
      case 2: fits = b == 0x04; break;
      case 3: {
        // A packed byte of 0x09 gives (9 >> 2) & 7 = 2, which fits.
        uint8_t disposal = (b >> 2) & 7;
        fits = disposal >= 1 && disposal <= 3;
        break;
      }
      case 4: case 5: case 6: fits = true; break;
      case 7: fits = b == 0x00; break;
      default: fits = b == 0x2C; break;
    }
    if (fits) {
      if (++matched == 9) return true;
    } else {
      // The byte that broke the pattern may begin the next one.
      matched = b == 0x21 ? 1 : 0;
    }
  }
  return false;
}

bool IsAnimatedWebPFile(const char16_t* path) {
  LBufferedFile file;
  if (!OpenProbe(file, path)) return false;
  uint8_t riff[12];
  if (!ReadExactly(file, riff, sizeof riff) || std::memcmp(riff, "RIFF", 4) != 0 ||
      std::memcmp(riff + 8, "WEBP", 4) != 0)
    return false;
  uint8_t vp8x[18];
  // Tag, size and payload take 4 + 4 + 10 bytes, so byte 8 is the first payload byte, the flags:
  // 0x02 is animation, 0x20 an ICC profile.
  if (!ReadExactly(file, vp8x, sizeof vp8x) || std::memcmp(vp8x, "VP8X", 4) != 0 || !(vp8x[8] & 0x02)) return false;
  if (vp8x[8] & 0x20) {
    uint8_t icc[8];
    if (!ReadExactly(file, icc, sizeof icc)) return false;
    uint64_t payload = LoadLE32(icc + 4);
    // RIFF chunks are padded to an even length: a payload of 3145 bytes skips 3146. The sum is 64
    // bits wide, so the largest size cannot wrap.
    file.Skip(static_cast<int64_t>(payload + (payload & 1)));
  }
  uint8_t anim[10];
  return ReadExactly(file, anim, sizeof anim) && std::memcmp(anim, "ANIM", 4) == 0;
}
