/*
 * Finds components by name through a replaceable service, or through a small table of system
 * programs where the service has no function for the call.
 */
#include "base/Components.h"

#include <mutex>

#include "base/Strings.h"
#include "platform/ProgramSearch.h"

namespace {

std::mutex g_lock;
LComponentService g_service;

// Hands out a copy so that the service's functions run with the lock released.
LComponentService Current() {
  std::lock_guard<std::mutex> hold(g_lock);
  return g_service;
}

// Components that an installed Debian package provides as a program.
struct LSystemComponent {
  const char16_t* name;
  // Tried in order; the scan stops at the null, so the last place must stay null.
  const char16_t* programs[3];
};
constexpr LSystemComponent kSystemComponents[] = {
    {u"7zip", {u"7z", u"7za", nullptr}},
};

bool FindSystemComponent(const char16_t* name, char16_t* path) {
  // An unknown name thus leaves an empty string in path.
  path[0] = 0;
  for (const LSystemComponent& component : kSystemComponents) {
    if (StrCompareW(component.name, name) != 0) continue;
    for (const char16_t* const* program = component.programs; *program; ++program) {
      if (PlatformFindProgram(*program, path, kMaxPath)) return true;
    }
  }
  return false;
}

}  // namespace

void SetComponentService(const LComponentService* service) {
  std::lock_guard<std::mutex> hold(g_lock);
  g_service = service ? *service : LComponentService();
}

bool FindInstalledComponent(const char16_t* name, char16_t* path) {
  if (!name || !path) return false;
  LComponentService service = Current();
  return service.find ? service.find(name, path) : FindSystemComponent(name, path);
}

bool EnsureComponentInstalled(LProgressSink* sink, const char16_t* name, const char16_t* extra, char16_t* path) {
  if (!name || !path) return false;
  LComponentService service = Current();
  // Without a service nothing gets installed: the call succeeds only when the program is already
  // there.
  return service.ensure ? service.ensure(sink, name, extra, path) : FindSystemComponent(name, path);
}
