// The record of the latest rare failure that did not end the process (an
// allocation that failed, an encoder that timed out): its reason, time,
// thread tag and call stack, kept in settings section "RDF" and carried by
// every later crash, hang or problem report as its "rdf" parameter.
#pragma once

#include <cstdint>

#include "base/text/Strings.h"

// At most this many frames are kept.
inline constexpr int kCallStackRecordFrames = 6;

// Writes "ID" (the reason; "Unknown" for null or empty), "Time" (seconds
// since 1970), "Thread" (the calling thread's tag, "Unnamed" when it has
// none) and "CallStack": the innermost frames from this function's own on,
// each "<module>+<hex offset>" ("?" for a frame outside every module),
// joined by "-"; "ERROR_DL_INIT_FAILED" when the stack cannot be walked.
// Any thread; costs a walk and a read of the memory map.
void RecordCallStack(const char16_t* reason);
// Records "StringTooLong LANG(EN) ID(<id>)".
void RecordStringTooLong(int32_t stringId);

// The call-stack text of given program counters as RecordCallStack writes it.
void FormatCallStackText(const uint64_t* pcs, int count, LStringW* out);

// The "rdf" parameter into an array of 260: empty without a record, else
// the percent-encoding of "id=<ID>&th=<Thread>&cs=<CallStack>" whose values
// are percent-encoded themselves, cut at 259 characters.
void FormatCallStackRecord(char16_t* out);
