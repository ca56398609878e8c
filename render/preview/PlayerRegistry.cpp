/*
 * Keeps the registered players in one process-wide linked list, so that a player about to start
 * can stop the rest, and records a thread id with each entry. The functions work on the list under
 * one recursive lock. Entries only borrow their player, so a player has to be unregistered before
 * it is destroyed.
 */
#include "render/preview/PlayerRegistry.h"

#include <mutex>

namespace {

struct LPlayerEntry {
  LPlayerEntry* next;
  uint32_t threadId;
  LStoppable* player;
};

std::recursive_mutex& RegistryLock() {
  // Recursive: a player stopped from the list may take the lock again.
  static std::recursive_mutex lock;
  return lock;
}

LPlayerEntry* registryHead = nullptr;

}  // namespace

void RegisterPlayer(LStoppable* player) {
  if (!player) return;
  auto* e = new (std::nothrow) LPlayerEntry{nullptr, 0, player};
  if (!e) return;
  std::lock_guard<std::recursive_mutex> guard(RegistryLock());
  e->next = registryHead;
  registryHead = e;
}

void UnregisterPlayer(LStoppable* player) {
  std::lock_guard<std::recursive_mutex> guard(RegistryLock());
  for (LPlayerEntry** link = &registryHead; *link;) {
    if ((*link)->player != player) {
      link = &(*link)->next;
      continue;
    }
    // link does not move on after a removal, so duplicate entries go too, even when they are
    // neighbours.
    LPlayerEntry* e = *link;
    *link = e->next;
    delete e;
  }
}

void StopOtherPlayers(LStoppable* player) {
  std::lock_guard<std::recursive_mutex> guard(RegistryLock());
  // The lock stays held during the calls, which keeps other threads from unlinking the entry being
  // visited.
  for (LPlayerEntry* e = registryHead; e; e = e->next)
    if (e->player != player) e->player->Stop();
}

void SetRegisteredPlayerThread(LStoppable* player, uint32_t threadId) {
  std::lock_guard<std::recursive_mutex> guard(RegistryLock());
  for (LPlayerEntry* e = registryHead; e; e = e->next)
    if (e->player == player) e->threadId = threadId;
}

uint32_t RegisteredPlayerThread(LStoppable* player) {
  std::lock_guard<std::recursive_mutex> guard(RegistryLock());
  for (LPlayerEntry* e = registryHead; e; e = e->next)
    if (e->player == player) return e->threadId;
  return 0;
}
