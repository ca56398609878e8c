// Fresh handles for the clips, links and transitions of a track when its
// sequence is duplicated. The sequence runs each pass over all its tracks
// before the next, with one map of old to new clip handles, so that a link
// or transition reaching a clip on another track, or on a track walked
// later, still finds it.
#include <utility>

#include "project/sequence/HandleMap.h"
#include "project/sequence/Sequence.h"
#include "project/sequence/Track.h"

void LTrack::RenewClipHandles(LHandleMap& map) {
  for (LTrackClip* c = GetClips(); c; c = c->NextClip()) {
    LHandle fresh = NewHandle();
    map.Add(c->GetHandle(), fresh);
    c->handle = fresh;
    c->MarkModified();
  }
}

void LTrack::RenewLinks(const LHandleMap& map) {
  // A partner that is not in the sequence cannot be carried over; the link
  // of the copy would otherwise name a clip of the original sequence.
  for (LTrackClip* c = GetClips(); c; c = c->NextClip()) c->SetLinkedClip(map.Find(c->GetLinkedClip()));
}

void LTrack::RenewTransitionHandles(const LHandleMap& map, LSequence& sequence) {
  for (LTransition* t = GetTransitions(); t; t = t->next) {
    LTrackClip* a = sequence.FindTrackClip(map.Find(t->clipA));
    if (!a) continue;  // keeps its handle and links
    const LTrackClip* b = std::as_const(sequence).FindTrackClip(map.Find(t->clipB));
    t->clipA = a->GetHandle();
    t->clipB = b ? b->GetHandle() : 0;
    t->handle = NewHandle();
    a->transition = t->handle;
    a->MarkModified();
  }
}
