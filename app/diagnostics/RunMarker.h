// Noticing that the previous run ended without passing through any of our
// own ends (killed while hung, power lost): a marker file that only a clean
// end removes. At the next start its presence, on the same boot, leads to
// the question whether the program crashed, and then to a problem report.
// (Windows' application recovery has no counterpart on Linux: a hung
// program is simply killed, and the marker catches that.)
#pragma once

#include <cstdint>

// "_roduvido_rl_<user name>" in the program's private temporary folder,
// into an array of 260. Also prepares the paths the crash handler removes.
bool MakeRunMarkerPath(char16_t* out);

// Once at the main dialog's initialisation. Creates this run's marker (the
// start time, the milliseconds since boot and the boot id), kept open and
// unshared for the whole run; when a marker is there already, reads and
// deletes it and, when it comes from this boot and its times agree, asks
// "Did Roduvido hang or crash when last run?" and then whether to report
// it. A run that found a marker keeps none of its own; a marker held by
// another running copy is left alone.
void CheckPreviousRun();

// Closes and deletes the marker and the invalid-parameter and hang dumps:
// at every clean end and when the program meets its own abnormal end.
void RemoveRunMarker();
// The same from the crash handler: only unlinks the prepared paths.
void RemoveRunMarkerAtCrash();

// The run-time's handler of a pure virtual call: removes the marker, asks
// whether to report the abnormal end and reports it. The process then ends.
void OnPureVirtualCall();

// Test seams: the clocks the marker is made of (null members: the system's).
struct LRunMarkerClock {
  int64_t (*secondsSince1970)();
  uint64_t (*millisecondsSinceBoot)();
  bool (*bootId)(char* out37);
};
void SetRunMarkerClockForTesting(const LRunMarkerClock* clock);
// Forgets the open marker without deleting it (as a killed run would).
void AbandonRunMarkerForTesting();
