/*
 * Holds one process-wide pointer to the registered table, swapped atomically; the table itself is
 * not copied.
 */
#include "platform/ExternalDrop.h"

#include <atomic>

namespace {

std::atomic<const LExternalDropSink*> g_sink{nullptr};

}  // namespace

void PlatformSetExternalDropSink(const LExternalDropSink* sink) { g_sink.store(sink); }

const LExternalDropSink* PlatformExternalDropSink() { return g_sink.load(); }
