#include "app/ProgramEntryHooks.h"

#include "app/InstanceHandOff.h"
#include "app/ProcessEntry.h"
#include "app/ProgramRun.h"
#include "app/StartupLock.h"

namespace {

const LEntryHooks kHooks = {
    AcquireStartupLock, ReleaseStartupLock, HandOffToRunningInstance, CloseRunningInstances, RunProgram,
    nullptr,  // the helper tools: the entry's own default
};

}  // namespace

void RegisterProgramEntryHooks() { SetEntryHooks(&kHooks); }
