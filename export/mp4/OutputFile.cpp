#include "export/mp4/OutputFile.h"

#include <cstring>

#include "base/CheckedAlloc.h"
#include "base/Strings.h"
#include "platform/FileSystem.h"

namespace {

constexpr uint64_t kBufferBytes = 1 << 20;

}  // namespace

LOutputFile::LOutputFile() {
  buffer_ = static_cast<uint8_t*>(CheckedMalloc(kBufferBytes));
  if (!buffer_) failed_ = true;
}

LOutputFile::~LOutputFile() { CheckedFree(buffer_); }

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
  if (at + n > bufferLength_) bufferLength_ = at + n;
  cursor_ += n;
  return true;
}

bool LOutputFile::Seek(uint64_t position) {
  cursor_ = position;
  return !failed_;
}

bool LOutputFile::Flush() { return FlushBuffer(); }

LFileOutput::~LFileOutput() { Discard(); }

bool LFileOutput::Open(const char16_t* path) {
  Discard();
  uint64_t n = StrLenW(path);
  if (n == 0 || n + 8 >= static_cast<uint64_t>(kMaxPath)) return false;
  CopyMaxPathW(path_, path);
  LFixedStringW partial(partial_, kMaxPath);
  partial.Append(path);
  partial.Append(u".partial");
  partial.Terminate();
  file_ = PlatformCreateFile(partial_, kFileAccessWrite, kFileShareNone, kFileCreateNew, kFileOpenNoFollow);
  if (file_ == kInvalidFileHandle) partial_[0] = 0;
  return file_ != kInvalidFileHandle;
}

bool LFileOutput::WriteAt(uint64_t position, const void* data, uint64_t n) {
  if (file_ == kInvalidFileHandle) return false;
  uint64_t done = 0;
  return PlatformWriteFileAt(file_, data, n, position, &done) && done == n;
}

bool LFileOutput::Commit() {
  if (file_ == kInvalidFileHandle) return false;
  bool ok = Flush() && PlatformFlushFile(file_);
  ok = PlatformCloseFile(file_) && ok;
  file_ = kInvalidFileHandle;
  if (ok) ok = PlatformMoveFile(partial_, path_);
  if (!ok) PlatformDeleteFile(partial_);
  partial_[0] = 0;
  return ok;
}

void LFileOutput::Discard() {
  if (file_ != kInvalidFileHandle) {
    PlatformCloseFile(file_);
    PlatformDeleteFile(partial_);
  }
  file_ = kInvalidFileHandle;
  partial_[0] = 0;
}
