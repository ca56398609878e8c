// RunOnWorkerThread: runs one work function on a new thread while the
// calling thread waits through its own sink (typically a progress window
// that keeps pumping messages); the work's reports reach that sink on the
// calling thread through a hand-back window.
#pragma once

#include <cstdint>

#include "base/threads/HandOff.h"
#include "base/threads/JobResults.h"

class LProgressSink;

// The work: stores its result in *result and reports through the sink (on
// the worker thread).
using LWorkFunction = void (*)(LJobResult* result, LProgressSink* sink, void* argument);

// *result: the work's result; cancelled when the caller's sink was cancelled
// (the call then shows "Waiting for the process to stop" on line 0 and
// returns only once the work has returned); failed when no thread could be
// started.
void RunOnWorkerThread(LJobResult* result, LProgressSink* sink, LWorkFunction work, void* argument);

// The same with typed work: it receives the worker's sink and returns its
// result; what it needs it carries itself (moved in, never copied).
using LWorkerWork = LUniqueFunction<LJobResult(LProgressSink&)>;
[[nodiscard]] LJobResult RunOnWorkerThread(LProgressSink* sink, LWorkerWork work);
