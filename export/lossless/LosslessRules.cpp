/*
 * Holds the checks and conversions that need no project or open file: tests on extensions and
 * H.264 private data, the match between a source codec and the output settings, and the conversion
 * of parameter sets, packets and times. The scan uses the tests to accept a source, and the key
 * frame search uses the time conversion.
 */
#include "export/lossless/LosslessRules.h"

#include <initializer_list>

#include "base/formats/AnnexB.h"
#include "base/math/Rational.h"
#include "base/text/TextCompare.h"
#include "export/settings/ExportSettings.h"
#include "export/settings/OutputType.h"

namespace {

// These two are compared with the codec setting of MP4, MOV and MKV outputs; AVI settings use a
// separate numbering.
constexpr int32_t kFfmpegMpeg4 = 13;
constexpr int32_t kFfmpegH264 = 28;

// Entries include the dot, and case is ignored. A null extension matches nothing.
bool OneOf(const char16_t* extension, std::initializer_list<const char*> list) {
  if (!extension) return false;
  for (const char* e : list)
    if (TextEqualsNoCase(extension, e)) return true;
  return false;
}

}  // namespace

bool IsLengthPrefixedAvcConfig(const uint8_t* data, uint64_t length) {
  // The low two bits of byte 4 hold the NAL length size minus one, so FF means 4 bytes, while FD
  // would mean 2 and is refused.
  return data && length > 5 && data[0] == 1 && data[4] == 0xFF && (data[5] & 0xE0) == 0xE0;
}

bool IsCopyableH264Private(const uint8_t* data, uint64_t length, const char16_t* extension) {
  if (OneOf(extension, {".mp4", ".mkv", ".mov"})) return IsLengthPrefixedAvcConfig(data, length);
  // Only the four-byte start code is accepted here; data that begins with 00 00 01 is refused.
  return data && length >= 4 && data[0] == 0 && data[1] == 0 && data[2] == 0 && data[3] == 1;
}

bool IsLosslessSourceExtension(const char16_t* extension) {
  return OneOf(extension, {".avi", ".mkv", ".mov", ".mp4"});
}

bool IsImageSequenceExtension(const char16_t* extension) { return OneOf(extension, {".isq"}); }

const char16_t* LosslessOutputProblem(const LExportSettings& settings, int32_t codecKind) {
  bool h264 = codecKind == kLosslessCodecH264;
  if (!h264 && codecKind != kLosslessCodecMpeg4 && codecKind != kLosslessCodecMpeg4Mf) return nullptr;
  const char16_t* hint = h264 ? kLosslessH264Hint : kLosslessMpeg4Hint;
  switch (settings.outputType) {
    case kOutputAvi:
      return settings.aviType == 0 && settings.aviFfmpegType == (h264 ? 2 : 0) ? nullptr : hint;
    case kOutputMp4:
    case kOutputMov:
    case kOutputMkv: return settings.videoCodec == (h264 ? kFfmpegH264 : kFfmpegMpeg4) ? nullptr : hint;
    default: return kLosslessFormatMessage;
  }
}

bool AvcConfigToLengthPrefixed(const uint8_t* avcC, uint64_t length, LPacketBuffer* out, uint64_t* spsBytes) {
  out->length = 0;
  *spsBytes = 0;
  if (!avcC || length < 6) return false;
  // Five fixed bytes and the SPS count come first, so the first set's length field is at 6.
  uint64_t at = 6;
  for (int32_t set = 0; set < 2; ++set) {
    uint32_t count;
    if (set == 0) {
      // The SPS count shares its byte with three reserved bits, while the PPS count has a full
      // byte of its own.
      count = avcC[5] & 0x1F;
    } else {
      if (at >= length) return false;
      count = avcC[at++];
    }
    for (uint32_t i = 0; i < count; ++i) {
      // This check must come before the subtraction below, which would otherwise wrap around. On
      // failure, out may already hold some sets.
      if (at + 2 > length) return false;
      uint64_t n = (uint64_t{avcC[at]} << 8) | avcC[at + 1];
      at += 2;
      // A sequence parameter set carries at least its profile, constraint
      // and level bytes after the header byte.
      if (n > length - at || (set == 0 && n < 4)) return false;
      uint8_t prefix[4] = {static_cast<uint8_t>(n >> 24), static_cast<uint8_t>(n >> 16),
                           static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n)};
      if (!out->Append(prefix, 4) || !out->Append(avcC + at, n)) return false;
      at += n;
    }
    // An SPS of 25 bytes gives 29 with its prefix; a PPS of 4 bytes then brings out to 37.
    if (set == 0) *spsBytes = out->length;
  }
  return true;
}

int64_t RewriteAnnexBToLengthPrefixed(const uint8_t* data, uint64_t size, uint8_t* out) {
  uint8_t* cursor = out;
  // The helper advances the cursor past what it wrote, so the distance from out is the size.
  AnnexBToLengthPrefixed(data, size, &cursor);
  return cursor - out;
}

int64_t PacketTimeMs(int64_t stamp, int32_t timeBaseNum, int32_t timeBaseDen) {
  if (timeBaseDen <= 0 || stamp == INT64_MIN) return INT64_MIN;
  // num x 1000 fits: num is a 32-bit value.
  return RescaleRounded(stamp, int64_t{timeBaseNum} * 1000, timeBaseDen, kRoundNearest);
}
