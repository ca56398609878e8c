/*
 * Moves bytes through a circular block with two offsets. Create must have succeeded before Write
 * or Read moves anything; both measure the room or the fill first and then copy in up to two
 * pieces around the block's end.
 */
#include "media/ffmpeg/SampleRing.h"

#include <algorithm>
#include <cstring>

#include "base/containers/CheckedAlloc.h"

LDecodedSampleRing::~LDecodedSampleRing() { CheckedFree(data_); }

bool LDecodedSampleRing::Create() {
  if (!data_) data_ = static_cast<uint8_t*>(CheckedMalloc(kCapacity));
  read_ = write_ = 0;
  return data_ != nullptr;
}

int64_t LDecodedSampleRing::FilledBytes() const {
  int64_t filled = write_ - read_;
  return filled < 0 ? filled + kCapacity : filled;
}

int64_t LDecodedSampleRing::FreeBytes() const {
  // With both offsets equal this gives -1 + 4297729 = 4297728 bytes, room for exactly 1074432
  // samples.
  int64_t free = read_ - write_ - 1;
  return free < 0 ? free + kCapacity : free;
}

void LDecodedSampleRing::CopyIn(const uint8_t* from, int64_t bytes) {
  // The capacity is not a multiple of 4, so a sample can straddle the end; the split is therefore
  // made in bytes, with a second part of 0 when nothing wraps.
  int64_t first = std::min(bytes, kCapacity - write_);
  std::memcpy(data_ + write_, from, static_cast<size_t>(first));
  std::memcpy(data_, from + first, static_cast<size_t>(bytes - first));
  write_ = (write_ + bytes) % kCapacity;
}

void LDecodedSampleRing::CopyOut(uint8_t* to, int64_t bytes) {
  int64_t first = std::min(bytes, kCapacity - read_);
  std::memcpy(to, data_ + read_, static_cast<size_t>(first));
  std::memcpy(to + first, data_, static_cast<size_t>(bytes - first));
  read_ = (read_ + bytes) % kCapacity;
}

bool LDecodedSampleRing::Write(const float* samples, int64_t count) {
  if (!data_ || count < 0 || count * 4 > FreeBytes()) return false;
  CopyIn(reinterpret_cast<const uint8_t*>(samples), count * 4);
  return true;
}

int64_t LDecodedSampleRing::Read(float* samples, int64_t count) {
  if (!data_ || count <= 0) return 0;
  int64_t n = std::min(count, FilledSamples());
  CopyOut(reinterpret_cast<uint8_t*>(samples), n * 4);
  return n;
}
