// Undo actions of the rich text editor: single actions, groups that act as
// one, and the history with its position.
#pragma once

#include <cstdint>

class LUndoAction {
 public:
  LUndoAction* next = nullptr;  // the list this action belongs to
  char16_t label[260] = {};

  LUndoAction() = default;
  LUndoAction(const LUndoAction&) = delete;
  LUndoAction& operator=(const LUndoAction&) = delete;
  virtual ~LUndoAction() = default;
  virtual void Do() = 0;
  virtual void Undo() = 0;
  // Copies the label into an array of 260 characters.
  virtual void GetLabel(char16_t* out) const;
};

// A singly linked list of owned actions, oldest first.
class LUndoList {
 public:
  LUndoAction* first = nullptr;
  LUndoAction* last = nullptr;
  uint64_t count = 0;

  LUndoList() = default;
  LUndoList(const LUndoList&) = delete;
  LUndoList& operator=(const LUndoList&) = delete;
  ~LUndoList();

  // Takes ownership; null is ignored.
  void Append(LUndoAction* action);
  // The action at index (0 = oldest), or null.
  LUndoAction* At(uint64_t index) const;
  // Deletes the first n actions.
  void DeleteFirst(uint64_t n);
};

// Actions done and undone as one: Do in list order, Undo last to first.
class LUndoGroup : public LUndoAction {
 public:
  LUndoList children;
  void Do() override;
  void Undo() override;
};

class LUndoHistory {
 public:
  LUndoList actions;
  uint64_t position = 0;  // the number of actions currently done

  // Does the action at the position and moves past it; nothing at the end.
  void Redo();
  // Moves back one and undoes that action; nothing at the start.
  void Undo();
  // Deletes the done actions (those before the position); position 0.
  void DropDone();
};
