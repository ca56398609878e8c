// What the project model asks of the video cache (the store of rendered
// frames under 16-bit ids, kept by the render layer): the state of an id,
// the progress of its request, rescheduling, waking the cache and handing it
// a source to render. The render layer registers the cache; tests register
// a fake. Without one no id is rendered and requests go nowhere. New ids
// come from AllocVideoCacheId (ClipServices.h).
#pragma once

#include <cstdint>

class LFrameSourcePtr;

// Bits of an id's state.
enum : uint8_t { kVideoCacheInUse = 1, kVideoCacheQueued = 2, kVideoCacheRendered = 4 };

class LVideoCacheAccess {
 public:
  virtual ~LVideoCacheAccess() = default;
  virtual uint8_t GetFlags(uint16_t id) = 0;
  // The fraction done of the id's render request, 1.0 once rendered.
  virtual double GetRequestProgress(uint16_t id) = 0;
  // Restarts the cache's timer for the id (nothing for 0 or a rendered id).
  virtual void ScheduleRequest(uint16_t id) = 0;
  virtual void Wake() = 0;
  // Queues the source to be rendered under the id (nothing for 0 or an id
  // already queued).
  virtual void SubmitRender(uint16_t id, const LFrameSourcePtr& source, bool isVideo) = 0;
};

// Registers the cache (null removes it); the caller keeps ownership.
void SetVideoCacheAccess(LVideoCacheAccess* cache);

// Forwarders; without a cache: flags 0, progress 0, the rest nothing.
uint8_t GetVideoCacheFlags(uint16_t id);
inline bool IsVideoCacheRendered(uint16_t id) { return (GetVideoCacheFlags(id) & kVideoCacheRendered) != 0; }
inline bool IsVideoCacheQueued(uint16_t id) { return (GetVideoCacheFlags(id) & kVideoCacheQueued) != 0; }
double GetVideoCacheRequestProgress(uint16_t id);
void ScheduleVideoCacheRequest(uint16_t id);
void WakeVideoCache();
void SubmitVideoCacheRender(uint16_t id, const LFrameSourcePtr& source, bool isVideo);
