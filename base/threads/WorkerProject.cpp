/*
 * Keeps the registered pair of functions in two atomics, so that workers can make and destroy
 * projects through them.
 */
#include "base/threads/WorkerProject.h"

#include <atomic>

namespace {

std::atomic<LProjectFactory> g_create{nullptr};
std::atomic<LProjectDestroyer> g_destroy{nullptr};

}  // namespace

void SetWorkerProjectFactory(LProjectFactory create, LProjectDestroyer destroy) {
  // Stored first: whoever acquires the new create function also sees its destroyer.
  g_destroy.store(destroy, std::memory_order_release);
  g_create.store(create, std::memory_order_release);
}

LProject* CreateWorkerProject() {
  LProjectFactory create = g_create.load(std::memory_order_acquire);
  return create ? create() : nullptr;
}

void DestroyWorkerProject(LProject* project) {
  if (!project) return;
  if (LProjectDestroyer destroy = g_destroy.load(std::memory_order_acquire)) destroy(project);
}
