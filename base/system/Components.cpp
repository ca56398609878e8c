/*
 * Finds the program behind a named component, through a registered service or, without one, a
 * built-in table of programs searched for on the system. Each lookup returns false on a null name
 * or path.
 */
#include "base/system/Components.h"

#include <atomic>

#include "base/text/Strings.h"
#include "platform/ProgramSearch.h"

namespace {

std::atomic<const LComponentService*> g_service{nullptr};

// Components that an installed Debian package provides as a program.
struct LSystemComponent {
  const char16_t* name;
  // Tried in order up to the null, so an entry holds at most two names.
  const char16_t* programs[3];
};
constexpr LSystemComponent kSystemComponents[] = {
    {u"7zip", {u"7z", u"7za", nullptr}},
    {u"soxdec", {u"sox", nullptr, nullptr}},
};

}  // namespace

bool FindProgramComponent(const char16_t* name, char16_t* path) {
  if (!name || !path) return false;
  path[0] = 0;
  for (const LSystemComponent& component : kSystemComponents) {
    if (StrCompareW(component.name, name) != 0) continue;
    for (const char16_t* const* program = component.programs; *program; ++program) {
      if (PlatformFindProgram(*program, path, kMaxPath)) return true;
    }
  }
  return false;
}

// The pointer is kept, not copied, so the service must outlive its use; null brings back the
// built-in search.
void SetComponentService(const LComponentService* service) { g_service.store(service); }

bool FindInstalledComponent(const char16_t* name, char16_t* path) {
  if (!name || !path) return false;
  const LComponentService* service = g_service.load();
  return service && service->find ? service->find(name, path) : FindProgramComponent(name, path);
}

bool EnsureComponentInstalled(LProgressSink* sink, const char16_t* name, const char16_t* extra, char16_t* path) {
  if (!name || !path) return false;
  const LComponentService* service = g_service.load();
  // The fallback only searches: it installs nothing and ignores `sink` and `extra`.
  return service && service->ensure ? service->ensure(sink, name, extra, path) : FindProgramComponent(name, path);
}
