// The registered media prober and its forwarders.
#include "project/MediaProbe.h"

#include <atomic>

namespace {
std::atomic<LMediaProbe*> gProbe{nullptr};
}  // namespace

void SetMediaProbe(LMediaProbe* probe) { gProbe.store(probe); }

bool ProbeContainer(const char16_t* path, LContainerVideoFormat* format) {
  // Loaded once, so that a change of prober on another thread cannot make it null between test and
  // call. The prober must outlive calls already running.
  LMediaProbe* p = gProbe.load();
  return p && path && p->ProbeContainer(path, format);
}

LFrameSourcePtr OpenVideoClipSource(const LVideoOpenRequest& request) {
  LMediaProbe* p = gProbe.load();
  return p ? p->OpenVideoClipSource(request) : LFrameSourcePtr();
}
