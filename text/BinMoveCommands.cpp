/*
 * Numbers the project's bins as menu commands, turns a command back into its bin and decides
 * whether a selection may go into a bin. Both directions walk the folder list of the current state
 * from its front, so a command leads back to the same bin only while that list keeps its members
 * and their order. The results are linked lists owned by the caller, who releases them with
 * FreeKeyedList.
 */
#include "text/BinMoveCommands.h"

#include "base/containers/CheckedAlloc.h"
#include "project/Project.h"
#include "project/ProjectState.h"
#include "project/bins/Folder.h"
#include "project/clips/Clip.h"
#include "project/clips/ClipTypes.h"
#include "project/sequence/Sequence.h"
#include "project/sequence/Track.h"
#include "project/sequence/TrackClip.h"

namespace {

const LFolder* FindFolder(const LProjectState& state, LHandle handle) {
  for (const LFolder* f = state.folders; f; f = f->next)
    if (f->handle == handle) return f;
  return nullptr;
}

// A clip of the bins, or a track clip of a sequence met on the way.
const LClip* FindAnyClip(const LProjectState& state, LHandle handle) {
  for (const LClip* c = state.clips; c; c = c->next) {
    if (c->handle == handle) return c;
    // Only sequences have tracks to search; the cast below also passes over a clip whose type id
    // says sequence but whose class does not.
    if (c->typeId != kClipSequence) continue;
    const auto* sequence = dynamic_cast<const LSequence*>(c);
    if (!sequence) continue;
    for (const LTrack* t = sequence->GetTracks(); t; t = t->next)
      for (const LTrackClip* k = t->GetClips(); k; k = k->NextClip())
        if (k->handle == handle) return k;
  }
  return nullptr;
}

}  // namespace

// The whole list is searched before an entry is added, which keeps each key unique.
bool SetKeyedValue(LKeyedItem*& head, int64_t key, int64_t value) {
  for (LKeyedItem* item = head; item; item = item->next)
    if (item->key == key) {
      item->value = value;
      return true;
    }
  LKeyedItem* item = CheckedNew<LKeyedItem>();
  if (!item) return false;
  item->key = key;
  item->value = value;
  item->next = head;
  head = item;
  return true;
}

const LKeyedItem* FindKeyedItem(const LKeyedItem* head, int64_t key) {
  for (; head; head = head->next)
    if (head->key == key) return head;
  return nullptr;
}

void FreeKeyedList(LKeyedItem*& head) {
  while (head) {
    LKeyedItem* next = head->next;
    delete head;
    head = next;
  }
}

void BuildBinCommandList(LKeyedItem*& list, const LProject& project, const LHandleItem* selected) {
  if (!selected) return;
  int64_t id = kFirstBinCommand;
  for (const LFolder* f = project.GetCurrentState()->folders; f; f = f->next, ++id) {
    // There are 13308 - 12558 + 1 = 751 ids. A 752nd bin would get 13309, so the list is emptied
    // rather than left with some bins missing.
    if (id > kLastBinCommand) {
      FreeKeyedList(list);
      return;
    }
    SetKeyedValue(list, f->handle, id);
  }
}

// One item that may not move refuses the whole selection. An empty selection passes as long as the
// target exists.
bool CanMoveClipsToBin(LHandle target, const LProject& project, const LHandleItem* selected) {
  const LProjectState& state = *project.GetCurrentState();
  const LFolder* folder = FindFolder(state, target);
  if (!folder) return false;
  int32_t kind = folder->kind;
  // A plain bin inside another takes over its parent's kind, so the clip types it accepts are
  // those of the parent. Kind 0 after this step means that clips of every type are accepted.
  if (kind == 0 && folder->parent != 0) {
    const LFolder* parent = FindFolder(state, folder->parent);
    if (!parent) return false;
    kind = parent->kind;
  }
  for (const LHandleItem* item = selected; item; item = item->next) {
    if (item->handle == target) return false;
    if (const LFolder* bin = FindFolder(state, item->handle)) {
      // Only plain bins move, and only into top-level bins they are not in.
      if (bin->parent == target || folder->parent != 0 || bin->kind != 0) return false;
      continue;
    }
    const LClip* clip = FindAnyClip(state, item->handle);
    if (!clip || clip->folder == target) return false;
    if (kind != 0 && GetFolderKindOfClipType(clip->typeId) != kind) return false;
  }
  return true;
}

void FindBinForCommand(LKeyedItem*& list, const LProject& project, const LHandleItem* selected) {
  if (!selected) return;
  LKeyedItem* commands = nullptr;
  BuildBinCommandList(commands, project, selected);
  if (!commands) return;
  for (const LFolder* f = project.GetCurrentState()->folders; f; f = f->next) {
    const LKeyedItem* entry = FindKeyedItem(commands, f->handle);
    // A bin has no entry when its allocation failed. The whole result is then dropped, so that no
    // partial list reaches the caller.
    if (!entry || entry->value < kFirstBinCommand || entry->value > kLastBinCommand) {
      FreeKeyedList(list);
      break;
    }
    SetKeyedValue(list, entry->value, f->handle);
  }
  // Reached after the break as well, so the temporary list is released on both ways out of the
  // loop.
  FreeKeyedList(commands);
}
