#include "main/ProjectServices.h"

#include "base/CheckedAlloc.h"
#include "base/WorkerProject.h"
#include "project/Project.h"

namespace {

LProject* CreateEmptyProject() { return CheckedNew<LProject>(); }

void DestroyProject(LProject* project) { delete project; }

// The restored state's sequences take their lengths again, and the cache
// ids whose frames no longer fit it are renewed.
void RefreshAfterUndo(LProject& project, int32_t aspectWidth, int32_t aspectHeight, bool renewIds) {
  project.RefreshAllSequences();
  project.RenewCacheIds(aspectWidth, aspectHeight, renewIds);
}

}  // namespace

void RegisterProjectServices() {
  SetWorkerProjectFactory(CreateEmptyProject, DestroyProject);
  SetProjectRefreshHook(RefreshAfterUndo);
}
