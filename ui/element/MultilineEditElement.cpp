/*
 * Keeps a caret, a selection and an undo history over one UTF-16 string and paints it word-wrapped
 * in a scroll view. Typing, keys and pointer input reach SetCaret, InsertText or DeleteRange. The
 * latter two build an undo action, Apply changes the text with it, and OnTextChanged then measures
 * tokens, lays out lines and places the caret, in that order, because each step reads the result
 * of the one before. Undo and Redo replay stored groups with layout held back until the group is
 * done. A measurer must exist, from Init or SetMeasure, before the text is edited.
 */
#include "ui/element/MultilineEditElement.h"

#include <algorithm>
#include <cmath>

#include "base/text/Strings.h"
#include "platform/Clipboard.h"
#include "platform/Clock.h"
#include "platform/WindowInput.h"
#include "ui/KeyInput.h"
#include "ui/control/ClipboardText.h"
#include "ui/element/TextElement.h"

// A tick that arrives after focus loss or after the element's destructor has begun finds armed
// false and is dropped, so it does not touch the element.
void LMultilineCaretTimer::OnTimer(uint64_t timerId) {
  (void)timerId;
  if (armed) edit->OnCaretTimer();
}

LMultilineEditElement::LMultilineEditElement(LPanel* parentPanel, int32_t elementId, const LFloatRect& r)
    : LScrollView(parentPanel, elementId, r) {
  background = 0x303030;
  border = 0x202020;
  CopyShortText(font.faceName, u"Segoe UI");
  // Stands in until Init, which replaces it with the pixel height of one panel line if that is
  // positive.
  font.size = 1.0f;
  font.scale = 1.0f;
}

LMultilineEditElement::~LMultilineEditElement() { caretTimer.armed = false; }

void LMultilineEditElement::Init() {
  LScrollView::Init();
  const int32_t line = LinesToPixelsY(1.0f);
  if (line > 0) {
    font.size = static_cast<float>(line);
    font.sizeUnit = kFontUnitPixel;
  }
  selectionColour = 0xFF901E;
  // The measurer takes the font in its constructor, so the size must be set before this. One given
  // earlier through SetMeasure is kept.
  if (!measure) measure = std::make_unique<LCachedRunMeasure>(font);
  layout.MeasureTokens(text, *measure);
  LayoutText(true);
}

// Token sizes come from the measurer, so a new one makes both passes necessary, and the layout is
// forced because the width may be unchanged. The pointer must not be null, as it is dereferenced
// at once.
void LMultilineEditElement::SetMeasure(std::unique_ptr<LTextRunMeasure> runMeasure) {
  measure = std::move(runMeasure);
  layout.MeasureTokens(text, *measure);
  LayoutText(true);
}

uint32_t LMultilineEditElement::NowMs() { return PlatformTickCount(); }

float LMultilineEditElement::LayoutWidth() {
  const LFloatRect content = ContentRect();
  return content.right - content.left;
}

// Turns the margins from panel units into pixels and wraps at the content width. Without force, an
// unchanged width leaves the lines and caretRect as they were. Before a measurer exists the call
// does nothing.
void LMultilineEditElement::LayoutText(bool force) {
  if (!measure) return;
  layout.leftMargin = static_cast<float>(CharsToPixelsX(2.0f));
  layout.topMargin = static_cast<float>(LinesToPixelsY(1.0f));
  layout.newlineWidth = static_cast<float>(CharsToPixelsX(1.0f));
  if (layout.Layout(text, *measure, LayoutWidth(), force)) {
    caretRect = layout.CaretRect(text, *measure, caret);
    InvalidateSelf();
  }
}

void LMultilineEditElement::Relayout() {
  LScrollView::Relayout();
  LayoutText(false);
}

// Extending with nothing selected fixes the anchor at the old caret. With the caret at 3,
// extending to 7 selects 3 to 7, and extending then to 5 leaves 3 to 5, since the anchor stays.
// The caret is clamped to the text, but an extended selectionEnd is taken as given, so callers
// pass a position inside the text.
void LMultilineEditElement::SetCaret(int64_t position, bool extend) {
  if (extend) {
    if (!HasSelection()) anchor = caret;
    selectionEnd = position;
  } else {
    anchor = selectionEnd = position;
  }
  // The old rectangle must be invalidated before caretRect is overwritten below.
  if (caretVisible) InvalidateInParent(caretRect);
  caret = std::clamp<int64_t>(position, 0, static_cast<int64_t>(text.size()));
  if (!extend) anchor = selectionEnd = caret;
  if (measure) caretRect = layout.CaretRect(text, *measure, caret);
  // Sets the column that vertical moves aim for. OnKey puts the former value back after such a
  // move.
  rememberedX = caretRect.left;
  caretVisible = true;
  InvalidateSelf();
  caretTimer.armed = true;
  caretTimer.Start(1, kMultilineCaretMs);
  ScrollCaretIntoView();
}

// scrollY is the negative of the content offset shown at the top. With a view 200 high and a caret
// bottom at 250, the target is -50, which shows 50 to 250. A caret already in view causes no
// scrolling.
void LMultilineEditElement::ScrollCaretIntoView() {
  const LFloatRect content = ContentRect();
  const float visibleTop = -static_cast<float>(scrollY), visibleBottom = visibleTop + (content.bottom - content.top);
  if (caretRect.top < visibleTop) ScrollToY(-static_cast<int32_t>(std::lround(caretRect.top)));
  else if (caretRect.bottom > visibleBottom)
    ScrollToY(-static_cast<int32_t>(std::lround(caretRect.bottom - (content.bottom - content.top))));
}

void LMultilineEditElement::OnFocusGained() {
  focused = true;
  // OnFocusLost overwrites the colour with a grey, so the original has to be set again here.
  selectionColour = 0xFF901E;
  caretVisible = true;
  caretTimer.armed = true;
  caretTimer.Start(1, kMultilineCaretMs);
  InvalidateSelf();
}

void LMultilineEditElement::OnFocusLost() {
  focused = false;
  caretTimer.armed = false;
  caretVisible = false;
  // The mean of the three channels gives a grey of like brightness: 0xFF901E is 255, 144 and 30,
  // whose mean 143 makes 0x8F8F8F.
  const uint32_t average = ((selectionColour & 0xFF) + ((selectionColour >> 8) & 0xFF) + ((selectionColour >> 16) & 0xFF)) / 3;
  selectionColour = average | (average << 8) | (average << 16);
  InvalidateSelf();
}

void LMultilineEditElement::OnCaretTimer() {
  caretVisible = !caretVisible;
  // One pixel more on every side covers the caret's edges when its rounded rectangle is drawn at a
  // fractional offset.
  LFloatRect grown{caretRect.left - 1, caretRect.top - 1, caretRect.right + 1, caretRect.bottom + 1};
  InvalidateInParent(grown);
  // The next toggle is requested here, at each tick, with the same interval.
  caretTimer.Start(1, kMultilineCaretMs);
}

// ---- editing and undo

void LMultilineEditElement::OnTextChanged(int64_t newCaret) {
  // While a group is undone or redone, only the caret position is noted. AfterUndoRedo then
  // measures and lays out once for the whole group, and the last action's position wins.
  if (layoutSuppressed) {
    restoreCaret = newCaret;
    return;
  }
  layout.MeasureTokens(text, *measure);
  LayoutText(true);
  InvalidateSelf();
  SetCaret(newCaret, false);
}

// Performs an action forwards, for a new edit and for Redo alike. A removal stores what it took
// out in the action, which Revert needs later. The range is cut at the end of the text: removing 5
// units at 8 from a text of 10 takes and stores 2.
void LMultilineEditElement::Apply(LEditUndoAction& action) {
  const int64_t at = std::min<int64_t>(action.position, static_cast<int64_t>(text.size()));
  if (action.insert) {
    text.insert(static_cast<size_t>(at), action.text);
    OnTextChanged(at + static_cast<int64_t>(action.text.size()));
  } else {
    const int64_t count = static_cast<int64_t>(action.text.size());
    const int64_t end = std::min<int64_t>(at + count, static_cast<int64_t>(text.size()));
    action.text = text.substr(static_cast<size_t>(at), static_cast<size_t>(end - at));
    text.erase(static_cast<size_t>(at), static_cast<size_t>(end - at));
    OnTextChanged(at);
  }
}

// Undoes one action, given the text as it stood just after that action. Taking back an insertion
// leaves the caret at its start, and putting back removed text leaves it behind that text.
void LMultilineEditElement::Revert(LEditUndoAction& action) {
  const int64_t at = std::min<int64_t>(action.position, static_cast<int64_t>(text.size()));
  if (action.insert) {
    text.erase(static_cast<size_t>(at), action.text.size());
    OnTextChanged(at);
  } else {
    text.insert(static_cast<size_t>(at), action.text);
    OnTextChanged(at + static_cast<int64_t>(action.text.size()));
  }
}

// Records an action that has already been applied. groupsDone counts the groups now in effect, and
// those beyond it wait for Redo.
void LMultilineEditElement::Push(LEditUndoAction action) {
  const uint32_t now = NowMs();
  // The unsigned difference stays right when the clock wraps: from 0xFFFFFFF0 to 0x10 is 32 ms.
  // The gap is counted from the latest edit, so a run of quick edits can form one group longer
  // than 300 ms. An edit made while groups wait for Redo starts a new group.
  const bool join = hasEdited && now - lastEditMs <= kUndoJoinMs && groupsDone == undoGroups.size() && groupsDone > 0;
  if (join) {
    undoGroups.back().push_back(std::move(action));
  } else {
    // A new edit drops the undone groups, as their positions belong to a text that no longer
    // follows.
    undoGroups.resize(groupsDone);
    undoGroups.push_back({std::move(action)});
    groupsDone = undoGroups.size();
  }
  lastEditMs = now;
  hasEdited = true;
}

void LMultilineEditElement::DeleteRange(int64_t position, int64_t count) {
  if (count <= 0) return;
  // Collapses the selection onto the caret first, so that no stale anchor points into the removed
  // range. Callers must therefore read the selection bounds before calling.
  if (HasSelection()) SetCaret(caret, false);
  // Only the length of this filler counts; Apply replaces it with the removed text. That is why
  // Push has to come after Apply.
  LEditUndoAction action{false, position, std::u16string(static_cast<size_t>(count), u'\0')};
  Apply(action);
  Push(std::move(action));
}

void LMultilineEditElement::InsertText(int64_t position, const std::u16string& inserted) {
  if (inserted.empty()) return;
  // Inserting replaces the selection. The position moves to the selection's start because the one
  // passed in may lie in or behind the removed text. The removal and the insertion are two
  // actions, which Push joins if they follow within the grouping time, so one Undo takes back
  // both.
  if (HasSelection()) {
    const int64_t start = SelectionStart(), length = SelectionEnd() - SelectionStart();
    DeleteRange(start, length);
    position = start;
  }
  LEditUndoAction action{true, position, inserted};
  Apply(action);
  Push(std::move(action));
}

void LMultilineEditElement::AfterUndoRedo() {
  // Cleared before anything else, so that later edits lay out again in OnTextChanged.
  layoutSuppressed = false;
  layout.MeasureTokens(text, *measure);
  LayoutText(true);
  SetCaret(std::min<int64_t>(restoreCaret, static_cast<int64_t>(text.size())), false);
}

void LMultilineEditElement::Undo() {
  if (groupsDone == 0) return;
  restoreCaret = caret;
  layoutSuppressed = true;
  // The group stays in the list behind the lowered count, where Redo finds it.
  auto& group = undoGroups[--groupsDone];
  // Last action first, because each position refers to the text the earlier actions left. With "a"
  // inserted at 0 and "b" at 1, "b" has to go first.
  for (auto it = group.rbegin(); it != group.rend(); ++it) Revert(*it);
  AfterUndoRedo();
}

void LMultilineEditElement::Redo() {
  if (groupsDone >= undoGroups.size()) return;
  restoreCaret = caret;
  layoutSuppressed = true;
  // Recorded order, the opposite of Undo. Each removal stores its text again as it runs.
  for (LEditUndoAction& action : undoGroups[groupsDone++]) Apply(action);
  AfterUndoRedo();
}

// Replaces the whole text without going through Push, so Undo has no step for it. The caret keeps
// its index where it can: 12 becomes 5 in a text of 5 units. Before a measurer exists only the
// text and positions are set, and Init lays them out.
void LMultilineEditElement::SetText(const std::u16string& value) {
  anchor = selectionEnd = caret;
  text = value;
  caret = std::min<int64_t>(caret, static_cast<int64_t>(text.size()));
  anchor = selectionEnd = caret;
  if (!measure) return;
  layout.MeasureTokens(text, *measure);
  LayoutText(true);
  caretRect = layout.CaretRect(text, *measure, caret);
  InvalidateSelf();
}

// Both ends are set before SetCaret so that it sees a selection and does not move the anchor to
// the old caret.
void LMultilineEditElement::SelectAll() {
  anchor = 0;
  selectionEnd = static_cast<int64_t>(text.size());
  SetCaret(static_cast<int64_t>(text.size()), true);
  anchor = 0;
}

void LMultilineEditElement::CopySelection() {
  if (!HasSelection()) return;
  const std::u16string selected = text.substr(static_cast<size_t>(SelectionStart()),
                                              static_cast<size_t>(SelectionEnd() - SelectionStart()));
  if (!PlatformOpenClipboard(0)) return;
  PlatformEmptyClipboard();
  // The size is in bytes and includes the terminating zero that this clipboard format requires.
  PlatformSetClipboardData(CF_UNICODETEXT, selected.c_str(), (selected.size() + 1) * sizeof(char16_t));
  PlatformCloseClipboard();
}

void LMultilineEditElement::CutSelection() {
  if (!HasSelection()) return;
  CopySelection();
  const int64_t start = SelectionStart(), length = SelectionEnd() - SelectionStart();
  DeleteRange(start, length);
}

// The text goes in through InsertText and so replaces a selection. If the clipboard gives no text,
// the selection is left alone.
void LMultilineEditElement::Paste() {
  LStringW clip;
  if (!ReadClipboard(&clip) || !clip.data) return;
  InsertText(caret, std::u16string(clip.data, clip.length));
}

// Gives the position before a line's break, not after it. For "ab" and a line feed starting at 4,
// the length is 3 but the end is 6, so End keeps the caret on its line. A line without a break
// ends at start plus length.
int64_t LMultilineEditElement::LineEnd(int32_t lineIndex) const {
  const LWrappedLine& line = layout.lines[lineIndex];
  int64_t end = line.start + line.length;
  if (!line.pieces.empty() && line.pieces.back().newline) end = line.pieces.back().start;
  return end;
}

// Splits the key into a 16-bit code and modifier flags and returns true if the key was used.
// Movement with or without Shift comes first, then plain editing keys, then Ctrl combinations.
// Anything left returns false.
bool LMultilineEditElement::OnKey(uint32_t key) {
  const uint32_t vk = key & 0xFFFF;
  const bool shift = (key & kKeyShift) != 0, ctrl = (key & kKeyCtrl) != 0, alt = (key & kKeyAlt) != 0;
  const uint32_t mods = key & (kKeyShift | kKeyCtrl | kKeyAlt);
  const int64_t length = static_cast<int64_t>(text.size());
  const int32_t line = layout.lines.empty() ? 0 : layout.LineOf(caret);
  const int32_t lastLine = static_cast<int32_t>(layout.lines.size()) - 1;
  // SetCaret resets rememberedX, so it is saved around the call. Moving from x 80 through a short
  // line that ends at 30 thus aims for 80 again on the next line.
  auto moveKeepingX = [&](int64_t position, bool extend) {
    const float x = rememberedX;
    SetCaret(position, extend);
    rememberedX = x;
  };
  // A caret at a token's start goes on to the token before. In "ab cd", position 4 gives 3, and 3
  // gives 2, because the blank is a token of its own.
  auto tokenStart = [&]() -> int64_t {
    int32_t t = layout.TokenAt(caret);
    if (t < 0) return 0;
    if (layout.tokens[t].start == caret) --t;
    return t < 0 ? 0 : layout.tokens[t].start;
  };
  // In "ab cd", position 0 gives 2 and 2 gives 3. At the end of the text it gives the length, so a
  // deletion from there has a count of 0 and does nothing.
  auto tokenEnd = [&]() -> int64_t {
    const int32_t t = layout.TokenAt(caret);
    if (t < 0 || caret >= length) return length;
    return layout.tokens[t].start + layout.tokens[t].length;
  };
  auto deleteSelection = [&]() {
    if (!HasSelection()) return false;
    DeleteRange(SelectionStart(), SelectionEnd() - SelectionStart());
    return true;
  };
  if (mods == 0 || mods == kKeyShift) {
    switch (vk) {
      case 35:  // End
        SetCaret(layout.lines.empty() ? 0 : LineEnd(line), shift);
        return true;
      case 36:  // Home
        SetCaret(layout.lines.empty() ? 0 : layout.lines[line].start, shift);
        return true;
      case 37:
        SetCaret(std::max<int64_t>(caret - 1, 0), shift);
        return true;
      case 39:
        // A surrogate pair is stepped over as one character of two units.
        SetCaret(std::min<int64_t>(caret + CharUnits(text, caret), length), shift);
        return true;
      case 38:
        // With no line above, the caret goes to the start of the text; the opposite key on the
        // last line goes to its end.
        if (line <= 0) SetCaret(0, shift);
        else moveKeepingX(layout.HitTestLine(text, *measure, line - 1, rememberedX), shift);
        return true;
      case 40:
        if (line >= lastLine) SetCaret(length, shift);
        else moveKeepingX(layout.HitTestLine(text, *measure, line + 1, rememberedX), shift);
        return true;
      default:
        break;
    }
  }
  if (mods == 0) {
    switch (vk) {
      case 8:
        if (!deleteSelection() && caret > 0) DeleteRange(caret - 1, 1);
        NotifyParent();
        return true;
      // Tab and line feed are inserted here because OnChar refuses codes below 32, which also
      // keeps them from being inserted twice.
      case 9:
        InsertText(caret, u"\t");
        NotifyParent();
        return true;
      case 13:
        InsertText(caret, u"\n");
        NotifyParent();
        return true;
      case 33:
      case 34: {
        if (layout.lines.empty()) return true;
        // Moves by pageStep pixels from the caret's top and hits the line found there at the
        // remembered x. This branch runs without modifiers, so a selection is dropped.
        const float y = caretRect.top + (vk == 33 ? -pageStep : pageStep);
        int32_t target = layout.LineAtY(y);
        if (y < layout.lines.front().box.top) target = 0;
        moveKeepingX(layout.HitTestLine(text, *measure, target, rememberedX), false);
        return true;
      }
      case 46:
        if (!deleteSelection() && caret < length) DeleteRange(caret, CharUnits(text, caret));
        NotifyParent();
        return true;
      default:
        return false;
    }
  }
  // Ctrl together with Alt is left out, since Windows reports AltGr that way and AltGr types
  // characters on many keyboards.
  if (ctrl && !alt) {
    switch (vk) {
      case 8:
        if (!deleteSelection()) {
          const int64_t start = tokenStart();
          DeleteRange(start, caret - start);
        }
        NotifyParent();
        return true;
      case 46:
        if (!deleteSelection()) DeleteRange(caret, tokenEnd() - caret);
        NotifyParent();
        return true;
      case 37:
        SetCaret(tokenStart(), shift);
        return true;
      case 39:
        SetCaret(tokenEnd(), shift);
        return true;
      default:
        break;
    }
    // With Shift held, only the word keys above apply; the letter shortcuts need Ctrl alone.
    if (shift) return false;
    switch (vk) {
      case 'A':
        SelectAll();
        return true;
      case 'C':
        CopySelection();
        NotifyParent();
        return true;
      case 'X':
        CutSelection();
        NotifyParent();
        return true;
      case 'V':
        Paste();
        NotifyParent();
        return true;
      case 'Z':
        Undo();
        NotifyParent();
        return true;
      case 'Y':
        Redo();
        NotifyParent();
        return true;
      default:
        return false;
    }
  }
  if (mods == kKeyAlt && vk == 8) {
    Undo();
    NotifyParent();
    return true;
  }
  return false;
}

bool LMultilineEditElement::OnChar(char16_t character) {
  // Ctrl+Backspace arrives as DEL; its deletion was done by the key.
  if (character < 32 || character == 0x7F) return false;
  InsertText(caret, std::u16string(1, character));
  NotifyParent();
  return true;
}

// A point at y 10 with scrollY -50 lies at 60 in the layout. With no lines the result is 0.
int64_t LMultilineEditElement::PositionFromPoint(float x, float y) {
  // Points arrive in the element's own space; the text lies scrolled.
  const float cx = x - static_cast<float>(scrollX), cy = y - static_cast<float>(scrollY);
  const int32_t line = layout.LineAtY(cy);
  return line < 0 ? 0 : layout.HitTestLine(text, *measure, line, cx);
}

// ---- requests and events

int32_t LMultilineEditElement::HandleRequest(LElementRequest& request) {
  // Answers a yes-or-no request by writing one byte if the caller gave a place for it. The request
  // counts as handled either way.
  auto flag = [&](bool value) {
    if (request.value) *reinterpret_cast<uint8_t*>(request.value) = value ? 1 : 0;
    return 1;
  };
  switch (request.code) {
    case kReqFocusLost:
      OnFocusLost();
      return 1;
    case kReqFocusGained:
      OnFocusGained();
      return 1;
    // The editing requests from here to Redo do the same work as the keys but do not notify the
    // parent.
    case 0x06000A41:
      CutSelection();
      return 1;
    case 0x06000A42:
      CopySelection();
      return 1;
    case 0x06000A43:
      Paste();
      return 1;
    case 0x06000A44:
      Undo();
      return 1;
    case 0x06000A45:
      Redo();
      return 1;
    case 0x0A000404:
      CopyShortText(hint, reinterpret_cast<const char16_t*>(request.value));
      // The hint shows only while the text is empty, so otherwise no repaint is needed.
      if (text.empty()) InvalidateSelf();
      return 1;
    case 0x0E000A47:
      // The value itself carries the number here; it is not a pointer as in the neighbouring
      // cases.
      pageStep = static_cast<float>(static_cast<int32_t>(request.value));
      return 1;
    case 0x10000A46:
      // The caller's buffer must be exactly the 16 bytes of the rectangle written below; otherwise
      // nothing is written and the status tells why.
      if (request.size != 16 || !request.value) {
        request.status = kRequestStatusWrongSize;
        return 0;
      }
      *reinterpret_cast<LFloatRect*>(request.value) = layout.bounds;
      return 1;
    case kReqCanTakeFocus:
    case kReqWantsEnter:
    case kReqWantsTab:
    case kReqWantsArrows:
      return flag(true);
    case 0x24000401: {
      auto* out = reinterpret_cast<LStringW*>(request.value);
      if (!out) return 0;
      out->AssignMid(text.c_str(), text.size(), 0, text.size());
      return 1;
    }
    case kReqSetLongText: {
      const auto* in = reinterpret_cast<const LStringW*>(request.value);
      // A missing string or one without data clears the text.
      SetText(in && in->data ? std::u16string(in->data, in->length) : std::u16string());
      return 1;
    }
    default:
      return LScrollView::HandleRequest(request);
  }
}

int32_t LMultilineEditElement::HandleEvent(LElementEvent& event) {
  int32_t x = 0, y = 0;
  switch (event.code) {
    case kEvLeftDown: {
      ReadEventPoint(event, &x, &y);
      // The high bit tells that Shift is down at this moment, which makes the click extend the
      // selection.
      const bool extend = (PlatformGetAsyncKeyState(0x10) & 0x8000) != 0;
      SetCaret(PositionFromPoint(static_cast<float>(x), static_cast<float>(y)), extend);
      // Capture lets the release reach this element even if the pointer is outside it by then. The
      // release case gives it back.
      LElement::SetCapture(handle);
      editPressed = true;
      return 1;
    }
    case kEvLeftUp:
      LElement::ReleaseCapture();
      if (editPressed) {
        SetFocus(handle, true);
        NotifyParent();
        editPressed = false;
      }
      return 1;
    // Selects the token under the point by placing the caret at its start and extending to its
    // end. In "two words", a point over index 5 selects 4 to 9. TokenAt returns -1 for an empty
    // text, and then the selection stays.
    case kEvLeftDouble: {
      ReadEventPoint(event, &x, &y);
      const int64_t position = PositionFromPoint(static_cast<float>(x), static_cast<float>(y));
      const int32_t t = layout.TokenAt(position);
      if (t >= 0) {
        SetCaret(layout.tokens[t].start, false);
        SetCaret(layout.tokens[t].start + layout.tokens[t].length, true);
      }
      NotifyParent();
      return 1;
    }
    case kEvPointerMove:
      // The press has put the caret at its own point, so the first extending call anchors the
      // selection there.
      if (editPressed) {
        ReadEventPoint(event, &x, &y);
        SetCaret(PositionFromPoint(static_cast<float>(x), static_cast<float>(y)), true);
      }
      return 1;
    case kEvPointerLeave:
      editPressed = false;
      return 1;
    case kEvKeyDown:
    case kEvKeyPress:
      return OnKey(static_cast<uint32_t>(event.value)) ? 1 : 0;
    case kEvChar:
      return OnChar(static_cast<char16_t>(event.value)) ? 1 : 0;
    default:
      return LScrollView::HandleEvent(event);
  }
}

// Draws back to front: background, selection, hint or text, caret, then the base view and the
// border outside the content clip. Layout boxes are relative to the element, so ox and oy add its
// place and the scroll offset.
void LMultilineEditElement::Paint(LDrawContext& context) {
  context.FillRectangle(enabled ? background : disabledBackground, rect.left, rect.top, Width(), Height());
  const LFloatRect content = ContentRect();
  context.SaveClip();
  context.SetClipRect(content);
  const float ox = rect.left + static_cast<float>(scrollX), oy = rect.top + static_cast<float>(scrollY);
  const int64_t selStart = SelectionStart(), selEnd = SelectionEnd();
  if (HasSelection() && measure) {
    for (const LWrappedLine& line : layout.lines) {
      const int64_t lineEnd = line.start + line.length;
      if (selEnd <= line.start || selStart >= lineEnd) continue;
      const float left = selStart <= line.start ? line.box.left : layout.CharRect(text, *measure, selStart).left;
      const float right = selEnd >= lineEnd ? line.box.right : layout.CharRect(text, *measure, selEnd).left;
      context.FillRectangle(selectionColour, ox + left, oy + line.box.top, right - left, line.box.bottom - line.box.top);
    }
  }
  context.SetFontSpec(font);
  if (ShowsHint()) {
    LTextFormat hintFormat;
    hintFormat.wrap = 1;
    const float hx = rect.left + static_cast<float>(CharsToPixelsX(2.0f)), hy = rect.top + static_cast<float>(LinesToPixelsY(1.0f));
    context.DrawString(hint, LFloatRect{hx, hy, hx + Width(), hy + Height()}, hintFormat, LSolidBrush(kHintTextColour));
  }
  const float visibleTop = -static_cast<float>(scrollY), visibleBottom = visibleTop + Height();
  for (const LWrappedLine& line : layout.lines) {
    // Lines wholly above or below the view are skipped.
    if (line.box.bottom < visibleTop || line.box.top > visibleBottom) continue;
    for (const LWrappedPiece& piece : line.pieces) {
      if (piece.newline || piece.tab) continue;
      // A piece is drawn in one colour, so it turns white only if the selection covers all of it.
      const bool inside = piece.start >= selStart && piece.start + piece.length <= selEnd && HasSelection();
      context.DrawStringAt(text.data() + piece.start, piece.length, ox + piece.box.left, oy + piece.box.top,
                           LSolidBrush(inside ? 0xFFFFFF : textColour));
    }
  }
  // SetCaret also sets caretVisible without focus, so focus is tested as well.
  if (caretVisible && focused)
    context.FillRectangle(textColour, ox + caretRect.left, oy + caretRect.top, caretRect.right - caretRect.left,
                          caretRect.bottom - caretRect.top);
  context.RestoreClip();
  LScrollView::Paint(context);
  context.FrameRectangleWith(LSolidBrush(border), rect.left, rect.top, Width() - 1, Height() - 1);
}
