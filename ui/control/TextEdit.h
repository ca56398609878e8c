// LTextEdit: a windowless rich text editor over the host's LTextLayout: a
// caret and a selection, key commands as edits and moves, RTF through the
// clipboard, fallback faces for scripts the chosen face cannot show, and
// the painting of selection and caret. The host passes keys, characters
// and clicks and gets notifications as WM_APP + 200 + code.
#pragma once

#include <cstdint>
#include <memory>

#include "ui/text/TextLayout.h"

class LDrawContext;

// Key codes as the host passes them: the virtual key with these bits.
inline constexpr uint32_t kTextEditCtrl = 0x20000;
inline constexpr uint32_t kTextEditAlt = 0x10000;
inline constexpr uint32_t kTextEditShift = 0x40000;
inline constexpr uint32_t kTextEditNotifyBase = 0x80C8;

class LTextEdit {
 public:
  explicit LTextEdit(LTextLayout* layout);
  ~LTextEdit();
  LTextEdit(const LTextEdit&) = delete;
  LTextEdit& operator=(const LTextEdit&) = delete;

  LTextLayout* layout;
  float left = 0, top = 0, right = 0, bottom = 0;
  int64_t caret = 0;
  int64_t anchor = -1;
  bool after = false;
  bool showCaret = true;
  float rememberedX = 0;
  bool caretHidden = false;
  struct {
    LCharFormat format;
    bool captured = false, armed = false, applied = false;
  } typing;
  uint64_t ownerWindow = 0;
  int32_t changedCode = -1, textChangedCode = -1;

  // The owner gets the notifications; the caret blinks on its thread.
  void SetOwner(uint64_t window, int32_t changed, int32_t textChanged);
  void SetRect(float l, float t, float r, float b);

  bool OnKey(uint32_t key);
  void InsertText(const char16_t* text, int64_t length);
  void InsertRichText(const LRichText& source);
  void Delete(bool backwards);
  void CaptureTypingFormat();
  void Copy();
  void Paste();
  void OnBlinkTimer();
  void Paint(LDrawContext& context);

  void MoveLeft(bool extend);
  void MoveRight(bool extend);
  void MoveWordLeft(bool extend);
  void MoveWordRight(bool extend);
  void MoveHome(bool extend);
  void MoveEnd(bool extend);
  void MoveToStart(bool extend);
  void MoveToEnd(bool extend);
  void MoveUp(bool extend);
  void MoveDown(bool extend);
  void SelectAll();
  void SetCaret(int64_t position);
  void ClickAt(float x, float y, bool extend);
  void UpdateCaretX();
  void InsertTab();

 private:
  void Extend(bool extend);
  void Moved();
  void AfterEdit();
  void ApplyFontFallback();
  void Notify(int32_t code);
  bool PositionOnAdjacentLine(int delta);
};
