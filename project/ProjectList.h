// The main window's list of open projects and the index of the one it works
// on; the list owns its projects.
#pragma once

#include <cstdint>

class LProject;

struct LProjectList {
  LProject* first = nullptr;
  int32_t currentIndex = 0;
};

// The project at the current index; when the list is shorter, a new project
// appended at the end. Null when it cannot be made (reported).
LProject* GetCurrentProject(LProjectList& list);
// A new project appended at the end; null when it cannot be made (reported).
LProject* AppendNewProject(LProjectList& list);
// Destroys every project of the list.
void FreeProjectList(LProjectList& list);
