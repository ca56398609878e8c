/*
 * Wraps the platform's handle calls for everyday use. The openers go through Reopen, which swaps
 * the handle the caller holds, while the whole-file functions manage their own. Both progress
 * functions share the MoveWithProgress loop and differ only in the platform call they hand it.
 */
#include "base/files/FileOps.h"

#include "base/text/Strings.h"
#include "base/files/FileRetry.h"
#include "base/threads/ProgressSink.h"
#include "platform/AtomicFile.h"

namespace {

constexpr uint64_t kProgressPiece = 10240;
constexpr uint32_t kWholeFileReplaceTimeoutMs = 1000;

bool Reopen(LFileHandle* file, const char16_t* path, uint32_t access, uint32_t share,
            LFileDisposition disposition) {
  // The old handle is closed before the open, so it cannot block reopening the same path. If the
  // open fails, *file holds the invalid handle, and a later call does not close the old one twice.
  if (*file != kInvalidFileHandle) PlatformCloseFile(*file);
  *file = PlatformCreateFile(path, access, share, disposition);
  return *file != kInvalidFileHandle;
}

// Buffer is uint8_t for reads and const uint8_t for writes, so one loop serves both without
// casting const away.
template <typename Buffer, typename Move>
void MoveWithProgress(int32_t* result, LProgressSink* sink, Buffer* bytes, uint64_t n, Move move) {
  uint64_t done = 0;
  while (done < n) {
    if (sink->IsCancelled()) {
      *result = 1;
      return;
    }
    // With n = 25000 the pieces are 10240, 10240 and 4520 bytes, reported as 0.4096, 0.8192 and
    // 1.0. With n = 0 the sink is not called and the result is 0.
    uint64_t piece = n - done < kProgressPiece ? n - done : kProgressPiece;
    uint64_t moved = 0;
    if (!move(bytes + done, piece, &moved) || moved != piece) {
      *result = 2;
      return;
    }
    done += piece;
    sink->SetProgress(static_cast<double>(done) / static_cast<double>(n));
  }
  *result = 0;
}

}  // namespace

bool OpenReadHandle(LFileHandle* file, const char16_t* path) {
  return Reopen(file, path, kFileAccessRead, kFileShareRead, kFileOpenExisting);
}

bool OpenReadHandleShared(LFileHandle* file, const char16_t* path) {
  return Reopen(file, path, kFileAccessRead, kFileShareRead | kFileShareWrite, kFileOpenExisting);
}

bool CreateWriteHandle(LFileHandle* file, const char16_t* path) {
  return Reopen(file, path, kFileAccessRead | kFileAccessWrite, kFileShareNone, kFileCreateAlways);
}

bool CreateWriteHandleShareRead(LFileHandle* file, const char16_t* path) {
  return Reopen(file, path, kFileAccessRead | kFileAccessWrite, kFileShareRead, kFileCreateAlways);
}

bool ReadWholeFile(const char16_t* path, void* buffer, uint32_t n) {
  LFileHandle file = PlatformCreateFile(path, kFileAccessRead, kFileShareRead, kFileOpenExisting);
  if (file == kInvalidFileHandle) return false;
  uint64_t done = 0;
  // A file shorter than n fails; a longer one succeeds, with only its first n bytes read.
  bool ok = PlatformReadFile(file, buffer, n, &done) && done == n;
  PlatformCloseFile(file);
  return ok;
}

bool WriteWholeFile(const char16_t* path, const void* data, uint32_t n) {
  LPlatformAtomicFile out;
  if (!out.Begin(path)) return false;
  uint64_t done = 0;
  // Returning before the commit leaves the old file in place.
  if (!PlatformWriteFile(out.handle(), data, n, &done) || done != n) return false;
  return CommitAtomicFileRetrying(&out, kWholeFileReplaceTimeoutMs);
}

bool WriteUtf8Text(LFileHandle file, const char16_t* text) {
  // A growing string rather than a scoped buffer: the buffer's fallback
  // would cut a long text when memory is short, and the file would lose it.
  uint64_t units = text ? StrLenW(text) : 0;
  if (units == 0) return true;
  LStringA utf8;
  utf8.AssignWide(text, units);
  // Text that was not empty but converts to nothing counts as a failure, so the caller does not
  // take it for written.
  if (utf8.length == 0) return false;
  uint64_t done = 0;
  return PlatformWriteFile(file, utf8.data, utf8.length, &done) && done == utf8.length;
}

void ReadWithProgress(int32_t* result, LProgressSink* sink, LFileHandle file, void* buffer, uint64_t n) {
  // Only the memory pointer is advanced per piece; the place in the file moves on with each read
  // of the handle.
  MoveWithProgress(result, sink, static_cast<uint8_t*>(buffer), n, [&](uint8_t* p, uint64_t piece, uint64_t* moved) {
    return PlatformReadFile(file, p, piece, moved);
  });
}

void WriteWithProgress(int32_t* result, LProgressSink* sink, LFileHandle file, const void* data, uint64_t n) {
  MoveWithProgress(result, sink, static_cast<const uint8_t*>(data), n,
                   [&](const uint8_t* p, uint64_t piece, uint64_t* moved) {
                     return PlatformWriteFile(file, p, piece, moved);
                   });
}
