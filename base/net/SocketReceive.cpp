/*
 * Receives from a socket into a byte buffer, waiting before each recv so that cancelling and
 * time-outs take effect between reads. Both loops share the sliced wait and the retrying recv;
 * they differ in what ends them, a byte count or the peer's close. The time-out restarts with each
 * wait, so it limits the silence between arrivals and not the whole transfer.
 */
#include "base/net/SocketReceive.h"

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>

#include "base/bytes/ByteBuffer.h"

namespace {

constexpr uint32_t kSliceMs = 200;
constexpr uint64_t kChunk = 32768;

// One poll for readability; true also when poll fails, so that the recv
// that follows reports the error.
bool PollReadable(int socket, int timeoutMs) {
  pollfd p{socket, POLLIN, 0};
  int n;
  // A signal may interrupt the poll without saying anything about the socket, so it is repeated.
  do {
    n = poll(&p, 1, timeoutMs);
  } while (n < 0 && errno == EINTR);
  return n != 0;
}

int64_t Receive(int socket, uint8_t* into, uint64_t n, int flags) {
  ssize_t got;
  do {
    got = recv(socket, into, size_t(n), flags);
  } while (got < 0 && errno == EINTR);
  return int64_t(got);
}

}  // namespace

LWaitResult WaitSocketReadable(LProgressSink& sink, int socket, uint32_t timeoutMs) {
  if (sink.IsCancelled()) return LWaitResult::kCancelled;
  if (socket < 0) return LWaitResult::kTimedOut;
  uint32_t left = timeoutMs;
  for (;;) {
    // 500 ms is waited as 200, 200 and 100; a time-out of 0 still polls once.
    const uint32_t slice = std::min(left, kSliceMs);
    if (PollReadable(socket, int(slice))) return LWaitResult::kSignalled;
    if (sink.IsCancelled()) return LWaitResult::kCancelled;
    left -= slice;
    if (left == 0) return LWaitResult::kTimedOut;
  }
}

bool IsSocketClosedByPeer(int socket) {
  if (socket < 0 || !PollReadable(socket, 0)) return false;
  uint8_t byte;
  // Peeking leaves a waiting byte in the socket for the next real read.
  return Receive(socket, &byte, 1, MSG_PEEK) == 0;
}

int32_t RecvExact(LProgressSink& sink, int socket, uint64_t n, LByteBuffer& buffer, uint32_t timeoutMs) {
  buffer.used = 0;
  buffer.position = 0;
  if (n > kMaxReceiveBytes) return 2;
  ReallocByteBuffer(&buffer, n + 1);
  if (!buffer.data) return 2;
  uint64_t have = 0;
  while (have < n) {
    const LWaitResult wait = WaitSocketReadable(sink, socket, timeoutMs);
    if (wait == LWaitResult::kCancelled) return 1;
    if (wait == LWaitResult::kTimedOut) return 2;
    const int64_t got = Receive(socket, buffer.data + have, n - have, 0);
    if (got <= 0) return 2;
    have += uint64_t(got);
  }
  // Set at the end alone, so a failed or cancelled receive leaves used at 0 although bytes were
  // written.
  buffer.used = n;
  return 0;
}

int32_t RecvUntilClosed(LProgressSink& sink, int socket, LByteBuffer& buffer, uint32_t timeoutMs) {
  buffer.used = 0;
  buffer.position = 0;
  for (;;) {
    if (buffer.allocated - buffer.used < kChunk) {
      const uint64_t used = buffer.used;
      if (used > kMaxReceiveBytes) return 2;
      // Either branch adds at least kChunk: from 65536 on, half of used is 32768 or more.
      ReallocByteBuffer(&buffer, used < 65536 ? used + kChunk : used + used / 2);
      if (!buffer.data) return 2;
      buffer.used = used;
    }
    const LWaitResult wait = WaitSocketReadable(sink, socket, timeoutMs);
    if (wait == LWaitResult::kCancelled) return 1;
    int64_t got = 0;
    if (wait == LWaitResult::kSignalled) got = Receive(socket, buffer.data + buffer.used, kChunk, 0);
    if (got > 0) {
      buffer.used += uint64_t(got);
      continue;
    }
    // A time-out, an error and a read of 0 bytes all arrive here; the peek tells an orderly close
    // from the others.
    return IsSocketClosedByPeer(socket) ? 0 : 2;
  }
}
