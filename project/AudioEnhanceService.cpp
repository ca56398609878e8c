/*
 * Holds one process-wide enhancement function in an atomic pointer and forwards runs to it.
 */
#include "project/AudioEnhanceService.h"

#include <atomic>
#include <utility>

namespace {

std::atomic<LAudioEnhanceRun> g_run{nullptr};

}  // namespace

void SetAudioEnhanceRun(LAudioEnhanceRun run) { g_run.store(run); }

LAudioEnhanceRun GetAudioEnhanceRun() { return g_run.load(); }

int32_t RunAudioEnhance(LProgressSink* progress, LAudioSourceRef input, LAudioInfo* output) {
  // One load keeps the test and the call on the same pointer.
  LAudioEnhanceRun run = g_run.load();
  return run ? run(progress, std::move(input), output) : 2;
}
