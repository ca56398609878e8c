// Joined videos.
#include "project/clips/JoinedClip.h"

#include "base/containers/CheckedAlloc.h"
#include "base/text/Escape.h"
#include "base/text/Format.h"
#include "project/ArrayAppend.h"
#include "project/ClipAudioServices.h"
#include "project/JoinedSources.h"
#include "project/ProjectLookups.h"
#include "project/RecordValues.h"
#include "project/RenderNodes.h"
#include "project/sequence/Transition.h"

namespace {

// A deep copy, since each joined clip deletes its own transition. Null when there is none or when
// CreateTransition makes nothing for the type.
LTransition* CopyTransition(const LTransition* t) {
  if (!t) return nullptr;
  LTransition* copy = CreateTransition(t->GetType());
  if (copy) copy->CopyFrom(*t);
  return copy;
}

}  // namespace

// Each segment starts where the one before it ends. With two members of 5000 and 4000, D = 1000
// and B = 400, the first plays 0 to 4000, the transition 4000 to 5000, and the last starts at 5000
// from its offset 400 for 3600.
void LayoutJoinedSegments(const LClip* const* members, uint64_t count, const LTransition* transition,
                          LArray<LJoinedSegment>& segments) {
  segments.used = 0;
  const int64_t D = transition ? transition->duration : 0, B = transition ? transition->durationB : 0;
  int64_t start = 0;
  for (uint64_t i = 0; i < count; ++i) {
    const int64_t span = members[i]->GetOut() - members[i]->GetIn();
    LJoinedSegment s;
    s.member = i;
    s.start = start;
    // A single member has no junction, so it plays in full even when a transition is set; the i ==
    // 0 case would cut D from its end.
    if (!transition || count == 1) {
      s.length = span;
    } else if (i == 0) {
      s.length = span - D;
    } else if (i + 1 < count) {
      s.offset = B;
      s.length = span - D - B;
    } else {
      s.offset = B;
      s.length = span - B;
    }
    AppendToArray(segments, s);
    start += s.length;
    if (transition && i + 1 < count) {
      // Emitted after every member but the last, so the number of transitions is one less than the
      // number of members.
      AppendToArray(segments, LJoinedSegment{start, D, 0, i, true});
      start += D;
    }
  }
}

// The transition is duplicated because both clips will delete theirs, while the members are only
// handles and go on naming the same project clips.
LJoinedClip::LJoinedClip(const LJoinedClip& other) : LClip(other), transition(CopyTransition(other.transition)) {
  for (uint64_t i = 0; i < other.members.used; ++i) AppendToHandleArray(members, other.members[i]);
}

LJoinedClip::~LJoinedClip() { delete transition; }

LClip* LJoinedClip::Clone() const { return CheckedNew<LJoinedClip>(*this); }

bool LJoinedClip::RefersToClip(const LProject*, LHandle a, LHandle b) const {
  return FindInHandleArray(members, a) >= 0 || (b != 0 && FindInHandleArray(members, b) >= 0);
}

LFrameSourcePtr LJoinedClip::CreateSourceNode(LProject* project, const LRenderOutput& output,
                                              const LRenderSettings& settings) {
  if (!project) return LFrameSourcePtr();
  return OpenJoinedFrameSource(*project, output, settings, members.items, members.used, transition);
}

LAudioSourceRef LJoinedClip::CreateAudioSource(LProject* project) {
  // Without a project there is still a usable source, a silent one, whereas CreateSourceNode
  // returns a null one.
  if (!project) return LAudioSourceRef(GetSilentAudioSource());
  return OpenJoinedAudioSource(*project, members.items, members.used, transition ? transition->duration : 0);
}

// Description mode stops after the base keys. The transition's own record is URL-encoded, so that
// its separators cannot be taken for those of the clip's record that contains it.
void LJoinedClip::WriteParams(LStringA* text, bool full, bool rawTimes, const LProject* project,
                              const LClip* otherClip) const {
  WriteBaseParams(text, full, rawTimes, project, otherClip);
  if (!full) return;
  AppendFormatStringA(text, "&hc=%I64u", FormatArgs(members.used).data());
  // Members are written with all 64 bits of their handles.
  for (uint64_t i = 0; i < members.used; ++i)
    AppendFormatStringA(text, "&h%I64x=%I64d", FormatArgs(i, members[i]).data());
  if (transition) {
    LStringA record;
    transition->WriteParams(&record);
    record.Terminate();
    AppendFormatStringA(text, "&tt=%i&td=", FormatArgs(transition->GetType()).data());
    UrlEncodeAppendA(text, record.c_str());
  }
  text->Terminate();
}

// Replaces the members with those in the record; a missing member key yields handle 0, which keeps
// the later members at their positions.
void LJoinedClip::ReadParams(const LParamMap& map) {
  ReadBaseParams(map);
  int64_t count = 0;
  RecordUnsigned(map, "hc", &count);
  // A damaged count cannot name more members than the record holds keys.
  count = std::min<int64_t>(count, RecordPairCount(map));
  members.used = 0;
  for (int64_t i = 0; i < count; ++i) {
    char key[32];
    FormatToArrayArgsA(key, sizeof key, "h%I64x", FormatArgs(i).data());
    AppendToHandleArray(members, RecordInt64(map, key, 0));
  }
  const int32_t type = RecordInt32(map, "tt", 0);
  const char* record = map.Get("td", nullptr);
  // The present transition is deleted only once a new one exists, so a record without a type or
  // data, or with a type that cannot be created, leaves it in place.
  if (type != 0 && record && *record) {
    if (LTransition* fresh = CreateTransition(type)) {
      fresh->ReadParams(record);
      delete transition;
      transition = fresh;
    }
  }
}

// Moves the handles out of the caller's array. The members' time is added to the length the clip
// already has, so it equals the joined time only if the length was 0 before: members of 5000 and
// 4000 with a transition of 1000 then give 8000.
void LJoinedClip::SetMembers(const LProject* project, LHandleArray& handles) {
  members = std::move(handles);
  int64_t resolved = 0, total = 0;
  for (uint64_t i = 0; i < members.used; ++i)
    if (const LClip* c = FindProjectMediaClip(project, members[i])) {
      ++resolved;
      total += c->GetOut() - c->GetIn();
    }
  // One overlap per junction between resolved members; with none or one of them there is nothing
  // to take off.
  if (transition && resolved > 1) total -= transition->duration * (resolved - 1);
  SetLength(length + total);
  // Must follow SetLength, because it reads the updated length.
  SetOut(length);
}

// Members that are missing, have no linked sound, or whose sound is missing do not hold the result
// back. A sound that exists but has no segments yet does, and otherwise its first segment's cache
// id is tested.
bool LJoinedClip::HaveAllAudioCaches(const LProject* project) const {
  for (uint64_t i = 0; i < members.used; ++i) {
    const LClip* member = FindProjectMediaClip(project, members[i]);
    if (!member || member->GetLinkedClip() == 0) continue;
    const LClip* sound = FindProjectMediaClip(project, member->GetLinkedClip());
    if (!sound) continue;
    const LAudioCacheEntry* first = sound->audioInfo.segments;
    if (!first || !HasAudioCacheFiles(first->cacheId)) return false;
  }
  return true;
}
