// Putting a track's clips back in timeline order after edits moved them.
#include "project/sequence/Track.h"
#include "project/sequence/TrackContent.h"

void LTrack::SortClipsByStart() {
  if (!AnyClip([](const LTrackClip& c) { return c.NextClip() && c.NextClip()->GetPosition() < c.GetPosition(); }))
    return;
  LTrackContent* own = Own();
  if (!own) return;
  // Insertion sort keeps clips of equal position in their order.
  LClip* sorted = nullptr;
  for (LClip* c = own->clips; c;) {
    LClip* following = c->next;
    const int64_t at = static_cast<LTrackClip*>(c)->GetPosition();
    LClip** link = &sorted;
    while (*link && static_cast<LTrackClip*>(*link)->GetPosition() <= at) link = &(*link)->next;
    c->next = *link;
    *link = c;
    c = following;
  }
  own->clips = sorted;
}
