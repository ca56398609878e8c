// LEditElement: the single-line text input of element panels. It draws its
// own text, caret, selection and input-method composition, scrolls its
// text sideways, takes keys and characters from its host, copies to and
// pastes from the clipboard, and can be read-only, digits-only or show a
// grey cue text while empty. Positions are UTF-16 unit indexes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/threads/OneShotTimer.h"
#include "ui/element/TextElement.h"

class LEditElement;
class LTextMeasurer;

inline constexpr uint32_t kCaretBlinkMs = 530;
// The most units one paste inserts.
inline constexpr size_t kPasteLimit = 32767;

// The caret's one-shot blink timer; each tick re-arms it. Stopping only
// disarms it, so a shot already on its way finds it disarmed.
class LEditCaretTimer : public LTimer {
 public:
  explicit LEditCaretTimer(LEditElement* owner) : edit(owner) {}
  void OnTimer(uint64_t timerId) override;
  void Restart(uint32_t ms);
  void Stop() { armed = false; }

  LEditElement* edit;
  bool armed = false;
  uint32_t intervalMs = 0;
};

class LEditElement : public LTextElement {
 public:
  LEditElement(LPanel* parent, int32_t id, const LFloatRect& rect);
  ~LEditElement() override;

  void Paint(LDrawContext& context) override;
  int32_t HandleRequest(LElementRequest& request) override;
  int32_t HandleEvent(LElementEvent& event) override;
  void Init() override;

  virtual int32_t OnKey(LElementEvent& event);
  virtual int32_t OnChar(LElementEvent& event);
  virtual int32_t OnCompositionChar(LElementEvent& event);
  virtual void CopySelection();
  // What is measured and painted; a masked edit would differ here.
  virtual const std::u16string& DisplayText() const { return text; }
  // The width of count units of text in the element's font.
  virtual float MeasureRun(const char16_t* run, size_t count);
  // The clipboard's text; false when it holds none.
  virtual bool ReadClipboardText(std::u16string* out);
  // What a paste inserts after the typing filters and the paste limit.
  virtual std::u16string FilterPasted(const std::u16string& pasted) const;

  // The editing engine.
  void SetCaret(uint32_t index, bool extend, bool showCaret);
  float XOfIndex(uint32_t index);
  uint32_t IndexAtX(float x);
  float TextOrigin();
  LFloatRect RangeRect(uint32_t index);
  uint32_t VisibleCount();
  bool SetText(const std::u16string& value);
  void ReplaceText(const std::u16string& value);
  bool DeleteSelection();
  void Backspace();
  void DeleteForward();
  void DeleteWordBack();
  void DeleteWordForward();
  virtual void Paste();
  void WordLeft(bool extend);
  void WordRight(bool extend);
  void SelectWord();
  void SelectAll();
  void InsertAtCaret(const std::u16string& inserted);
  void StartCaretBlink();
  void CaretBlinkTick();
  void InvalidateCaret();
  void InvalidateSelectionChange();
  void InvalidateTextBand();
  // After the text changed: the widths go, the measuring context stays.
  void ForgetMeasures();
  // After an edit at index: the widths before it stay.
  void ForgetMeasuresFrom(uint32_t index);
  // After the font or the text mode changed: both go.
  void ForgetFont();

  uint32_t Length() const { return static_cast<uint32_t>(text.size()); }
  uint32_t SelectionStart() const { return anchor < selectionEnd ? anchor : selectionEnd; }
  uint32_t SelectionEnd() const { return anchor < selectionEnd ? selectionEnd : anchor; }
  bool HasSelection() const { return anchor != selectionEnd; }

  std::u16string composition;
  std::u16string text;
  float inset = 0;
  std::u16string cueText;
  uint32_t firstVisible = 0;
  uint32_t caret = 0;
  uint32_t anchor = 0, selectionEnd = 0;
  bool caretShown = false;
  bool readOnly = false;
  bool digitsOnly = false;
  float caretX = 0;
  float lastClickX = 0;
  float compositionEndX = 0;
  LFloatRect selectionRect;
  LEditCaretTimer caretTimer{this};
  uint32_t selectionColour = 0xFF901E;
  uint32_t cueColour = 0xCDCDCD;
  bool paintedClearType = false;
  bool paintedGdiText = false;

 private:
  // Width of the first index units of the display text, measured once per
  // text and font: caret moves then cost a lookup instead of a measure of
  // the text between the first visible character and the caret.
  float PrefixWidth(uint32_t index);
  std::vector<float> prefixWidths;
  uint32_t lastMeasured = 0;
  std::unique_ptr<LTextMeasurer> measurer;
};

// Whether the text is an optional '-', then digits with at most one '.'.
bool IsDecimalNumberText(const std::u16string& text);
