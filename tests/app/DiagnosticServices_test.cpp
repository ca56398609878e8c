// The diagnostics as the rest of the program reaches them.
#include <string>

#include <gtest/gtest.h>

#include "ScopedKeyStore.h"
#include "Utf.h"
#include "app/FailureRecord.h"
#include "app/ProgramServices.h"
#include "app/Settings.h"
#include "app/UsageQuery.h"
#include "app/diagnostics/DiagnosticServices.h"
#include "base/editing/CommandUse.h"

// Registers the diagnostics, then reaches them only through the general entry points: an
// allocation failure must leave a call-stack record, and the usage query must carry a command
// sample. The hooks are program-wide, so they are cleared at the end.
TEST(DiagnosticServices, AllocationFailuresKeepACallStackAndReportsCarryACommand) {
  ScopedKeyStore store;
  RegisterDiagnosticServices();
  const LProgramServices& services = ProgramServices();
  EXPECT_NE(services.checkPreviousRun, nullptr);
  EXPECT_NE(services.heartbeat, nullptr);

  ResetFailureRecordForTesting();
  RecordAllocationFailure();
  char16_t id[260];
  ReadSettingString(u"RDF", u"ID", u"", id);
  EXPECT_EQ(std::u16string(id), u"LMallocFail");

  ClearCommandUses();
  CountCommandUse(0x2345);
  char16_t query[8193];
  LFixedStringW target(query, 8193);
  AppendUsageQuery(&target);
  target.Terminate();
  // One use of 0x2345 gives 2345 and the count 01; whatever follows in the query isn't compared.
  EXPECT_EQ(U8(query).rfind("&usage=234501", 0), 0u) << U8(query);
  ClearCommandUses();

  SetProgramServices(nullptr);
  SetCallStackRecorder(nullptr);
  SetUsageQuerySources(nullptr);
}
