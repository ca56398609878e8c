// The second start's side of the single-instance hand-off: when a running
// copy's instance window exists, the command line goes to it and this
// process ends; and the request to running copies to close (used by the
// installer and uninstaller roles).
#pragma once

#include <cstdint>

// Looks for the running copy's instance window; when there is one, sends it
// the argument cache as a hand-off block (or, without any argument, a
// bare notice) and returns true: this process then ends. False when no copy
// runs. A refused block or a copy that does not answer in time changes
// nothing: the hand-off is over either way.
bool HandOffToRunningInstance();

// Asks every running copy (and the related programs' prompt windows) to
// close without asking anything, for up to 18 rounds 300 ms apart; waits
// 500 ms more when one was found. Always succeeds.
void CloseRunningInstances();

// How long the sender waits for the running copy to take the block.
inline constexpr uint32_t kHandOffAnswerTimeoutMs = 30000;
