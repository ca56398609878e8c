/*
 * Keeps one process-wide pointer; the release store and acquire load make writes done before
 * registration visible to readers.
 */
#include "export/jobs/ExportPromptsHost.h"

#include <atomic>

namespace {

std::atomic<LExportPrompts*> gPrompts{nullptr};

}  // namespace

void SetExportPrompts(LExportPrompts* prompts) { gPrompts.store(prompts, std::memory_order_release); }

LExportPrompts* GetExportPrompts() { return gPrompts.load(std::memory_order_acquire); }
