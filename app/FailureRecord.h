// The record of the last failure the program met, kept for the usage
// statistics: "LastFailed" (its kind) and "LastFailedReason" in section
// "UsageStats", and the allocation-failure hook every allocation site
// reaches through OnAllocationFailure (base/containers/CheckedAlloc.h).
#pragma once

#include <cstdint>

// Writes kind and reason together under the failure lock. Within 5 seconds
// of an allocation failure the reason becomes "MALLOC <reason>" (or
// "MALLOC" when empty): running out of memory is the likely cause.
void RecordLastFailure(const char16_t* kind, const char16_t* reason);
// "xt<exportType>" with an empty reason.
void RecordExportTypeFailure(int32_t exportType);
// "<prefix>.<subName>" with an empty reason.
void RecordPairFailure(const char16_t* prefix, const char16_t* subName);

// The hook of base/containers/CheckedAlloc.h, registered by the process entry:
// "LastFailed" = "malloc" with an empty reason, then the call stack under
// the tag "LMallocFail". One failure is recorded at a time: a failure
// while recording (on this thread or another) returns at once. Never ends
// the process.
void RecordAllocationFailure();

// The call-stack recorder of the diagnostics, registered from there; until
// then no call stack is kept.
using LCallStackRecorder = void (*)(const char16_t* tag);
void SetCallStackRecorder(LCallStackRecorder recorder);

// Test seam: forgets the last allocation failure's time.
void ResetFailureRecordForTesting();
