// Ripple: after an edge edit, the clips after the edit point move by the
// change on the edited track and on the tracks below it that can follow,
// without ever parting a linked pair.
#include <algorithm>

#include "project/sequence/Sequence.h"
#include "project/sequence/Transition.h"

namespace {

constexpr uint64_t kMarked = 1;

bool Marked(const LTrackClip& clip) { return clip.workMark == kMarked; }

}  // namespace

void LSequence::RippleShift(LTrack& track, LTrackClip& clip, int64_t amount, bool mode) {
  if (amount == 0) return;
  LArray<LTrack*> all;
  GetTrackArray(all);
  // Only tracks holding marks are written to, so the others stay shared
  // with the undo states.
  auto hasMarks = [](const LTrack& t) { return t.AnyClip([](const LTrackClip& c) { return Marked(c); }); };
  auto clearMarks = [&] {
    for (int64_t i = 0; i < int64_t(all.used); ++i)
      if (hasMarks(*all[i]))
        for (LTrackClip* c = all[i]->GetClips(); c; c = c->NextClip()) c->workMark = 0;
  };
  clearMarks();

  // Marks the clips from first on, each with its partner and what follows
  // the partner on its track.
  auto markFrom = [&](auto& self, LTrackClip* first) -> void {
    for (LTrackClip* c = first; c; c = c->NextClip()) {
      if (Marked(*c)) continue;
      c->workMark = kMarked;
      LTrack* partnerTrack = nullptr;
      LTrackClip* partner = FindPartnerOf(*c, &partnerTrack);
      if (partner && !Marked(*partner)) self(self, partner);
    }
  };
  markFrom(markFrom, clip.NextClip());

  // Shifting earlier, an unlinked clip's ripple carries a linked clip along:
  // its partner must not run into the clip before it.
  LTrack* partnerTrack = nullptr;
  LTrackClip* partner = nullptr;
  if (amount < 0 && clip.GetLinkedClip() == 0) {
    for (LTrackClip* c = clip.NextClip(); c && !partner; c = c->NextClip())
      partner = FindPartnerOf(*c, &partnerTrack);
    if (partner && partnerTrack) {
      const int64_t newStart = partner->position + amount;
      for (LTrackClip* before = partnerTrack->FindClipBefore(partner);
           before && !Marked(*before) && before->GetTimelineEnd() > newStart;) {
        LTrackClip* earlier = partnerTrack->FindClipBefore(before);
        if (!mode) {
          amount = std::min<int64_t>(0, std::max(amount, before->GetTimelineEnd() - partner->position));
          break;
        }
        if (before->position >= newStart)
          RemoveTrackClip(before->GetHandle());
        else
          MoveClipEnd(*partnerTrack, *before, newStart - before->GetTimelineEnd());
        before = earlier;
      }
      if (amount == 0) {
        clearMarks();
        return;
      }
    }
  }

  // The tracks below follow from the shift point on, as long as they can.
  int64_t point = clip.GetTimelineEnd();
  if (partner && partner->position < point) point = partner->position;
  auto visitKind = [&](const LTrack& from) {
    bool started = false;
    for (int64_t i = 0; i < int64_t(all.used); ++i) {
      LTrack& t = *all[i];
      if (&t == &from) started = true;
      if (!started || t.GetKind() != from.GetKind()) continue;
      const LTrackClip* first = static_cast<const LTrack&>(t).GetClips();
      const LTrackClip* previous = nullptr;
      while (first && first->position < point) {
        previous = first;
        first = first->NextClip();
      }
      if (!first) return;
      if (amount < 0) {
        const int64_t floor = previous ? previous->GetTimelineEnd() : 0;
        if (first->position + amount < floor) return;
        if (previous && previous->transition != 0) return;
      }
      markFrom(markFrom, t.FindClip(first->GetHandle()));
    }
  };
  visitKind(track);
  if (partner && partnerTrack && partnerTrack->GetKind() != track.GetKind()) visitKind(*partnerTrack);

  // No pair may be parted: from the first marked clip whose partner stays,
  // the marks of its kind go from that time on.
  for (int32_t kind : {int32_t(kTrackVideo), int32_t(kTrackAudio)}) {
    LTrackClip* parting = nullptr;
    int64_t partingIndex = -1;
    for (int64_t i = 0; i < int64_t(all.used) && !parting; ++i) {
      if (all[i]->GetKind() != kind || !hasMarks(*all[i])) continue;
      for (LTrackClip* c = all[i]->GetClips(); c && !parting; c = c->NextClip()) {
        if (!Marked(*c)) continue;
        const LTrackClip* other = FindPartnerOf(*c, nullptr);
        if (other && !Marked(*other)) {
          parting = c;
          partingIndex = i;
        }
      }
    }
    if (!parting) continue;
    for (LTrackClip* c = parting; c; c = c->NextClip()) c->workMark = 0;
    for (int64_t i = partingIndex + 1; i < int64_t(all.used); ++i) {
      if (all[i]->GetKind() != kind || !hasMarks(*all[i])) continue;
      bool from = false;
      for (LTrackClip* c = all[i]->GetClips(); c; c = c->NextClip()) {
        if (Marked(*c) && c->position >= parting->position) from = true;
        if (from) c->workMark = 0;
      }
    }
  }

  for (int64_t i = 0; i < int64_t(all.used); ++i)
    if (hasMarks(*all[i]))
      for (LTrackClip* c = all[i]->GetClips(); c; c = c->NextClip())
        if (Marked(*c)) c->SetTimelinePosition(c->position + amount);

  // After moving earlier, a moved clip now overlapping a clip that stayed
  // keeps only a transition that fits the overlap. The marks go afterwards
  // so no undo state inherits them.
  for (int64_t i = 0; i < int64_t(all.used); ++i) {
    if (amount > 0 || !hasMarks(*all[i])) continue;
    for (LTrackClip* c = all[i]->GetClips(); c; c = c->NextClip()) {
      const LTrackClip* next = c->NextClip();
      if (!Marked(*c) || !next || Marked(*next)) continue;
      const int64_t overlap = c->GetTimelineEnd() - next->position;
      if (overlap <= 2) {
        if (c->transition) all[i]->RemoveTransitionOf(c);
      } else if (LTransition* t = c->transition ? all[i]->FindTransition(c->transition) : nullptr) {
        t->duration = std::min(t->duration, overlap);
        t->durationA = std::min(t->durationA, overlap);
        t->durationB = std::min(t->durationB, overlap);
      }
    }
  }
  clearMarks();
}
