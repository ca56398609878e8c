// The undo list: snapshots of the current state, pushing them, Undo and
// Redo, trimming the list, and the video cache ids the kept states use.
#include <atomic>

#include "base/containers/CheckedAlloc.h"
#include "project/Project.h"
#include "project/bins/Folder.h"

namespace {
// Null until a hook is registered; Undo and Redo then change the state without a refresh.
std::atomic<LProjectRefreshHook> refreshHook{nullptr};
}

void SetProjectRefreshHook(LProjectRefreshHook hook) { refreshHook.store(hook); }

// Returns a separate copy of the current state that is not yet linked anywhere; the caller owns it
// until PushUndoState takes it over.
LProjectState* LProject::CreateUndoState(const char16_t* label) {
  const LProjectState* current = GetCurrentState();
  auto* state = CheckedNew<LProjectState>();
  if (!state) return nullptr;
  state->CopyHeaderFrom(*current);
  char16_t text[kMaxPath];
  CopyMaxPathW(text, label ? label : u"");
  state->undoLabel.Assign(text);
  // Sequences clone cheaply: their tracks share the clips until changed.
  state->AppendCopiesOf(*current);
  return state;
}

void LProject::PushUndoState(LProjectState* state) {
  if (!state) return;
  // Redo states go first, so the new state lands directly after the current one. With five states
  // and currentIndex 2, states 3 and 4 are deleted and the new state becomes number 3.
  TrimRedoStates();
  LProjectState** link = &undoList;
  while (*link) link = &(*link)->next;
  state->next = nullptr;
  *link = state;
  TrimUndoList();
  // TrimUndoList still works with the old index, so the index and the pointer move to the new tail
  // only after it.
  currentIndex = CountStates() - 1;
  currentState = state;
}

void LProject::TrimRedoStates() {
  LProjectState* s = undoList;
  // Walks to the current state, the last one to keep; an index past the end leaves s null and
  // nothing is deleted.
  for (int64_t i = 0; s && i < currentIndex; ++i) s = s->next;
  if (!s) return;
  while (LProjectState* after = s->next) {
    s->next = after->next;
    delete after;
  }
}

void LProject::TrimUndoList() {
  int64_t count = CountStates();
  while (count > kUndoDepth) {
    LProjectState* oldest = undoList;
    undoList = oldest->next;
    delete oldest;
    --count;
    // Losing the head moves each remaining state down one place, so the index follows to keep
    // naming the same state; at 0 it stays and names the new head.
    if (currentIndex > 0) --currentIndex;
  }
  ResolveCurrentState();
}

int64_t LProject::CountStates() const {
  int64_t count = 0;
  for (const LProjectState* s = undoList; s; s = s->next) ++count;
  return count;
}

bool LProject::Undo(int32_t aspectWidth, int32_t aspectHeight, bool renewIds) {
  if (currentIndex == 0) return false;
  --currentIndex;
  ResolveCurrentState();
  // The hook runs after the switch, so it sees the restored state. It is loaded once into a local,
  // so a registration removed between the test and the call cannot leave a null pointer to call.
  if (LProjectRefreshHook hook = refreshHook.load()) hook(*this, aspectWidth, aspectHeight, renewIds);
  return true;
}

bool LProject::Redo(int32_t aspectWidth, int32_t aspectHeight, bool renewIds) {
  if (currentIndex + 1 >= CountStates()) return false;
  ++currentIndex;
  ResolveCurrentState();
  if (LProjectRefreshHook hook = refreshHook.load()) hook(*this, aspectWidth, aspectHeight, renewIds);
  return true;
}

const char16_t* LProject::GetUndoLabel() const {
  // A label belongs to the state its edit produced, so undo reads it from the current state and
  // GetRedoLabel from the one after. State 0 has nothing before it to return to, hence no label.
  return currentIndex > 0 && currentState ? currentState->undoLabel.c_str() : nullptr;
}

const char16_t* LProject::GetRedoLabel() const {
  return currentState && currentState->next ? currentState->next->undoLabel.c_str() : nullptr;
}

void LProject::MarkCacheIdsInUse(uint8_t* bitmap, int64_t depth) const {
  int64_t first = currentIndex, count = 1;
  if (depth != 0) {
    const int64_t n = depth < undoDepth ? depth : undoDepth;
    first = currentIndex > n ? currentIndex - n : 0;
    // With currentIndex 5 and n 2, first is 3 and count 5, which covers states 3 to 7: two to
    // undo, the current one and two to redo.
    count = 2 * n + 1;
  }
  const LProjectState* s = undoList;
  for (int64_t i = 0; s && i < first; ++i) s = s->next;
  // With an empty undo list the ids come from the state GetCurrentState gives.
  if (!undoList) s = GetCurrentState();
  for (; s && count > 0; s = s->next, --count) {
    for (const LClip* c = s->clips; c; c = c->next) {
      if (c->GetType() == kClipSequence) {
        static_cast<const LSequence*>(c)->MarkUsedCacheIds(bitmap);
        continue;
      }
      // One bit per id: 19 sets bit 3 of byte 2. Bits are only added, so the caller clears the
      // bitmap beforehand if it wants a fresh result; 8192 bytes hold every 16-bit id.
      for (uint16_t id : {c->GetCacheIdWithEffects(), c->GetCacheIdNoEffects()})
        bitmap[id / 8] |= static_cast<uint8_t>(1u << (id % 8));
    }
  }
}
