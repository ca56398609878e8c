#include "app/diagnostics/DiagnosticServices.h"

#include "app/FailureRecord.h"
#include "app/ProgramServices.h"
#include "app/SystemInfo.h"
#include "app/UsageQuery.h"
#include "app/diagnostics/CallStackRecord.h"
#include "app/diagnostics/CommandCounts.h"
#include "app/diagnostics/HangWatchdog.h"
#include "app/diagnostics/RunMarker.h"

namespace {

const LUsageQuerySources kUsageSources = {IsVirtualMachineByBios, GetWindowsProductType, FormatUsageSample};

}  // namespace

void RegisterDiagnosticServices() {
  // The program services are one table filled by several subsystems: each
  // takes what is registered so far and adds its own members.
  static LProgramServices services;
  services = ProgramServices();
  services.checkPreviousRun = [](LAppWindow*) { CheckPreviousRun(); };
  services.removeRunMarker = RemoveRunMarker;
  services.startHangWatchdog = StartHangWatchdog;
  services.stopHangWatchdog = StopHangWatchdog;
  services.heartbeat = HangHeartbeat;
  SetProgramServices(&services);

  SetCallStackRecorder(RecordCallStack);
  SetUsageQuerySources(&kUsageSources);
}
