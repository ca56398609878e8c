/*
 * Loops over read and write on descriptors 0 and 1 until the full count has moved, since a pipe
 * may pass fewer bytes per call.
 */
#include "PipeIo.h"

#include <cerrno>
#include <csignal>
#include <unistd.h>

bool ReadInput(void* buffer, size_t n) {
  auto* at = static_cast<uint8_t*>(buffer);
  while (n > 0) {
    ssize_t got = read(0, at, n);
    if (got < 0 && errno == EINTR) continue;
    // Zero is the end of input, so a block cut short also fails, with its first bytes already in
    // the buffer.
    if (got <= 0) return false;
    at += got;
    n -= static_cast<size_t>(got);
  }
  return true;
}

bool WriteOutput(const void* data, size_t n) {
  // A vanished reader is an error here, not a signal.
  static const bool ignored = signal(SIGPIPE, SIG_IGN) != SIG_ERR;
  (void)ignored;
  auto* at = static_cast<const uint8_t*>(data);
  while (n > 0) {
    ssize_t put = write(1, at, n);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    at += put;
    n -= static_cast<size_t>(put);
  }
  return true;
}
