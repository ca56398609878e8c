// The multi-line plain-text edit of element panels: word-wrapped text in a
// scroll view with a caret, a selection, a hint shown while empty, keys for
// moving and editing, the clipboard, and undo of insert and delete actions
// grouped when they follow within 300 ms.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/threads/OneShotTimer.h"
#include "ui/element/MultilineTextLayout.h"
#include "ui/element/ScrollView.h"

class LMultilineEditElement;

inline constexpr uint32_t kMultilineCaretMs = 530;
inline constexpr uint32_t kUndoJoinMs = 300;
inline constexpr uint32_t kHintTextColour = 0xCDCDCD;

class LMultilineCaretTimer : public LTimer {
 public:
  explicit LMultilineCaretTimer(LMultilineEditElement* owner) : edit(owner) {}
  void OnTimer(uint64_t timerId) override;
  LMultilineEditElement* edit;
  bool armed = false;
};

struct LEditUndoAction {
  bool insert = true;
  int64_t position = 0;
  std::u16string text;  // inserted, or removed when applied
};

class LMultilineEditElement : public LScrollView {
 public:
  LMultilineEditElement(LPanel* parent, int32_t id, const LFloatRect& rect);
  ~LMultilineEditElement() override;
  void Paint(LDrawContext& context) override;
  int32_t HandleRequest(LElementRequest& request) override;
  int32_t HandleEvent(LElementEvent& event) override;
  void Init() override;
  void Relayout() override;

  // The clock of undo grouping, in milliseconds.
  virtual uint32_t NowMs();
  // The measurer of the element's font; tests give one of their own.
  void SetMeasure(std::unique_ptr<LTextRunMeasure> runMeasure);

  bool OnKey(uint32_t key);
  bool OnChar(char16_t character);
  void SetText(const std::u16string& value);
  void InsertText(int64_t position, const std::u16string& inserted);
  void DeleteRange(int64_t position, int64_t count);
  void Undo();
  void Redo();
  void SetCaret(int64_t position, bool extend);
  void SelectAll();
  void CopySelection();
  void CutSelection();
  void Paste();
  bool HasSelection() const { return anchor != selectionEnd; }
  int64_t SelectionStart() const { return std::min(anchor, selectionEnd); }
  int64_t SelectionEnd() const { return std::max(anchor, selectionEnd); }
  // Lays out at the element's own width less the margins.
  void LayoutText(bool force);
  float LayoutWidth();
  void OnFocusGained();
  void OnFocusLost();
  void OnCaretTimer();
  void ScrollCaretIntoView();
  // Whether the hint shows: a hint exists and the text is empty.
  bool ShowsHint() const { return text.empty() && hint[0]; }

  std::u16string text;
  LMultilineLayout layout;
  std::unique_ptr<LTextRunMeasure> measure;
  int64_t caret = 0;
  int64_t anchor = 0;
  int64_t selectionEnd = 0;
  float rememberedX = 0;
  LFloatRect caretRect;
  bool caretVisible = false;
  bool focused = false;
  uint32_t selectionColour = 0xFF901E;
  char16_t hint[260] = {};
  float pageStep = 0;
  bool enabled = true;
  bool editPressed = false;
  uint32_t textColour = 0xFFFFFF;
  uint32_t disabledBackground = 0x404040;
  LFontSpec font;
  LMultilineCaretTimer caretTimer{this};

  std::vector<std::vector<LEditUndoAction>> undoGroups;
  size_t groupsDone = 0;
  uint32_t lastEditMs = 0;
  bool hasEdited = false;
  bool layoutSuppressed = false;
  int64_t restoreCaret = 0;

 private:
  void Apply(LEditUndoAction& action);
  void Revert(LEditUndoAction& action);
  void Push(LEditUndoAction action);
  void OnTextChanged(int64_t newCaret);
  void AfterUndoRedo();
  int64_t LineEnd(int32_t line) const;
  int64_t PositionFromPoint(float x, float y);
};
