/*
 * Finds the sample data of an AIFF or AIFC file and wraps them in a raw sample stream. Open checks
 * the form type and walks the chunks: the first "COMM" is kept in a buffer, and the first "SSND"
 * after it ends the walk, with ExtendedRate and ChooseStream turning the buffered fields into a
 * rate and a sample type. Open reports a state code; OpenAiffFileSource closes a handle left over
 * and turns a code other than kAudioStateUsable into a silent stream carrying it.
 */
#include "audio/files/AiffReader.h"

#include <cstring>
#include <new>

#include "audio/AudioStream.h"
#include "audio/RawSampleSource.h"
#include "base/bytes/ByteOrder.h"
#include "base/containers/CheckedAlloc.h"

namespace {

constexpr uint32_t kMaxAifcComm = 282;
constexpr float kPcmPeak = 32767.0f / 32768.0f;

// A short read counts as a failure, which is also what ends the chunk walk at the end of the file.
bool ReadAt(LFileHandle file, void* into, uint64_t n, uint64_t at) {
  uint64_t got = 0;
  return PlatformReadFileAt(file, into, n, at, &got) && got == n;
}

// The 80-bit extended rate as the top 32 mantissa bits shifted into place,
// rounded by the last bit shifted out. False for exponents whose shift is
// out of range (a damaged header), which would otherwise shift past 31 bits.
bool ExtendedRate(const uint8_t* bytes, int32_t* rate) {
  uint32_t mantissa = LoadBE32(bytes + 2);
  int shift = 30 - bytes[1];
  if (bytes[0] & 0x80 || shift < 0 || shift > 31) return false;
  // For 44100 Hz the second byte is 14 and the mantissa 0xAC440000, so the shift is 16 and the
  // result 0xAC44 = 44100. A shift of 0 has no last bit to round by and would make shift - 1
  // negative.
  uint32_t value = shift == 0 ? mantissa : (mantissa >> shift) + ((mantissa >> (shift - 1)) & 1);
  if (value == 0 || value > 0x7FFFFFFF) return false;
  *rate = static_cast<int32_t>(value);
  return true;
}

struct LAiffStream {
  LSampleType type;
  float peak;
  bool companded;  // one byte per sample whatever the stated sample size
};

// The stream of a compression type and sample size; false when none decodes it.
bool ChooseStream(bool aifc, const uint8_t* compression, int bits, LAiffStream* out) {
  auto is = [&](const char* a) { return std::memcmp(compression, a, 4) == 0; };
  bool bigPcm = !aifc || is("NONE") || is("twos");
  if (bigPcm || is("sowt")) {
    LSampleType type;
    switch (bits) {
      case 8: type = LSampleType::kInt8; break;
      case 16: type = bigPcm ? LSampleType::kInt16BE : LSampleType::kInt16LE; break;
      case 24: type = bigPcm ? LSampleType::kInt24BE : LSampleType::kInt24LE; break;
      case 32: type = bigPcm ? LSampleType::kInt32BE : LSampleType::kInt32LE; break;
      default: return false;
    }
    *out = {type, kPcmPeak, false};
    return true;
  }
  // The stated sample size plays no part from here on: the compression type alone fixes the width.
  if (is("FL32") || is("fl32")) *out = {LSampleType::kFloat32BE, 16.0f, false};
  else if (is("FL64") || is("fl64")) *out = {LSampleType::kFloat64BE, 16.0f, false};
  else if (is("ALAW") || is("alaw")) *out = {LSampleType::kALaw, 1.0f, true};
  else if (is("ULAW") || is("ulaw")) *out = {LSampleType::kMuLaw, 1.0f, true};
  else return false;
  return true;
}

uint8_t Open(LFileHandle* file, const char16_t* path, LAudioSourceRef* out) {
  *file = PlatformCreateFile(path, kFileAccessRead, kFileShareRead | kFileShareWrite, kFileOpenExisting);
  if (*file == kInvalidFileHandle) return kAudioStateFileNotOpened;
  uint8_t head[12];
  if (!ReadAt(*file, head, 12, 0)) return kAudioStateFormatDefaulted;
  if (std::memcmp(head, "FORM", 4) != 0) return kAudioStateFormatDefaulted;
  bool aifc = std::memcmp(head + 8, "AIFC", 4) == 0;
  if (!aifc && std::memcmp(head + 8, "AIFF", 4) != 0) return kAudioStateFormatDefaulted;
  uint64_t at = 12;
  uint8_t comm[kMaxAifcComm];
  bool haveComm = false;
  for (;;) {
    uint8_t chunk[8];
    if (!ReadAt(*file, chunk, 8, at)) return kAudioStateFormatDefaulted;
    uint32_t size = LoadBE32(chunk + 4);
    if (size >= 0x80000000u) return kAudioStateFormatDefaulted;
    at += 8;
    if (!haveComm && std::memcmp(chunk, "COMM", 4) == 0) {
      // A plain AIFF needs just the 18 fixed bytes, and a longer chunk is cut to them; AIFC is
      // read whole, since its compression type follows at byte 18.
      uint32_t want = aifc ? size : (size > 18 ? 18 : size);
      if (want > kMaxAifcComm || want < 18) return kAudioStateFormatDefaulted;
      if (!ReadAt(*file, comm, want, at)) return kAudioStateFormatDefaulted;
      haveComm = true;
      if (aifc && want < 22) return kAudioStateFormatDefaulted;  // no compression type
    } else if (haveComm && std::memcmp(chunk, "SSND", 4) == 0) {
      // The chunk opens with 8 bytes before the samples, left out of the count here and skipped by
      // the seek below.
      uint64_t dataBytes = size < 8 ? 0 : size - 8;
      uint16_t channelCount = LoadBE16(comm);
      // Held in 64 bits, so the product with up to 255 channels below cannot overflow.
      uint64_t frameCount = LoadBE32(comm + 2);
      int bits = LoadBE16(comm + 6);
      int32_t rate = 0;
      if (channelCount == 0 || channelCount > 255 || !ExtendedRate(comm + 8, &rate)) return kAudioStateFormatDefaulted;
      LAiffStream kind;
      static const uint8_t kNone[4] = {'N', 'O', 'N', 'E'};
      if (!ChooseStream(aifc, aifc ? comm + 18 : kNone, bits, &kind)) return kAudioStateUnsupportedEncoding;
      // Companded data hold one byte per sample; the frame count bounds them.
      if (kind.companded && frameCount * channelCount < dataBytes) dataBytes = frameCount * channelCount;
      if (!PlatformSeekFile(*file, static_cast<int64_t>(at + 8), kSeekBegin, nullptr)) return kAudioStateFormatDefaulted;
      auto* stream = new (std::nothrow)
          LRawSampleSource(file, rate, static_cast<uint8_t>(channelCount), kind.peak, kind.type, dataBytes);
      if (!stream) {
        ReportAllocationFailure();
        out->Reset();
        return kAudioStateUsable;
      }
      *out = LAudioSourceRef(stream);
      return kAudioStateUsable;
    }
    // The stated size leaves out the pad byte that keeps chunks at even offsets, so a size of 5
    // advances by 6.
    at += (uint64_t{size} + 1) & ~uint64_t{1};
  }
}

}  // namespace

void OpenAiffFileSource(LAudioSourceRef* out, const char16_t* path) {
  LFileHandle file = kInvalidFileHandle;
  uint8_t failure = Open(&file, path, out);
  // Open passes the handle on by address, so a stream that keeps the file must have set this
  // variable to kInvalidFileHandle; otherwise the file is closed here.
  if (file != kInvalidFileHandle) PlatformCloseFile(file);
  if (failure != kAudioStateUsable) *out = LAudioSourceRef::CreateSilence(failure);
}
