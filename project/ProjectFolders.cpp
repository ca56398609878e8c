// The bin folders of the current state: root folders, removing, resolving a
// clip's folder, finding folders and clips by name, and what folders hold.
#include "app/TextCompare.h"
#include "project/Project.h"
#include "project/bins/Folder.h"

namespace {

// Audio clips taken from a video stay out of folder counts: the bins show
// them with their video.
bool IsLinkedAudio(const LClip& c) { return c.GetType() == kClipAudio && c.GetLinkedClip() != 0; }

}  // namespace

// Folder handle 0 searches every folder, and a null name is treated as an empty one. With
// duplicate names the first clip in list order wins.
LHandle LProject::FindClipByName(const char16_t* clipName, LHandle folderHandle) const {
  const char16_t* wanted = clipName ? clipName : u"";
  for (const LClip* c = GetCurrentState()->clips; c; c = c->next) {
    if (folderHandle != 0 && c->folder != folderHandle) continue;
    if (StrCompareW(c->name.c_str(), wanted) == 0) return c->GetHandle();
  }
  return 0;
}

LHandle LProject::FindRootFolder(int32_t clipType) const {
  const int32_t kind = GetFolderKindOfClipType(clipType);
  for (const LFolder* f = GetCurrentState()->folders; f; f = f->next)
    if (f->parent == 0 && f->kind == kind) return f->handle;
  return 0;
}

bool LProject::HasSequencesRootFolder() const {
  for (const LFolder* f = GetCurrentState()->folders; f; f = f->next)
    if (f->parent == 0 && f->folderType == kFolderSequences) return true;
  return false;
}

// Recognised by name alone, whatever its parent or kind, so a folder renamed to something else is
// no longer found.
LHandle LProject::FindSubClipsFolder() const {
  for (const LFolder* f = GetCurrentState()->folders; f; f = f->next)
    if (EqualsNoCaseW(f->name.c_str(), u"SubClips")) return f->handle;
  return 0;
}

// Counts direct children only. Two videos, the linked audio of one of them and a subfolder with
// ten clips give 3.
int64_t LProject::CountFolderItems(LHandle folderHandle) const {
  const LProjectState* state = GetCurrentState();
  int64_t count = 0;
  for (const LClip* c = state->clips; c; c = c->next)
    if (c->folder == folderHandle && !IsLinkedAudio(*c)) ++count;
  for (const LFolder* f = state->folders; f; f = f->next)
    if (f->parent == folderHandle) ++count;
  return count;
}

namespace {

// Folders entered so far, so that damaged parent links that form a loop end.
struct LFolderPath {
  LHandle folder;
  const LFolderPath* outer;
  bool Contains(LHandle h) const { return folder == h || (outer && outer->Contains(h)); }
};

// A folder that holds nothing but empty subfolders is empty here, although CountFolderItems counts
// those subfolders. Meeting a folder already on the path answers true, which ends the loop and
// leaves the verdict to the other contents.
bool IsFolderEmptyWithin(const LProjectState& state, LHandle folderHandle, const LFolderPath* path) {
  if (path && path->Contains(folderHandle)) return true;
  const LFolderPath here{folderHandle, path};
  for (const LFolder* f = state.folders; f; f = f->next)
    if (f->parent == folderHandle && f->handle != folderHandle && !IsFolderEmptyWithin(state, f->handle, &here))
      return false;
  for (const LClip* c = state.clips; c; c = c->next)
    if (c->folder == folderHandle && !IsLinkedAudio(*c)) return false;
  return true;
}

}  // namespace

bool LProject::IsFolderEmpty(LHandle folderHandle) const {
  return IsFolderEmptyWithin(*GetCurrentState(), folderHandle, nullptr);
}

// A project without clips also gives true.
bool LProject::HasOnlySequences() const {
  for (const LClip* c = GetCurrentState()->clips; c; c = c->next)
    if (c->GetType() != kClipSequence) return false;
  return true;
}

bool LProject::SelectFirstSequence() {
  LProjectState* state = GetCurrentState();
  for (const LClip* c = state->clips; c; c = c->next) {
    if (c->GetType() != kClipSequence) continue;
    state->currentSequence = c->GetHandle();
    return true;
  }
  // With handle 0 stored, GetCurrentSequence falls back to the default sequence.
  state->currentSequence = 0;
  return false;
}

// Does not look for an existing root of the same kind, so a caller wanting one per kind asks
// FindRootFolder first. Returns 0 when the kind has no root name or the folder cannot be added.
LHandle LProject::CreateRootFolder(int32_t clipType) {
  const int32_t kind = GetFolderKindOfClipType(clipType);
  const char16_t* rootName = GetRootFolderName(kind);
  if (!rootName) return 0;
  LFolder* folder = GetCurrentState()->AddFolder(true);
  if (!folder) return 0;
  folder->name.Assign(rootName);
  folder->kind = kind;
  folder->folderType = GetFolderTypeOfClipType(kind);
  folder->parent = 0;
  folder->open = false;
  return folder->handle;
}

void LProject::RemoveFolder(LHandle folderHandle) {
  // Walking the links instead of the folders lets the first folder be unhooked like the others.
  // Clips and subfolders keep the removed handle; ResolveClipFolder later sends such clips to
  // their root.
  for (LFolder** link = &GetCurrentState()->folders; *link; link = &(*link)->next) {
    LFolder* f = *link;
    if (f->handle != folderHandle) continue;
    *link = f->next;
    delete f;
    return;
  }
}

// Rewrites the handle in place when the folder is missing or meant for another type. A title is
// treated as video: in a video folder it stays, in an audio folder it goes to the video root. The
// result is 0 when that root does not exist.
void LProject::ResolveClipFolder(LHandle* folder, int32_t clipType) const {
  int32_t type = clipType;
  if (type == kClipBlank || type == kClipText) type = kClipImage;
  if (type == kClipTitle || type == kClipPlaceholderVideo || type == kClipImageSequence) type = kClipVideo;
  const LHandle root = FindRootFolder(type);
  const LFolder* f = FindFolder(*folder);
  if (!f) {
    *folder = root;
    return;
  }
  // The parent is checked one level up. Kind 0 accepts every type, and a root folder passes
  // because FindFolder(0) is null.
  if (const LFolder* parent = FindFolder(f->parent); parent && parent->kind != 0 && parent->kind != type) {
    *folder = root;
    return;
  }
  if (f->kind != 0 && f->kind != type) *folder = root;
}
