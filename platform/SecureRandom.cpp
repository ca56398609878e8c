/*
 * Fills a buffer from getrandom, which may deliver fewer bytes than asked or be interrupted by a
 * signal, hence the loop.
 */
#include "platform/SecureRandom.h"

#include <sys/random.h>

#include <cerrno>

bool SecureRandomBytes(void* out, size_t n) {
  unsigned char* p = static_cast<unsigned char*>(out);
  while (n > 0) {
    ssize_t got = getrandom(p, n, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += got;
    n -= static_cast<size_t>(got);
  }
  return true;
}
