// What the files of the platform layer share among themselves: the object
// behind a PlatformHandle, the common wait loop and the per-thread clean-up.
// Nothing above the platform layer includes this.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/Waitable.h"

struct LPlatformThreadRecord;
struct LPlatformProcessRecord;

struct LPlatformWaitable {
  // kProcess: fd is a pidfd, readable once the child has ended (Process.cpp).
  // kReadable: fd is borrowed from its owner and readable while data (or the
  // end of the stream) waits; closing the handle leaves it open.
  enum class Kind : uint8_t { kManualEvent, kAutoEvent, kThread, kProcess, kReadable };
  Kind kind = Kind::kManualEvent;
  // An eventfd that is readable while the handle is signalled. Auto-reset
  // events are consumed by reading it; the others are never read by a wait.
  int fd = -1;
  // Raised (release) by whoever signals, read (acquire) by a wait that sees
  // the signal, so that what the signaller wrote before is visible to the
  // waiter in the language's memory model (and to thread sanitizers), not
  // only through the kernel. Points into the thread record for threads.
  std::atomic<uint64_t> signals{0};
  std::atomic<uint64_t>* sync = &signals;
  LPlatformThreadRecord* thread = nullptr;    // kThread only
  LPlatformProcessRecord* process = nullptr;  // kProcess only
};

// Waits for any of the handles, or for extraFd (when >= 0) to become
// readable: extraFd is then drained and the result is kPlatformWaitObject0 +
// count. Handles are checked before extraFd, lower indexes first.
uint32_t PlatformWaitForHandlesAndFd(const PlatformHandle* handles, uint32_t count, int extraFd,
                                     uint32_t ms);
// As above with a second descriptor (a display connection) that is only
// polled, never read: its data belongs to the library that reads it. It
// readable gives kPlatformWaitObject0 + count as well.
uint32_t PlatformWaitForHandlesAndFds(const PlatformHandle* handles, uint32_t count, int extraFd, int displayFd,
                                      uint32_t ms);

// Reads an eventfd to zero; true when it held a signal.
bool DrainEventFd(int fd);
bool SignalEventFd(int fd);
// Signals a waitable's descriptor after publishing through its sync counter.
bool SignalWaitable(std::atomic<uint64_t>* sync, int fd);

// A folder we own, not a link, closed to others (tightened when it is ours
// but open to others). KnownFolders.cpp.
bool IsPrivateFolder(const char* path);

// Released explicitly at the end of threads made by PlatformCreateThread,
// before their handle is signalled, and by thread-local destructors on
// other threads.
void ReleaseThreadMessageQueue();
void ReleaseThreadStackGuarantee();
void ReleaseThreadRecord(LPlatformThreadRecord* record);
// Closing a process handle: the pidfd goes with the record, and a child that
// still runs is handed to the background reaper (Process.cpp).
void ReleaseProcessRecord(LPlatformWaitable* handle);
