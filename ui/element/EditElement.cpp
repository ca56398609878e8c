/*
 * A single-line text editor that measures, scrolls, selects, edits and paints its own text. Key,
 * character and pointer events become calls that change the text or move the caret; an edit drops
 * the measured widths from the changed position on, then calls SetCaret where the caret moves,
 * which scrolls, places caretX and restarts the blink. Positions are indexes of UTF-16 units, and
 * firstVisible is the first one shown. PrefixWidth caches the width up to each index, and caret
 * placement, hit testing and painting all rest on it. Paint uses the stored caretX and
 * selectionRect, so these must be refreshed when layout changes.
 */
#include "ui/element/EditElement.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/text/Strings.h"
#include "platform/Clipboard.h"
#include "ui/control/ClipboardText.h"
#include "ui/element/Panel.h"

namespace {

// Modifier bits that arrive combined with the key code in the event value: Ctrl with key 0x43
// comes as 0x20043.
constexpr uint32_t kCtrl = 0x20000;
constexpr uint32_t kShift = 0x40000;

// An empty rectangle is left out; joining it by its coordinates would stretch the result to
// wherever it happens to lie.
LFloatRect Union(const LFloatRect& a, const LFloatRect& b) {
  if (IsEmptyRect(a)) return b;
  if (IsEmptyRect(b)) return a;
  return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
          std::max(a.bottom, b.bottom)};
}

bool SameRect(const LFloatRect& a, const LFloatRect& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }

}  // namespace

// Accepts one leading minus, digits and at most one point, so the unfinished forms "", "-" and "."
// pass as well. "1.2.3", "+1" and "1e5" are refused.
bool IsDecimalNumberText(const std::u16string& value) {
  size_t i = 0;
  if (i < value.size() && value[i] == u'-') ++i;
  int points = 0;
  for (; i < value.size(); ++i) {
    if (value[i] == u'.') {
      if (++points > 1) return false;
    } else if (value[i] < u'0' || value[i] > u'9') {
      return false;
    }
  }
  return true;
}

void LEditCaretTimer::Restart(uint32_t ms) {
  armed = true;
  intervalMs = ms;
  Start(reinterpret_cast<uint64_t>(this), ms);
}

void LEditCaretTimer::OnTimer(uint64_t) {
  if (!armed) return;
  // Cleared before the tick because CaretBlinkTick restarts the timer and arms it again; clearing
  // it afterwards would end the blinking after one step.
  armed = false;
  edit->CaretBlinkTick();
}

LEditElement::LEditElement(LPanel* parentPanel, int32_t elementId, const LFloatRect& r)
    : LTextElement(parentPanel, elementId, r) {
  format.trimming = 0;
  inset = static_cast<float>(CharsToPixelsX(2.0f));
}

// The timer calls back into this element, so it must not outlive it.
LEditElement::~LEditElement() { caretTimer.Stop(); }

void LEditElement::Init() {
  LTextElement::Init();
  inset = static_cast<float>(CharsToPixelsX(2.0f));
  // The measures go before caretX is computed, which then uses the fresh inset and font.
  ForgetFont();
  caretX = rect.left + XOfIndex(0);
}

void LEditElement::ForgetMeasures() {
  prefixWidths.clear();
  lastMeasured = 0;
}

void LEditElement::ForgetMeasuresFrom(uint32_t index) {
  // The text before the edit is unchanged, and so are the widths up to it.
  const size_t kept = std::min<size_t>(index + 1, prefixWidths.size());
  // Cutting first and growing afterwards replaces each width behind the edit with -1, the mark for
  // not measured. An edit at index 2 keeps entries 0 to 2. Call this after the text has changed,
  // because the new size is taken from it.
  prefixWidths.resize(kept);
  prefixWidths.resize(DisplayText().size() + 1, -1.0f);
  lastMeasured = std::min(lastMeasured, index);
}

// The measurer is built from the font and the text mode, so a change of either must discard it
// together with the widths.
void LEditElement::ForgetFont() {
  ForgetMeasures();
  measurer.reset();
}

float LEditElement::MeasureRun(const char16_t* run, size_t count) {
  if (!count) return 0;
  if (!measurer) measurer = std::make_unique<LTextMeasurer>(font, true, paintedClearType, paintedGdiText);
  float width = 0, height = 0;
  if (paintedGdiText || !measurer->graphics || !measurer->font) {
    // The run points into a longer text and has no terminator of its own, which this way of
    // measuring needs.
    const std::u16string copy(run, count);
    measurer->Measure(copy.c_str(), INT64_MAX, &width, &height);
    return width;
  }
  // One layout of the run; the spaces at its end count, so a caret after a
  // space stands after it.
  LTextFormat single;
  single.wrap = 0;
  LGpStringFormat stringFormat = ApplyTextFormatTypographic(single);
  stringFormat.flags |= kGpStringMeasureTrailingSpaces;
  const LGpRectF box = measurer->graphics->MeasureString(run, static_cast<int32_t>(count), *measurer->font,
                                                         {0, 0, 32767, 32767}, stringFormat);
  return box.width;
}

// Width of the text before index, measured on demand. If the width at 5 is known and 8 is asked
// for, only the three characters between are measured and added. Index 0 is always 0, and an index
// past the end counts as the end.
float LEditElement::PrefixWidth(uint32_t index) {
  const std::u16string& shown = DisplayText();
  index = std::min<uint32_t>(index, static_cast<uint32_t>(shown.size()));
  if (index == 0) return 0;
  if (prefixWidths.size() != shown.size() + 1) prefixWidths.assign(shown.size() + 1, -1.0f);
  float& slot = prefixWidths[index];
  if (slot < 0) {
    // From the nearest width known before it: only the run between is
    // measured.
    uint32_t from = index - 1;
    while (from > 0 && prefixWidths[from] < 0) --from;
    const float base = from ? prefixWidths[from] : 0.0f;
    prefixWidths[index] = base + MeasureRun(shown.data() + from, index - from);
    lastMeasured = std::max(lastMeasured, index);
  }
  return prefixWidths[index];
}

// Distance from the element's left edge to the first visible character. Only centred text moves
// it, and never to less than the inset: in a width of 200 with an inset of 8, a rest of 80 starts
// at 60 and a rest of 190 at 8.
float LEditElement::TextOrigin() {
  if (format.horizontal != 1) return inset;
  const float rest = PrefixWidth(static_cast<uint32_t>(DisplayText().size())) - PrefixWidth(firstVisible);
  return std::max(inset, (Width() - rest) / 2);
}

// Counted from the element's left edge, so callers add rect.left. Characters scrolled out on the
// left get positions before the text origin.
float LEditElement::XOfIndex(uint32_t index) { return TextOrigin() + PrefixWidth(index) - PrefixWidth(firstVisible); }

// Finds the character boundary nearest to x, which is in the same coordinates as rect. It guesses
// from the average character width and then walks towards x for as long as the distance shrinks.
uint32_t LEditElement::IndexAtX(float x) {
  const float d = x - rect.left;
  if (d < 0 && firstVisible == 0) return 0;
  const uint32_t length = static_cast<uint32_t>(DisplayText().size());
  // The average width of a character, from the widest run measured so far
  // (the whole text only when nothing is measured yet).
  const uint32_t sample = lastMeasured ? lastMeasured : length;
  const float average = sample ? PrefixWidth(sample) / static_cast<float>(sample)
                               : static_cast<float>(CharsToPixelsX(1.0f));
  int64_t estimate = firstVisible;
  if (average > 0) estimate += static_cast<int64_t>(d / average);
  uint32_t i = static_cast<uint32_t>(std::clamp<int64_t>(estimate, 0, length));
  // The guess ignores the inset and uneven widths, and the walk corrects that. With characters of
  // 10, an inset of 8, firstVisible 3 and d = 52 the guess is 8, which stands at 58; 7 stands at
  // 48 and is nearer, 6 is not, so the result is 7.
  const float err = XOfIndex(i) - d;
  float best = std::fabs(err);
  if (err >= 0) {
    while (i > 0) {
      const float e = std::fabs(XOfIndex(i - 1) - d);
      if (e >= best) break;
      best = e;
      --i;
    }
  } else {
    while (i < length) {
      const float e = std::fabs(XOfIndex(i + 1) - d);
      if (e >= best) break;
      best = e;
      ++i;
    }
  }
  return i;
}

uint32_t LEditElement::VisibleCount() {
  const uint32_t length = static_cast<uint32_t>(DisplayText().size());
  const uint32_t first = std::min(firstVisible, length);
  const float room = std::max(0.0f, Width() - 2 * inset);
  const float base = PrefixWidth(first);
  // Widths grow with the count, so the fitting count is found by halving.
  uint32_t low = 0, high = length - first;
  while (low < high) {
    // The middle is rounded up so that low = mid always advances; rounded down, a range of two
    // candidates would repeat for ever.
    const uint32_t mid = low + (high - low + 1) / 2;
    if (PrefixWidth(first + mid) - base <= room) {
      low = mid;
    } else {
      high = mid - 1;
    }
  }
  return low;
}

// The area from index to the end of the text. Edits take it before and after the change and
// repaint both, since the result depends on the current text and firstVisible.
LFloatRect LEditElement::RangeRect(uint32_t index) {
  const float a = XOfIndex(index), t = XOfIndex(Length());
  switch (format.horizontal) {
    case 1: {
      const float left = (rect.left + rect.right) / 2 - (t + 1) / 2 + a;
      return {left, rect.top, left + t, rect.bottom};
    }
    case 2:
      return {rect.right - t, rect.top, rect.right - a, rect.bottom};
    default:
      return {rect.left + a, rect.top, rect.left + t, rect.bottom};
  }
}

void LEditElement::InvalidateTextBand() {
  InvalidateInParent({rect.left + inset, rect.top, rect.right - inset, rect.bottom});
}

// Repaints the one-pixel column at the present caret position. A move therefore needs it twice:
// before caretX changes, to erase the old caret, and after, to show the new one.
void LEditElement::InvalidateCaret() {
  const float x = composition.empty() ? caretX : compositionEndX;
  InvalidateInParent({x, rect.top, x + 1, rect.bottom});
}

void LEditElement::StartCaretBlink() { caretTimer.Restart(kCaretBlinkMs); }

void LEditElement::CaretBlinkTick() {
  caretShown = !caretShown;
  caretTimer.Restart(kCaretBlinkMs);
  InvalidateCaret();
}

// Recomputes selectionRect, which Paint fills and clips to, and repaints only what differs from
// the previous one.
void LEditElement::InvalidateSelectionChange() {
  const float origin = TextOrigin();
  LFloatRect next;
  next.left = std::max(rect.left + origin, rect.left + XOfIndex(SelectionStart()));
  next.right = std::min(rect.left + XOfIndex(SelectionEnd()), rect.right - origin);
  next.top = rect.top + 0.15f * Height();
  next.bottom = rect.bottom - 0.15f * Height();
  if (!HasSelection()) next = {};
  const LFloatRect old = selectionRect;
  selectionRect = next;
  const bool oldEmpty = IsEmptyRect(old), newEmpty = IsEmptyRect(next);
  if ((oldEmpty && newEmpty) || SameRect(old, next)) return;
  if (oldEmpty || newEmpty) {
    InvalidateInParent(oldEmpty ? next : old);
    return;
  }
  const bool overlap = old.left < next.right && next.left < old.right;
  if (!overlap) {
    InvalidateInParent(old);
    InvalidateInParent(next);
    return;
  }
  // With one edge fixed, only the strip the other edge crossed is repainted: from 10 to 50 growing
  // to 10 to 70 repaints 50 to 70.
  if (old.left != next.left)
    InvalidateInParent({std::min(old.left, next.left), rect.top, std::max(old.left, next.left), rect.bottom});
  if (old.right != next.right)
    InvalidateInParent({std::min(old.right, next.right), rect.top, std::max(old.right, next.right), rect.bottom});
}

// The one place that moves the caret. It updates the selection, scrolls the caret into view,
// recomputes caretX and, if asked, shows the caret and restarts its blink. Indexes past the end
// are clamped.
void LEditElement::SetCaret(uint32_t index, bool extend, bool showCaret) {
  const uint32_t length = Length();
  bool selectionChanged = false;
  if (extend) {
    // A new selection starts where the caret stands now, so this must happen before caret is
    // overwritten; an existing selection keeps its anchor.
    if (!HasSelection()) anchor = caret;
    selectionEnd = std::min(index, length);
    selectionChanged = true;
  } else if (HasSelection()) {
    anchor = selectionEnd = 0;
    selectionChanged = true;
  }
  if (caretShown) InvalidateCaret();
  caret = std::min(index, length);
  // Close to the left edge the view steps back by up to four characters, so some text before the
  // caret stays visible: firstVisible 10 with the caret at 11 becomes 6. A caret further left, at
  // 3, becomes the first visible character itself.
  if (caret < firstVisible + 2) {
    uint32_t first = firstVisible - std::min(firstVisible, 4u);
    first = std::min(caret, first);
    if (first != firstVisible) {
      firstVisible = first;
      InvalidateTextBand();
    }
  }
  caretX = rect.left + XOfIndex(caret);
  // Past the right edge the view advances by about the overrun and one character more: 30 too far
  // with characters of 10 moves firstVisible by 4. It never passes the caret, and an element
  // without a size does not scroll.
  if (Width() > 0 && Height() > 0 && caretX > rect.right - inset) {
    uint32_t first = std::min(IndexAtX(caretX - (rect.right - inset) + rect.left + inset), length);
    if (first < length) ++first;
    firstVisible = std::min(first, caret);
    caretX = rect.left + XOfIndex(caret);
    InvalidateTextBand();
  }
  if (showCaret) {
    caretShown = true;
    InvalidateCaret();
    StartCaretBlink();
  }
  // Comes last, because the selection rectangle depends on the final firstVisible.
  if (selectionChanged) InvalidateSelectionChange();
}

// Sets the text without notifying the parent and leaves the caret where it is unless the new text
// is too short for it. An equal text changes nothing and returns false.
bool LEditElement::SetText(const std::u16string& value) {
  if (value == text) return false;
  LFloatRect area = RangeRect(0);
  // The cue was on screen, not text, so the area it was drawn in has to be repainted.
  if (text.empty() && !cueText.empty()) area = {rect.left + TextOrigin(), rect.top, rect.right, rect.bottom};
  text = value;
  ForgetMeasures();
  const uint32_t length = Length();
  anchor = std::min(anchor, length);
  selectionEnd = std::min(selectionEnd, length);
  // Decided before firstVisible is cut to the new length, after which its overrun could no longer
  // be seen.
  const bool clamp = caret > length || firstVisible > length;
  firstVisible = std::min(firstVisible, length);
  if (clamp) SetCaret(std::min(caret, length), false, true);
  InvalidateInParent(Union(area, RangeRect(0)));
  return true;
}

// Unlike SetText, starts over: no selection, scrolled back to the start, then the caret goes to
// the end, from where SetCaret scrolls as needed. The blink is not restarted.
void LEditElement::ReplaceText(const std::u16string& value) {
  const LFloatRect old = RangeRect(0);
  text = value;
  ForgetMeasures();
  firstVisible = anchor = selectionEnd = 0;
  SetCaret(Length(), false, false);
  InvalidateInParent(Union(old, RangeRect(0)));
}

// Returns true when there was a selection to remove, which lets the delete commands stop there. It
// notifies on its own, so typing over a selection tells the parent once for the removal and once
// for the new character.
bool LEditElement::DeleteSelection() {
  if (!HasSelection()) return false;
  const uint32_t start = SelectionStart(), end = SelectionEnd();
  const LFloatRect old = RangeRect(start);
  text.erase(start, end - start);
  ForgetMeasuresFrom(start);
  // With the selection already cleared here, SetCaret sees no change in it; that is why
  // InvalidateSelectionChange is called explicitly at the end.
  anchor = selectionEnd = 0;
  firstVisible = std::min(firstVisible, Length());
  SetCaret(start, false, true);
  NotifyParent();
  InvalidateInParent(text.empty() ? LFloatRect{rect.left, rect.top, rect.right, rect.bottom}
                                  : Union(old, RangeRect(start)));
  InvalidateSelectionChange();
  return true;
}

void LEditElement::Backspace() {
  if (DeleteSelection()) return;
  if (caret > 0) {
    const LFloatRect old = RangeRect(caret - 1);
    // A surrogate pair goes as one character.
    const uint32_t count = caret >= 2 && IsHighSurrogate(text[caret - 2]) && !IsHighSurrogate(text[caret - 1]) &&
                                   text[caret - 1] >= 0xDC00 && text[caret - 1] <= 0xDFFF
                               ? 2
                               : 1;
    text.erase(caret - count, count);
    ForgetMeasuresFrom(caret - count);
    firstVisible = std::min(firstVisible, Length());
    SetCaret(caret - count, false, true);
    // By now caret is the new position, so this covers the text as it stands after the removal.
    InvalidateInParent(Union(old, RangeRect(caret)));
  }
  NotifyParent();
}

void LEditElement::DeleteForward() {
  if (DeleteSelection()) return;
  if (caret < Length()) {
    const LFloatRect old = RangeRect(caret);
    // A pair in front of the caret goes as a whole; half of it left behind would not be a valid
    // character.
    const uint32_t count = IsHighSurrogate(text[caret]) && caret + 1 < Length() ? 2 : 1;
    text.erase(caret, count);
    ForgetMeasuresFrom(caret);
    if (firstVisible > Length()) {
      firstVisible = Length();
      SetCaret(caret, false, true);
    }
    InvalidateInParent(old);
  }
  NotifyParent();
}

void LEditElement::DeleteWordBack() {
  if (DeleteSelection()) return;
  if (caret == 0) return;
  // The space before the word goes with it: "one two" with the caret at the end becomes "one".
  // Directly behind a space, only that space is removed.
  const size_t space = text.rfind(u' ', caret - 1);
  const uint32_t from = space == std::u16string::npos ? 0 : static_cast<uint32_t>(space);
  const LFloatRect old = RangeRect(from);
  text.erase(from, caret - from);
  ForgetMeasuresFrom(from);
  firstVisible = std::min(firstVisible, from);
  SetCaret(from, false, true);
  InvalidateInParent(old);
  NotifyParent();
}

// Removes the rest of the word and the blanks behind it: from the start of "one two" that leaves
// "two". With the caret on a blank only the blanks go. The caret keeps its index.
void LEditElement::DeleteWordForward() {
  if (DeleteSelection()) return;
  uint32_t end = caret;
  const uint32_t length = Length();
  while (end < length && text[end] > 32) ++end;
  while (end < length && text[end] <= 32) ++end;
  if (end == caret) return;
  const LFloatRect old = RangeRect(caret);
  text.erase(caret, end - caret);
  ForgetMeasuresFrom(caret);
  InvalidateInParent(old);
  NotifyParent();
}

std::u16string LEditElement::FilterPasted(const std::u16string& pasted) const {
  std::u16string kept;
  kept.reserve(std::min(pasted.size(), kPasteLimit));
  for (char16_t unit : pasted) {
    if (kept.size() >= kPasteLimit) break;
    // Control characters are dropped, not replaced, so two pasted lines are joined without a space
    // between them. The limit counts what is kept, not what was read.
    if (unit < 32) continue;
    if (digitsOnly && (unit < u'0' || unit > u'9')) continue;
    kept.push_back(unit);
  }
  // Never end on half of a surrogate pair.
  if (kept.size() >= kPasteLimit && IsHighSurrogate(kept.back())) kept.pop_back();
  return kept;
}

bool LEditElement::ReadClipboardText(std::u16string* out) {
  LStringW clip;
  if (!ReadClipboard(&clip) || !clip.data) return false;
  out->assign(clip.data, clip.length);
  return true;
}

void LEditElement::InsertAtCaret(const std::u16string& inserted) {
  if (inserted.empty()) return;
  const bool wasEmpty = text.empty();
  const LFloatRect old = wasEmpty ? LFloatRect{rect.left, rect.top, rect.right, rect.bottom} : RangeRect(caret);
  text.insert(caret, inserted);
  // The caret still marks the insertion point here and for the repaint below; it moves behind the
  // new text only at the end.
  ForgetMeasuresFrom(caret);
  InvalidateInParent(Union(old, RangeRect(caret)));
  SetCaret(caret + static_cast<uint32_t>(inserted.size()), false, true);
}

void LEditElement::Paste() {
  DeleteSelection();
  std::u16string pasted;
  if (!ReadClipboardText(&pasted)) return;
  const std::u16string kept = FilterPasted(pasted);
  if (kept.empty()) return;
  InsertAtCaret(kept);
  NotifyParent();
}

// Skips the spaces before the caret, then the word: in "one two " it goes from 8 to 4.
void LEditElement::WordLeft(bool extend) {
  if (caret == 0) return;
  uint32_t p = caret;
  while (p > 0 && text[p - 1] == u' ') --p;
  while (p > 0 && text[p - 1] != u' ') --p;
  SetCaret(p, extend, true);
}

void LEditElement::WordRight(bool extend) {
  const uint32_t length = Length();
  if (caret >= length) return;
  uint32_t p = caret;
  while (p < length && text[p] == u' ') ++p;
  while (p < length && text[p] != u' ') ++p;
  // Steps over one space after the word, so from 0 in "one two" the caret lands on 4, the start of
  // the next word.
  SetCaret(p < length ? p + 1 : length, extend, true);
}

void LEditElement::SelectWord() {
  uint32_t start = caret;
  while (start > 0 && text[start - 1] != u' ') --start;
  const size_t space = text.find(u' ', caret);
  const uint32_t end = space == std::u16string::npos ? Length() : static_cast<uint32_t>(space);
  // The first call drops any selection and puts the caret at the word's start; the second extends
  // from there, since SetCaret anchors a new selection at the caret. SelectAll works the same way.
  SetCaret(start, false, true);
  SetCaret(end, true, true);
}

void LEditElement::SelectAll() {
  SetCaret(0, false, true);
  SetCaret(Length(), true, true);
}

void LEditElement::CopySelection() {
  std::u16string selected = text.substr(SelectionStart(), SelectionEnd() - SelectionStart());
  if (!PlatformOpenClipboard(0)) return;
  PlatformEmptyClipboard();
  // The size is in bytes and includes the terminating zero the format requires: three characters
  // make 8.
  PlatformSetClipboardData(CF_UNICODETEXT, selected.c_str(), (selected.size() + 1) * sizeof(char16_t));
  PlatformCloseClipboard();
}

void LEditElement::Paint(LDrawContext& context) {
  if (IsEmptyRect(rect)) return;
  // Text has other widths in the other drawing mode, so widths measured for one would put caret
  // and selection beside the glyphs.
  if (context.gdiTextMode != paintedGdiText) {
    paintedGdiText = context.gdiTextMode;
    ForgetFont();
  }
  context.FillRectangle(enabled ? background : disabledBackground, rect.left, rect.top, Width(), Height());
  context.DrawRectangleWith(rect.left, rect.top, Width() - 1, Height() - 1, LSolidBrush(enabled ? border : disabledBorder),
                            1.0f);
  const float origin = TextOrigin();
  const LFloatRect textRect{rect.left + origin, rect.top, rect.right - inset, rect.bottom};
  LTextFormat single = format;
  // TextOrigin already contains the centring, so the visible part is drawn left-aligned from
  // there; aligning it again would move it away from the caret.
  single.horizontal = 0;
  single.wrap = 0;
  single.trimming = 0;
  single.clip = true;
  context.SetFontSpec(font);
  const std::u16string& shown = DisplayText();
  if (shown.empty() && !cueText.empty()) {
    context.DrawString(cueText.c_str(), {rect.left + inset, rect.top, rect.right - inset, rect.bottom}, format,
                       LSolidBrush(cueColour));
  }
  const bool selected = HasSelection() && enabled && !IsEmptyRect(selectionRect);
  if (selected) {
    context.FillRectangle(selectionColour, selectionRect.left, selectionRect.top,
                          selectionRect.right - selectionRect.left, selectionRect.bottom - selectionRect.top);
  }
  const uint32_t first = std::min<uint32_t>(firstVisible, static_cast<uint32_t>(shown.size()));
  const std::u16string visiblePart = shown.substr(first, VisibleCount());
  if (!visiblePart.empty()) {
    context.DrawString(visiblePart.c_str(), textRect, single, LSolidBrush(CurrentTextColour()));
    // The same text is drawn again at the same place in white, clipped to the selection, so the
    // glyphs line up even where an edge cuts through one.
    if (selected) {
      context.SaveClip();
      context.SetClipRect(selectionRect);
      context.DrawString(visiblePart.c_str(), textRect, single, LSolidBrush(0xFFFFFF));
      context.RestoreClip();
    }
  }
  const float inner = 0.15f * Height();
  // Text being composed is not part of the text yet: it is painted over it from the caret onwards,
  // underlined, and the caret moves to its end.
  if (!composition.empty()) {
    context.FillRectangle(0x808080, caretX, rect.top, compositionEndX - caretX, Height());
    context.DrawString(composition.c_str(), {caretX, rect.top, compositionEndX + 1, rect.bottom}, single,
                       LSolidBrush(CurrentTextColour()));
    context.DrawLineColour(CurrentTextColour(), caretX, rect.bottom - inner, compositionEndX, rect.bottom - inner,
                           1.0f);
  }
  if (caretShown) {
    const float x = composition.empty() ? caretX : compositionEndX;
    context.DrawLineColour(CurrentTextColour(), x, rect.top + inner, x, rect.bottom - inner, 1.0f);
  }
}

int32_t LEditElement::HandleRequest(LElementRequest& request) {
  auto writeFlag = [&](bool flag) {
    if (request.value) *reinterpret_cast<uint8_t*>(request.value) = flag ? 1 : 0;
    return 1;
  };
  switch (request.code) {
    case kReqResetCursor:
      SetBeamCursor(this);
      return 1;
    case kReqFocusLost:
      if (!composition.empty()) {
        composition.clear();
        InvalidateSelf();
      }
      caretTimer.Stop();
      if (caretShown) {
        caretShown = false;
        InvalidateCaret();
      }
      // While the button is down the selection is being made with the pointer and must survive the
      // focus change.
      if (!pressed) {
        anchor = selectionEnd = 0;
        InvalidateSelectionChange();
      }
      return LTextElement::HandleRequest(request);
    case kReqFocusGained:
      StartCaretBlink();
      caretShown = true;
      InvalidateCaret();
      // Focus gained other than by a press selects everything; after a press this would undo the
      // caret or selection the pointer has just set.
      if (!pressed) SelectAll();
      return LTextElement::HandleRequest(request);
    case 0x06000BD2:
      SelectAll();
      return 1;
    case kReqGetDescription:
      if (request.value) CopyShortText(reinterpret_cast<char16_t*>(request.value), text.c_str());
      return 1;
    case kReqSetCaption:
      if (!request.value) return 6;
      SetText(reinterpret_cast<const char16_t*>(request.value));
      return 1;
    case 0x0A000404: {
      char16_t copy[260];
      CopyShortText(copy, reinterpret_cast<const char16_t*>(request.value));
      if (cueText != copy) {
        cueText = copy;
        if (text.empty()) InvalidateSelf();
      }
      return 1;
    }
    case 0x0C000BD1:
      if (request.value) *reinterpret_cast<int32_t*>(request.value) = static_cast<int32_t>(Length());
      return 1;
    case kReqGetCaretRect: {
      if (request.size != 16) {
        request.status = kRequestStatusWrongSize;
        return 1;
      }
      if (!request.value) return 5;
      auto* out = reinterpret_cast<LFloatRect*>(request.value);
      *out = {caretX, rect.top, caretX + 1, rect.bottom};
      return 1;
    }
    case kReqSetRect: {
      const int32_t result = LTextElement::HandleRequest(request);
      if (result == 1) {
        // Needs the new rectangle, which the base class has stored by now.
        caretX = rect.left + XOfIndex(caret);
        InvalidateSelectionChange();
      }
      return result;
    }
    case kReqSetFont: {
      const int32_t result = LTextElement::HandleRequest(request);
      ForgetFont();
      return result;
    }
    case kReqFocusedQuery:
    case kReqWantsArrows:
      return writeFlag(true);
    case kReqSetEnabled:
      // Disabling is treated like losing the focus, so the caret stops and any composition is
      // dropped.
      if ((request.value & 0xFF) == 0) RequestAction(kReqFocusLost);
      return LTextElement::HandleRequest(request);
    case 0x1A000BD3:
      readOnly = (request.value & 0xFF) != 0;
      return 1;
    case 0x1A000BD4:
      digitsOnly = (request.value & 0xFF) != 0;
      return 1;
    case 0x24000401:
      if (request.value) reinterpret_cast<LStringW*>(request.value)->Assign(text.c_str());
      return 1;
    case kReqSetLongText: {
      const auto* source = reinterpret_cast<const LStringW*>(request.value);
      // Takes the length from the string and moves the caret to the end, whereas kReqSetCaption
      // keeps the caret; a null source empties the text.
      ReplaceText(source && source->data ? std::u16string(source->data, source->length) : std::u16string());
      return 1;
    }
    default:
      return LTextElement::HandleRequest(request);
  }
}

int32_t LEditElement::HandleEvent(LElementEvent& event) {
  int32_t x = 0, y = 0;
  switch (event.code) {
    case kEvLeftDown:
      if (!enabled) return 1;
      ReadEventPoint(event, &x, &y);
      pressed = true;
      // Event points count from the element's left edge, while IndexAtX expects the coordinates of
      // rect, hence the added rect.left.
      SetCaret(IndexAtX(static_cast<float>(x) + rect.left), false, true);
      // With the capture the moves keep coming when a drag leaves the element, so the selection
      // can go on growing.
      SetCapture(handle);
      return 1;
    case kEvPointerMove:
      if (!pressed || !enabled) return 1;
      ReadEventPoint(event, &x, &y);
      SetFocus(handle, true);
      SetCaret(IndexAtX(static_cast<float>(x) + rect.left), true, true);
      return 1;
    case kEvLeftUp:
      if (!enabled) {
        NotifyParent();
        return 1;
      }
      if (pressed) {
        ReadEventPoint(event, &x, &y);
        lastClickX = static_cast<float>(x) + rect.left;
        // The focus is set while pressed is still true, which keeps kReqFocusGained from selecting
        // the whole text. Clearing pressed first would turn each click into a select-all.
        SetFocus(handle, true);
        pressed = false;
        ReleaseCapture();
      }
      return 1;
    case kEvLeftDouble:
      // Uses the caret and not the event's point, so it relies on the earlier press having put the
      // caret into the word.
      if (enabled) SelectWord();
      return 1;
    case 0x9419: {
      const float end = compositionEndX;
      composition.clear();
      // compositionEndX may lie left of the caret from an earlier composition, so the wider end is
      // taken to keep the area valid.
      InvalidateInParent({caretX, rect.top, std::max(end, caretX) + 1, rect.bottom});
      return 1;
    }
    case kEvKeyDown:
    case kEvKeyPress:
      return OnKey(event);
    case kEvChar:
      return OnChar(event);
    case 0x981A:
      return OnCompositionChar(event);
    default:
      return LTextElement::HandleEvent(event);
  }
}

int32_t LEditElement::OnKey(LElementEvent& event) {
  uint32_t key = static_cast<uint32_t>(event.value);
  if ((event.code & kEventFormMask) != kEventFormKey) {
    event.status = kRequestStatusWrongKind;
    // No case below matches 0, so an event of the wrong form goes to the base class.
    key = 0;
  }
  const uint32_t length = Length();
  switch (key) {
    case 0x23:
      SetCaret(length, false, true);
      return 1;
    case 0x24:
      SetCaret(0, false, true);
      return 1;
    case 0x25:
      // With a selection the key only collapses it to its start; the caret does not move a further
      // character.
      if (HasSelection()) {
        SetCaret(SelectionStart(), false, true);
      } else if (caret > 0) {
        SetCaret(caret - 1, false, true);
      }
      return 1;
    case 0x27:
      SetCaret(std::min(caret + 1, length), false, true);
      return 1;
    case 0x2E:
      // Read-only blocks the changing keys but still counts them as handled; moving, selecting and
      // copying go on working.
      if (!readOnly) DeleteForward();
      return 1;
    case kCtrl | 0x08:
      if (!readOnly) DeleteWordBack();
      return 1;
    case kCtrl | 0x25:
      WordLeft(false);
      return 1;
    case kCtrl | 0x27:
      WordRight(false);
      return 1;
    case kCtrl | 0x2E:
      if (!readOnly) DeleteWordForward();
      return 1;
    case kCtrl | 0x41:
      SelectAll();
      return 1;
    case kCtrl | 0x43:
      CopySelection();
      return 1;
    case kCtrl | 0x56:
      if (!readOnly) Paste();
      return 1;
    case kShift | 0x23:
      SetCaret(length, true, true);
      return 1;
    case kShift | 0x24:
      SetCaret(0, true, true);
      return 1;
    case kShift | 0x25:
      if (caret > 0) SetCaret(caret - 1, true, true);
      return 1;
    case kShift | 0x27:
      if (caret < length) SetCaret(caret + 1, true, true);
      return 1;
    case kCtrl | kShift | 0x25:
      WordLeft(true);
      return 1;
    case kCtrl | kShift | 0x27:
      WordRight(true);
      return 1;
    default:
      return LTextElement::HandleEvent(event);
  }
}

int32_t LEditElement::OnChar(LElementEvent& event) {
  uint32_t value = static_cast<uint32_t>(event.value);
  if ((event.code & kEventFormMask) != kEventFormKey) {
    event.status = kRequestStatusWrongKind;
    value = 0;
  }
  if (value == 8) {
    if (!readOnly) Backspace();
    return 1;
  }
  // Tab, Enter and Shift with Tab are reported as not handled, which leaves them to the caller.
  if (value == 9 || value == 13 || value == 0x40009) return 0;
  // Values above 0xFFFF carry modifier bits and do not fit one text unit. These and control
  // characters are swallowed without a change.
  if (value < 32 || value > 0xFFFF || readOnly) return 1;
  if (digitsOnly && (value < u'0' || value > u'9')) return 1;
  DeleteSelection();
  InsertAtCaret(std::u16string(1, static_cast<char16_t>(value)));
  NotifyParent();
  return 1;
}

int32_t LEditElement::OnCompositionChar(LElementEvent& event) {
  const float oldEnd = compositionEndX;
  // Adds one unit to the composition only; text and caretX stay as they are, and just the
  // composition's end moves.
  composition.push_back(static_cast<char16_t>(event.value));
  const float width = composition.empty() ? 0 : MeasureRun(composition.data(), composition.size());
  caretShown = true;
  compositionEndX = caretX + width;
  StartCaretBlink();
  // Reaches to the further of the old and new ends, plus one pixel for the caret drawn there.
  InvalidateInParent({caretX, rect.top, std::max(oldEnd, compositionEndX) + 1, rect.bottom});
  return 1;
}
