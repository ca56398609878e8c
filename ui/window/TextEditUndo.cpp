/*
 * Applies edits to a string through operation records that can be undone, and cuts a string into
 * runs for wrapping. Inserting, removing and reinserting all go through one splice; a removal
 * keeps the text it took out in its own record, and the undo puts it back from there. Splitting
 * gives a list that owns its runs. A caller takes runs off that list and hangs them on a line,
 * which then has to free them.
 */
#include "ui/window/TextEditUndo.h"

#include <algorithm>

namespace {

// Cuts the label at 259 characters so that the closing NUL still fits a buffer of 260.
int32_t CopyLabel(const char16_t* label, char16_t* buffer) {
  int32_t n = 0;
  for (; label[n] && n < 259; ++n) buffer[n] = label[n];
  buffer[n] = 0;
  return n;
}

// The string as prefix + middle + suffix around [start, end).
void Splice(LStringW* text, uint64_t start, uint64_t end, const char16_t* middle, uint64_t middleLength) {
  // The result is built apart because data points into the old string until the last piece is
  // copied.
  LStringW out;
  const char16_t* data = text->c_str();
  out.AppendN(data, start);
  out.AppendN(middle, middleLength);
  out.AppendN(data + end, text->length - end);
  out.Terminate();
  *text = static_cast<LStringW&&>(out);
}

bool IsBlank(char16_t c) { return c <= 32; }

}  // namespace

void InsertTextAt(LInsertTextOp& op) {
  if (!op.text) return;
  uint64_t at = std::min(op.position, op.text->length);
  Splice(op.text, at, at, op.inserted.c_str(), op.inserted.length);
  if (op.caret) op.caret->SetCaret(op.position + op.inserted.length);
}

void RemoveTextRange(LRemoveTextOp& op) {
  if (!op.text) return;
  uint64_t start = std::min(op.position, op.text->length);
  // The range is clipped to the text: with 5 characters, position 3 and length 10 give start 3 and
  // end 5, so two are removed.
  uint64_t end = std::min(start + op.length, op.text->length);
  op.removed.Clear();
  op.removed.AppendN(op.text->c_str() + start, end - start);
  op.removed.Terminate();
  Splice(op.text, start, end, u"", 0);
  if (op.caret) op.caret->SetCaret(op.position);
}

void ReinsertRemovedText(LRemoveTextOp& op) {
  if (!op.text || op.removed.length == 0) return;
  uint64_t at = std::min(op.position, op.text->length);
  uint64_t length = op.removed.length;
  Splice(op.text, at, at, op.removed.c_str(), length);
  // Emptying the store makes a second undo without a redo in between do nothing.
  op.removed.Clear();
  // After what came back (a clipped removal brings back less than asked).
  if (op.caret) op.caret->SetCaret(op.position + length);
}

void LInsertTextUndo::Undo() {
  // The temporary record carries no caret, so the target is told once, below. The inserted text
  // stays in op_ for a redo.
  LRemoveTextOp remove{op_.text, op_.position, op_.inserted.length, {}, nullptr};
  RemoveTextRange(remove);
  if (op_.caret) op_.caret->SetCaret(op_.position);
}

int32_t LInsertTextUndo::GetLabel(char16_t* buffer) const { return CopyLabel(u"Insert text", buffer); }

int32_t LRemoveTextUndo::GetLabel(char16_t* buffer) const { return CopyLabel(u"Remove text", buffer); }

void LTextRunList::Clear() {
  while (head) {
    LTextRun* next = head->next;
    delete head;
    head = next;
  }
}

void FreeLineRuns(LTextRunLine* line) {
  while (line->head) {
    LTextRun* next = line->head->next;
    delete line->head;
    line->head = next;
  }
  line->tail = nullptr;
}

// The text "ab c" followed by CR LF gives four runs as start and length: 0,2 for the word, 2,1 for
// the blank, 3,1 for the word and 4,2 for the line break.
void SplitTextRuns(const LStringW& text, LTextRunList* runs) {
  runs->Clear();
  uint64_t n = text.length;
  if (n == 0) return;
  const char16_t* s = text.c_str();
  LTextRun** tail = &runs->head;
  auto add = [&](uint64_t start, uint64_t length, bool lineBreak, bool tab) {
    // Two breaks in a row, or a break at the end, leave an empty span between them, which makes no
    // run.
    if (length == 0) return;
    auto* run = new LTextRun;
    run->start = start;
    run->length = length;
    run->isLineBreak = lineBreak;
    run->isTab = tab;
    *tail = run;
    tail = &run->next;
  };
  uint64_t start = 0;
  bool blank = IsBlank(s[0]);
  uint64_t i = 0;
  while (i < n) {
    char16_t c = s[i];
    if (c == u'\r' || c == u'\n' || c == u'\t') {
      add(start, i - start, false, false);
      uint64_t length = c == u'\r' && i + 1 < n && s[i + 1] == u'\n' ? 2 : 1;
      add(i, length, c != u'\t', c == u'\t');
      i += length;
      start = i;
      if (i < n) blank = IsBlank(s[i]);
      continue;
    }
    if (IsBlank(c) != blank) {
      add(start, i - start, false, false);
      start = i;
      blank = IsBlank(c);
    }
    // A pair is never split; a lone unit at the end is one unit.
    i += c >= 0xD800 && c <= 0xDFFF && i + 1 < n ? 2 : 1;
  }
  add(start, n - start, false, false);
}

void BeginLine(LTextRunLine* line, float x, float y, const LStringW* text) {
  *line = {};
  line->left = line->right = x;
  line->top = line->bottom = y;
  line->text = text;
}

void AddRunToLine(LTextRunLine* line, LTextRun* run, float left, float top, float right, float bottom) {
  line->left = std::min(line->left, left);
  line->top = std::min(line->top, top);
  line->right = std::max(line->right, right);
  line->bottom = std::max(line->bottom, bottom);
  line->total += run->length;
  // The link to the old list is cut here, so a caller walking that list must have read next
  // before.
  run->next = nullptr;
  if (line->tail) {
    line->tail->next = run;
  } else {
    line->head = run;
  }
  line->tail = run;
}
