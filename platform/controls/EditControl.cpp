// "Edit": single-line edits scrolling sideways, multi-line edits with
// word wrap, line breaks and a vertical bar, numbers only, read-only and
// password edits; the caret, the selection, cut, copy and paste through the
// clipboard (platform/Clipboard.h) and one level of undo
// (platform/controls/EditText.h).
#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/Clipboard.h"
#include "platform/SystemMetrics.h"
#include "platform/WindowInput.h"
#include "platform/controls/EditFrame.h"
#include "platform/controls/ControlCommon.h"
#include "platform/controls/EditText.h"

namespace controls {
namespace {

// Text to and from the clipboard as CF_UNICODETEXT.
bool CopyOut(PlatformWindow w, const std::u16string& text) {
  // Another window may hold the clipboard open; then nothing is copied and the old contents stay.
  if (!PlatformOpenClipboard(w)) return false;
  PlatformEmptyClipboard();
  std::u16string block = text;
  // CF_UNICODETEXT data ends with a terminator, which counts in the size: "ab" is put as 3 units,
  // 6 bytes.
  block.push_back(u'\0');
  bool put = PlatformSetClipboardData(CF_UNICODETEXT, block.data(), block.size() * sizeof(char16_t));
  PlatformCloseClipboard();
  return put;
}

bool PasteIn(PlatformWindow w, std::u16string* text) {
  if (!PlatformOpenClipboard(w)) return false;
  std::vector<uint8_t> block;
  bool got = PlatformGetClipboardData(CF_UNICODETEXT, &block);
  // The data is already in our own block, so the clipboard is closed before the result is looked
  // at and no path leaves it open.
  PlatformCloseClipboard();
  if (!got) return false;
  text->assign(reinterpret_cast<const char16_t*>(block.data()), block.size() / sizeof(char16_t));
  // Up to the terminator.
  text->resize(std::char_traits<char16_t>::length(text->c_str()));
  return true;
}

// Advance widths of the characters of a font, measured once each.
class LCharWidths {
 public:
  // One slot for each UTF-16 unit, 128 KB a font; -1 marks a width not measured yet.
  explicit LCharWidths(PlatformGdiObject font) : font_(font), widths_(65536, -1) {}
  int32_t Of(char16_t c) {
    int16_t& w = widths_[c];
    if (w < 0) w = static_cast<int16_t>(Measure(&c, 1));
    return w;
  }
  int32_t Measure(const char16_t* text, int32_t n) {
    // One display DC serves all measuring on a thread. The old font is selected back each time, so
    // the DC does not keep hold of the font measured last.
    static thread_local PlatformDc dc = PlatformCreateDisplayDc();
    PlatformGdiObject old = PlatformSelectObject(dc, FontOr(font_));
    LSize size;
    PlatformGetTextExtentPoint(dc, text, n, &size);
    PlatformSelectObject(dc, old);
    return size.cx;
  }

 private:
  PlatformGdiObject font_;
  std::vector<int16_t> widths_;
};

// The table is owned by the map and goes when the map is cleared, so use the pointer at once and
// don't keep it across a call for another font. Font 0 has a table of its own, measured with the
// default font.
LCharWidths* WidthsOf(PlatformGdiObject font) {
  // Per thread, as the windows that measure are.
  static thread_local std::map<PlatformGdiObject, std::unique_ptr<LCharWidths>> tables;
  // Tables of deleted fonts are dropped now and then; a handle is never
  // reused for another font.
  if (tables.size() > 64 && !tables.count(font)) tables.clear();
  auto& t = tables[font];
  if (!t) t = std::make_unique<LCharWidths>(font);
  return t.get();
}

// A half-open range of indices into the model's text. At a soft wrap the end equals the next
// line's start; at a hard break the next start lies 1 or 2 further on.
struct LLine {
  int32_t start = 0;
  int32_t end = 0;  // without the line break
};

struct LEditState {
  LEditText model;
  PlatformGdiObject font = 0;
  // Rebuilt by Layout, which leaves at least one line even for empty text. Other functions index
  // it without a check, so it must be laid out again whenever the text changes.
  std::vector<LLine> lines;
  int32_t lineHeight = 16;
  int32_t ascent = 12;
  int32_t top = 0;      // first visible line
  int32_t xOffset = 0;  // pixels scrolled sideways
  bool focused = false;
  bool selecting = false;
  std::u16string cue;
  bool cueWhenFocused = false;
  // 0 unless WM_CREATE made a bar; FormatRect takes its width off only when it is there.
  PlatformWindow vbar = 0;
};

bool Multi(PlatformWindow w) { return StyleOf(w) & ES_MULTILINE; }

// Measuring and drawing both go through this, so caret, selection and hit tests of a password edit
// fit the bullets on screen and not the hidden characters.
char16_t Shown(uint32_t style, char16_t c) { return (style & ES_PASSWORD) ? u'\x25CF' : c; }

// Adds up single character widths over [from, to). Layout, IndexAt and DrawRun use the same
// widths, which keeps positions consistent between them.
int32_t Width(LEditState& s, uint32_t style, int32_t from, int32_t to) {
  LCharWidths* widths = WidthsOf(s.font);
  const std::u16string& t = s.model.text();
  int32_t x = 0;
  for (int32_t i = from; i < to; ++i) x += widths->Of(Shown(style, t[static_cast<size_t>(i)]));
  return x;
}

// The rectangle text is drawn in: inside the border, left of the bar.
LRect FormatRect(PlatformWindow w, const LEditState& s) {
  LRect r;
  PlatformGetClientRect(w, &r);
  uint32_t style = StyleOf(w);
  if ((style & WS_BORDER) || (PlatformGetWindowLong(w, GWL_EXSTYLE) & WS_EX_CLIENTEDGE)) {
    // The 2 pixels go whether a line border or a client edge is set, and both together still take
    // off only 2.
    r = {r.left + 2, r.top + 2, r.right - 2, r.bottom - 2};
  }
  if (s.vbar) r.right -= kScrollBarSize;
  r.left += 2;
  r.right -= 2;
  if (!(style & ES_MULTILINE)) {
    int32_t spare = r.Height() - s.lineHeight;
    // A single line is centred vertically: 24 pixels of room for a 16-pixel line moves the top
    // down by 4. With no spare room the top stays and the bottom may pass the client area.
    if (spare > 0) r.top += spare / 2;
    r.bottom = r.top + s.lineHeight;
  }
  return r;
}

// Splits the text into display lines. Each round of the outer loop takes one hard line up to its
// break, and the inner loop cuts that into pieces that fit. It reads the font, style, size and
// bar, so a change to one of them needs a new layout.
void Layout(PlatformWindow w, LEditState& s) {
  s.lines.clear();
  const std::u16string& t = s.model.text();
  const int32_t n = s.model.Length();
  uint32_t style = StyleOf(w);
  if (!(style & ES_MULTILINE)) {
    s.lines.push_back({0, n});
    return;
  }
  // Sideways scrolling and wrapping exclude each other: with ES_AUTOHSCROLL only line breaks end a
  // line.
  bool wrap = !(style & ES_AUTOHSCROLL);
  int32_t width = std::max(1, FormatRect(w, s).Width());
  LCharWidths* widths = WidthsOf(s.font);
  int32_t start = 0;
  while (true) {
    int32_t end = start;
    while (end < n && t[static_cast<size_t>(end)] != u'\r' && t[static_cast<size_t>(end)] != u'\n') ++end;
    // Wrap the hard line at spaces (or anywhere for a word wider than the edit).
    int32_t at = start;
    while (wrap && at < end) {
      int32_t x = 0, i = at, lastSpace = -1;
      while (i < end) {
        int32_t cw = widths->Of(Shown(style, t[static_cast<size_t>(i)]));
        // The test i > at lets each piece take at least one character, however narrow the edit;
        // without it the cut could equal at and the loop would never end.
        if (x + cw > width && i > at) break;
        if (t[static_cast<size_t>(i)] == u' ') lastSpace = i;
        x += cw;
        ++i;
      }
      if (i >= end) break;
      // The space stays on the line it ends. With room for 6 equal characters, "one two three"
      // gives {0,4}, {4,8} and {8,13}. A piece without a space is cut at the first character that
      // does not fit.
      int32_t cut = lastSpace >= at ? lastSpace + 1 : i;
      s.lines.push_back({at, cut});
      at = cut;
    }
    s.lines.push_back({at, end});
    if (end >= n) break;
    // A CRLF pair counts as one break of 2 units; a lone CR or LF is a break of 1.
    start = end + ((t[static_cast<size_t>(end)] == u'\r' && end + 1 < n && t[static_cast<size_t>(end) + 1] == u'\n') ? 2 : 1);
    if (start > n) break;
    if (start == n) {
      // Text that ends in a break gets an empty last line for the caret to stand on: "ab" with
      // CRLF gives {0,2} and {4,4}.
      s.lines.push_back({n, n});
      break;
    }
  }
}

int32_t LineOf(const LEditState& s, int32_t index) {
  for (size_t i = s.lines.size(); i-- > 0;) {
    if (s.lines[i].start <= index) {
      // A wrapped line's end belongs to the next line.
      if (i + 1 < s.lines.size() && index == s.lines[i].end && s.lines[i + 1].start == index && index > s.lines[i].start)
        return static_cast<int32_t>(i + 1);
      return static_cast<int32_t>(i);
    }
  }
  return 0;
}

int32_t VisibleLines(PlatformWindow w, const LEditState& s) {
  // Counts whole lines only, so 100 pixels at 16 a line is 6, and never less than 1, which keeps
  // paging moving in a very low edit.
  return std::max(1, FormatRect(w, s).Height() / std::max(1, s.lineHeight));
}

void UpdateBar(PlatformWindow w, LEditState& s) {
  if (!Multi(w) || !(StyleOf(w) & WS_VSCROLL)) return;
  LScrollInfo info;
  info.mask = SIF_RANGE | SIF_PAGE | SIF_POS;
  info.min = 0;
  // The range is inclusive, so with 20 lines and a page of 6 the maximum is 19 and the bar's
  // furthest position is 14, the same limit SetTop clamps to.
  info.max = static_cast<int32_t>(s.lines.size()) - 1;
  info.page = static_cast<uint32_t>(VisibleLines(w, s));
  info.pos = s.top;
  PlatformSetScrollInfo(w, SB_VERT, info, true);
}

// Clamps to the last position that still fills the edit, so callers may pass values beyond either
// end. An unchanged top returns early, without a repaint or an EN_VSCROLL to the parent.
void SetTop(PlatformWindow w, LEditState& s, int32_t top) {
  int32_t most = std::max(0, static_cast<int32_t>(s.lines.size()) - VisibleLines(w, s));
  top = std::clamp(top, 0, most);
  if (top == s.top) return;
  s.top = top;
  UpdateBar(w, s);
  PlatformInvalidateRect(w, nullptr, false);
  NotifyParent(w, EN_VSCROLL);
}

// Brings the caret into view with the least vertical movement, then sideways if lines don't wrap.
// The lines must be up to date, since the caret's line is looked up and indexed here.
void ScrollCaret(PlatformWindow w, LEditState& s) {
  LRect fr = FormatRect(w, s);
  int32_t caret = s.model.caret();
  int32_t line = LineOf(s, caret);
  if (Multi(w)) {
    int32_t visible = VisibleLines(w, s);
    if (line < s.top) SetTop(w, s, line);
    else if (line >= s.top + visible) SetTop(w, s, line - visible + 1);
  }
  bool sideways = !Multi(w) || (StyleOf(w) & ES_AUTOHSCROLL);
  if (!sideways) return;
  uint32_t style = StyleOf(w);
  int32_t x = Width(s, style, s.lines[static_cast<size_t>(line)].start, caret);
  int32_t width = std::max(1, fr.Width());
  int32_t old = s.xOffset;
  // Scrolling leaves a quarter of the width beyond the caret so that the next keys don't each
  // scroll again. With a width of 200 and offset 0, a caret at 250 sets the offset to 100 and
  // shows at 150.
  if (x < s.xOffset) s.xOffset = std::max(0, x - width / 4);
  else if (x >= s.xOffset + width) s.xOffset = x - width + width / 4;
  if (old != s.xOffset) PlatformInvalidateRect(w, nullptr, false);
}

// Turns a client point into a caret index, clamped to the nearest line and to that line's ends, so
// points outside the text are fine, as during a drag.
int32_t IndexAt(PlatformWindow w, LEditState& s, int32_t px, int32_t py) {
  LRect fr = FormatRect(w, s);
  int32_t line = Multi(w) ? s.top + (py - fr.top) / std::max(1, s.lineHeight) : 0;
  // Division rounds toward zero, so a point just above the text would count as the top line.
  // Taking the line before it lets a drag above the edit scroll up.
  if (py < fr.top && Multi(w)) line = s.top - 1;
  line = std::clamp(line, 0, static_cast<int32_t>(s.lines.size()) - 1);
  const LLine& l = s.lines[static_cast<size_t>(line)];
  uint32_t style = StyleOf(w);
  int32_t target = px - fr.left + s.xOffset;
  LCharWidths* widths = WidthsOf(s.font);
  int32_t x = 0;
  for (int32_t i = l.start; i < l.end; ++i) {
    int32_t cw = widths->Of(Shown(style, s.model.text()[static_cast<size_t>(i)]));
    // The nearer side of the character wins: on one 8 pixels wide, offset 3 puts the caret before
    // it and offset 4 after it.
    if (target < x + cw / 2) return i;
    x += cw;
  }
  return l.end;
}

// To be called after each change of the text. Layout comes first because the caret and bar code
// read the lines. The parent is told last, EN_UPDATE before EN_CHANGE, so a handler that reads the
// edit back finds it finished.
void Changed(PlatformWindow w, LEditState& s) {
  Layout(w, s);
  ScrollCaret(w, s);
  UpdateBar(w, s);
  PlatformInvalidateRect(w, nullptr, false);
  NotifyParent(w, EN_UPDATE);
  NotifyParent(w, EN_CHANGE);
}

// For caret and selection changes that leave the text alone: no new layout and no EN_CHANGE.
void Moved(PlatformWindow w, LEditState& s) {
  s.model.BreakRun();
  ScrollCaret(w, s);
  PlatformInvalidateRect(w, nullptr, false);
}

bool ReadOnly(PlatformWindow w) { return StyleOf(w) & ES_READONLY; }

void Insert(PlatformWindow w, LEditState& s, const std::u16string& text, bool typing) {
  bool truncated = false;
  // Changed and truncated are separate results, so EN_MAXTEXT is sent whenever text was cut off,
  // even if nothing went in.
  bool changed = s.model.ReplaceSelection(text, typing, true, &truncated);
  if (changed) Changed(w, s);
  if (truncated) NotifyParent(w, EN_MAXTEXT);
}

void Paste(PlatformWindow w, LEditState& s) {
  if (ReadOnly(w)) return;
  std::u16string text;
  if (!PasteIn(w, &text)) return;
  uint32_t style = StyleOf(w);
  if (!(style & ES_MULTILINE)) {
    // One line: the text up to its first line break.
    size_t cut = text.find_first_of(u"\r\n");
    if (cut != std::u16string::npos) text.resize(cut);
  }
  if (style & ES_NUMBER) {
    for (char16_t c : text) {
      // One character that is not a digit refuses the whole paste: "12a" inserts nothing. The cut
      // at the line break comes first, so in a single-line edit "12" followed by a line of letters
      // still pastes 12.
      if (c < u'0' || c > u'9') return;
    }
  }
  Insert(w, s, text, false);
}

void Copy(PlatformWindow w, LEditState& s) {
  // Password text never reaches the clipboard from here, neither by WM_COPY nor by WM_CUT, which
  // calls this too.
  if (s.model.HasSelection() && !(StyleOf(w) & ES_PASSWORD)) CopyOut(w, s.model.Selected());
}

bool IsWordChar(char16_t c) { return c != u' ' && c != u'\t' && c != u'\r' && c != u'\n'; }

// Skips the blanks before the position, then the word: in "one two", 7 goes to 4 and 4 goes to 0.
int32_t WordLeft(const std::u16string& t, int32_t at) {
  while (at > 0 && !IsWordChar(t[static_cast<size_t>(at) - 1])) --at;
  while (at > 0 && IsWordChar(t[static_cast<size_t>(at) - 1])) --at;
  return at;
}

// Skips the rest of the word, then the blanks after it, so it stops at the next word's start: in
// "one two", 0 goes to 4.
int32_t WordRight(const std::u16string& t, int32_t at) {
  int32_t n = static_cast<int32_t>(t.size());
  while (at < n && IsWordChar(t[static_cast<size_t>(at)])) ++at;
  while (at < n && !IsWordChar(t[static_cast<size_t>(at)])) ++at;
  return at;
}

void MoveCaret(PlatformWindow w, LEditState& s, int32_t to) {
  bool extend = PlatformGetKeyState(VK_SHIFT) < 0;
  // With Shift the anchor stays and only the caret end moves; without it both ends meet at the new
  // place and the selection is gone.
  s.model.Select(extend ? s.model.anchor() : to, to);
  Moved(w, s);
}

int32_t VerticalTarget(PlatformWindow w, LEditState& s, int32_t lines) {
  int32_t caret = s.model.caret();
  int32_t line = LineOf(s, caret);
  uint32_t style = StyleOf(w);
  int32_t x = Width(s, style, s.lines[static_cast<size_t>(line)].start, caret);
  int32_t to = std::clamp(line + lines, 0, static_cast<int32_t>(s.lines.size()) - 1);
  // No line to move to: up from the first line goes to the start of the text, down from the last
  // line to its end.
  if (to == line) return lines < 0 ? s.lines[0].start : s.lines.back().end;
  LRect fr = FormatRect(w, s);
  int32_t y = fr.top + (to - s.top) * s.lineHeight;
  // IndexAt adds the sideways offset back, so the column searched for on the other line is the
  // caret's own x in its present line.
  return IndexAt(w, s, fr.left + x - s.xOffset, y);
}

// Handles the keys that arrive as key codes; typed characters and Ctrl+letter come through
// Character. Line and caret are read once, before any case changes them.
bool KeyDown(PlatformWindow w, LEditState& s, uint32_t key) {
  bool ctrl = PlatformGetKeyState(VK_CONTROL) < 0;
  bool shift = PlatformGetKeyState(VK_SHIFT) < 0;
  const std::u16string& t = s.model.text();
  int32_t caret = s.model.caret();
  int32_t line = LineOf(s, caret);
  switch (key) {
    case VK_LEFT:
      // A plain arrow with a selection only collapses it to the edge on that side and doesn't step
      // any further.
      if (!shift && s.model.HasSelection() && !ctrl) {
        MoveCaret(w, s, s.model.SelStart());
      } else {
        int32_t to = ctrl ? WordLeft(t, caret) : caret - 1;
        // Keeps the caret from landing between CR and LF: with CR at 3 and LF at 4, Left from 5
        // first gives 4 and then 3.
        if (to > 0 && t[static_cast<size_t>(to) - 1] == u'\r' && t[static_cast<size_t>(to)] == u'\n') --to;
        MoveCaret(w, s, std::max(0, to));
      }
      return true;
    case VK_RIGHT:
      if (!shift && s.model.HasSelection() && !ctrl) {
        MoveCaret(w, s, s.model.SelEnd());
      } else {
        int32_t to = ctrl ? WordRight(t, caret) : caret + 1;
        // The same for the other direction: Right from a CR at 3 goes to 5, behind the LF.
        if (!ctrl && caret < s.model.Length() && t[static_cast<size_t>(caret)] == u'\r') ++to;
        MoveCaret(w, s, std::min(s.model.Length(), to));
      }
      return true;
    case VK_HOME:
      MoveCaret(w, s, ctrl ? 0 : s.lines[static_cast<size_t>(line)].start);
      return true;
    case VK_END:
      MoveCaret(w, s, ctrl ? s.model.Length() : s.lines[static_cast<size_t>(line)].end);
      return true;
    case VK_UP:
    case VK_DOWN:
      if (!Multi(w)) return true;
      MoveCaret(w, s, VerticalTarget(w, s, key == VK_UP ? -1 : 1));
      return true;
    case VK_PRIOR:
    case VK_NEXT: {
      if (!Multi(w)) return true;
      int32_t page = VisibleLines(w, s);
      MoveCaret(w, s, VerticalTarget(w, s, key == VK_PRIOR ? -page : page));
      return true;
    }
    case VK_DELETE:
      if (ReadOnly(w)) return true;
      if (shift) {
        // Shift+Delete is cut. Sending the message to the edit itself puts it through the same
        // read-only and password checks as any other WM_CUT.
        PlatformSendMessage(w, WM_CUT, 0, 0);
      } else if (s.model.Delete(false)) {
        Changed(w, s);
      }
      return true;
    case VK_INSERT:
      if (ctrl) PlatformSendMessage(w, WM_COPY, 0, 0);
      else if (shift) PlatformSendMessage(w, WM_PASTE, 0, 0);
      return true;
    default:
      return false;
  }
}

void Character(PlatformWindow w, LEditState& s, char16_t c) {
  uint32_t style = StyleOf(w);
  switch (c) {
    case 0x01:  // Ctrl+A
      // The anchor goes to the start and the caret to the end, so Moved scrolls to the end of the
      // text.
      s.model.Select(0, s.model.Length());
      Moved(w, s);
      return;
    case 0x03:  // Ctrl+C
      PlatformSendMessage(w, WM_COPY, 0, 0);
      return;
    case 0x16:  // Ctrl+V
      PlatformSendMessage(w, WM_PASTE, 0, 0);
      return;
    case 0x18:  // Ctrl+X
      PlatformSendMessage(w, WM_CUT, 0, 0);
      return;
    case 0x1A:  // Ctrl+Z
      PlatformSendMessage(w, EM_UNDO, 0, 0);
      return;
    case 0x08:  // Backspace
      if (!ReadOnly(w) && s.model.Delete(true)) Changed(w, s);
      return;
    case u'\r':
      // Enter is stored as a CRLF pair, which Layout and the arrow keys treat as one break. A
      // single-line edit ignores it.
      if ((style & ES_MULTILINE) && !ReadOnly(w)) Insert(w, s, u"\r\n", false);
      return;
    default:
      break;
  }
  // Drops the remaining control characters, such as Tab and Escape, which would otherwise be
  // inserted as text.
  if (c < 0x20 || ReadOnly(w)) return;
  if ((style & ES_NUMBER) && (c < u'0' || c > u'9')) return;
  // Only the 26 basic letters change case, by their distance of 32: "a" is 0x61 and "A" 0x41.
  // Accented letters go in as typed.
  if ((style & ES_UPPERCASE) && c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
  if ((style & ES_LOWERCASE) && c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
  Insert(w, s, std::u16string(1, c), true);
}

void DrawRun(PlatformDc dc, LEditState& s, uint32_t style, int32_t x, int32_t y, int32_t from, int32_t to,
             const LRect& clip) {
  if (to <= from) return;
  std::u16string run;
  const std::u16string& t = s.model.text();
  // Only what can show: the run is cut to the characters inside the clip.
  LCharWidths* widths = WidthsOf(s.font);
  // Whole characters left of the clip are skipped and x moves with them. With 8-pixel characters
  // from x = -20 and a clip of 10 to 50, three are skipped, the run starts at 4 and six are drawn;
  // ETO_CLIPPED trims the two at the edges.
  while (from < to && x + widths->Of(Shown(style, t[static_cast<size_t>(from)])) < clip.left) {
    x += widths->Of(Shown(style, t[static_cast<size_t>(from)]));
    ++from;
  }
  int32_t right = x;
  for (int32_t i = from; i < to && right < clip.right; ++i) {
    char16_t c = Shown(style, t[static_cast<size_t>(i)]);
    run.push_back(c);
    right += widths->Of(c);
  }
  PlatformExtTextOut(dc, x, y, ETO_CLIPPED, &clip, run.data(), static_cast<int32_t>(run.size()));
}

void Paint(PlatformWindow w) {
  // Made before the early return below, so BeginPaint and EndPaint are paired even when there is
  // nothing to draw with.
  LControlPaint paint(w);
  LEditState* s = StateOf<LEditState>(w);
  PlatformDc dc = paint.dc();
  if (!dc || !s) return;
  uint32_t style = StyleOf(w);
  uint32_t exStyle = static_cast<uint32_t>(PlatformGetWindowLong(w, GWL_EXSTYLE));
  bool enabled = PlatformIsWindowEnabled(w);
  // Read-only and disabled edits ask the parent with the static colour message and fall back to
  // the button face, so a parent that colours only WM_CTLCOLOREDIT does not reach them.
  bool asStatic = (style & ES_READONLY) || !enabled;
  PlatformGdiObject back =
      ControlBrush(w, dc, asStatic ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT, asStatic ? COLOR_BTNFACE : COLOR_WINDOW);
  // Must follow ControlBrush, which puts the parent's text colour on the DC. A disabled edit
  // ignores that colour.
  uint32_t textColour = enabled ? PlatformGetTextColor(dc) : kDisabledText;
  LRect client = paint.client();
  PlatformFillRect(dc, client, back);
  if ((style & WS_BORDER) || (exStyle & WS_EX_CLIENTEDGE)) {
    // A painter stored as a window property draws the frame instead of the flat border. It gets
    // the whole client rectangle, already filled with the background.
    if (auto painter = reinterpret_cast<LEditFramePainter>(PlatformGetProp(w, kEditFramePainterProp))) {
      painter(w, dc, client);
    } else {
      LRect frame = client;
      PlatformFrameRect(dc, frame, SharedBrush(s->focused ? kHotBorderColour : kBorderColour));
    }
  }
  PlatformGdiObject oldFont = PlatformSelectObject(dc, FontOr(s->font));
  PlatformSetBkMode(dc, TRANSPARENT);
  LRect fr = FormatRect(w, *s);
  // The cue is only drawn, never part of the model, so WM_GETTEXT still returns empty text while
  // it shows.
  if (s->model.Length() == 0 && !s->cue.empty() && (!s->focused || s->cueWhenFocused)) {
    PlatformSetTextColor(dc, 0x6D6D6D);
    PlatformExtTextOut(dc, fr.left, fr.top, ETO_CLIPPED, &fr, s->cue.data(), static_cast<int32_t>(s->cue.size()));
  }
  int32_t selStart = s->model.SelStart(), selEnd = s->model.SelEnd();
  bool showSel = s->focused || (style & ES_NOHIDESEL);
  // One line more than fits completely, so a partly visible last line is drawn too; its clip cuts
  // it at the rectangle's bottom.
  int32_t visible = Multi(w) ? VisibleLines(w, *s) + 1 : 1;
  for (int32_t i = s->top; i < static_cast<int32_t>(s->lines.size()) && i < s->top + visible; ++i) {
    const LLine& l = s->lines[static_cast<size_t>(i)];
    int32_t y = fr.top + (i - s->top) * s->lineHeight;
    int32_t x = fr.left - s->xOffset;
    int32_t lineWidth = Width(*s, style, l.start, l.end);
    uint32_t align = style & (ES_CENTER | ES_RIGHT);
    if (align == ES_CENTER) x += std::max(0, (fr.Width() - lineWidth) / 2);
    if (align == ES_RIGHT) x += std::max(0, fr.Width() - lineWidth);
    // The selection is cut to this line: 2 to 9 on line {4,8} gives 4 to 8. On a line outside it a
    // and b are equal, so no highlight is drawn and the two plain runs cover the line.
    int32_t a = std::clamp(selStart, l.start, l.end), b = std::clamp(selEnd, l.start, l.end);
    // A hidden selection leaves the whole line to the first run.
    if (!showSel) a = b = l.end;
    int32_t xa = x + Width(*s, style, l.start, a), xb = xa + Width(*s, style, a, b);
    LRect lineClip = {fr.left, std::max(fr.top, y), fr.right, std::min(fr.bottom, y + s->lineHeight)};
    if (lineClip.Empty()) continue;
    PlatformSetTextColor(dc, textColour);
    DrawRun(dc, *s, style, x, y, l.start, a, lineClip);
    if (b > a) {
      // Kept inside the text rectangle, so the highlight of a line scrolled sideways does not
      // paint over the border or the bar.
      LRect hi = {std::max(xa, fr.left), lineClip.top, std::min(xb, fr.right), lineClip.bottom};
      PlatformFillRect(dc, hi, SharedBrush(PlatformGetSysColor(COLOR_HIGHLIGHT)));
      PlatformSetTextColor(dc, PlatformGetSysColor(COLOR_HIGHLIGHTTEXT));
      DrawRun(dc, *s, style, xa, y, a, b, lineClip);
    }
    PlatformSetTextColor(dc, textColour);
    DrawRun(dc, *s, style, xb, y, b, l.end, lineClip);
  }
  // The caret: a steady line while the edit has the focus.
  if (s->focused) {
    int32_t caret = s->model.caret();
    int32_t line = LineOf(*s, caret);
    if (line >= s->top && line < s->top + visible) {
      const LLine& l = s->lines[static_cast<size_t>(line)];
      int32_t x = fr.left - s->xOffset + Width(*s, style, l.start, caret);
      int32_t y = fr.top + (line - s->top) * s->lineHeight;
      if (x >= fr.left - 1 && x <= fr.right) {
        LRect bar = {x, std::max(y, fr.top), x + 1, std::min(y + s->lineHeight, fr.bottom)};
        PlatformFillRect(dc, bar, SharedBrush(textColour));
      }
    }
  }
  // The old font goes back before the paint scope deletes the DC on return.
  PlatformSelectObject(dc, oldFont);
}

// Stores the handle as given, 0 included, and WM_GETFONT returns just that; FontOr picks the real
// font on each use. Line height and widths depend on the font, so the text is laid out again.
// Repainting is left to the caller.
void SetFont(PlatformWindow w, LEditState& s, PlatformGdiObject font) {
  s.font = font;
  PlatformDc dc = PlatformCreateDisplayDc();
  PlatformGdiObject old = PlatformSelectObject(dc, FontOr(font));
  LTextMetric tm;
  PlatformGetTextMetrics(dc, &tm);
  PlatformSelectObject(dc, old);
  PlatformDeleteDc(dc);
  s.lineHeight = std::max(1, tm.height);
  s.ascent = tm.ascent;
  Layout(w, s);
}

void PlaceBar(PlatformWindow w, LEditState& s) {
  if (!s.vbar) return;
  LRect c;
  PlatformGetClientRect(w, &c);
  bool border = (StyleOf(w) & WS_BORDER) || (PlatformGetWindowLong(w, GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
  int32_t inset = border ? 1 : 0;
  // The bar is a child inside the client area, right of the text. FormatRect takes off the same
  // kScrollBarSize, so the two must change together.
  PlatformMoveWindow(s.vbar, c.right - inset - kScrollBarSize, inset, kScrollBarSize, c.Height() - 2 * inset, true);
}

void OnScroll(PlatformWindow w, LEditState& s, uint32_t code) {
  int32_t page = VisibleLines(w, s);
  switch (code) {
    case SB_LINEUP: SetTop(w, s, s.top - 1); break;
    case SB_LINEDOWN: SetTop(w, s, s.top + 1); break;
    case SB_PAGEUP: SetTop(w, s, s.top - page); break;
    case SB_PAGEDOWN: SetTop(w, s, s.top + page); break;
    case SB_TOP: SetTop(w, s, 0); break;
    // One past the furthest position; SetTop clamps it, as it does the line and page steps at both
    // ends.
    case SB_BOTTOM: SetTop(w, s, static_cast<int32_t>(s.lines.size())); break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: {
      LScrollInfo info;
      info.mask = SIF_TRACKPOS;
      // The position is read from the scroll info because the message itself carries only 16 bits
      // of it, too few for very long texts.
      if (PlatformGetScrollInfo(w, SB_VERT, &info)) SetTop(w, s, info.trackPos);
      break;
    }
    default: break;
  }
}

}  // namespace

int64_t EditProc(PlatformWindow w, uint32_t message, uint64_t wparam, int64_t lparam) {
  // Null before WM_NCCREATE and after WM_NCDESTROY, so the cases that use the state test it first.
  LEditState* s = StateOf<LEditState>(w);
  switch (message) {
    case WM_NCCREATE: {
      LEditState* made = AttachState<LEditState>(w);
      auto* cs = reinterpret_cast<const LCreateStruct*>(lparam);
      // The text goes in before SetFont, whose layout then covers it and gives the line list its
      // first content.
      if (cs && cs->name) made->model.SetText(cs->name);
      SetFont(w, *made, 0);
      return 1;
    }
    case WM_CREATE:
      if (s && Multi(w) && (StyleOf(w) & WS_VSCROLL)) {
        s->vbar = PlatformCreateWindow(0, kScrollBarClassName, u"", WS_CHILD | WS_VISIBLE | SBS_VERT, 0, 0, 0, 0, w,
                                       0, nullptr);
        // The bar's handle is stored on the edit before UpdateBar, which addresses the edit with
        // SB_VERT and not the bar itself.
        PlatformSetProp(w, kVerticalBarProp, static_cast<int64_t>(s->vbar));
        PlaceBar(w, *s);
        UpdateBar(w, *s);
      }
      return 0;
    case WM_NCDESTROY:
      // Frees the state and clears the stored pointer, so a message that still arrives later finds
      // null and not freed memory.
      DetachState<LEditState>(w);
      return PlatformDefWindowProc(w, message, wparam, lparam);
    case WM_GETDLGCODE: {
      int64_t code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
      auto* m = reinterpret_cast<const LWindowMessage*>(lparam);
      // A multi-line edit with ES_WANTRETURN keeps Enter for a new line.
      if (m && m->message == WM_KEYDOWN && m->wparam == VK_RETURN && Multi(w) && (StyleOf(w) & ES_WANTRETURN))
        code |= DLGC_WANTALLKEYS;
      return code;
    }
    case WM_SIZE:
      if (s) {
        PlaceBar(w, *s);
        // A new width moves the wrap points, so the lines are rebuilt before the bar gets their
        // count.
        Layout(w, *s);
        UpdateBar(w, *s);
      }
      return 0;
    case WM_SETFONT:
      if (s) SetFont(w, *s, static_cast<PlatformGdiObject>(wparam));
      if (lparam) PlatformInvalidateRect(w, nullptr, true);
      return 0;
    case WM_GETFONT:
      return s ? static_cast<int64_t>(s->font) : 0;
    case WM_SETTEXT: {
      if (!s) return 0;
      const char16_t* text = lparam ? reinterpret_cast<const char16_t*>(lparam) : u"";
      s->model.SetText(text);
      // The old scroll position belongs to the old text, so both offsets go back to 0 before
      // Changed looks for the caret.
      s->top = 0;
      s->xOffset = 0;
      // Setting the text from the program also sends EN_UPDATE and EN_CHANGE. A parent that sets
      // the text in its EN_CHANGE handler comes back here and needs its own guard against looping.
      Changed(w, *s);
      return 1;
    }
    case WM_GETTEXT: {
      auto* buffer = reinterpret_cast<char16_t*>(lparam);
      if (!s || !buffer || wparam == 0) return 0;
      // The size in wparam includes the terminator: room for 4 turns "hello" into "hel" and
      // returns 3.
      size_t n = std::min<size_t>(s->model.text().size(), wparam - 1);
      std::copy_n(s->model.text().data(), n, buffer);
      buffer[n] = 0;
      return static_cast<int64_t>(n);
    }
    case WM_GETTEXTLENGTH:
      return s ? s->model.Length() : 0;
    case WM_SETFOCUS:
      if (!s) return 0;
      s->focused = true;
      PlatformInvalidateRect(w, nullptr, false);
      NotifyParent(w, EN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      if (!s) return 0;
      s->focused = false;
      s->model.BreakRun();
      PlatformInvalidateRect(w, nullptr, false);
      NotifyParent(w, EN_KILLFOCUS);
      return 0;
    case WM_ENABLE:
    case WM_STYLECHANGED:
      PlatformInvalidateRect(w, nullptr, true);
      return 0;
    case WM_KEYDOWN:
      if (s) KeyDown(w, *s, static_cast<uint32_t>(wparam));
      return 0;
    case WM_CHAR:
      if (s) Character(w, *s, static_cast<char16_t>(wparam));
      return 0;
    case WM_LBUTTONDOWN:
      if (!s) return 0;
      PlatformSetFocus(w);
      {
        int32_t at = IndexAt(w, *s, PointX(lparam), PointY(lparam));
        bool extend = wparam & MK_SHIFT;
        s->model.Select(extend ? s->model.anchor() : at, at);
        s->selecting = true;
        // With the mouse captured, moves outside the edit still arrive and IndexAt clamps them, so
        // a drag can go on past the border.
        PlatformSetCapture(w);
        Moved(w, *s);
      }
      return 0;
    case WM_LBUTTONDBLCLK:
      if (!s) return 0;
      {
        int32_t at = IndexAt(w, *s, PointX(lparam), PointY(lparam));
        const std::u16string& t = s->model.text();
        // The range grows from the clicked index to both sides while there are word characters.
        // Between two blanks it stays empty. No drag starts here, as selecting is not set.
        int32_t from = at, to = at;
        while (from > 0 && IsWordChar(t[static_cast<size_t>(from) - 1])) --from;
        while (to < s->model.Length() && IsWordChar(t[static_cast<size_t>(to)])) ++to;
        s->model.Select(from, to);
        Moved(w, *s);
      }
      return 0;
    case WM_MOUSEMOVE:
      if (s && s->selecting) {
        s->model.Select(s->model.anchor(), IndexAt(w, *s, PointX(lparam), PointY(lparam)));
        Moved(w, *s);
      }
      return 0;
    case WM_LBUTTONUP:
      if (s && s->selecting) {
        // Cleared before the release, so the drag is already over if WM_CAPTURECHANGED arrives
        // during that call.
        s->selecting = false;
        PlatformReleaseCapture();
      }
      return 0;
    case WM_CANCELMODE:
    case WM_CAPTURECHANGED:
      if (s) s->selecting = false;
      return 0;
    case WM_MOUSEWHEEL:
      if (s && Multi(w)) {
        int32_t delta = static_cast<int16_t>((wparam >> 16) & 0xFFFF);
        // Three lines a notch, and a positive delta scrolls up: 240 moves the top 6 lines back.
        SetTop(w, *s, s->top - delta / WHEEL_DELTA * 3);
        return 0;
      }
      return PlatformDefWindowProc(w, message, wparam, lparam);
    case WM_VSCROLL:
      if (s) OnScroll(w, *s, static_cast<uint32_t>(wparam & 0xFFFF));
      return 0;
    case WM_CUT:
      if (s && !ReadOnly(w) && s->model.HasSelection()) {
        Copy(w, *s);
        if (!(StyleOf(w) & ES_PASSWORD) && s->model.Delete(true)) Changed(w, *s);
      }
      return 0;
    case WM_COPY:
      if (s) Copy(w, *s);
      return 0;
    case WM_PASTE:
      if (s) Paste(w, *s);
      return 0;
    case WM_CLEAR:
      if (s && !ReadOnly(w) && s->model.HasSelection() && s->model.Delete(true)) Changed(w, *s);
      return 0;
    case WM_UNDO:
    case EM_UNDO:
      if (!s || !s->model.Undo()) return 0;
      Changed(w, *s);
      return 1;
    case EM_CANUNDO:
      // The state test comes first, so a window without state answers 0.
      return s && s->model.CanUndo();
    case EM_EMPTYUNDOBUFFER:
      if (s) s->model.EmptyUndo();
      return 0;
    case EM_GETSEL: {
      if (!s) return 0;
      auto start = static_cast<uint32_t>(s->model.SelStart()), end = static_cast<uint32_t>(s->model.SelEnd());
      if (wparam) *reinterpret_cast<uint32_t*>(wparam) = start;
      if (lparam) *reinterpret_cast<uint32_t*>(lparam) = end;
      // The packed answer has only 16 bits for each end, so larger positions read as 0xFFFF; the
      // full values go through the two pointers, either of which may be null.
      return static_cast<int64_t>((std::min<uint32_t>(end, 0xFFFF) << 16) | std::min<uint32_t>(start, 0xFFFF));
    }
    case EM_SETSEL: {
      if (!s) return 0;
      auto start = static_cast<int32_t>(static_cast<int64_t>(wparam));
      auto end = static_cast<int32_t>(lparam);
      if (start < 0) {
        s->model.Select(s->model.caret(), s->model.caret());  // -1: no selection
      } else {
        // A negative end means the end of the text, so 0 and -1 select everything. The view
        // doesn't scroll to the caret; that takes EM_SCROLLCARET.
        if (end < 0) end = s->model.Length();
        s->model.Select(start, end);
      }
      s->model.BreakRun();
      PlatformInvalidateRect(w, nullptr, false);
      return 1;
    }
    case EM_REPLACESEL:
      if (!s) return 0;
      {
        bool truncated = false;
        const char16_t* text = lparam ? reinterpret_cast<const char16_t*>(lparam) : u"";
        // Read-only is not tested here: the program can change an edit the user can't. A nonzero
        // wparam makes the replacement undoable.
        if (s->model.ReplaceSelection(text, false, wparam != 0, &truncated)) Changed(w, *s);
        if (truncated) NotifyParent(w, EN_MAXTEXT);
      }
      return 0;
    case EM_SCROLLCARET:
      if (s) ScrollCaret(w, *s);
      return 1;
    case EM_LIMITTEXT:
      // 0 asks for the largest limit, 2147483646, and larger values are cut to it, so the cast to
      // a signed 32-bit value can't turn negative.
      if (s) s->model.SetLimit(wparam == 0 ? 0x7FFFFFFE : static_cast<int32_t>(std::min<uint64_t>(wparam, 0x7FFFFFFE)));
      return 0;
    case EM_GETLIMITTEXT:
      return s ? s->model.limit() : 0;
    case EM_GETLINECOUNT:
      return s ? static_cast<int64_t>(s->lines.size()) : 1;
    case EM_GETFIRSTVISIBLELINE:
      if (!s) return 0;
      if (Multi(w)) return s->top;
      // A single-line edit answers with the index of the first visible character instead of a line
      // number.
      return IndexAt(w, *s, FormatRect(w, *s).left, 0);
    case EM_LINEINDEX: {
      if (!s) return -1;
      auto line = static_cast<int32_t>(static_cast<int64_t>(wparam));
      // A negative line means the one with the caret, while a line past the last gives -1.
      if (line < 0) line = LineOf(*s, s->model.caret());
      if (line >= static_cast<int32_t>(s->lines.size())) return -1;
      return s->lines[static_cast<size_t>(line)].start;
    }
    case EM_LINEFROMCHAR: {
      if (!s) return 0;
      auto at = static_cast<int32_t>(static_cast<int64_t>(wparam));
      return LineOf(*s, at < 0 ? s->model.caret() : at);
    }
    case EM_LINELENGTH: {
      if (!s) return 0;
      auto at = static_cast<int32_t>(static_cast<int64_t>(wparam));
      // wparam is a character index, not a line number; a negative one stands for the caret. The
      // length leaves out the line break.
      const LLine& l = s->lines[static_cast<size_t>(LineOf(*s, at < 0 ? s->model.caret() : at))];
      return l.end - l.start;
    }
    case EM_GETLINE: {
      // The first character of the buffer holds its size, as callers set it.
      auto* buffer = reinterpret_cast<char16_t*>(lparam);
      if (!s || !buffer || wparam >= s->lines.size()) return 0;
      const LLine& l = s->lines[static_cast<size_t>(wparam)];
      // The size is read before the copy overwrites the buffer's first unit. No terminator is
      // written, so the caller must go by the returned count.
      size_t n = std::min<size_t>(static_cast<size_t>(l.end - l.start), buffer[0]);
      std::copy_n(s->model.text().data() + l.start, n, buffer);
      return static_cast<int64_t>(n);
    }
    case EM_SETREADONLY: {
      uint32_t style = StyleOf(w);
      // The style bit is the only record of read-only; ReadOnly and Paint look it up each time, so
      // the change takes effect at once.
      PlatformSetWindowLong(w, GWL_STYLE, wparam ? style | ES_READONLY : style & ~ES_READONLY);
      PlatformInvalidateRect(w, nullptr, true);
      return 1;
    }
    case EM_GETMODIFY:
      return s && s->model.modified();
    case EM_SETMODIFY:
      if (s) s->model.SetModified(wparam != 0);
      return 0;
    case EM_SETCUEBANNER:
      if (!s) return 0;
      // The cue is copied into the state, so the caller's string need not outlive the call; null
      // clears it.
      s->cue = lparam ? reinterpret_cast<const char16_t*>(lparam) : u"";
      s->cueWhenFocused = wparam != 0;
      PlatformInvalidateRect(w, nullptr, false);
      return 1;
    case EM_GETCUEBANNER: {
      auto* buffer = reinterpret_cast<char16_t*>(wparam);
      if (!s || !buffer || lparam <= 0) return 0;
      // One unit is kept back for the terminator. A cue that doesn't fit is cut, and the answer is
      // still 1.
      size_t n = std::min<size_t>(s->cue.size(), static_cast<size_t>(lparam) - 1);
      std::copy_n(s->cue.data(), n, buffer);
      buffer[n] = 0;
      return 1;
    }
    case WM_ERASEBKGND:
      // Reported as done because Paint fills the whole client area itself; erasing first would
      // only add flicker.
      return 1;
    case WM_PAINT:
      Paint(w);
      return 0;
    default:
      return PlatformDefWindowProc(w, message, wparam, lparam);
  }
}

}  // namespace controls
