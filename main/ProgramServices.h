// Every registration the program makes at start-up before it looks at its
// arguments: crash handling and the log first, then the hooks and services
// through which the lower folders reach the ones above them.
#pragma once

void RegisterProgramServices();
