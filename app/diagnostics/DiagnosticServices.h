// Plugs the diagnostics into the rest of the program: the previous run's
// check, the run marker and the hang watchdog into the program run
// (app/ProgramServices.h), the call-stack record into the allocation-failure
// record (app/FailureRecord.h), and the machine facts and the command-use
// sample into the usage query (app/UsageQuery.h). main() calls it.
#pragma once

void RegisterDiagnosticServices();
