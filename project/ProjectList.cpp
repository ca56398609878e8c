/*
 * Keeps the open projects in a singly linked chain, walked from the head to reach an index or the
 * tail and unhooked head first when destroyed.
 */
#include "project/ProjectList.h"

#include "base/containers/CheckedAlloc.h"
#include "project/Project.h"

LProject* GetCurrentProject(LProjectList& list) {
  LProject* p = list.first;
  // An index of 0 or below gives the first project.
  for (int32_t i = 0; p && i < list.currentIndex; ++i) p = p->next;
  return p ? p : AppendNewProject(list);
}

LProject* AppendNewProject(LProjectList& list) {
  auto* project = CheckedNew<LProject>();
  if (!project) return nullptr;
  LProject** link = &list.first;
  while (*link) link = &(*link)->next;
  *link = project;
  return project;
}

void FreeProjectList(LProjectList& list) {
  while (LProject* p = list.first) {
    list.first = p->next;
    delete p;
  }
}
