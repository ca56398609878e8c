/*
 * Asks the system on each call, since the parent can change.
 */
#include "platform/ProcessId.h"

#include <unistd.h>

uint32_t PlatformCurrentProcessId() { return static_cast<uint32_t>(getpid()); }

uint32_t PlatformParentProcessId() { return static_cast<uint32_t>(getppid()); }
