/*
 * Loops around read and write because a pipe may move fewer bytes than asked: 8 bytes arriving as
 * 3 and 5 still end up in one piece.
 */
#include "encoders/StdPipes.h"

#include <cerrno>
#include <unistd.h>

bool ReadAll(int fd, void* buffer, size_t n) {
  char* p = static_cast<char*>(buffer);
  while (n > 0) {
    ssize_t got = read(fd, p, n);
    if (got < 0 && errno == EINTR) continue;
    // Input that ends inside a block also gives false, with the bytes so far left in buffer.
    if (got <= 0) return false;
    p += got;
    n -= static_cast<size_t>(got);
  }
  return true;
}

bool WriteAll(int fd, const void* data, size_t n) {
  const char* p = static_cast<const char*>(data);
  while (n > 0) {
    ssize_t put = write(fd, p, n);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    p += put;
    n -= static_cast<size_t>(put);
  }
  return true;
}

size_t ReadSome(int fd, void* buffer, size_t n) {
  for (;;) {
    ssize_t got = read(fd, buffer, n);
    if (got < 0 && errno == EINTR) continue;
    // An error gives 0 as well, so callers see it as the end of the input.
    return got > 0 ? static_cast<size_t>(got) : 0;
  }
}
