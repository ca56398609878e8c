/*
 * Supplies plain memory buffers, samples holding such a buffer, and the byte blocks a media type
 * owns. MfCallProcessOutput uses the first two when a transform does not bring its own output
 * samples, and the media type's setters and CopyFrom share one helper that replaces a block with a
 * fresh copy.
 */
#include <cstring>

#include "base/containers/CheckedAlloc.h"
#include "media/mediafoundation/MfRole.h"

namespace {

class LMfMemoryBuffer final : public LMfMediaBuffer {
 public:
  LMfMemoryBuffer(uint8_t* block, uint32_t n) : LMfMediaBuffer(n), block_(block) {}
  ~LMfMemoryBuffer() override { CheckedFree(block_); }
  bool Lock(uint8_t** data, uint32_t* maxLength, uint32_t* currentLength) override {
    if (data) *data = block_;
    if (maxLength) *maxLength = max_;
    if (currentLength) *currentLength = current_;
    return true;
  }
  void Unlock() override {}

 private:
  uint8_t* block_;
};

}  // namespace

LMfMediaBuffer* MfCreateMemoryBuffer(uint32_t n) {
  // One byte is allocated even for size 0, so that null can only mean a failed allocation.
  auto* block = static_cast<uint8_t*>(CheckedMalloc(n ? n : 1));
  if (!block) return nullptr;
  LMfMediaBuffer* buffer = CheckedNew<LMfMemoryBuffer>(block, n);
  // The buffer object frees the block once it exists; until then the block has to be freed here.
  if (!buffer) CheckedFree(block);
  return buffer;
}

LMfSample* MfCreateSampleWithBuffer(uint32_t n) {
  LMfSample* sample = CheckedNew<LMfSample>();
  LMfMediaBuffer* buffer = sample ? MfCreateMemoryBuffer(n) : nullptr;
  if (!buffer) {
    delete sample;
    return nullptr;
  }
  sample->SetBuffer(buffer);
  buffer->Release();
  return sample;
}

bool MfCallProcessOutput(LMfTransform* transform, LMfSample** sample, uint32_t* status, int32_t* result) {
  *sample = nullptr;
  *status = 0;
  uint32_t flags = 0, size = 0;
  if (transform->GetOutputStreamInfo(&flags, &size) != kMfOk) return false;
  // With either flag set, *sample stays null and the transform may supply one.
  if (!(flags & (kMfProvidesSamples | kMfCanProvideSamples)) && !(*sample = MfCreateSampleWithBuffer(size)))
    return false;
  *result = transform->ProcessOutput(sample, status);
  // True only says that the call was made; how it went is in *result.
  return true;
}

int64_t MfTimeFromPacket(int64_t pts, int32_t num, int32_t den) {
  if (den <= 0) return 0;
  // The product can pass 64 bits before the division, hence the wider type. A pts of 90000 at
  // 1/90000 gives 10000000, one second in 100-ns units.
  __int128 t = static_cast<__int128>(pts) * num * 10000000 / den;
  return t > INT64_MAX ? INT64_MAX : t < INT64_MIN ? INT64_MIN : static_cast<int64_t>(t);
}

LMfMediaType::~LMfMediaType() {
  CheckedFree(userData_);
  CheckedFree(header_);
}

namespace {

bool CopyBlock(uint8_t** block, uint32_t* blockSize, const uint8_t* data, uint32_t size) {
  // The old block goes first, so data must not point into it, and a failed allocation leaves an
  // empty block of size 0.
  CheckedFree(*block);
  *block = nullptr;
  *blockSize = 0;
  if (!data || size == 0) return true;
  *block = static_cast<uint8_t*>(CheckedMalloc(size));
  if (!*block) return false;
  std::memcpy(*block, data, size);
  *blockSize = size;
  return true;
}

}  // namespace

bool LMfMediaType::SetUserData(const uint8_t* data, uint32_t size) {
  return CopyBlock(&userData_, &userDataSize_, data, size);
}

bool LMfMediaType::SetSequenceHeader(const uint8_t* data, uint32_t size) {
  return CopyBlock(&header_, &headerSize_, data, size);
}

void LMfMediaType::CopyFrom(const LMfMediaType& other) {
  // Copying onto itself would free each block before its bytes were read.
  if (&other == this) return;
  major = other.major;
  subtype = other.subtype;
  width = other.width;
  height = other.height;
  interlaceMode = other.interlaceMode;
  primaries = other.primaries;
  transfer = other.transfer;
  nominalRange = other.nominalRange;
  samplesPerSecond = other.samplesPerSecond;
  channels = other.channels;
  bitsPerSample = other.bitsPerSample;
  avgBytesPerSecond = other.avgBytesPerSecond;
  blockAlignment = other.blockAlignment;
  frameRateNum = other.frameRateNum;
  frameRateDen = other.frameRateDen;
  aspectNum = other.aspectNum;
  aspectDen = other.aspectDen;
  rotation = other.rotation;
  profile = other.profile;
  level = other.level;
  std::memcpy(language, other.language, sizeof language);
  SetUserData(other.userData_, other.userDataSize_);
  SetSequenceHeader(other.header_, other.headerSize_);
}
