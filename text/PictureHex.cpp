// Picture bytes to and from hexadecimal text, through the image codecs.
#include "text/PictureHex.h"

#include <vector>

#include "base/bytes/MemoryStreams.h"
#include "base/text/NumberText.h"
#include "base/threads/SilentProgressSink.h"
#include "frame/ImageBuffer.h"
#include "frame/ImageFileType.h"
#include "image/ImageCodec.h"

namespace {

// One CR, LF, CR LF or LF CR at at; the characters it covers.
uint64_t LineBreakAt(const char* at) {
  if (*at != '\r' && *at != '\n') return 0;
  // The second read stays within the text, since at[0] is not the terminator. CR LF covers 2
  // characters, but LF LF only 1, so a blank line ends or breaks the digits.
  return (at[1] == '\r' || at[1] == '\n') && at[1] != at[0] ? 2 : 1;
}

// Each byte is widened before its shift, as 24 places could push it into the sign bit of an int.
// Bytes 00 00 01 00 give 256.
uint32_t BigEndian32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 | p[3];
}

bool PngHeaderSize(const uint8_t* b, uint64_t n, uint32_t* width, uint32_t* height) {
  static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  // Signature 8, chunk length 4, "IHDR" 4, width 4 and height 4 make 24 bytes, so the reads below
  // need no check of their own.
  if (n < 24) return false;
  for (int i = 0; i < 8; ++i)
    if (b[i] != kSignature[i]) return false;
  if (b[12] != 'I' || b[13] != 'H' || b[14] != 'D' || b[15] != 'R') return false;
  *width = BigEndian32(b + 16);
  *height = BigEndian32(b + 20);
  return true;
}

// The first start-of-frame segment's size.
bool JpegHeaderSize(const uint8_t* b, uint64_t n, uint32_t* width, uint32_t* height) {
  if (n < 4 || b[0] != 0xFF || b[1] != 0xD8) return false;
  uint64_t at = 2;
  while (at + 4 <= n) {
    if (b[at] != 0xFF) return false;
    const uint8_t marker = b[at + 1];
    // Fill bytes may precede a marker, so the scan moves one byte and looks again.
    if (marker == 0xFF) {
      ++at;
      continue;
    }
    // These markers stand alone, with no length to skip by.
    if (marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) {
      at += 2;
      continue;
    }
    const uint64_t length = static_cast<uint64_t>(b[at + 2]) << 8 | b[at + 3];
    // The length counts its own two bytes, so less than 2 is malformed.
    if (length < 2) return false;
    // C4, C8 and CC lie in the range but are not frame headers; C4, for one, holds Huffman tables.
    const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (frame) {
      // Two marker bytes, two of length, one of precision, then height before width: 9 bytes in
      // all.
      if (at + 9 > n) return false;
      *height = static_cast<uint32_t>(b[at + 5]) << 8 | b[at + 6];
      *width = static_cast<uint32_t>(b[at + 7]) << 8 | b[at + 8];
      return true;
    }
    at += 2 + length;
  }
  return false;
}

}  // namespace

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool ReadPictureHeaderSize(const uint8_t* bytes, uint64_t n, int32_t type, uint32_t* width, uint32_t* height) {
  if (type == kRtfPicturePng) return PngHeaderSize(bytes, n, width, height);
  if (type == kRtfPictureJpeg) return JpegHeaderSize(bytes, n, width, height);
  return false;
}

bool EncodePictureAsHex(const LImageBuffer& image, LStringA* out) {
  if (!image.IsValid() ||
      static_cast<uint64_t>(image.width) * static_cast<uint64_t>(image.height) > kMaxRtfPicturePixels)
    return false;
  LStringA png;
  auto* stream = new LMemoryWriteStream(&png);
  LSilentProgressSink sink;
  LImageEncodeRequest request{&image, kImageFilePng, nullptr, stream};
  const int result = EncodeImage(sink, request);
  stream->Release();
  if (result != 0 || png.length == 0) return false;
  // Room for the digits is taken first, so a failure here leaves no half-written picture in out.
  if (!out->Reserve(out->length + png.length * 2)) return false;
  const auto* bytes = reinterpret_cast<const uint8_t*>(png.c_str());
  for (uint64_t i = 0; i < png.length; ++i) {
    out->AppendChar(kHexDigitsLower[bytes[i] >> 4]);
    out->AppendChar(kHexDigitsLower[bytes[i] & 15]);
  }
  out->Terminate();
  return true;
}

uint64_t DecodePictureHex(const char* text, LImageBuffer* image, int32_t type, uint64_t digitCount) {
  if (!text || !image || (type != kRtfPicturePng && type != kRtfPictureJpeg)) return 0;
  std::vector<uint8_t> bytes;
  const uint64_t pairs = digitCount / 2;
  // The count is the caller's; the text may end sooner.
  bytes.reserve(static_cast<size_t>(std::min<uint64_t>(pairs, 1u << 20)));
  uint64_t at = 0;
  for (uint64_t i = 0; i < pairs; ++i) {
    const int high = HexDigitValue(text[at]);
    // A non-digit here, the terminator included, ends the data and keeps the pairs so far; in the
    // low place it makes the whole picture fail.
    if (high < 0) break;
    ++at;
    at += LineBreakAt(text + at);
    const int low = HexDigitValue(text[at]);
    if (low < 0) return 0;
    ++at;
    at += LineBreakAt(text + at);
    bytes.push_back(static_cast<uint8_t>(high << 4 | low));
  }
  uint32_t width = 0, height = 0;
  // The header is judged before decoding, so a small file that names a huge size is refused before
  // the decoder sees it. An empty vector fails here too, on its length.
  if (!ReadPictureHeaderSize(bytes.data(), bytes.size(), type, &width, &height) || width == 0 || height == 0 ||
      static_cast<uint64_t>(width) * height > kMaxRtfPicturePixels)
    return 0;
  auto* stream = new LMemoryReadStream(bytes.data(), bytes.size());
  LSilentProgressSink sink;
  LImageDecodeRequest request{stream, type == kRtfPicturePng ? kImageFilePng : kImageFileJpeg, image, 0};
  const int result = DecodeImage(sink, request);
  stream->Release();
  // Line breaks are not counted: 100 bytes give 200 however the text was wrapped.
  return result == 0 && image->IsValid() ? bytes.size() * 2 : 0;
}
