// The receive loops of the HTTP reader: a known number of bytes (a
// Content-Length) or everything until the server closes, each with a
// time-out and the caller's cancel test, into a growable byte buffer.
// Results: 0 done, 1 cancelled, 2 failed (time-out, connection error,
// closed early, no memory, too large).
#pragma once

#include <cstdint>

#include "base/threads/ProgressSink.h"

struct LByteBuffer;

// The largest body either loop takes: a server's length or stream beyond
// it is refused before memory is spent on it.
inline constexpr uint64_t kMaxReceiveBytes = uint64_t{256} << 20;

// The sink's cancel test, then poll for readability in slices of 200 ms,
// testing it between slices, until timeoutMs has passed: kSignalled when
// readable (or the poll failed: the next recv reports it), kCancelled,
// kTimedOut (also for an invalid socket, -1).
LWaitResult WaitSocketReadable(LProgressSink& sink, int socket, uint32_t timeoutMs);

// Whether the peer closed the connection in order: readable at once and a
// one-byte peek reads 0.
bool IsSocketClosedByPeer(int socket);

// Exactly n bytes: the buffer is emptied and sized n + 1 first. 2 for n
// above kMaxReceiveBytes, a time-out or a connection that ends early.
int32_t RecvExact(LProgressSink& sink, int socket, uint64_t n, LByteBuffer& buffer, uint32_t timeoutMs);

// Everything until the peer closes: 0 when it closed in order, 2 after a
// time-out without data, an error, or more than kMaxReceiveBytes.
int32_t RecvUntilClosed(LProgressSink& sink, int socket, LByteBuffer& buffer, uint32_t timeoutMs);
