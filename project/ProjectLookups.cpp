/*
 * Holds one lookups pointer for the whole process and forwards queries to it, answering null
 * itself when a needed argument is missing.
 */
#include "project/ProjectLookups.h"

#include <atomic>

namespace {
std::atomic<LProjectLookups*> registered{nullptr};
}

void SetProjectLookups(LProjectLookups* lookups) { registered.store(lookups); }

LClip* FindProjectClip(const LProject* project, LHandle handle) {
  // Loaded once, so the pointer tested is also the pointer called.
  LProjectLookups* l = registered.load();
  return l && project && handle != 0 ? l->FindClip(project, handle) : nullptr;
}

LClip* FindProjectMediaClip(const LProject* project, LHandle handle) {
  LProjectLookups* l = registered.load();
  return l && project && handle != 0 ? l->FindMediaClip(project, handle) : nullptr;
}

LClip* GetProjectCurrentSequence(const LProject* project) {
  LProjectLookups* l = registered.load();
  return l && project ? l->GetCurrentSequence(project) : nullptr;
}
