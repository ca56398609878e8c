// Running risky work in a helper copy of the program: the parent's side of
// the helper protocol (base/system/HelperProtocol.h). The helper is started as
// "<program> -exe <helper name>", gets the input block, and its progress
// reports reach the caller's sink until its final message.
#pragma once

#include <cstdint>

class LProgressSink;

// The silence limits: a helper that sends nothing for this long is ended.
inline constexpr uint64_t kHelperShortSilenceMs = 300000;
inline constexpr uint64_t kHelperLongSilenceMs = 86400000;

// Runs the helper and waits for it through the sink. buffer holds the
// size-byte input block on entry and receives the result block (also when
// the helper failed). *result: 0 done, 1 cancelled (the helper got the
// cancel byte; without shortTimeout it is ended when it has not finished
// within 25 looks 200 ms apart), 2 failed: the helper could not start,
// crashed, broke the protocol, stayed silent past the limit (5 minutes with
// shortTimeout, else 24 hours) or reported failure. executablePath null
// means the program's own executable.
void RunSelfAsHelper(int32_t* result, LProgressSink* sink, void* buffer, uint32_t size,
                     const char16_t* helperName, bool shortTimeout, const char16_t* executablePath);

// Test seam: the millisecond clock of the silence limit (null restores the
// monotonic clock).
using LHelperClock = uint64_t (*)();
void SetHelperClockForTesting(LHelperClock clock);
