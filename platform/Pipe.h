// Anonymous pipes between our process and a child: both ends close-on-exec
// (a child gets only the ends handed to it as standard streams), a look at
// the bytes waiting unread, and reads and writes that wait. A write to a
// pipe whose reader is gone fails instead of raising SIGPIPE.
#pragma once

#include <cstdint>

// A new pipe; size asks the kernel for that much buffer (best effort, 0 for
// the default). False when the system refuses one.
bool PlatformCreatePipe(int* readEnd, int* writeEnd, uint32_t size);
void PlatformClosePipe(int fd);

// The bytes that can be read without waiting (0 when none, or at the end).
bool PlatformPipeBytesAvailable(int readEnd, uint32_t* count);
// True when no writer is left and nothing is waiting: a read would return
// the end of the stream at once.
bool PlatformPipeAtEnd(int readEnd);

// Reads until n bytes arrived or the writer closed; *done (when given) holds
// the count. False on an error of the call itself.
bool PlatformReadPipe(int readEnd, void* buffer, uint64_t n, uint64_t* done);
// Writes all n bytes unless the reader is gone or an error occurs.
bool PlatformWritePipe(int writeEnd, const void* data, uint64_t n, uint64_t* done);

// Waits up to ms for room in the pipe: true when a write of up to
// kPipeAtomicWrite bytes will not block (or will fail at once because the
// reader is gone); false on the time-out or an error.
inline constexpr uint32_t kPipeAtomicWrite = 4096;
bool PlatformWaitPipeWritable(int writeEnd, uint32_t ms);
