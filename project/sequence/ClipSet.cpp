/*
 * Frees and copies sets of cut or copied clips, each entry owning its clip and transition, and
 * tells whether a list of clips shows nothing but text.
 */
#include "project/sequence/ClipSet.h"

#include "base/containers/CheckedAlloc.h"
#include "base/containers/LinkedList.h"
#include "project/sequence/TrackClip.h"
#include "project/sequence/Transition.h"

void LClipSet::Clear() {
  FreeList(entries, [](LClipSetEntry& e) {
    delete e.clip;
    delete e.transition;
  });
}

void CopyClipSet(LClipSet& destination, const LClipSet& source) {
  // Copying onto itself must stop here, because the Clear below would destroy the source.
  if (&destination == &source) return;
  destination.Clear();
  for (int i = 0; i < 6; ++i) destination.values[i] = source.values[i];
  destination.flag = source.flag;
  LClipSetEntry** link = &destination.entries;
  for (const LClipSetEntry* e = source.entries; e; e = e->next) {
    LClip* clip = e->clip ? e->clip->Clone() : nullptr;
    if (e->clip && !clip) continue;
    auto* copy = CheckedNew<LClipSetEntry>();
    if (!copy) {
      // No entry owns the clone yet, so it is deleted here or it would leak.
      delete clip;
      continue;
    }
    copy->clip = clip;
    copy->transition = e->transition ? CopyTransition(*e->transition) : nullptr;
    copy->time = e->time;
    copy->number = e->number;
    copy->flag = e->flag;
    *link = copy;
    // Moving the link to the new tail keeps the source's order, and skipped entries leave no hole.
    link = &copy->next;
  }
}

bool AllTextClips(const LClipRefList& clips) {
  bool any = false;
  for (const LClipRef* r = clips.First(); r; r = r->next) {
    if (!r->clip) continue;
    // A track clip is judged by the kind of its source, any other clip by its own type.
    const int32_t shown =
        r->clip->GetType() == kClipTrackClip ? static_cast<const LTrackClip*>(r->clip)->sourceKind : r->clip->GetType();
    if (shown != kClipText) return false;
    any = true;
  }
  // Stays false for an empty list or one holding only null clips.
  return any;
}
