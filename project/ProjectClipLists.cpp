// Lists of the current state's clips: sequences, clips of a file or folder,
// and the clips a list or array of handles names, with their linked clips.
#include "project/Project.h"

namespace {

// The clip types that count as one file for the path lookups; a sequence does not match, whatever
// path is asked for.
bool IsFileClip(const LClip& c) {
  const int32_t type = c.GetType();
  return type == kClipImage || type == kClipVideo || type == kClipAudio || type == kClipImageSequence;
}

// A null path on either side matches nothing, so clips without a path are not lumped together.
bool HasPath(const LClip& c, const char16_t* path) {
  const char16_t* own = c.GetMediaPath();
  return IsFileClip(c) && own && path && StrCompareW(own, path) == 0;
}

}  // namespace

// Appending keeps the clip list's order, unlike the pushing lookups below.
void LProject::CollectSequenceHandles(LHandleItem*& list) const {
  for (const LClip* c = GetCurrentState()->clips; c; c = c->next)
    if (c->GetType() == kClipSequence) AppendHandle(list, c->GetHandle());
}

// Each match goes to the front, so the result runs backwards: matching clips A, B, C give C, B, A.
// FindClipsByPath keeps the order.
void LProject::CollectClipsByPath(const char16_t* path, LHandleItem*& list) const {
  for (const LClip* c = GetCurrentState()->clips; c; c = c->next)
    if (HasPath(*c, path)) PushHandle(list, c->GetHandle());
}

void LProject::FindClipsByPath(const char16_t* path, LHandleArray& handles) const {
  for (const LClip* c = GetCurrentState()->clips; c; c = c->next)
    if (HasPath(*c, path)) AppendToHandleArray(handles, c->GetHandle());
}

void LProject::CollectClipsInFolder(LHandle folderHandle, LHandleItem*& list) const {
  // Folder handle 0 would otherwise match the clips that lie in no folder.
  if (folderHandle == 0) return;
  for (const LClip* c = GetCurrentState()->clips; c; c = c->next)
    if (c->folder == folderHandle) PushHandle(list, c->GetHandle());
}

// The clips come out in project order, not in the order of the handles. Handles still in the list
// afterwards named nothing that was found, and the caller still has to deal with them.
void LProject::ResolveHandles(LHandleItem*& handles, LClipRefList& clips) {
  for (LClip* c = GetCurrentState()->clips; c && handles; c = c->next) {
    if (RemoveFirstHandle(handles, c->GetHandle())) clips.Append(c);
    // The list is tested again because the line above may have taken its last handle. Each
    // sequence's tracks are searched right after the sequence itself.
    if (handles && c->GetType() == kClipSequence) static_cast<LSequence*>(c)->TakeTrackClipsByHandles(handles, clips);
  }
}

void LProject::ResolveMediaHandles(LHandleItem*& handles, LClipRefList& clips) const {
  for (LClip* c = GetCurrentState()->clips; c && handles; c = c->next)
    if (RemoveFirstHandle(handles, c->GetHandle())) clips.Append(c);
}

// Walks the clips rather than the handles, so the result has project order and the walk ends as
// soon as the array is empty.
void LProject::ResolveHandleArray(LHandleArray& handles, LClipRefList& clips) const {
  for (LClip* c = GetCurrentState()->clips; c && handles.used > 0; c = c->next) {
    const int64_t at = FindInHandleArray(handles, c->GetHandle());
    if (at < 0) continue;
    RemoveFromHandleArrayAt(handles, static_cast<uint64_t>(at));
    clips.Append(c);
  }
}

// Only the partner is appended, not the named clip. The handle is used up even when the clip has
// no partner, because the lookup of handle 0 finds nothing.
void LProject::CollectLinkedClips(LHandleArray& handles, LClipRefList& clips) const {
  for (LClip* c = GetCurrentState()->clips; c && handles.used > 0; c = c->next) {
    const int64_t at = FindInHandleArray(handles, c->GetHandle());
    if (at < 0) continue;
    RemoveFromHandleArrayAt(handles, static_cast<uint64_t>(at));
    if (LClip* linked = FindMediaClip(c->GetLinkedClip())) clips.Append(linked);
  }
}

void LProject::CollectClipsWithLinked(LHandleArray& handles, LClipRefList& clips) const {
  for (LClip* c = GetCurrentState()->clips; c && handles.used > 0; c = c->next) {
    int64_t at = FindInHandleArray(handles, c->GetHandle());
    // A clip also matches through its partner. With video V linked to sound A, V listed first and
    // only A named, V takes A's handle and both are appended; when the walk reaches A, the array
    // no longer holds it.
    if (at < 0 && c->GetLinkedClip() != 0) at = FindInHandleArray(handles, c->GetLinkedClip());
    if (at < 0) continue;
    RemoveFromHandleArrayAt(handles, static_cast<uint64_t>(at));
    clips.Append(c);
    if (LClip* linked = FindMediaClip(c->GetLinkedClip())) clips.Append(linked);
  }
}
