// Finding the objects of the current state by handle and by containment,
// and the lookups the project registers for the clips and sequences that
// only hold handles.
#include <utility>

#include "project/Project.h"
#include "project/ProjectLookups.h"
#include "project/bins/Folder.h"
#include "project/sequence/NestingPath.h"

namespace {

// Stateless adapter that passes each lookup on to the project it is given, so one instance can
// serve every project.
class LOpenProjectLookups : public LProjectLookups {
 public:
  LClip* FindClip(const LProject* project, LHandle handle) override {
    // LProject::FindClip is not const, unlike the two lookups below, so the constness of the
    // pointer has to be cast away here.
    return const_cast<LProject*>(project)->FindClip(handle);
  }
  LClip* FindMediaClip(const LProject* project, LHandle handle) override { return project->FindMediaClip(handle); }
  LClip* GetCurrentSequence(const LProject* project) override { return project->GetCurrentSequence(); }
};

// Dereferences c without a test, so callers pass a clip they already hold, such as the one a list
// walk stands on.
const LSequence* AsSequence(const LClip* c) {
  return c->GetType() == kClipSequence ? static_cast<const LSequence*>(c) : nullptr;
}

LSequence* AsSequence(LClip* c) { return c->GetType() == kClipSequence ? static_cast<LSequence*>(c) : nullptr; }

}  // namespace

void RegisterProjectLookups() {
  // Static because SetProjectLookups stores just the pointer: the object has to outlive this call.
  static LOpenProjectLookups lookups;
  SetProjectLookups(&lookups);
}

// The search ends at the first clip with the handle. If that clip is not a sequence the result is
// null, even though the handle exists.
LSequence* LProject::FindTopLevelSequence(LHandle handle) const {
  if (handle == 0) return nullptr;
  for (LClip* c = GetCurrentState()->clips; c; c = c->next)
    if (c->GetHandle() == handle) return AsSequence(c);
  return nullptr;
}

// Walks the clips in list order and looks inside each sequence before going on to the next clip,
// so a track clip of an early sequence is found before a later top-level clip.
LClip* LProject::FindClip(LHandle handle) {
  if (handle == 0) return nullptr;
  for (LClip* c = GetCurrentState()->clips; c; c = c->next) {
    if (c->GetHandle() == handle) return c;
    if (LSequence* s = AsSequence(c))
      if (LTrackClip* placed = s->FindTrackClip(handle)) return placed;
  }
  return nullptr;
}

LClip* LProject::FindMediaClip(LHandle handle) const {
  if (handle == 0) return nullptr;
  for (LClip* c = GetCurrentState()->clips; c; c = c->next)
    if (c->GetHandle() == handle) return c;
  return nullptr;
}

LTrackClip* LProject::FindTrackClip(LHandle handle) {
  if (handle == 0) return nullptr;
  for (LClip* c = GetCurrentState()->clips; c; c = c->next)
    if (LSequence* s = AsSequence(c))
      if (LTrackClip* placed = s->FindTrackClip(handle)) return placed;
  return nullptr;
}

// Matches by handle alone: the result may be a clip of another type, and an unknown handle or 0
// gives the default sequence instead of null.
LClip* LProject::FindSequence(LHandle handle) const {
  LClip* found = FindMediaClip(handle);
  return found ? found : &defaultSequence;
}

// Never returns null. A current handle that is 0, unknown or names a clip of another type falls
// back to the project's own default sequence.
LSequence* LProject::GetCurrentSequence() const {
  LSequence* found = FindTopLevelSequence(GetCurrentState()->currentSequence);
  return found ? found : &defaultSequence;
}

LTrack* LProject::FindTrack(LHandle handle) const {
  if (handle == 0) return nullptr;
  for (LClip* c = GetCurrentState()->clips; c; c = c->next)
    if (LSequence* s = AsSequence(c))
      if (LTrack* t = s->FindTrack(handle)) return t;
  return nullptr;
}

LTransition* LProject::FindTransition(LHandle handle) {
  if (handle == 0) return nullptr;
  for (LClip* c = GetCurrentState()->clips; c; c = c->next) {
    LSequence* s = AsSequence(c);
    // A clip that is not a sequence gives a null track list here, so the loop is skipped. Each
    // track is asked through its const overload first, and the non-const one runs just on the
    // track that has the transition.
    for (LTrack* t = s ? s->GetTracks() : nullptr; t; t = t->next)
      if (std::as_const(*t).FindTransition(handle)) return t->FindTransition(handle);
  }
  return nullptr;
}

LFolder* LProject::FindFolder(LHandle handle) const {
  if (handle == 0) return nullptr;
  for (LFolder* f = GetCurrentState()->folders; f; f = f->next)
    if (f->handle == handle) return f;
  return nullptr;
}

// Containment

LSequence* LProject::FindSequenceOfTrackClip(LHandle handle) const {
  if (handle == 0) return nullptr;
  for (LClip* c = GetCurrentState()->clips; c; c = c->next) {
    LSequence* s = AsSequence(c);
    if (s && std::as_const(*s).FindTrackClip(handle)) return s;
  }
  return nullptr;
}

// A top-level clip gives null even when sequences use it; CollectSequencesUsing answers that
// question.
LSequence* LProject::FindSequenceOfClip(const LClip* clip) const {
  return clip && clip->GetType() == kClipTrackClip ? FindSequenceOfTrackClip(clip->GetHandle()) : nullptr;
}

LSequence* LProject::FindSequenceOfTrack(LHandle handle) const {
  if (handle == 0) return nullptr;
  for (LClip* c = GetCurrentState()->clips; c; c = c->next) {
    LSequence* s = AsSequence(c);
    if (s && s->FindTrack(handle)) return s;
  }
  return nullptr;
}

LTrack* LProject::FindTrackOfClip(const LClip* clip) const {
  LSequence* s = FindSequenceOfClip(clip);
  if (!s) return nullptr;
  const LTrack* track = nullptr;
  // The const overload reports the holding track through its second argument.
  std::as_const(*s).FindTrackClip(clip->GetHandle(), &track);
  return const_cast<LTrack*>(track);  // the track itself is never shared
}

// Finds direct users, not sequences that show those users in turn. A sequence placing the clip
// several times is still appended once, because the walk is over sequences.
void LProject::CollectSequencesUsing(const LClip* clip, LClipRefList& sequences) const {
  if (!clip) return;
  for (LClip* c = GetCurrentState()->clips; c; c = c->next) {
    const LSequence* s = AsSequence(c);
    if (s && s->FindTrackClipOfOriginal(clip->GetHandle())) sequences.Append(c);
  }
}

void LProject::CollectTrackClipsOf(const LClip* clip, LHandleItem*& list) const {
  if (!clip) return;
  for (const LClip* c = GetCurrentState()->clips; c; c = c->next)
    if (const LSequence* s = AsSequence(c)) s->CollectTrackClipsOf(clip->GetHandle(), list);
}

bool LProject::IsClipOnTimeline(const LClip* clip) const {
  if (!clip) return false;
  const LHandle linked = clip->GetLinkedClip();
  for (const LClip* c = GetCurrentState()->clips; c; c = c->next) {
    const LSequence* s = AsSequence(c);
    // A clip counts as used when a track clip places it, or when its linked handle is itself the
    // handle of a track clip. The test for 0 keeps an unlinked clip out of the second comparison.
    for (const LTrack* t = s ? s->GetTracks() : nullptr; t; t = t->next)
      for (const LTrackClip* tc = t->GetClips(); tc; tc = tc->NextClip())
        if (tc->GetOriginalClipHandle() == clip->GetHandle() || (linked != 0 && tc->GetHandle() == linked)) return true;
  }
  return false;
}

namespace {

// Searches depth first through nested sequences. If A shows B and B shows C, asking A for C finds
// no direct match, enters B with A on the path, and matches there. The path lives on the call
// stack and holds just the ancestors, so a sequence reached by two separate branches is searched
// both times.
bool ShowsSequence(const LProject& project, const LSequence& q, LHandle p, const LNestingPath* path) {
  if (path && path->Contains(q.GetHandle())) return false;  // a damaged project nesting itself
  const LNestingPath here{q.GetHandle(), path};
  for (const LTrack* t = q.GetTracks(); t; t = t->next) {
    if (t->kind == kTrackAudio) continue;
    for (const LTrackClip* c = t->GetClips(); c; c = c->NextClip()) {
      const LHandle shown = c->GetOriginalClipHandle();
      if (shown == p) return true;
      const LClip* nested = project.FindMediaClip(shown);
      if (nested && nested->GetType() == kClipSequence &&
          ShowsSequence(project, static_cast<const LSequence&>(*nested), p, &here))
        return true;
    }
  }
  return false;
}

}  // namespace

// The order of arguments matters: p is the sequence looked for and q the one searched, so the
// result is true when q shows p directly or through nesting.
bool LProject::SequenceContains(LHandle p, LHandle q) const {
  const LSequence* outer = FindTopLevelSequence(q);
  return p != 0 && outer && ShowsSequence(*this, *outer, p, nullptr);
}
