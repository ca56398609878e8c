// RTF writing: header, font and colour tables, then the text with its runs
// as control words at the positions where they take effect.
#include "text/RtfWriter.h"

#include "base/text/Format.h"
#include "frame/ImageBuffer.h"
#include "project/clips/RichText.h"
#include "text/PictureHex.h"

namespace {

constexpr const char* kRunWords[kRunKindCount] = {"f",   "fs",   "cf",   "b",        "i",        "ul",       "hl",
                                                  "pict", "picw", "pich", "picwgoal", "pichgoal", "highlight"};

bool IsToggle(int32_t kind) { return kind >= kRunBold; }

// Names go out under \fcharset0: ASCII as itself (RTF's specials escaped),
// anything else as a Unicode word with one fallback "?".
void WriteName(LStringA* out, const LStringW& name) {
  for (uint64_t i = 0; i < name.length; ++i) {
    const char16_t c = name.c_str()[i];
    if (c >= 0x80 || c < 0x20 || c == ';') {
      AppendFormatStringA(out, "\\u%i?", FormatArgs(static_cast<int32_t>(c)).data());
      continue;
    }
    if (c == '\\' || c == '{' || c == '}') out->AppendChar('\\');
    out->AppendChar(static_cast<char>(c));
  }
}

}  // namespace

void LRtfWriter::WriteWord(const char* word) {
  out_->AppendChar('\\');
  out_->AppendText(word);
  spacePending_ = true;
}

void LRtfWriter::WriteWord(const char* word, int32_t value) {
  AppendFormatStringA(out_, "\\%s%i", FormatArgs(word, value).data());
  spacePending_ = true;
}

bool LRtfWriter::WriteDocument() {
  out_->AppendText("{\\rtf1\\deff0");
  if (doc_.fonts.used > 0) WriteFontTable();
  if (doc_.colours.used > 0) WriteColourTable();
  WriteBody();
  out_->AppendChar('}');
  out_->Terminate();
  return true;
}

void LRtfWriter::WriteFontTable() {
  out_->AppendText("{\\fonttbl");
  for (uint64_t i = 0; i < doc_.fonts.used; ++i) {
    // Fonts are Unicode faces here; the charset tells readers the names'
    // bytes are the western page.
    AppendFormatStringA(out_, "{\\f%i\\fcharset0 ", FormatArgs(static_cast<int32_t>(i)).data());
    WriteName(out_, doc_.fonts[i]);
    out_->AppendText(";}");
  }
  out_->AppendChar('}');
}

void LRtfWriter::WriteColourTable() {
  out_->AppendText("{\\colortbl ");
  for (uint64_t i = 0; i < doc_.colours.used; ++i) {
    const uint32_t c = doc_.colours[i];
    AppendFormatStringA(out_, "\\red%i\\green%i\\blue%i;",
                        FormatArgs(static_cast<int32_t>(c & 0xFF), static_cast<int32_t>((c >> 8) & 0xFF),
                                   static_cast<int32_t>((c >> 16) & 0xFF))
                            .data());
  }
  out_->AppendChar('}');
}

void LRtfWriter::WriteRun(int32_t kind, int32_t value) {
  if (!IsRunKind(kind)) return;
  const bool bare = IsToggle(kind) ? value != 0 : value == 0;
  if (bare)
    WriteWord(kRunWords[kind]);
  else
    WriteWord(kRunWords[kind], IsToggle(kind) ? 0 : value);
}

void LRtfWriter::WriteBody() {
  const char16_t* text = doc_.text.c_str();
  const uint64_t length = doc_.text.length;
  uint64_t run = 0;
  bool unicodeDeclared = false;
  for (uint64_t p = 0; p < length; ++p) {
    bool replaced = false;
    for (; run < doc_.runs.used && doc_.runs[run].position <= static_cast<int64_t>(p); ++run) {
      const LFormatRun& r = doc_.runs[run];
      if (r.kind == kRunPicture) {
        if (r.value == -1) continue;
        // A picture that cannot be written is left out with its placeholder:
        // a bare "pict" word would turn the rest of the text into picture data.
        WritePicture(r.value);
        replaced = true;
        continue;
      }
      WriteRun(r.kind, r.value);
    }
    if (replaced) continue;
    const char16_t c = text[p];
    if (c >= 128 && !unicodeDeclared) {
      // No fallback characters follow our Unicode words.
      out_->AppendText("\\uc0");
      unicodeDeclared = true;
    }
    if (spacePending_) {
      out_->AppendChar(' ');
      spacePending_ = false;
    }
    if (c == '\r' || c == '\n') {
      // A pair of CR and LF is one break; a lone one is a break as well.
      const char16_t next = p + 1 < length ? text[p + 1] : 0;
      if ((next == '\r' || next == '\n') && next != c) ++p;
      out_->AppendText("\\par ");
    } else if (c < 128) {
      if (c == '\\' || c == '{' || c == '}') out_->AppendChar('\\');
      out_->AppendChar(static_cast<char>(c));
    } else {
      AppendFormatStringA(out_, "\\u%i ", FormatArgs(static_cast<int32_t>(c)).data());
    }
  }
}

bool LRtfWriter::WritePicture(int32_t index) {
  if (index < 0 || static_cast<uint64_t>(index) >= doc_.pictures.used) return false;
  const LRichTextPicture& picture = doc_.pictures[static_cast<uint64_t>(index)];
  const LImageBuffer* image = picture.Image();
  if (!image) return false;
  LStringA hex;
  if (!EncodePictureAsHex(*image, &hex)) return false;
  AppendFormatStringA(out_, "{\\pict\\pngblip\\picw%i\\pich%i\\picwgoal%i\\pichgoal%i ",
                      FormatArgs(picture.width, picture.height, picture.goalWidth, picture.goalHeight).data());
  out_->Append(hex);
  out_->AppendText(" }");
  spacePending_ = false;
  return true;
}
