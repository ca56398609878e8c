/*
 * Builds the argument vector for xdg-open and spawns it detached, using a temporary prefixed copy
 * of the target when it starts with a dash.
 */
#include "platform/DesktopOpen.h"

#include <cstddef>
#include <new>

#include "platform/Process.h"

bool PlatformOpenWithDesktop(const char16_t* target) {
  if (!target || !*target) return false;
  char16_t* dotted = nullptr;
  if (target[0] == u'-') {
    size_t n = 0;
    while (target[n]) ++n;
    // Two extra units for "./" and one for the terminator, which the loop below copies too.
    dotted = new (std::nothrow) char16_t[n + 3];
    if (!dotted) return false;
    dotted[0] = u'.';
    dotted[1] = u'/';
    for (size_t i = 0; i <= n; ++i) dotted[i + 2] = target[i];
    target = dotted;
  }
  const char16_t* arguments[] = {u"xdg-open", target, nullptr};
  LPlatformSpawn spawn;
  spawn.arguments = arguments;
  bool started = PlatformSpawnDetached(spawn);
  delete[] dotted;
  return started;
}
