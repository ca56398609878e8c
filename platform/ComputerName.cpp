/*
 * Reads the host name into a local buffer and converts it from UTF-8.
 */
#include "platform/ComputerName.h"

#include <unistd.h>

#include "platform/CodePage.h"

bool PlatformGetComputerName(char16_t* out, int n) {
  if (n <= 0) return false;
  out[0] = 0;
  char name[256];
  if (gethostname(name, sizeof name) != 0) return false;
  name[sizeof name - 1] = 0;
  int written = PlatformMultiByteToWide(kCodePageUtf8, name, -1, out, n);
  // A name cut by the conversion can fill all n units.
  out[n - 1] = 0;
  return written > 0;
}
