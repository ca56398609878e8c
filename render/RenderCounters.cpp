/*
 * Defines the shared atomics, constant-initialised, so other static initialisers can already read
 * them.
 */
#include "render/RenderCounters.h"

std::atomic<int32_t> ActiveCacheRenderCount{0};
std::atomic<int32_t> PlayingPlayerCount{0};
std::atomic<int32_t> RunningExportCount{0};
std::atomic<uint32_t> PlayerNextFrameTick{0};
std::atomic<bool> ExportSerializesCache{false};
