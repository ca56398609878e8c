// The format at a position, and the edits that keep the document's format
// runs right as text is replaced and formats change.
#include <algorithm>
#include <cstring>
#include <string>

#include "ui/text/TextLayout.h"

namespace {

// Each run carries one value of one kind, so applying runs one after another overwrites a field
// and the last one wins. Kinds with no field here, such as the picture goal sizes, are ignored.
void Apply(LTextFormatValues* f, const LFormatRun& run) {
  switch (run.kind) {
    case kRunFont: f->font = run.value; break;
    case kRunSize: f->size = run.value; break;
    case kRunColour: f->colour = run.value; break;
    case kRunBold: f->bold = run.value; break;
    case kRunItalic: f->italic = run.value; break;
    case kRunUnderline: f->underline = run.value; break;
    case kRunPicture: f->picture = run.value; break;
    default: break;
  }
}

// The format the runs put in force at the position (runs at or before it,
// in list order per position).
LTextFormatValues FormatFromRuns(const LRichText& document, int64_t position) {
  // Starts from the struct's defaults, so a document with no runs reports size 24 and picture -1.
  LTextFormatValues f;
  for (int64_t p = -1;;) {
    // Apply position by position so list order decides within one.
    int64_t next = INT64_MAX;
    // The run list need not be sorted: each pass looks for the nearest position after p that is
    // still within reach. With size runs at 0 and 5, position 4 stops after the first and position
    // 5 applies both.
    for (uint64_t i = 0; i < document.runs.used; ++i) {
      const LFormatRun& r = document.runs[i];
      if (r.position > p && r.position <= position) next = std::min(next, r.position);
    }
    if (next == INT64_MAX) break;
    for (uint64_t i = 0; i < document.runs.used; ++i) {
      if (document.runs[i].position == next) Apply(&f, document.runs[i]);
    }
    p = next;
  }
  return f;
}

// An index outside the font table gives an empty face instead of null. The pointer leads into the
// document's own string, so it must be used before the font table changes.
const char16_t* FaceAt(const LRichText& document, int32_t index) {
  if (index < 0 || static_cast<uint64_t>(index) >= document.fonts.used) return u"";
  const LStringW& face = document.fonts[static_cast<uint64_t>(index)];
  return face.length ? face.c_str() : u"";
}

uint32_t ColourAt(const LRichText& document, int32_t index) {
  if (index < 0 || static_cast<uint64_t>(index) >= document.colours.used) return 0;
  return document.colours[static_cast<uint64_t>(index)];
}

// Compound final consonants: (initial of the new syllable, final of the
// last syllable, amount to take off the last syllable).
constexpr int32_t kHangulFinals[11][3] = {{9, 3, 2},   {12, 5, 1},  {18, 6, 2},  {0, 9, 1},  {6, 10, 2}, {7, 11, 3},
                                          {9, 12, 4},  {16, 13, 5}, {17, 14, 6}, {18, 15, 7}, {9, 18, 1}};

// The range of precomposed Hangul syllables; the index arithmetic in ReplaceText holds for these
// characters alone.
bool IsSyllable(char16_t c) { return c >= 0xAC00 && c <= 0xD7A3; }

}  // namespace

// Position -1 asks for the format at the start of the text. After a layout the answer comes from
// the segments, so on a boundary between adjoining segments the later one decides, as in
// FindSegment.
LTextFormatValues LTextLayout::FormatAt(int64_t position) const {
  if (position == -1) return FormatFromRuns(document, 0);
  if (!dirty) {
    int64_t segment = FindSegment(position);
    if (segment >= 0) return segments[static_cast<size_t>(segment)].format;
    return FormatFromRuns(document, 0);
  }
  // Edited since the last layout: straight from the runs.
  int64_t length = static_cast<int64_t>(Length());
  // The position is held to the last character, so a caret at the end of edited text reports the
  // format of the character before it.
  return FormatFromRuns(document, length > 0 ? std::min(position, length - 1) : 0);
}

void LTextLayout::GetCharFormat(int64_t position, LCharFormat* out) const {
  LTextFormatValues f = FormatAt(position);
  *out = LCharFormat{};
  const char16_t* face = FaceAt(document, f.font);
  // The face array holds 260 units and was just zeroed, so copying at most 259 leaves a
  // terminator.
  size_t n = std::min<size_t>(std::char_traits<char16_t>::length(face), 259);
  std::copy(face, face + n, out->face);
  out->size = f.size;
  out->bold = f.bold;
  out->italic = f.italic;
  out->underline = f.underline;
  out->colour = ColourAt(document, f.colour);
  // Alignment belongs to the whole layout and is the same for every position.
  out->horizontal = horizontal;
  out->vertical = vertical;
  out->picture = f.picture;
}

LRichText* LTextLayout::CopyRange(int64_t from, int64_t to) const {
  auto* copy = new LRichText;
  int64_t length = static_cast<int64_t>(Length());
  from = std::clamp<int64_t>(from, 0, length);
  // The end is held to no less than the clamped start, so a reversed range gives an empty text
  // instead of a negative count.
  to = std::clamp<int64_t>(to, from, length);
  copy->text.AppendN(Text() + from, static_cast<uint64_t>(to - from));
  copy->text.Terminate();
  // The format in force at the start is written out in full at position 0, because the runs that
  // set it may lie before the range and would not be copied.
  LTextFormatValues f = FormatAt(from);
  copy->SetFontName(0, FaceAt(document, f.font));
  copy->AddFormatRun(0, kRunFont, 0);
  copy->AddFormatRun(0, kRunSize, f.size);
  copy->AddFormatRun(0, kRunColour, static_cast<int32_t>(copy->FindOrAddColor(ColourAt(document, f.colour))));
  copy->AddFormatRun(0, kRunBold, f.bold);
  copy->AddFormatRun(0, kRunItalic, f.italic);
  copy->AddFormatRun(0, kRunUnderline, f.underline);
  copy->AddFormatRun(0, kRunPicture, f.picture);
  auto copyPicture = [&](int32_t index) {
    if (index < 0 || static_cast<uint64_t>(index) >= document.pictures.used) return;
    LRichTextPicture p;
    const LRichTextPicture& source = document.pictures[static_cast<uint64_t>(index)];
    p.width = source.width;
    p.height = source.height;
    p.goalWidth = source.goalWidth;
    p.goalHeight = source.goalHeight;
    // The copy takes its image through the borrowed field and keeps the source's index, so picture
    // run values need no translation.
    p.borrowed = source.Image();
    copy->SetPicture(static_cast<uint64_t>(index), p);
  };
  copyPicture(f.picture);
  for (uint64_t i = 0; i < document.runs.used; ++i) {
    const LFormatRun& r = document.runs[i];
    // Runs at or before the start are already folded into the format written at 0. A run exactly
    // at the end is kept and lands at the end of the copy's text.
    if (r.position <= from || r.position > to) continue;
    int32_t value = r.value;
    // Font and colour values are indexes into a document's own tables, so they are looked up by
    // face and colour and renumbered for the copy.
    if (r.kind == kRunFont) value = static_cast<int32_t>(copy->FindOrAddFont(FaceAt(document, r.value)));
    if (r.kind == kRunColour) value = static_cast<int32_t>(copy->FindOrAddColor(ColourAt(document, r.value)));
    if (r.kind == kRunPicture) copyPicture(r.value);
    copy->AddFormatRun(r.position - from, r.kind, value);
  }
  return copy;
}

// Adjusts the runs first, while positions still refer to the old text, then builds the new string.
// No runs are added, so inserted text takes the format in force where it lands.
void LTextLayout::ReplaceText(int64_t start, int64_t count, const char16_t* text, int64_t inserted) {
  int64_t length = static_cast<int64_t>(Length());
  start = std::clamp<int64_t>(start, 0, length);
  count = std::clamp<int64_t>(count, 0, length - start);
  if (!text) inserted = 0;
  // Clearing starts at 1 at the lowest, which leaves the runs at 0 as the base format of the text.
  if (count > 0) document.ClearRuns(std::max<int64_t>(start, 1), start + count);
  if (inserted != count) {
    int64_t from = std::max<int64_t>(start, 1);
    for (uint64_t i = 0; i < document.runs.used; ++i) {
      LFormatRun& r = document.runs[i];
      // When the first character alone gives way to a text of another length, a run at 1 moves to
      // 0 and so takes effect from the start.
      if (start == 0 && count == 1 && r.position == 1) {
        r.position = 0;
      } else if (r.position >= from) {
        // Runs behind the change follow their characters: replacing 2 units at 4 with 5 moves a
        // run at 10 to 13. A pure insertion at 4 also moves a run at 4, so the new text continues
        // the format before it.
        r.position += inserted - count;
      }
    }
  }
  // The new text: prefix, inserted text, suffix.
  LStringW out;
  // This pointer leads into the document's text, which must stay unchanged until the new string is
  // complete.
  const char16_t* old = Text();
  out.AppendN(old, static_cast<uint64_t>(start));
  if (inserted > 0 && start == length && start > 0 && IsSyllable(old[start - 1]) && IsSyllable(text[0])) {
    // A new syllable after a compound final keeps only its first consonant.
    int32_t last = old[start - 1] - 0xAC00;
    // A syllable's offset from 0xAC00 is (initial * 21 + vowel) * 28 + final, and 588 is 21 * 28.
    // A last syllable with final 9 followed by one with initial 0 matches the row {0, 9, 1}:
    // taking 1 off its code leaves final 8.
    int32_t initial = (text[0] - 0xAC00) / 588, final = (last % 588) % 28;
    for (const auto& row : kHangulFinals) {
      if (row[0] == initial && row[1] == final) {
        out.data[start - 1] = static_cast<char16_t>(old[start - 1] - row[2]);
        break;
      }
    }
  }
  if (inserted > 0) out.AppendN(text, static_cast<uint64_t>(inserted));
  out.AppendN(old + start + count, static_cast<uint64_t>(length - start - count));
  out.Terminate();
  document.text = static_cast<LStringW&&>(out);
  dirty = true;
}

void LTextLayout::ReplaceWithRichText(int64_t start, int64_t count, const LRichText& source) {
  int64_t length = static_cast<int64_t>(Length());
  start = std::clamp<int64_t>(start, 0, length);
  count = std::clamp<int64_t>(count, 0, length - start);
  // Read before the replacement, which clears and shifts the runs this format is derived from.
  LTextFormatValues after = FormatFromRuns(document, start + count);
  auto inserted = static_cast<int64_t>(source.text.length);
  ReplaceText(start, count, source.text.length ? source.text.c_str() : nullptr, inserted);
  for (uint64_t i = 0; i < source.runs.used; ++i) {
    const LFormatRun& r = source.runs[i];
    // Runs at or past the end of the source text would format the text that follows the insertion,
    // so they are left out.
    if (r.position < 0 || r.position >= inserted) continue;
    // Pictures stay with their own document.
    if (r.kind >= kRunPicture && r.kind <= kRunPictureGoalHeight) continue;
    int32_t value = r.value;
    if (r.kind == kRunFont) value = static_cast<int32_t>(document.FindOrAddFont(FaceAt(source, r.value)));
    if (r.kind == kRunColour) value = static_cast<int32_t>(document.FindOrAddColor(ColourAt(source, r.value)));
    document.AddFormatRun(start + r.position, r.kind, value);
  }
  int64_t end = start + inserted;
  // The inserted runs would otherwise stay in force to the right. With 3 units inserted at 5, the
  // former format resumes at 8; with no text after the insertion there is nothing to restore.
  if (end < static_cast<int64_t>(Length())) {
    document.AddFormatRun(end, kRunFont, after.font);
    document.AddFormatRun(end, kRunSize, after.size);
    document.AddFormatRun(end, kRunBold, after.bold);
    document.AddFormatRun(end, kRunItalic, after.italic);
    document.AddFormatRun(end, kRunUnderline, after.underline);
    document.AddFormatRun(end, kRunColour, after.colour);
  }
  dirty = true;
}

void LTextLayout::ApplyCharFormat(const LCharFormat& format, int64_t from, int64_t to) {
  int64_t length = static_cast<int64_t>(Length());
  if (from == 0 && to >= length) {
    document.ClearRuns(0, kRunsToEnd);
  } else {
    // Read before any run changes, since the runs inside the range may be the ones that set the
    // format at its end.
    LTextFormatValues f = FormatFromRuns(document, to);
    document.AddFormatRun(from, kRunFont, f.font);
    document.AddFormatRun(from, kRunSize, f.size);
    document.AddFormatRun(from, kRunColour, f.colour);
    document.AddFormatRun(from, kRunBold, f.bold);
    document.AddFormatRun(from, kRunItalic, f.italic);
    document.AddFormatRun(from, kRunUnderline, f.underline);
    document.ClearRuns(from, to);
  }
  document.AddFormatRun(from, kRunFont, static_cast<int32_t>(document.FindOrAddFont(format.face)));
  document.AddFormatRun(from, kRunSize, format.size);
  document.AddFormatRun(from, kRunColour, static_cast<int32_t>(document.FindOrAddColor(format.colour)));
  document.AddFormatRun(from, kRunBold, format.bold);
  document.AddFormatRun(from, kRunItalic, format.italic);
  document.AddFormatRun(from, kRunUnderline, format.underline);
  // Alignment applies to the whole layout, even when the character format covers just a part of
  // the text.
  horizontal = format.horizontal;
  vertical = format.vertical;
  dirty = true;
}

void LTextLayout::SetFontFace(const char16_t* face, int64_t from, int64_t to) {
  // The font at the end of the range is noted first, because the removal may take away the run
  // that set it.
  int32_t inEffect = FormatFromRuns(document, to).font;
  bool runAtTo = !document.RemoveRunsOfKind(kRunFont, from, to);
  document.AddFormatRun(from, kRunFont, static_cast<int32_t>(document.FindOrAddFont(face)));
  // Text from the end of the range on returns to its former font, unless the removal reported that
  // it needs no run there or the range reaches the end of the text.
  if (!runAtTo && to < static_cast<int64_t>(Length())) document.AddFormatRun(to, kRunFont, inEffect);
  dirty = true;
}

void LTextLayout::SetFontSize(float points) {
  document.RemoveRunsOfKind(kRunSize, 0, kRunsToEnd);
  // Run sizes are in half points and fractions are cut off: 12 points are stored as 24, and 10.3
  // points as 20.
  document.AddFormatRun(0, kRunSize, static_cast<int32_t>(points * 2.0f));
  dirty = true;
}

void LTextLayout::SetTextColor(uint32_t colour) {
  document.RemoveRunsOfKind(kRunColour, 0, kRunsToEnd);
  // The run stores the colour's index in the document's table, not the colour itself.
  document.AddFormatRun(0, kRunColour, static_cast<int32_t>(document.FindOrAddColor(colour)));
  dirty = true;
}
