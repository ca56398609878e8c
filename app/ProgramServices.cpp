/*
 * Keeps an atomic pointer to the caller's table, not a copy, and answers an all-null table when
 * none is registered.
 */
#include "app/ProgramServices.h"

#include <atomic>

namespace {

const LProgramServices kNone = {};
std::atomic<const LProgramServices*> g_services{nullptr};

}  // namespace

void SetProgramServices(const LProgramServices* services) { g_services.store(services); }

const LProgramServices& ProgramServices() {
  const LProgramServices* services = g_services.load();
  return services ? *services : kNone;
}
