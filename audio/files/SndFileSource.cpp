/*
 * Recognises a .snd header in either byte order and maps its encoding to a raw sample source that
 * starts at the data offset. Open does the checks and returns a state; OpenSndFileSource turns a
 * state other than usable into a silent stream carrying it, and closes the handle if one is left.
 * The byte order has to be settled before the header numbers are read, since their values and the
 * accepted encodings depend on it.
 */
#include "audio/files/SndFileSource.h"

#include <cstring>
#include <new>

#include "audio/AudioStream.h"
#include "audio/RawSampleSource.h"
#include "base/bytes/ByteOrder.h"
#include "platform/File.h"

namespace {

constexpr float kPeak16 = 32767.0f / 32768.0f;

uint32_t Word(const uint8_t* p, bool little) { return little ? LoadLE32(p) : LoadBE32(p); }

struct LSndEncoding {
  LSampleType type;
  float peak;
};

// The accepted codes differ between the two byte orders. Float samples are not confined to full
// scale, hence their wider bound of 16. On false, *out is left untouched.
bool EncodingOf(uint32_t encoding, bool little, LSndEncoding* out) {
  if (little) {
    if (encoding == 3) *out = {LSampleType::kInt16LE, kPeak16};
    else if (encoding == 4) *out = {LSampleType::kInt24LE, kPeak16};
    else if (encoding == 6) *out = {LSampleType::kFloat32LE, 16.0f};
    else return false;
    return true;
  }
  if (encoding == 1) *out = {LSampleType::kMuLaw, 1.0f};
  else if (encoding == 2) *out = {LSampleType::kInt8, kPeak16};
  else if (encoding == 3) *out = {LSampleType::kInt16BE, kPeak16};
  else if (encoding == 27) *out = {LSampleType::kALaw, 1.0f};
  else return false;
  return true;
}

uint8_t Open(LFileHandle* file, LAudioSourceRef* out, const char16_t* path) {
  *file = PlatformCreateFile(path, kFileAccessRead, kFileShareRead | kFileShareWrite, kFileOpenExisting);
  if (*file == kInvalidFileHandle) return kAudioStateFileNotOpened;
  uint8_t head[44];
  uint64_t got = 0;
  if (!PlatformReadFileAt(*file, head, 24, 0, &got) || got < 24) return kAudioStateFormatDefaulted;
  if (std::memcmp(head, ".snd", 4) != 0 && std::memcmp(head, "dns.", 4) != 0) return kAudioStateFormatDefaulted;
  uint64_t tag = 0;
  // The tag alone decides the byte order. A file too short to hold it is read as big-endian.
  const bool little = PlatformReadFileAt(*file, head + 24, 20, 24, &tag) && tag == 20 &&
                      std::memcmp(head + 24, "AudacityBlockFile112", 20) == 0;
  const uint32_t dataOffset = Word(head + 4, little);
  const uint32_t dataSize = Word(head + 8, little);
  LSndEncoding encoding;
  if (!EncodingOf(Word(head + 12, little), little, &encoding)) return kAudioStateNoDecoder;
  if (!PlatformSeekFile(*file, dataOffset, kSeekBegin, nullptr)) return kAudioStateFormatDefaulted;
  const int32_t rate = static_cast<int32_t>(Word(head + 16, little));
  const uint8_t channels = static_cast<uint8_t>(Word(head + 20, little) & 0xFF);
  // A data size of 0xFFFFFFFF is the format's mark for an unknown length and becomes the open
  // size.
  auto* stream = new (std::nothrow)
      LRawSampleSource(file, rate, channels, encoding.peak, encoding.type,
                       dataSize == 0xFFFFFFFFu ? kRawDataSizeOpen : uint64_t{dataSize});
  if (!stream) return kAudioStateOutOfMemory;
  *out = LAudioSourceRef(stream);
  return kAudioStateUsable;
}

}  // namespace

void OpenSndFileSource(LAudioSourceRef* out, const char16_t* path) {
  LFileHandle file = kInvalidFileHandle;
  const uint8_t state = Open(&file, out, path);
  if (file != kInvalidFileHandle) PlatformCloseFile(file);
  if (state != kAudioStateUsable) *out = LAudioSourceRef::CreateSilence(state);
}
