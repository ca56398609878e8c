#include "export/encoders/EncoderPipe.h"

#include <atomic>

#include "base/files/Paths.h"
#include "media/components/ComponentStore.h"
#include "platform/Clock.h"
#include "platform/Pipe.h"
#include "platform/Process.h"
#include "platform/ReadableHandle.h"
#include "platform/Thread.h"

namespace {

// A read looks at the cancel flag at least this often.
constexpr uint32_t kCancelLookMs = 100;
// Writes go in pieces while the unread bytes leave room for one within the
// smallest pipe buffer the system gives (64 KiB).
constexpr uint64_t kWritePieceBytes = 16384;
constexpr uint64_t kWriteRoomBytes = 65536;
constexpr uint32_t kWriteLookMs = 5;

std::atomic<uint32_t> g_defaultTimeoutMs{kEncoderReadTimeoutMs};

}  // namespace

void SetEncoderReadTimeoutForTesting(uint32_t ms) { g_defaultTimeoutMs = ms ? ms : kEncoderReadTimeoutMs; }

LEncoderPipe::LEncoderPipe() : timeoutMs_(g_defaultTimeoutMs.load()) {}

bool LEncoderPipe::Start(const char16_t* program, const char16_t* const* arguments, uint32_t argumentCount,
                         uint32_t inputPipeSize, uint32_t outputPipeSize) {
  Close();
  char16_t path[kMaxPath];
  // Only the program of the install folder, never one found elsewhere.
  if (!FindStoredComponent(program, path)) return false;
  LStrList argv;
  if (!argv.Add(path)) return false;
  for (uint32_t i = 0; i < argumentCount; ++i)
    if (!argv.Add(arguments[i])) return false;
  if (!StartProcessWithPipes(argv, inputPipeSize, outputPipeSize, &pipes_)) return false;
  readable_ = PlatformCreateReadableHandle(pipes_.output);
  if (!readable_) {
    Kill();
    return false;
  }
  return true;
}

bool LEncoderPipe::Write(const void* data, uint64_t n) {
  const uint8_t* p = static_cast<const uint8_t*>(data);
  while (n > 0) {
    if (pipes_.input == kInvalidFileHandle || Cancelled()) return false;
    // A program that stops reading must not block us in a write: a piece
    // goes in only while the pipe has room for it (the bytes still unread
    // are counted on our end), and waiting for room has the read's limits.
    uint64_t start = PlatformTickCount64();
    for (;;) {
      uint32_t unread = 0;
      if (!PlatformPipeBytesAvailable(pipes_.input, &unread)) return false;
      if (unread <= kWriteRoomBytes - kWritePieceBytes) break;
      if (Cancelled()) {
        Kill();
        return false;
      }
      if (PlatformTickCount64() - start >= timeoutMs_) return false;
      PlatformSleep(kWriteLookMs);
    }
    uint64_t piece = n < kWritePieceBytes ? n : kWritePieceBytes;
    uint64_t done = 0;
    if (!PlatformWritePipe(pipes_.input, p, piece, &done) || done != piece) return false;
    p += piece;
    n -= piece;
  }
  return true;
}

bool LEncoderPipe::ReadExact(void* buffer, uint64_t n) {
  if (pipes_.output == kInvalidFileHandle || !readable_) return false;
  uint8_t* p = static_cast<uint8_t*>(buffer);
  uint64_t start = PlatformTickCount64();
  while (n > 0) {
    if (Cancelled()) {
      Kill();
      return false;
    }
    if (PlatformTickCount64() - start >= timeoutMs_) return false;
    uint32_t result = PlatformWaitForHandle(readable_, kCancelLookMs);
    if (result == kPlatformWaitTimeout) continue;
    if (result != kPlatformWaitObject0) return false;
    uint32_t waiting = 0;
    if (!PlatformPipeBytesAvailable(pipes_.output, &waiting)) return false;
    if (waiting == 0) {
      if (PlatformPipeAtEnd(pipes_.output)) return false;
      continue;
    }
    uint64_t take = waiting < n ? waiting : n;
    uint64_t done = 0;
    if (!PlatformReadPipe(pipes_.output, p, take, &done) || done == 0) return false;
    p += done;
    n -= done;
  }
  return true;
}

bool LEncoderPipe::Available(uint32_t* count) {
  *count = 0;
  if (pipes_.output == kInvalidFileHandle) return false;
  if (!PlatformPipeBytesAvailable(pipes_.output, count)) return false;
  return *count > 0 || !PlatformPipeAtEnd(pipes_.output);
}

void LEncoderPipe::CloseInput() {
  PlatformClosePipe(pipes_.input);
  pipes_.input = kInvalidFileHandle;
}

void LEncoderPipe::Close() {
  if (readable_) PlatformCloseHandle(readable_);
  readable_ = nullptr;
  PlatformHandle process = pipes_.process;
  pipes_.ClosePipes();
  if (process && PlatformWaitForHandle(process, kEncoderExitWaitMs) != kPlatformWaitObject0)
    PlatformTerminateProcessGroup(process, 1);
  pipes_.Close();
}

void LEncoderPipe::Kill() {
  if (pipes_.process) PlatformTerminateProcessGroup(pipes_.process, 1);
  Close();
}
