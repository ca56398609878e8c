// The text edit control's edits as undo records ("Insert text", "Remove
// text") over its string, and the runs it wraps text by: words, blanks,
// line breaks and tabs, collected into lines with a bounding box.
#pragma once

#include <cstdint>

#include "base/text/Strings.h"

// Told where the caret goes after an edit.
class LCaretTarget {
 public:
  virtual ~LCaretTarget() = default;
  virtual void SetCaret(uint64_t position) = 0;
};

struct LInsertTextOp {
  LStringW* text = nullptr;
  uint64_t position = 0;
  LStringW inserted;
  LCaretTarget* caret = nullptr;
};

struct LRemoveTextOp {
  LStringW* text = nullptr;
  uint64_t position = 0;
  uint64_t length = 0;
  LStringW removed;  // filled by RemoveTextRange
  LCaretTarget* caret = nullptr;
};

void InsertTextAt(LInsertTextOp& op);
void RemoveTextRange(LRemoveTextOp& op);
void ReinsertRemovedText(LRemoveTextOp& op);

class LTextUndoRecord {
 public:
  virtual ~LTextUndoRecord() = default;
  virtual void Undo() = 0;
  virtual void Redo() = 0;
  // Copies the label into a buffer of 260 characters; its length.
  virtual int32_t GetLabel(char16_t* buffer) const = 0;
};

class LInsertTextUndo : public LTextUndoRecord {
 public:
  explicit LInsertTextUndo(LInsertTextOp op) : op_(static_cast<LInsertTextOp&&>(op)) {}
  void Undo() override;
  void Redo() override { InsertTextAt(op_); }
  int32_t GetLabel(char16_t* buffer) const override;

 private:
  LInsertTextOp op_;
};

class LRemoveTextUndo : public LTextUndoRecord {
 public:
  explicit LRemoveTextUndo(LRemoveTextOp op) : op_(static_cast<LRemoveTextOp&&>(op)) {}
  void Undo() override { ReinsertRemovedText(op_); }
  void Redo() override { RemoveTextRange(op_); }
  int32_t GetLabel(char16_t* buffer) const override;

 private:
  LRemoveTextOp op_;
};

struct LTextRun {
  LTextRun* next = nullptr;
  uint64_t start = 0;
  uint64_t length = 0;
  uint8_t isLineBreak = 0;
  uint8_t isTab = 0;
  uint64_t measure = 0;  // left to the layout
};

// An owning singly linked list of runs.
struct LTextRunList {
  LTextRun* head = nullptr;
  LTextRunList() = default;
  LTextRunList(const LTextRunList&) = delete;
  LTextRunList& operator=(const LTextRunList&) = delete;
  ~LTextRunList() { Clear(); }
  void Clear();
};

struct LTextRunLine {
  LTextRun* head = nullptr;  // borrowed from the run list
  LTextRun* tail = nullptr;
  float left = 0, top = 0, right = 0, bottom = 0;
  const LStringW* text = nullptr;
  uint64_t total = 0;
};

void SplitTextRuns(const LStringW& text, LTextRunList* runs);
void BeginLine(LTextRunLine* line, float x, float y, const LStringW* text);
// The run's box widens the line's; the run, already taken off its list,
// is appended and belongs to the line from then on.
void AddRunToLine(LTextRunLine* line, LTextRun* run, float left, float top, float right, float bottom);
void FreeLineRuns(LTextRunLine* line);
