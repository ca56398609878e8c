/*
 * Builds, copies and tears down one snapshot of a project's content, whose folders and clips hang
 * on two singly linked lists that the state owns. A full copy takes two calls: CopyHeaderFrom
 * overwrites the plain fields, while AppendCopiesOf adds to whatever the lists already hold. No
 * tail pointer is kept, so appending walks the list from its head, whereas adding at the head
 * needs no walk.
 */
#include "project/ProjectState.h"

#include "base/containers/CheckedAlloc.h"
#include "base/containers/LinkedList.h"
#include "project/ListCopy.h"
#include "project/bins/Folder.h"
#include "project/clips/Clip.h"

LProjectState::LProjectState() : name(u"Untitled") {}

LProjectState::~LProjectState() {
  fileProperties.Clear();
  DestroyClips();
  FreeFolders();
}

void LProjectState::CopyHeaderFrom(const LProjectState& other) {
  name = other.name;
  // A handle, not a pointer, so it also fits the cloned sequence, which keeps its original's
  // handle.
  currentSequence = other.currentSequence;
  currentFolder = other.currentFolder;
  fileProperties = other.fileProperties;
  coverCopyPath = other.coverCopyPath;
}

void LProjectState::DestroyClips() {
  while (LClip* c = clips) {
    // The head moves on before the delete, because c->next cannot be read afterwards.
    clips = c->next;
    delete c;
  }
}

void LProjectState::FreeFolders() { FreeList(folders); }

void LProjectState::AppendCopiesOf(const LProjectState& source) {
  // link is the address of the pointer to fill, so an empty list needs no case of its own.
  LClip** link = &clips;
  while (*link) link = &(*link)->next;
  for (const LClip* c = source.clips; c; c = c->next) {
    LClip* clone = c->Clone();
    // link stays put, so the next clone that succeeds closes the gap and the order holds.
    if (!clone) continue;
    clone->next = nullptr;
    *link = clone;
    link = &clone->next;
  }
  AppendListCopies(folders, source.folders);
}

int64_t LProjectState::CountFolders() const {
  int64_t count = 0;
  for (const LFolder* f = folders; f; f = f->next) ++count;
  return count;
}

LFolder* LProjectState::AddFolder(bool atFront) {
  // Checked before allocating: with 749 folders one more fits, with 750 none.
  if (CountFolders() >= kMaxFolders) return nullptr;
  auto* folder = CheckedNew<LFolder>();
  if (!folder) return nullptr;
  if (atFront) {
    folder->next = folders;
    folders = folder;
  } else {
    AppendFolder(folder);
  }
  return folder;
}

LHandle LProjectState::AddNamedFolder(const char16_t* folderName, LHandle parentFolder) {
  if (CountFolders() >= kMaxFolders) return 0;
  auto* folder = CheckedNew<LFolder>(folderName, parentFolder);
  if (!folder) return 0;
  folder->next = folders;
  folders = folder;
  if (parentFolder == 0) currentFolder = folder->handle;
  return folder->handle;
}

void LProjectState::AppendFolder(LFolder* folder) {
  LFolder** link = &folders;
  while (*link) link = &(*link)->next;
  folder->next = nullptr;
  *link = folder;
}

void LProjectState::AppendClip(LClip* clip) {
  LClip** link = &clips;
  while (*link) link = &(*link)->next;
  clip->next = nullptr;
  *link = clip;
}
