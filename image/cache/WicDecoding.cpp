/*
 * Turns a byte stream into a picture by its content: the first bytes choose the codec, the codec
 * decodes from the start of the stream, and the result is moved to the caller or converted to a
 * requested pixel format. DecodeImageWithWic rests on DecodeStreamImage, which rests on
 * SniffImageFileType. Both decoding functions empty their target first and again after a failed
 * decode or conversion, so a false return leaves no half-made picture.
 */
#include "image/cache/WicDecoding.h"

#include <cstring>

#include "base/bytes/ByteStream.h"
#include "base/threads/SilentProgressSink.h"
#include "frame/ImageBuffer.h"
#include "frame/ImageFileType.h"
#include "image/ImageCodec.h"

namespace {

// The length is passed in because some signatures contain zero bytes. A head shorter than at + n
// is no match, and the size test runs first so memcmp stays inside it.
bool StartsWith(const uint8_t* head, uint64_t size, const void* magic, uint64_t n, uint64_t at = 0) {
  return size >= at + n && memcmp(head + at, magic, n) == 0;
}

}  // namespace

int32_t SniffImageFileType(const uint8_t* head, uint64_t size) {
  if (!head) return kImageFileUnknown;
  if (StartsWith(head, size, "\xFF\xD8\xFF", 3)) return kImageFileJpeg;
  if (StartsWith(head, size, "\x89PNG\r\n\x1A\n", 8)) return kImageFilePng;
  if (StartsWith(head, size, "BM", 2)) return kImageFileBmp;
  if (StartsWith(head, size, "GIF87a", 6) || StartsWith(head, size, "GIF89a", 6)) return kImageFileGif;
  if (StartsWith(head, size, "II\xBC", 3)) return kImageFileJpegXr;
  if (StartsWith(head, size, "II*\0", 4) || StartsWith(head, size, "MM\0*", 4)) return kImageFileTiff;
  // RIFF is a container shared by other formats, so the form name at offset 8 must match too; this
  // needs 12 bytes.
  if (StartsWith(head, size, "RIFF", 4) && StartsWith(head, size, "WEBP", 4, 8)) return kImageFileWebp;
  if (StartsWith(head, size, "\0\0\0\x0CjP  \r\n\x87\n", 12) || StartsWith(head, size, "\xFF\x4F\xFF\x51", 4))
    return kImageFileJpeg2000;
  if (StartsWith(head, size, "\x76\x2F\x31\x01", 4)) return kImageFileOpenExr;
  if (StartsWith(head, size, "PGF", 3)) return kImageFilePgf;
  if (StartsWith(head, size, "8BPS", 4)) return kImageFilePsd;
  if (size >= 2 && head[0] == 'P' && head[1] >= '1' && head[1] <= '6') return kImageFilePnm;
  return kImageFileUnknown;
}

int32_t DotsPerInchToPelsPerMeter(double dpi) {
  // Written as negated comparisons so that NaN also gives 0.
  if (!(dpi > 0.0) || !(dpi < 109092169.293)) return 0;
  // 96 dpi gives 3779.53, plus 0.5 and cut to 3780.
  return static_cast<int32_t>(dpi * 39.37007874015748 + 0.5);
}

bool DecodeStreamImage(LByteStream* stream, LImageBuffer& target) {
  target.Reset();
  if (!stream) return false;
  uint8_t head[16] = {};
  uint64_t got = 0;
  if (stream->Seek(0, 0, nullptr) != 0) return false;
  // A file shorter than 16 bytes can still be recognised: got limits what the sniffing looks at.
  stream->Read(head, sizeof head, &got);
  const int32_t type = SniffImageFileType(head, got);
  // Sniffing moved the position, so the stream is rewound for the codec.
  if (type == kImageFileUnknown || stream->Seek(0, 0, nullptr) != 0) return false;
  LSilentProgressSink sink;
  LImageDecodeRequest request{stream, type, &target, 0};
  if (DecodeImage(sink, request) == 0 && target.IsValid()) return true;
  target.Reset();
  return false;
}

bool DecodeImageWithWic(LByteStream* stream, LImageBuffer& target, int32_t requested) {
  target.Reset();
  LImageBuffer picture;
  if (!DecodeStreamImage(stream, picture)) return false;
  // A picture already in the requested format takes the cheaper move below.
  const bool convert = requested >= kPixelBgra32 && requested <= kPixelRgba32 && requested != picture.format;
  if (!convert) {
    if (picture.format < kPixelBgra32 || picture.format > kPixelRgba32) return false;
    target.MoveFrom(picture);
    return true;
  }
  LImageFormat format(requested, picture.width, picture.height);
  format.xPelsPerMeter = picture.xPelsPerMeter;
  format.yPelsPerMeter = picture.yPelsPerMeter;
  target.Allocate(format);
  if (!target.IsValid() || !target.ConvertFrom(picture)) {
    target.Reset();
    return false;
  }
  return true;
}
