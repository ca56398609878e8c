/*
 * Puts stream calls over files: the read stream works through its file member, the write stream on
 * a platform handle that it closes when destroyed. Both turn a seek into an absolute position with
 * SeekTarget before moving. The integer and block writers go through Write, so a short write shows
 * up in the same way for them all.
 */
#include "base/files/FileStreams.h"

#include "base/threads/ProgressSink.h"

namespace {

uint64_t SizeOf(LFileHandle file) {
  uint64_t size = 0;
  if (!PlatformGetFileSizeOf(file, &size)) return 0;
  return size;
}

}  // namespace

int32_t LFileReadStream::SeekTo(uint64_t position) {
  file.Seek(position);
  return 0;
}

// A short read still reports how many bytes arrived, so the caller can use the tail of a file.
// done may be null.
int32_t LFileReadStream::Read(void* buffer, uint64_t n, uint64_t* done) {
  uint64_t got = file.Read(buffer, n);
  if (done) *done = got;
  return got == n ? kStreamOk : kStreamIncomplete;
}

int32_t LFileReadStream::Seek(int64_t move, uint32_t origin, uint64_t* position) {
  // Position and size are asked for only when the origin needs them, and are 0 otherwise.
  uint64_t current = origin == kStreamSeekCurrent ? file.Tell() : 0;
  uint64_t size = origin == kStreamSeekEnd ? file.GetSize() : 0;
  uint64_t target = static_cast<uint64_t>(SeekTarget(move, origin, current, size));
  file.Seek(target);
  if (position) *position = target;
  return kStreamOk;
}

int32_t LFileReadStream::Stat(LStreamStat* stat) { return StatOfSize(stat, file.GetSize()); }

LFileWriteStream::~LFileWriteStream() {
  if (file != kInvalidFileHandle) PlatformCloseFile(file);
}

int32_t LFileWriteStream::Write(const void* data, uint64_t n, uint64_t* done) {
  uint64_t put = 0;
  if (!PlatformWriteFile(file, data, n, &put)) {
    // The count is passed on after a failure too, so the caller can tell how much was written.
    if (done) *done = put;
    return kStreamIncomplete;
  }
  if (done) *done = put;
  return put == n ? kStreamOk : kStreamIncomplete;
}

int32_t LFileWriteStream::Seek(int64_t move, uint32_t origin, uint64_t* position) {
  uint64_t current = 0;
  // A move of 0 from the current place changes nothing and yields the position.
  if (origin == kStreamSeekCurrent) PlatformSeekFile(file, 0, kSeekCurrent, &current);
  uint64_t size = origin == kStreamSeekEnd ? SizeOf(file) : 0;
  uint64_t target = static_cast<uint64_t>(SeekTarget(move, origin, current, size));
  PlatformSeekFile(file, static_cast<int64_t>(target), kSeekBegin, nullptr);
  if (position) *position = target;
  return kStreamOk;
}

int32_t LFileWriteStream::Stat(LStreamStat* stat) { return StatOfSize(stat, SizeOf(file)); }

bool LFileWriteStream::WriteUInt16LE(uint16_t value) {
  // The bytes are placed by shifts, so the order in the file does not depend on the processor:
  // 0x1234 is written as 34 12.
  uint8_t b[2] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
  uint64_t put = 0;
  return Write(b, 2, &put) == kStreamOk;
}

bool LFileWriteStream::WriteUInt32LE(uint32_t value) {
  uint8_t b[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value >> 16),
                  static_cast<uint8_t>(value >> 24)};
  uint64_t put = 0;
  return Write(b, 4, &put) == kStreamOk;
}

bool LFileWriteStream::WriteUInt16BE(uint16_t value) {
  uint8_t b[2] = {static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
  uint64_t put = 0;
  return Write(b, 2, &put) == kStreamOk;
}

bool LFileWriteStream::WriteUInt32BE(uint32_t value) {
  // The highest byte goes first: 0x11223344 is written as 11 22 33 44, where WriteUInt32LE gives
  // 44 33 22 11.
  uint8_t b[4] = {static_cast<uint8_t>(value >> 24), static_cast<uint8_t>(value >> 16),
                  static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
  uint64_t put = 0;
  return Write(b, 4, &put) == kStreamOk;
}

void LFileWriteStream::WriteBlockWithProgress(int32_t* result, LProgressSink* sink, const void* data,
                                              uint64_t length) {
  const uint8_t* p = static_cast<const uint8_t*>(data);
  uint64_t remaining = length;
  while (remaining > 0) {
    // A length of 20000 goes out as 8192, 8192 and 3616 bytes. A length of 0 gives result 0
    // without calling the sink or dividing by it.
    uint64_t piece = remaining < 8192 ? remaining : 8192;
    uint64_t put = 0;
    if (Write(p, piece, &put) != kStreamOk) {
      *result = 2;
      return;
    }
    p += piece;
    remaining -= piece;
    sink->SetProgress(1.0 - static_cast<double>(remaining) / static_cast<double>(length));
    // Cancel is asked after the piece, unlike in WriteWithProgress, so at least one piece is
    // written before a cancel is noticed.
    if (sink->IsCancelled()) {
      *result = 1;
      return;
    }
  }
  *result = 0;
}
