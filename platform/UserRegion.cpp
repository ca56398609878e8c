/*
 * Takes the two letters after "_" from the first non-empty locale variable; a value without them,
 * such as "C", ends the search with false.
 */
#include "platform/UserRegion.h"

#include <cstdlib>

bool PlatformGetUserCountry(char* out) {
  out[0] = 0;
  const char* names[] = {"LC_ALL", "LC_MEASUREMENT", "LANG"};
  for (const char* name : names) {
    const char* locale = std::getenv(name);
    if (!locale || !locale[0]) continue;
    const char* p = locale;
    while (*p && *p != '_' && *p != '.' && *p != '@') ++p;
    if (*p != '_') return false;
    // Each byte is read only if the one before is not the terminator.
    char a = p[1], b = a ? p[2] : 0;
    char end = b ? p[3] : 0;
    if (a < 'A' || a > 'Z' || b < 'A' || b > 'Z' || (end && end != '.' && end != '@')) return false;
    out[0] = a;
    out[1] = b;
    out[2] = 0;
    return true;
  }
  return false;
}
