/*
 * Edits a UTF-16 string together with its selection and one saved earlier state for undo.
 * Insertions and deletions both end in ReplaceSelection, which applies the limit, saves the undo
 * state and marks the text modified; Delete first stretches an empty selection over the character
 * to remove. Positions count UTF-16 units, so the code takes care that a CR LF pair is not cut in
 * two.
 */
#include "platform/controls/EditText.h"

#include <algorithm>
#include <utility>

namespace controls {

std::u16string LEditText::Selected() const {
  return text_.substr(static_cast<size_t>(SelStart()), static_cast<size_t>(SelEnd() - SelStart()));
}

void LEditText::SetText(std::u16string text) {
  text_ = std::move(text);
  anchor_ = caret_ = 0;
  EmptyUndo();
  modified_ = false;
}

void LEditText::Select(int32_t anchor, int32_t caret) {
  anchor_ = std::clamp(anchor, 0, Length());
  caret_ = std::clamp(caret, 0, Length());
  // Never between the CR and LF of a line break.
  auto inPair = [&](int32_t at) { return at > 0 && at < Length() && text_[at - 1] == u'\r' && text_[at] == u'\n'; };
  if (inPair(anchor_)) --anchor_;
  if (inPair(caret_)) --caret_;
}

void LEditText::SaveUndo() {
  undoText_ = text_;
  undoAnchor_ = anchor_;
  undoCaret_ = caret_;
  hasUndo_ = true;
}

bool LEditText::ReplaceSelection(const std::u16string& text, bool typing, bool canUndo, bool* truncated) {
  int32_t start = SelStart(), end = SelEnd();
  // Room is what the limit leaves once the selection is gone: limit 10, length 8 and 3 selected
  // give 10 - 5 = 5 units. The max covers text already over the limit, which SetText does not
  // check.
  int32_t room = std::max(0, limit_ - (Length() - (end - start)));
  size_t take = std::min(text.size(), static_cast<size_t>(room));
  // A line break is never split.
  if (take > 0 && take < text.size() && text[take - 1] == u'\r' && text[take] == u'\n') --take;
  if (truncated) *truncated = take < text.size();
  if (take == 0 && start == end) return false;
  // The snapshot is skipped only while a typed run goes on with nothing selected, so the saved
  // state stays the one from before the run. Typing over a selection saves anew.
  if (canUndo && !(typing && typingRun_ && start == end)) SaveUndo();
  text_.replace(static_cast<size_t>(start), static_cast<size_t>(end - start), text, 0, take);
  anchor_ = caret_ = start + static_cast<int32_t>(take);
  typingRun_ = typing && canUndo;
  modified_ = true;
  return true;
}

bool LEditText::Delete(bool backward) {
  if (!HasSelection()) {
    int32_t at = caret_;
    if (backward) {
      if (at == 0) return false;
      int32_t from = at - 1;
      if (from > 0 && text_[from - 1] == u'\r' && text_[from] == u'\n') --from;
      // A surrogate pair is two units but one character; removing half would leave an invalid
      // string.
      if (from > 0 && (text_[from] & 0xFC00) == 0xDC00 && (text_[from - 1] & 0xFC00) == 0xD800) --from;
      anchor_ = from;
    } else {
      if (at >= Length()) return false;
      int32_t to = at + 1;
      if (text_[at] == u'\r' && to < Length() && text_[to] == u'\n') ++to;
      if ((text_[at] & 0xFC00) == 0xD800 && to < Length() && (text_[to] & 0xFC00) == 0xDC00) ++to;
      anchor_ = to;
    }
  }
  typingRun_ = false;
  return ReplaceSelection(u"", false, true, nullptr);
}

bool LEditText::Undo() {
  if (!hasUndo_) return false;
  std::swap(text_, undoText_);
  std::swap(anchor_, undoAnchor_);
  std::swap(caret_, undoCaret_);
  // The text undone is selected, as the control shows it.
  typingRun_ = false;
  modified_ = true;
  return true;
}

void LEditText::EmptyUndo() {
  hasUndo_ = false;
  typingRun_ = false;
  undoText_.clear();
  undoText_.shrink_to_fit();
}

}  // namespace controls
