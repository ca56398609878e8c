// The text model of the "Edit" control: the characters, the selection
// (anchor and caret), the limit and one level of undo that a second undo
// takes back, with typed runs merged into one step.
#pragma once

#include <cstdint>
#include <string>

namespace controls {

class LEditText {
 public:
  const std::u16string& text() const { return text_; }
  int32_t Length() const { return static_cast<int32_t>(text_.size()); }
  int32_t anchor() const { return anchor_; }
  int32_t caret() const { return caret_; }
  int32_t SelStart() const { return anchor_ < caret_ ? anchor_ : caret_; }
  int32_t SelEnd() const { return anchor_ < caret_ ? caret_ : anchor_; }
  bool HasSelection() const { return anchor_ != caret_; }
  std::u16string Selected() const;

  // Replaces the whole text; the undo step goes.
  void SetText(std::u16string text);
  // Clamps both ends to the text.
  void Select(int32_t anchor, int32_t caret);
  // Replaces the selection with text cut to the limit; false when nothing
  // could go in (the limit is reached) and the selection was empty.
  // typing merges with the typing just before it into one undo step;
  // canUndo false leaves the undo step as it was.
  bool ReplaceSelection(const std::u16string& text, bool typing, bool canUndo, bool* truncated);
  // Removes the selection, else the character before (backward) or after
  // the caret (a CR LF pair as one); false when nothing changed.
  bool Delete(bool backward);

  // One level: undoing twice gives back the text undone.
  bool CanUndo() const { return hasUndo_; }
  bool Undo();
  void EmptyUndo();
  // Ends the typed run, so the next typed character starts a new step.
  void BreakRun() { typingRun_ = false; }

  int32_t limit() const { return limit_; }
  void SetLimit(int32_t limit) { limit_ = limit; }
  bool modified() const { return modified_; }
  void SetModified(bool modified) { modified_ = modified; }

 private:
  void SaveUndo();

  std::u16string text_;
  int32_t anchor_ = 0;
  int32_t caret_ = 0;
  int32_t limit_ = 32767;
  bool modified_ = false;
  bool hasUndo_ = false;
  bool typingRun_ = false;
  std::u16string undoText_;
  int32_t undoAnchor_ = 0;
  int32_t undoCaret_ = 0;
};

}  // namespace controls
