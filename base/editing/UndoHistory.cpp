/*
 * Stores undo actions in an owning linked list and moves a position through it. Actions before the
 * position are done, those from it onwards can be redone; a group replays its own list as a single
 * action.
 */
#include "base/editing/UndoHistory.h"

#include "base/text/Strings.h"

void LUndoAction::GetLabel(char16_t* out) const { CopyMaxPathW(out, label); }

LUndoList::~LUndoList() { DeleteFirst(count); }

void LUndoList::Append(LUndoAction* action) {
  if (!action) return;
  // Clears any old link, since the appended action becomes the end of the list.
  action->next = nullptr;
  if (last) {
    last->next = action;
  } else {
    first = action;
  }
  last = action;
  ++count;
}

LUndoAction* LUndoList::At(uint64_t index) const {
  LUndoAction* a = first;
  for (uint64_t i = 0; a && i < index; ++i) a = a->next;
  return a;
}

void LUndoList::DeleteFirst(uint64_t n) {
  for (; n > 0 && first; --n) {
    LUndoAction* a = first;
    first = a->next;
    delete a;
    --count;
  }
  // Without this, the next Append would write through a deleted action.
  if (!first) last = nullptr;
}

void LUndoGroup::Do() {
  for (LUndoAction* a = children.first; a; a = a->next) a->Do();
}

void LUndoGroup::Undo() {
  // Groups are short: walking to each child from the front keeps the list
  // singly linked.
  for (uint64_t i = children.count; i > 0; --i) {
    if (LUndoAction* a = children.At(i - 1)) a->Undo();
  }
}

void LUndoHistory::Redo() {
  if (position >= actions.count) return;
  if (LUndoAction* a = actions.At(position)) a->Do();
  ++position;
}

void LUndoHistory::Undo() {
  if (position == 0) return;
  // The latest done action sits at position - 1, hence the decrement first.
  --position;
  if (LUndoAction* a = actions.At(position)) a->Undo();
}

void LUndoHistory::DropDone() {
  // With five actions and position 3, two remain, and the former fourth is next for Redo at index
  // 0.
  actions.DeleteFirst(position);
  position = 0;
}
