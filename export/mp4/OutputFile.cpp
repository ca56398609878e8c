/*
 * Gathers writes in a one-megabyte window and hands them to WriteAt when the window would
 * overflow, when a write lands outside it, or on Flush. Seek only moves the cursor, so patching
 * bytes still in the window costs no file access. A failed write is remembered and blocks later
 * ones.
 */
#include "export/mp4/OutputFile.h"

#include <cstring>

#include "base/containers/CheckedAlloc.h"

namespace {

constexpr uint64_t kBufferBytes = 1 << 20;

}  // namespace

LOutputFile::LOutputFile() {
  buffer_ = static_cast<uint8_t*>(CheckedMalloc(kBufferBytes));
  if (!buffer_) failed_ = true;
}

LOutputFile::~LOutputFile() { CheckedFree(buffer_); }

// Also moves the emptied window to the cursor, so Write can store at offset 0 right after.
bool LOutputFile::FlushBuffer() {
  if (bufferLength_ > 0 && !failed_ && !WriteAt(bufferStart_, buffer_, bufferLength_)) failed_ = true;
  bufferLength_ = 0;
  bufferStart_ = cursor_;
  return !failed_;
}

bool LOutputFile::Write(const void* data, uint64_t n) {
  if (failed_) return false;
  if (n == 0) return true;
  bool inside = cursor_ >= bufferStart_ && cursor_ <= bufferStart_ + bufferLength_;
  if (!inside && !FlushBuffer()) return false;
  uint64_t at = cursor_ - bufferStart_;
  if (at + n > kBufferBytes) {
    if (!FlushBuffer()) return false;
    at = 0;
    if (n > kBufferBytes) {
      if (!WriteAt(cursor_, data, n)) {
        failed_ = true;
        return false;
      }
      cursor_ += n;
      bufferStart_ = cursor_;
      return true;
    }
  }
  memcpy(buffer_ + at, data, n);
  // Overwriting earlier bytes must not shorten the window, or the data after them would be lost.
  if (at + n > bufferLength_) bufferLength_ = at + n;
  cursor_ += n;
  return true;
}

bool LOutputFile::Seek(uint64_t position) {
  cursor_ = position;
  return !failed_;
}

bool LOutputFile::Flush() { return FlushBuffer(); }

bool LFileOutput::Open(const char16_t* path) {
  Discard();
  return file_.Begin(path);
}

bool LFileOutput::ReadBack(uint64_t position, void* data, uint64_t n, uint64_t* done) {
  *done = 0;
  // Bytes still in the buffer must reach the file before it is read.
  if (!Flush() || file_.handle() == kInvalidFileHandle) return false;
  return PlatformReadFileAt(file_.handle(), data, n, position, done);
}

bool LFileOutput::WriteAt(uint64_t position, const void* data, uint64_t n) {
  if (file_.handle() == kInvalidFileHandle) return false;
  uint64_t done = 0;
  // A short write counts as a failure.
  return PlatformWriteFileAt(file_.handle(), data, n, position, &done) && done == n;
}

bool LFileOutput::Commit() {
  if (file_.handle() == kInvalidFileHandle) return false;
  if (!Flush()) {
    file_.Abandon();
    return false;
  }
  return file_.Commit();
}

void LFileOutput::Discard() { file_.Abandon(); }
