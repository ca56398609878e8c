// Object handles: the process-wide counter from which every clip, track,
// transition, folder and subtitle track takes the signed 64-bit number by
// which other objects name it. 0 names no object.
#pragma once

#include <cstdint>

using LHandle = int64_t;

// Raises the counter by one and returns the new value; any thread.
LHandle NewHandle();

// The last handle issued (what the project file writes as "hindex").
LHandle ReadHandleCounter();

// A project load stores the file's "hindex" outright, so the next handle is
// index + 1 whatever the counter stood at; 0 (no line, or a zero value)
// leaves the counter as it is.
void StoreLoadedHandleIndex(LHandle index);

// Raises the counter to the value when it stands below it, so that no new
// handle meets one a loaded project already uses.
void RaiseHandleCounter(LHandle value);

// Test seam: puts the counter back to its state at program start.
void ResetHandleCounterForTesting();
