// The process-wide values through which background renders yield to
// playback and exports, read and changed atomically.
#pragma once

#include <atomic>
#include <cstdint>

// Video cache renders in progress.
extern std::atomic<int32_t> ActiveCacheRenderCount;
// Preview players inside their scheduling loop.
extern std::atomic<int32_t> PlayingPlayerCount;
// Export jobs running.
extern std::atomic<int32_t> RunningExportCount;
// Millisecond tick (32 bits) at which a playing player next needs the processor.
extern std::atomic<uint32_t> PlayerNextFrameTick;
// Set by the export command: cache renders start one at a time.
extern std::atomic<bool> ExportSerializesCache;
