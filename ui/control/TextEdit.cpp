/*
 * Keys, clicks and pasted data become changes to a caret, an anchor and the text held by the
 * layout. A negative anchor means no selection; otherwise the selection runs between anchor and
 * caret in either order. Edits replace a range in the layout and then go through AfterEdit, which
 * lays out again, swaps in fallback faces and notifies the owner, while moves change the caret and
 * only notify. Positions count UTF-16 units, and stored coordinates are relative to the editor's
 * rectangle. The typing state carries a character format from the place where it was captured to
 * the next inserted text.
 */
#include "ui/control/TextEdit.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/Clipboard.h"
#include "platform/Timer.h"
#include "platform/Window.h"
#include "platform/WindowInput.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/ScriptRuns.h"
#include "project/clips/RichText.h"
#include "ui/control/ClipboardTransfer.h"
#include "ui/draw/DrawContext.h"
#include "ui/draw/FontEditing.h"

namespace {

constexpr uint32_t kBlinkMs = 500;
constexpr const char16_t* kRtfFormatName = u"Rich Text Format";

// True for either half of a pair. Callers test two neighbouring units, and when both match they
// treat them as one character.
bool IsSurrogate(char16_t c) { return c >= 0xD800 && c < 0xE000; }

// The timer id is the editor's own address, which is why the timer has to be killed before the
// editor goes away.
void BlinkTick(PlatformTarget, uint32_t, uint64_t timerId, uint32_t) {
  reinterpret_cast<LTextEdit*>(timerId)->OnBlinkTimer();
}

// The fallback face for a face and the characters of a run, found once.
std::u16string FallbackFace(const std::u16string& face, int32_t size, const char16_t* run, int32_t length) {
  // One cache serves all editors, so a lock guards it. An empty answer is stored too and means
  // that the face needs no substitute or that none was found.
  static std::mutex lock;
  static std::map<std::u16string, std::u16string> cache;
  // The key is the face, a separator and the run's characters. The size is left out, so an answer
  // found at one size serves the others.
  std::u16string key = face + u'\x1f' + std::u16string(run, static_cast<size_t>(length));
  {
    std::lock_guard<std::mutex> hold(lock);
    auto found = cache.find(key);
    if (found != cache.end()) return found->second;
  }
  LLogFont log;
  // A negative height asks GDI for the em height rather than the cell height. A size of 24 gives
  // -12.
  log.height = -static_cast<int32_t>(std::lround(size * 0.5));
  log.weight = 400;
  log.pitchAndFamily = FF_SWISS;
  // A GDI face name has room for 32 units including its terminator, so at most 31 are copied.
  std::copy_n(face.begin(), std::min<size_t>(face.size(), 31), log.faceName);
  std::u16string answer;
  PlatformGdiObject font = PlatformCreateFontIndirect(log);
  PlatformDc dc = PlatformCreateDisplayDc();
  if (font && dc) {
    PlatformGdiObject old = PlatformSelectObject(dc, font);
    if (HasMissingGlyphs(dc, run, length)) {
      PlatformGdiObject fallback = FindFallbackFont(dc, run, length, font);
      LLogFont found;
      if (fallback && PlatformGetLogFont(fallback, &found)) answer = found.faceName;
      if (fallback) PlatformDeleteObject(fallback);
    }
    // The old font goes back first, because a GDI font must not be deleted while it is selected
    // into a device context.
    PlatformSelectObject(dc, old);
  }
  if (dc) PlatformDeleteDc(dc);
  if (font) PlatformDeleteObject(font);
  std::lock_guard<std::mutex> hold(lock);
  // The lock was not held during the font search, so another thread may have stored the same key
  // meanwhile; emplace then keeps the earlier entry.
  cache.emplace(key, answer);
  return answer;
}

}  // namespace

LTextEdit::LTextEdit(LTextLayout* l) : layout(l) {}

// Without this, a later tick would turn the timer id back into a pointer to a destroyed editor.
LTextEdit::~LTextEdit() {
  if (ownerWindow) PlatformKillTimer(PlatformTargetOfWindow(ownerWindow), reinterpret_cast<uint64_t>(this));
}

// The old timer is killed while ownerWindow still names the old window, since the timer belongs to
// that window's target. A zero window leaves the editor with no timer and no notifications.
void LTextEdit::SetOwner(uint64_t window, int32_t changed, int32_t textChanged) {
  if (ownerWindow) PlatformKillTimer(PlatformTargetOfWindow(ownerWindow), reinterpret_cast<uint64_t>(this));
  ownerWindow = window;
  changedCode = changed;
  textChangedCode = textChanged;
  if (window) PlatformSetTimer(PlatformTargetOfWindow(window), reinterpret_cast<uint64_t>(this), kBlinkMs, &BlinkTick);
}

// Nothing is laid out here; the new size takes effect at the next edit or Paint.
void LTextEdit::SetRect(float l, float t, float r, float b) {
  left = l, top = t, right = r, bottom = b;
}

// A negative code switches that notification off, which is the default for both codes.
void LTextEdit::Notify(int32_t code) {
  if (ownerWindow && code >= 0) PlatformSendMessage(ownerWindow, kTextEditNotifyBase + static_cast<uint32_t>(code), 0, 0);
}

// Runs before the caret changes, because a new selection is anchored at the old caret position. An
// anchor already set stays, so repeated extending moves grow or shrink the same selection. Moving
// also drops a captured typing format while the caret is shown.
void LTextEdit::Extend(bool extend) {
  if (!extend) {
    anchor = -1;
  } else if (anchor < 0) {
    anchor = caret;
  }
  if (showCaret) typing.captured = false;
}

void LTextEdit::Moved() { Notify(changedCode); }

// Stores the column that MoveUp and MoveDown aim for. It is measured from the layout's left edge,
// so Paint adds left when it draws the caret.
void LTextEdit::UpdateCaretX() {
  int64_t segment = layout->FindSegment(caret);
  rememberedX = segment >= 0 ? layout->CaretPoint(caret, segment, after) : layout->CaretPointFallback(caret).x;
}

void LTextEdit::MoveLeft(bool extend) {
  Extend(extend);
  const char16_t* text = layout->Text();
  // Steps over both halves of a surrogate pair, so the caret does not land inside a character.
  // After two letters and one pair, the caret goes from 4 to 2.
  if (caret > 0) caret -= caret >= 2 && IsSurrogate(text[caret - 1]) && IsSurrogate(text[caret - 2]) ? 2 : 1;
  after = false;
  caretHidden = false;
  UpdateCaretX();
  Moved();
}

void LTextEdit::MoveRight(bool extend) {
  Extend(extend);
  const char16_t* text = layout->Text();
  auto length = static_cast<int64_t>(layout->Length());
  if (caret < length) caret += caret + 1 < length && IsSurrogate(text[caret]) && IsSurrogate(text[caret + 1]) ? 2 : 1;
  after = false;
  caretHidden = false;
  UpdateCaretX();
  Moved();
}

// At the start of the text this returns before Extend, so an existing selection stays as it is.
void LTextEdit::MoveWordLeft(bool extend) {
  if (caret <= 0) return;
  Extend(extend);
  const char16_t* text = layout->Text();
  const auto& segments = layout->segments;
  int64_t segment = layout->FindSegment(caret);
  // A caret already at the start of a segment would otherwise stay in place. With segments
  // starting at 0 and 4, a caret at 4 moves on to 0.
  if (segment >= 0 && segments[static_cast<size_t>(segment)].start == caret) --segment;
  // Segments split by a format change inside a word do not stop the move.
  while (segment > 0) {
    uint32_t start = segments[static_cast<size_t>(segment)].start;
    if (start == 0 || text[start - 1] == u' ' || text[start - 1] == u'\n') break;
    --segment;
  }
  caret = segment >= 0 ? segments[static_cast<size_t>(segment)].start : 0;
  after = false;
  caretHidden = false;
  UpdateCaretX();
  Moved();
}

// Walks forward over segment ends until one is the end of the text, follows a space or precedes a
// newline. In "one two", split after the space, a caret at 0 goes to 4. The length test comes
// before text[end] is read.
void LTextEdit::MoveWordRight(bool extend) {
  auto length = static_cast<int64_t>(layout->Length());
  if (caret >= length) return;
  Extend(extend);
  const char16_t* text = layout->Text();
  const auto& segments = layout->segments;
  int64_t segment = layout->FindSegment(caret);
  int64_t target = length;
  while (segment >= 0 && static_cast<size_t>(segment) < segments.size()) {
    uint32_t end = segments[static_cast<size_t>(segment)].end;
    target = end;
    if (end == 0 || end >= length || text[end - 1] == u' ' || text[end] == u'\n') break;
    ++segment;
  }
  // A caret right before a newline finds its own position as the target, so it steps over the
  // newline to avoid getting stuck there.
  if (target == caret && caret < length && text[caret] == u'\n') target = caret + 1;
  caret = std::min(target, length);
  after = false;
  caretHidden = false;
  UpdateCaretX();
  Moved();
}

// Works on the laid-out line, so on a wrapped paragraph it goes to the start of the visible row.
// If no segment is found, selection and caret both stay.
void LTextEdit::MoveHome(bool extend) {
  int64_t segment = layout->FindSegment(caret);
  if (layout->segments.empty() || segment < 0) return;
  Extend(extend);
  const LTextLine& line = layout->lines[layout->segments[static_cast<size_t>(segment)].line];
  caret = layout->segments[static_cast<size_t>(line.firstSegment)].start;
  after = false;
  UpdateCaretX();
  Moved();
}

void LTextEdit::MoveEnd(bool extend) {
  int64_t segment = layout->FindSegment(caret);
  if (layout->segments.empty() || segment < 0) return;
  Extend(extend);
  const LTextLine& line = layout->lines[layout->segments[static_cast<size_t>(segment)].line];
  // endSegment is exclusive, so the line's last segment is the one before it.
  caret = layout->segments[static_cast<size_t>(line.endSegment - 1)].end;
  after = false;
  UpdateCaretX();
  Moved();
}

void LTextEdit::MoveToStart(bool extend) {
  Extend(extend);
  caret = 0;
  after = false;
  UpdateCaretX();
  Moved();
}

void LTextEdit::MoveToEnd(bool extend) {
  Extend(extend);
  caret = static_cast<int64_t>(layout->Length());
  after = false;
  UpdateCaretX();
  Moved();
}

// Finds the segment under rememberedX on the line delta rows away and hit-tests inside it. Returns
// false, with the caret unchanged, when there is no such line or it has no segments.
bool LTextEdit::PositionOnAdjacentLine(int delta) {
  int64_t segment = layout->FindSegment(caret);
  if (segment < 0) return false;
  int64_t line = static_cast<int64_t>(layout->segments[static_cast<size_t>(segment)].line) + delta;
  if (line < 0 || line >= static_cast<int64_t>(layout->lines.size())) return false;
  const LTextLine& l = layout->lines[static_cast<size_t>(line)];
  if (l.endSegment <= l.firstSegment) return false;
  const auto& segments = layout->segments;
  for (int64_t i = l.firstSegment; i < l.endSegment; ++i) {
    size_t next = static_cast<size_t>(i) + 1;
    // The first segment whose successor starts at or past the column is taken, or the last one on
    // the line. With segments at 0, 40 and 90 and a column of 50, the second is chosen.
    if (i + 1 == l.endSegment || next >= segments.size() || l.x + segments[next].x >= rememberedX) {
      bool a = false;
      int64_t position = layout->HitTestSegment(rememberedX, i, &a);
      if (position >= 0) {
        caret = position;
        after = a;
      }
      return true;
    }
  }
  return false;
}

// rememberedX is deliberately not refreshed, so passing through a short line keeps the original
// column. On the first line the caret stays, but the selection is still dropped or extended.
void LTextEdit::MoveUp(bool extend) {
  Extend(extend);
  PositionOnAdjacentLine(-1);
  caretHidden = false;
  Moved();
}

void LTextEdit::MoveDown(bool extend) {
  Extend(extend);
  PositionOnAdjacentLine(1);
  caretHidden = false;
  Moved();
}

// On empty text anchor and caret are both 0, which copying, deleting and painting treat as no
// selection.
void LTextEdit::SelectAll() {
  anchor = 0;
  caret = static_cast<int64_t>(layout->Length());
  after = false;
  Moved();
}

void LTextEdit::SetCaret(int64_t position) {
  anchor = -1;
  caret = std::clamp<int64_t>(position, 0, static_cast<int64_t>(layout->Length()));
  UpdateCaretX();
  Moved();
}

// The clicked x itself becomes the remembered column, not the x of the character boundary the
// caret snaps to. A failed hit test puts the caret at 0.
void LTextEdit::ClickAt(float x, float y, bool extend) {
  bool captured = typing.captured;
  int64_t before = caret;
  Extend(extend);
  rememberedX = x - left;
  bool a = false;
  int64_t position = layout->HitTest({x - left, y - top}, &a);
  caret = std::clamp<int64_t>(position < 0 ? 0 : position, 0, static_cast<int64_t>(layout->Length()));
  after = a;
  // Extend has just dropped the captured format. A click that leaves the caret where it was, with
  // no selection, brings it back, so a format chosen for the next typing survives.
  if (caret == before && anchor < 0) typing.captured = captured;
  Moved();
}

// The order matters: fallback faces may change the layout again, and the owner is told only once
// the layout is final. The text notification goes out before the caret one.
void LTextEdit::AfterEdit() {
  anchor = -1;
  layout->Layout(right - left, bottom - top);
  ApplyFontFallback();
  after = false;
  Notify(textChangedCode);
  Notify(changedCode);
}

// Replaces the selection, or inserts at the caret when there is none. With anchor 7, caret 3 and
// two new characters, four units from 3 are removed and the caret ends at 5.
void LTextEdit::InsertText(const char16_t* text, int64_t length) {
  if (anchor < 0) anchor = caret;
  auto size = static_cast<int64_t>(layout->Length());
  int64_t from = std::clamp<int64_t>(std::min(anchor, caret), 0, size);
  int64_t to = std::clamp<int64_t>(std::max(anchor, caret), 0, size);
  layout->ReplaceText(from, to - from, text, length);
  // A captured format goes to the new text once. An armed format that has not been applied yet is
  // used even if a caret move has dropped the capture.
  if (typing.captured || (typing.armed && !typing.applied)) {
    layout->ApplyCharFormat(typing.format, from, from + length);
    typing.applied = true;
    typing.captured = false;
  }
  caret = from + length;
  AfterEdit();
}

void LTextEdit::InsertRichText(const LRichText& source) {
  if (anchor < 0) anchor = caret;
  auto size = static_cast<int64_t>(layout->Length());
  int64_t from = std::clamp<int64_t>(std::min(anchor, caret), 0, size);
  int64_t to = std::clamp<int64_t>(std::max(anchor, caret), 0, size);
  layout->ReplaceWithRichText(from, to - from, source);
  // The inserted text brings its own formats, so a pending typing format is discarded.
  typing.captured = false;
  caret = from + static_cast<int64_t>(source.text.length);
  AfterEdit();
}

// A selection is removed whichever direction was asked for; otherwise one character goes, counting
// a surrogate pair as one. At either end of the text nothing is removed, yet AfterEdit still runs
// and notifies.
void LTextEdit::Delete(bool backwards) {
  const char16_t* text = layout->Text();
  auto size = static_cast<int64_t>(layout->Length());
  int64_t from, to;
  if (anchor >= 0 && anchor != caret) {
    from = std::min(anchor, caret);
    to = std::max(anchor, caret);
  } else if (backwards) {
    to = caret;
    from = caret > 0 ? caret - (caret >= 2 && IsSurrogate(text[caret - 1]) && IsSurrogate(text[caret - 2]) ? 2 : 1)
                     : caret;
  } else {
    from = caret;
    to = caret < size ? caret + (caret + 1 < size && IsSurrogate(text[caret]) && IsSurrogate(text[caret + 1]) ? 2 : 1)
                      : caret;
  }
  from = std::clamp<int64_t>(from, 0, size);
  to = std::clamp<int64_t>(to, from, size);
  if (to > from) layout->ReplaceText(from, to - from, nullptr, 0);
  caret = from;
  typing.captured = false;
  AfterEdit();
}

// An existing capture is kept, so changes made to typing.format since then are not overwritten by
// the layout's format.
void LTextEdit::CaptureTypingFormat() {
  if (!typing.captured) {
    layout->GetCharFormat(caret, &typing.format);
    typing.captured = true;
  }
  typing.armed = true;
}

// The first space replaces the selection and AfterEdit clears the anchor, so the other four are
// added after it.
void LTextEdit::InsertTab() {
  for (int i = 0; i < 5; ++i) InsertText(u" ", 1);
}

void LTextEdit::Copy() {
  if (anchor < 0 || anchor == caret) return;
  int64_t from = std::min(anchor, caret), to = std::max(anchor, caret);
  std::unique_ptr<LRichText> copy(layout->CopyRange(from, to));
  LStringA rtf;
  // The RTF is made before the clipboard is opened, which keeps the time it is held from other
  // programs short.
  WriteRtf(*copy, &rtf);
  if (!PlatformOpenClipboard(0)) return;
  PlatformEmptyClipboard();
  if (rtf.length) SetClipboardBytes(PlatformRegisterClipboardFormat(kRtfFormatName), rtf.c_str(), rtf.length + 1);
  std::u16string plain(layout->Text() + from, static_cast<size_t>(to - from));
  // The size is in bytes and includes the terminator: two characters give 6 bytes.
  SetClipboardBytes(CF_UNICODETEXT, plain.c_str(), (plain.size() + 1) * 2);
  PlatformCloseClipboard();
}

void LTextEdit::Paste() {
  if (!PlatformOpenClipboard(0)) return;
  uint32_t rtfFormat = PlatformRegisterClipboardFormat(kRtfFormatName);
  std::vector<uint8_t> block;
  bool rtf = PlatformIsClipboardFormatAvailable(rtfFormat) && PlatformGetClipboardData(rtfFormat, &block);
  bool text = !rtf && PlatformIsClipboardFormatAvailable(CF_UNICODETEXT) &&
              PlatformGetClipboardData(CF_UNICODETEXT, &block);
  // The data is already in block, so the clipboard is released before the edit, whose
  // notifications run the owner's code.
  PlatformCloseClipboard();
  if (rtf) {
    // ReadRtf takes a C string, and the block from the clipboard need not end in a zero.
    block.push_back(0);
    LRichText source;
    ReadRtf(reinterpret_cast<const char*>(block.data()), &source);
    // Another program's \u escapes may leave halves of pairs alone.
    char16_t* t = source.text.length ? source.text.data : nullptr;
    for (uint64_t i = 0; t && i < source.text.length; ++i) {
      bool high = t[i] >= 0xD800 && t[i] < 0xDC00, low = t[i] >= 0xDC00 && t[i] < 0xE000;
      // A proper pair is skipped whole; a lone half becomes U+FFFD. D83D followed by 0041 turns
      // into FFFD 0041.
      if (high && i + 1 < source.text.length && t[i + 1] >= 0xDC00 && t[i + 1] < 0xE000) {
        ++i;
      } else if (high || low) {
        t[i] = 0xFFFD;
      }
    }
    InsertRichText(source);
  } else if (text) {
    std::u16string wide(block.size() / 2, u'\0');
    std::copy_n(block.data(), wide.size() * 2, reinterpret_cast<uint8_t*>(wide.data()));
    // Clipboard text may have padding after its terminator, so it is cut at the first zero.
    // Without a zero, find returns npos and the full size is kept.
    wide.resize(std::min(wide.size(), wide.find(u'\0')));
    InsertText(wide.c_str(), static_cast<int64_t>(wide.size()));
  }
}

// Each tick flips the caret and asks for a repaint through the changed notification, so a full
// blink takes 1000 ms. If the window is gone, the timer is not set again.
void LTextEdit::OnBlinkTimer() {
  if (!ownerWindow || !PlatformIsWindow(ownerWindow)) return;
  caretHidden = !caretHidden;
  Notify(changedCode);
  PlatformSetTimer(PlatformTargetOfWindow(ownerWindow), reinterpret_cast<uint64_t>(this), kBlinkMs, &BlinkTick);
}

// Splits the text into script runs and gives each run that its face cannot show a substitute face.
// The whole text is examined after each edit, with FallbackFace's cache sparing repeated font
// searches.
void LTextEdit::ApplyFontFallback() {
  const char16_t* text = layout->Text();
  auto length = static_cast<int32_t>(layout->Length());
  std::vector<LScriptRun> runs;
  if (ItemizeScriptRuns(text, length, &runs) == 0) return;
  bool changed = false;
  for (const LScriptRun& run : runs) {
    LCharFormat format;
    layout->GetCharFormat(run.start + run.length, &format);
    std::u16string face = format.face;
    std::u16string fallback = FallbackFace(face, format.size, text + run.start, run.length);
    if (fallback.empty() || fallback == face) continue;
    layout->SetFontFace(fallback.c_str(), run.start, run.start + run.length);
    changed = true;
    // When the last run got a substitute, the typing format is captured again from the updated
    // layout. The old capture is cleared first, because CaptureTypingFormat would keep it.
    if (run.start + run.length >= length) {
      typing.captured = false;
      layout->Layout(right - left, bottom - top);
      CaptureTypingFormat();
    }
  }
  if (changed) layout->Layout(right - left, bottom - top);
}

// Only the shift bit is taken off; Ctrl and Alt stay in the value, so Alt combinations match no
// case and return false. True means the key was used up.
bool LTextEdit::OnKey(uint32_t key) {
  bool shift = key & kTextEditShift;
  uint32_t base = key & ~kTextEditShift;
  switch (base) {
    case VK_TAB: InsertTab(); return true;
    case VK_RETURN: InsertText(u"\n", 1); return true;
    case VK_END: MoveEnd(shift); return true;
    case VK_HOME: MoveHome(shift); return true;
    case VK_LEFT: MoveLeft(shift); return true;
    case VK_RIGHT: MoveRight(shift); return true;
    case VK_UP: MoveUp(shift); return true;
    case VK_DOWN: MoveDown(shift); return true;
    case VK_DELETE: Delete(false); return true;
    case VK_BACK: Delete(true); return true;
    case VK_BACK | kTextEditCtrl:
      // Extends the selection back over the word, then deletes it. In "one two" with the caret at
      // 7, this removes 4 to 7.
      MoveWordLeft(true);
      Delete(true);
      return true;
    case VK_END | kTextEditCtrl:
      if (shift) {
        MoveToEnd(true);
        return true;
      }
      anchor = -1;
      caret = static_cast<int64_t>(layout->Length());
      UpdateCaretX();
      Notify(changedCode);
      return true;
    case VK_HOME | kTextEditCtrl:
      if (shift) {
        MoveToStart(true);
        return true;
      }
      anchor = -1;
      caret = 0;
      UpdateCaretX();
      Notify(changedCode);
      return true;
    case VK_LEFT | kTextEditCtrl: MoveWordLeft(shift); return true;
    case VK_RIGHT | kTextEditCtrl: MoveWordRight(shift); return true;
    case 'A' | kTextEditCtrl: SelectAll(); return true;
    case 'C' | kTextEditCtrl: Copy(); return true;
    case 'V' | kTextEditCtrl: Paste(); return true;
    case 'X' | kTextEditCtrl:
      // Without a selection Delete would remove the character after the caret, so the key then
      // does nothing but still counts as handled.
      if (anchor >= 0 && anchor != caret) {
        Copy();
        Delete(false);
      }
      return true;
    default: return false;
  }
}

// Draws the selection first, then the text over it, then the caret. The layout is refreshed
// beforehand because the rectangle may have changed since the last edit.
void LTextEdit::Paint(LDrawContext& context) {
  layout->Layout(right - left, bottom - top);
  LGpMatrix saved = context.GetTransform();
  LGpMatrix shifted = saved;
  shifted.Translate(0, layout->verticalOffset);
  context.SetTransform(shifted);
  int64_t from = std::min(anchor, caret), to = std::max(anchor, caret);
  if (layout->Length() > 0 && anchor >= 0 && from < to) {
    LSolidBrush selection(0xC0C0C0, 192);
    // When the layout does not paint the selection itself, plain rectangles are filled line by
    // line below.
    if (!layout->PaintBidiSelection(context, {left, top}, selection, from, to)) {
      int64_t a = layout->FindSegment(from), b = layout->FindSegment(to);
      if (a >= 0 && b >= 0) {
        const auto& segs = layout->segments;
        const auto& lines = layout->lines;
        auto xAt = [&](int64_t position, int64_t segment) {
          const LTextSegment& s = segs[static_cast<size_t>(segment)];
          return left + lines[s.line].x + s.x + layout->PrefixPoint(position, segment).x;
        };
        // Lines store only their bottom, so a line's top is the bottom of the one before, or 0 for
        // the first.
        auto lineTop = [&](uint32_t line) { return top + (line == 0 ? 0 : lines[line - 1].bottom); };
        uint32_t la = segs[static_cast<size_t>(a)].line, lb = segs[static_cast<size_t>(b)].line;
        auto fill = [&](float x0, float y0, float x1, float y1) {
          if (context.graphics) context.graphics->FillRectangle(selection.gpBrush, x0, y0, x1 - x0, y1 - y0);
        };
        if (la == lb) {
          fill(xAt(from, a), lineTop(la), xAt(to, b), top + lines[la].bottom);
        } else {
          // The first line is filled from the selection's start to the line's end, the lines
          // between in full, and the last one from its first segment to the selection's end.
          fill(xAt(from, a), lineTop(la), left + lines[la].x + lines[la].width, top + lines[la].bottom);
          for (uint32_t l = la + 1; l < lb; ++l) {
            fill(left + lines[l].x, lineTop(l), left + lines[l].x + lines[l].width, top + lines[l].bottom);
          }
          const LTextLine& last = lines[lb];
          float start = left + last.x + (last.endSegment > last.firstSegment ? segs[static_cast<size_t>(last.firstSegment)].x : 0);
          fill(start, lineTop(lb), xAt(to, b), top + last.bottom);
        }
      }
    }
  }
  // The transform already carries verticalOffset, so it is taken off the top passed here.
  layout->Draw(context, left, top - layout->verticalOffset);
  if (showCaret && !caretHidden) {
    const LGpMatrix& m = context.GetTransform();
    // Keeps the caret two device pixels wide under zoom. At an unrotated zoom of 4 the scale is 4
    // and the width 0.5 units.
    double scale = std::sqrt(m.m[0] * m.m[0] + m.m[1] * m.m[1] + m.m[2] * m.m[2]);
    float width = scale > 0 ? static_cast<float>(2.0 / scale) : 2.0f;
    float x, y0, y1;
    if (layout->Length() == 0 || layout->segments.empty()) {
      x = left + (layout->lines.empty() ? 0 : layout->lines[0].x);
      y0 = top;
      y1 = top + (layout->lines.empty() ? 0 : layout->lines[0].bottom);
    } else {
      int64_t segment = layout->FindSegment(caret);
      // A caret that belongs to no segment is drawn against the last one.
      if (segment < 0) segment = static_cast<int64_t>(layout->segments.size()) - 1;
      const LTextSegment& s = layout->segments[static_cast<size_t>(segment)];
      x = left + layout->CaretPoint(caret, segment, after);
      y0 = top + s.top;
      y1 = top + layout->lines[s.line].bottom;
    }
    if (context.graphics) context.graphics->FillRectangle(LGpBrush::Solid(0xFF000000u), x - width / 2, y0, width, y1 - y0);
  }
  context.SetTransform(saved);
}
