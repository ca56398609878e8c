/*
 * Destroys, deep-copies and releases the clip and transition lists that tracks share by count. A
 * copy starts as the sole holder of its block and is filled through tail links, so both lists keep
 * their source order.
 */
#include "project/sequence/TrackContent.h"

#include "base/containers/CheckedAlloc.h"
#include "base/containers/LinkedList.h"
#include "project/sequence/TrackClip.h"
#include "project/sequence/Transition.h"

LTrackContent::~LTrackContent() {
  FreeList(transitions);
  while (LClip* c = clips) {
    clips = c->next;
    delete c;
  }
}

LTrackContent* CopyTrackContent(const LTrackContent& source) {
  auto* copy = CheckedNew<LTrackContent>();
  if (!copy) return nullptr;
  LClip** clipLink = &copy->clips;
  for (const LClip* c = source.clips; c; c = c->next) {
    auto* clip = CheckedNew<LTrackClip>(static_cast<const LTrackClip&>(*c));
    if (!clip) continue;
    // Cleared whatever the copy constructor left there, so the list still ends here when the later
    // clips fail to allocate.
    clip->next = nullptr;
    *clipLink = clip;
    clipLink = &clip->next;
  }
  LTransition** link = &copy->transitions;
  for (const LTransition* t = source.transitions; t; t = t->next) {
    LTransition* transition = CopyTransition(*t);
    if (!transition) continue;
    *link = transition;
    link = &transition->next;
  }
  return copy;
}

void ReleaseTrackContent(LTrackContent*& content) {
  // fetch_sub returns the count before the decrement, so 1 means this was the last holder.
  if (content && content->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete content;
  content = nullptr;
}
