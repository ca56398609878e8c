// Instance pipes: the channel on which a second start of a program reaches
// its running instance. A Unix domain stream socket named after the instance
// key in the user's private runtime folder (mode 0700); both sides check
// with SO_PEERCRED that the other end runs as the same user.
#pragma once

#include <cstddef>
#include <cstdint>

// Starts listening under the key (a socket file left by a dead instance is
// replaced). A non-blocking, close-on-exec descriptor; -1 when another live
// instance listens under the key or the socket cannot be made.
int PlatformListenInstancePipe(const char16_t* key);
// Removes the socket file (so that no client reaches a closed listener),
// then closes the listener.
void PlatformCloseInstancePipeListener(int listener, const char16_t* key);

// Results of PlatformAcceptInstancePipe besides a descriptor.
inline constexpr int kInstancePipeNoneWaiting = -1;
inline constexpr int kInstancePipeRefused = -2;  // the peer runs as another user; closed at once
inline constexpr int kInstancePipeFailed = -3;
// Takes one waiting connection: a non-blocking descriptor, with the peer's
// process id (from the kernel, not from the peer) in *peerProcessId.
int PlatformAcceptInstancePipe(int listener, uint32_t* peerProcessId);

// Connects to the instance listening under the key: -1 at once when none
// listens; while its queue of connections is full, tries again for up to
// busyWaitMs. A non-blocking descriptor.
int PlatformConnectInstancePipe(const char16_t* key, uint32_t busyWaitMs);

// Reads what is waiting, up to n bytes: the count (> 0), 0 when the peer
// closed, kInstancePipeNoneWaiting when nothing waits, kInstancePipeFailed.
int64_t PlatformReadInstancePipe(int connection, void* buffer, size_t n);
// Writes all n bytes, waiting up to timeoutMs for room; false on time-out,
// a closed peer or an error (never SIGPIPE).
bool PlatformWriteInstancePipe(int connection, const void* data, size_t n, uint32_t timeoutMs);
void PlatformCloseInstancePipe(int connection);

// Test seam: the user id both sides accept as their own (a negative value
// restores the process's effective user id).
void PlatformSetInstancePipeUserForTesting(int64_t uid);
