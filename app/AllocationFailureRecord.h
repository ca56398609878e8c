// What an allocation failure leaves for the usage statistics: "LastFailed"
// = "malloc" and an empty "LastFailedReason" in section "UsageStats".
#pragma once

// The hook of base/CheckedAlloc.h; the process entry registers it. One
// failure is recorded at a time: a failure while recording (or on another
// thread meanwhile) is only counted.
void RecordAllocationFailure();
