// Keeping fades and transitions sound after edits: fade-ins that no longer
// fit, transitions whose clips no longer meet, removing a transition with
// the time it took given back, and the audio crossfade of a video cut.
#include <algorithm>

#include "base/text/Format.h"
#include "base/system/SettingsAccess.h"
#include "project/sequence/Sequence.h"
#include "project/sequence/Transition.h"

// Handles each track on its own, fades before transitions. Checks go through a const view of the
// track, and changes go through the writable one.
void LSequence::ValidateFadesAndTransitions() {
  for (LTrack* t = tracks; t; t = t->next) {
    const LTrack& reading = *t;
    // Fades first; only tracks with a fade-in to change get their own copy.
    const bool fadesToFix = reading.AnyClip([&](const LTrackClip& c) {
      if (c.fadeInDuration <= 0) return false;
      const LTrackClip* before = reading.FindClipBefore(&c);
      // Clips that merely touch count too: a fade-in is kept only after a gap or at the first
      // clip.
      if (before && before->GetTimelineEnd() >= c.GetPosition()) return true;
      const LTransition* own = c.transition ? reading.FindTransition(c.transition) : nullptr;
      // The room is the clip's source span less the part its own transition covers. A span of 5000
      // with 1000 under the transition leaves 4000, so a fade-in of 4500 is too long.
      return c.fadeInDuration > std::max<int64_t>(0, c.GetOut() - c.GetIn() - (own ? own->durationA : 0));
    });
    if (fadesToFix) {
      LTrackClip* before = nullptr;
      // Applies the same two tests as the check above; the two must be changed together, or tracks
      // would be copied for nothing or left unfixed.
      for (LTrackClip* c = t->GetClips(); c; before = c, c = c->NextClip()) {
        if (c->fadeInDuration > 0 && before && before->GetTimelineEnd() >= c->GetPosition()) {
          c->fadeInDuration = 0;
          c->MarkModified();
        }
        const LTransition* own = c->transition ? reading.FindTransition(c->transition) : nullptr;
        const int64_t room = std::max<int64_t>(0, c->GetOut() - c->GetIn() - (own ? own->durationA : 0));
        if (c->fadeInDuration <= room) continue;
        c->fadeInDuration = room;
        // A shortened fade also becomes the stored setting, with the last one shortened winning; a
        // fade cut to nothing leaves the setting alone.
        if (room > 0) {
          char16_t text[32];
          FormatToArrayArgs(text, 32, u"%I64d", FormatArgs(room).data());
          WriteSettingString(u"Settings", u"FadeInDuration", text);
        }
        c->MarkModified();
      }
    }

    // Transitions whose clips no longer meet.
    for (;;) {
      // The search starts over after each deletion, because the list has changed under it, and
      // ends with a pass that finds nothing.
      const LTransition* stale = nullptr;
      for (const LTransition* x = reading.GetTransitions(); x && !stale; x = x->next) {
        const LTrackClip* a = x->clipA ? reading.FindClip(x->clipA) : nullptr;
        // The link must hold both ways: the transition names clip A, and clip A names the
        // transition.
        if (!a || a->transition != x->handle) {
          stale = x;
          break;
        }
        const LTrackClip* n = a->NextClip();
        // The second clip must be the next one if it touches or overlaps clip A, else 0. A
        // transition at the end of a lone clip is therefore kept as long as its clipB is 0.
        const LHandle expected = n && a->GetTimelineEnd() >= n->GetPosition() ? n->GetHandle() : 0;
        if (x->clipB != expected) stale = x;
      }
      if (!stale) break;
      t->DeleteTransition(stale);
    }
  }
}

LTransition* LSequence::FindTransition(LHandle transitionHandle) {
  if (transitionHandle == 0) return nullptr;
  // Asks each track through a const pointer first, so only the track that has the transition is
  // reached for writing.
  for (LTrack* t = tracks; t; t = t->next)
    if (static_cast<const LTrack*>(t)->FindTransition(transitionHandle)) return t->FindTransition(transitionHandle);
  return nullptr;
}

void LSequence::RemoveTransitionAfter(LTrack& track, LTrackClip& clipA) {
  if (clipA.transition == 0) return;
  const LTransition* t = static_cast<const LTrack&>(track).FindTransition(clipA.transition);
  if (!t) return;
  if (LTrackClip* b = clipA.NextClip(); b && clipA.GetTimelineEnd() > b->GetPosition()) {
    // Overlapping clips are trimmed to meet at the transition's middle. With clip A ending at
    // 10000, clip B starting at 9000 and both durations 1000, the middle is 9500: A's end moves by
    // -500 and B's start by 500.
    const int64_t middle = clipA.GetTimelineEnd() - t->durationA + t->duration / 2;
    MoveClipEnd(track, clipA, middle - clipA.GetTimelineEnd());
    // The next clip is fetched again and its distance measured afresh, since moving clip A's end
    // has edited the track in between.
    if (LTrackClip* next = clipA.NextClip()) MoveClipStart(track, *next, middle - next->GetPosition(), true);
  }
  track.RemoveTransitionOf(&clipA);
  LTrack* partnerTrack = nullptr;
  // The linked partner loses its transition too, so picture and sound do not end up with different
  // cuts.
  if (LTrackClip* partner = FindPartnerOf(clipA, &partnerTrack); partner && partner->transition)
    partnerTrack->RemoveTransitionOf(partner);
}

// Brings the linked partner's transition in line with the video one: created or updated while the
// video has one, removed when null is passed or the partner's next clip is not reached.
void LSequence::SyncAudioCrossfade(const LTransition* video, const LTrackClip& clipA) {
  LTrack* partnerTrack = nullptr;
  LTrackClip* partner = FindPartnerOf(clipA, &partnerTrack);
  if (!partner) return;
  LTransition* audio = partner->transition ? partnerTrack->FindTransition(partner->transition) : nullptr;
  const LTrackClip* next = partner->NextClip();
  // The point where the video transition ends: clip A ending at 10000 with a duration of 1000, of
  // which 600 lie before that end, gives 10400.
  const int64_t x = video ? clipA.GetTimelineEnd() + video->duration - video->durationA : 0;
  if (video && next && x > next->GetPosition()) {
    if (!audio) {
      const bool crossfade = ReadSettingBool(u"Settings", u"Transition Sound Crossfade", true);
      LTransition* made = CreateTransition(crossfade ? kTransitionAudioFade : kTransitionAudioCrossFade);
      if (!made) return;
      audio = partnerTrack->SetTransitionAfter(partner->GetHandle(), made);
      if (!audio) return;
      // Setting the transition has written to the track, so partner and next clip are looked up
      // again instead of using the earlier pointers.
      partner = partnerTrack->FindClip(clipA.GetLinkedClip());
      next = partner->NextClip();
    }
    audio->duration = video->duration;
    audio->durationA = video->durationA;
    // Measured from the audio clip's own start, which may differ from the video's: with an end of
    // 10400 and a start of 9800 it is 600.
    audio->durationB = x - next->GetPosition();
    audio->clipB = next->GetHandle();
    return;
  }
  if (audio) partnerTrack->RemoveTransitionOf(partner);
}

void LSequence::ResizeTransition(LTransition& transition, LTrackClip& clipA, int64_t length) {
  LTrackClip* b = clipA.NextClip();
  // Nothing changes unless the clip after A is the one the transition names.
  if (!b || b->GetHandle() != transition.clipB) return;
  // Only growth is limited: half the length may not exceed either clip's source span. Asking for
  // 3001 with spans of 1200 and 5000 gives 2 * 1200 = 2400.
  if (length > transition.duration)
    length = 2 * std::min({length / 2, clipA.GetOut() - clipA.GetIn(), b->GetOut() - b->GetIn()});
  // The transition keeps its middle.
  const int64_t start = clipA.GetTimelineEnd() - transition.durationA + transition.duration / 2 - length / 2;
  const int64_t end = start + length;
  // Clip A is stretched or cut to end with the transition, but never past its source length.
  // Ending at 10000 with duration 1000 and durationA 500, a new length of 2000 runs from 9000 to
  // 11000, so its out point moves by 1000.
  clipA.SetOut(std::min(clipA.GetOut() + end - clipA.GetTimelineEnd(), clipA.length));
  const LHandle partnerA = clipA.GetLinkedClip(), partnerB = b->GetLinkedClip();
  const int64_t outA = clipA.GetOut(), inB = b->GetIn(), positionB = b->GetPosition();
  // Read after SetOut, so a stretch cut short by the source length is reflected in durationA
  // below.
  const int64_t endA = clipA.GetTimelineEnd();
  if (LTrackClip* p = partnerA ? FindTrackClip(partnerA) : nullptr) p->SetOut(outA);
  // Clip B's partner takes over its in point and position, as clip A's partner took the out point,
  // which keeps the linked clips in step.
  if (LTrackClip* p = partnerB ? FindTrackClip(partnerB) : nullptr) {
    p->SetIn(inB);
    p->SetTimelinePosition(positionB);
    p->FlagMoved();
  }
  transition.duration = length;
  transition.durationA = endA - start;
  transition.durationB = end - positionB;
}
