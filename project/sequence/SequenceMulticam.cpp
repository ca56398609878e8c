// The multicam switch points of a sequence: adding, testing, finding and
// moving them, and the tracks they hide. A point's transition reaches half
// its duration to either side of the point.
#include "base/containers/CheckedAlloc.h"
#include "project/sequence/Sequence.h"
#include "project/sequence/Transition.h"

namespace {

// Keeps the switch points in a list sorted by position, which lets the tests and lookups stop at
// the first point past a time. InsertByPosition maintains that order for both adding and moving.
// The two Can tests compare a time with its nearest neighbours and their transitions;
// MoveMulticamPoint runs its test itself, while AddMulticamPoint inserts without one.
int64_t Half(const LMulticamPoint& p) { return p.transition ? p.transition->duration / 2 : 0; }

// Links the point after every point whose position is equal or lower.
void InsertByPosition(LMulticamPoint*& head, LMulticamPoint* point) {
  LMulticamPoint** link = &head;
  while (*link && (*link)->position <= point->position) link = &(*link)->next;
  point->next = *link;
  *link = point;
}

}  // namespace

const LMulticamPoint* LSequence::FindMulticamPoint(LHandle pointHandle) const {
  if (pointHandle == 0) return nullptr;
  for (const LMulticamPoint* p = multicamPoints; p; p = p->next)
    if (p->handle == pointHandle) return p;
  return nullptr;
}

// Returns the new point's handle, or 0 when no memory is found.
LHandle LSequence::AddMulticamPoint(int64_t position, const LHandleItem* hiddenTracks) {
  auto* point = CheckedNew<LMulticamPoint>();
  if (!point) return 0;
  point->position = position;
  CopyHandleList(point->hiddenTracks, hiddenTracks);
  InsertByPosition(multicamPoints, point);
  return point->handle;
}

bool LSequence::CanAddMulticamPointAt(int64_t time) const {
  if (time < 0 || time > length) return false;
  const LMulticamPoint* before = nullptr;
  const LMulticamPoint* after = nullptr;
  for (const LMulticamPoint* p = multicamPoints; p; p = p->next) {
    if (p->position == time) return false;
    if (p->position > time) {
      after = p;
      break;
    }
    before = p;
  }
  // The bounds differ by side: around a point at 1000 with a 200 transition, 900 is refused but
  // 1100 is allowed.
  if (after && time >= after->position - Half(*after)) return false;
  return !before || time >= before->position + Half(*before);
}

// The point's own transition must fit within the sequence and stay clear of its neighbours'
// transitions.
bool LSequence::CanMoveMulticamPoint(LHandle pointHandle, int64_t time) const {
  if (time < 0 || time > length) return false;
  const LMulticamPoint* moving = FindMulticamPoint(pointHandle);
  if (!moving) return false;
  const int64_t half = Half(*moving);
  if (time - half < 0 || time + half > length) return false;
  const LMulticamPoint* before = nullptr;
  const LMulticamPoint* after = nullptr;
  for (const LMulticamPoint* p = multicamPoints; p; p = p->next) {
    // The point's old place must not block its new one.
    if (p == moving) continue;
    if (p->position >= time) {
      after = p;
      break;
    }
    before = p;
  }
  // Touching is refused too: if the earlier transition ends at 1000 and half is 100, 1100 fails
  // and 1101 passes.
  if (before && before->position + Half(*before) >= time - half) return false;
  return !(after && after->position - Half(*after) <= time + half);
}

bool LSequence::MoveMulticamPoint(LHandle pointHandle, int64_t time) {
  if (!CanMoveMulticamPoint(pointHandle, time)) return false;
  for (LMulticamPoint** link = &multicamPoints; *link; link = &(*link)->next) {
    if ((*link)->handle != pointHandle) continue;
    LMulticamPoint* point = *link;
    *link = point->next;
    // The position changes only while the point is unlinked, so the list stays sorted; the same
    // object, with its handle, is linked back.
    point->position = time;
    InsertByPosition(multicamPoints, point);
    return true;
  }
  return false;
}

// A point takes over where its transition begins: one at 1000 with duration 200 is found from 900
// on. Before the first point the result is 0.
LHandle LSequence::GetMulticamPointAt(int64_t time) const {
  LHandle found = 0;
  for (const LMulticamPoint* p = multicamPoints; p; p = p->next) {
    if (p->position - Half(*p) > time) break;
    found = p->handle;
  }
  return found;
}

void LSequence::ToggleHiddenTrack(LHandle pointHandle, LHandle trackHandle) {
  auto* point = const_cast<LMulticamPoint*>(FindMulticamPoint(pointHandle));
  if (!point) return;
  // The removal doubles as the test: only a track that was not hidden is added.
  if (!RemoveFirstHandle(point->hiddenTracks, trackHandle)) PushHandle(point->hiddenTracks, trackHandle);
}

// Replaces the list's contents with the marked tracks, in track order.
void LSequence::GetMulticamInitTracks(LHandleItem*& list) const {
  FreeHandleList(list);
  for (const LTrack* t = tracks; t; t = t->next)
    if (t->multicamInit) AppendHandle(list, t->handle);
}
