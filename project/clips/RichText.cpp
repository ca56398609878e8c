// The rich text document and its registered codec.
#include "project/clips/RichText.h"

#include <atomic>

#include "base/CheckedAlloc.h"
#include "base/Paths.h"
#include "frame/ImageBuffer.h"
#include "project/ArrayAppend.h"

namespace {

std::atomic<const LRichTextCodec*> gCodec{nullptr};

bool SameText(const LStringW& a, const LStringW& b) {
  return a.length == b.length && std::char_traits<char16_t>::compare(a.c_str(), b.c_str(), a.length) == 0;
}

}  // namespace

LRichText::~LRichText() { Clear(); }

void LRichText::AddFormatRun(int64_t position, int32_t kind, int32_t value) {
  uint64_t at = runs.used;
  while (at > 0 && runs[at - 1].position > position) --at;
  if (!AppendToArray(runs, LFormatRun{position, kind, value})) return;
  for (uint64_t i = runs.used - 1; i > at; --i) std::swap(runs[i], runs[i - 1]);
}

void LRichText::Clear() {
  text.Clear();
  runs.used = 0;
  fonts.used = 0;
  colours.used = 0;
  for (uint64_t i = 0; i < pictures.used; ++i) delete pictures[i].image;
  pictures.used = 0;
}

void LRichText::CopyFrom(const LRichText& other) {
  if (&other == this) return;
  Clear();
  text.Assign(other.text.c_str());
  for (uint64_t i = 0; i < other.runs.used; ++i) AppendToArray(runs, other.runs[i]);
  for (uint64_t i = 0; i < other.fonts.used; ++i) AppendToArray(fonts, other.fonts[i]);
  for (uint64_t i = 0; i < other.colours.used; ++i) AppendToArray(colours, other.colours[i]);
  for (uint64_t i = 0; i < other.pictures.used; ++i) {
    LRichPicture p = other.pictures[i];
    p.image = nullptr;
    if (other.pictures[i].image) {
      p.image = CheckedNew<LImageBuffer>();
      if (p.image && !p.image->CopyFrom(*other.pictures[i].image)) {
        delete p.image;
        p.image = nullptr;
      }
    }
    if (!AppendToArray(pictures, p)) delete p.image;
  }
}

bool LRichText::Equals(const LRichText& other) const {
  if (!SameText(text, other.text) || runs.used != other.runs.used || fonts.used != other.fonts.used ||
      colours.used != other.colours.used || pictures.used != other.pictures.used)
    return false;
  for (uint64_t i = 0; i < runs.used; ++i)
    if (runs[i].position != other.runs[i].position || runs[i].kind != other.runs[i].kind ||
        runs[i].value != other.runs[i].value)
      return false;
  for (uint64_t i = 0; i < fonts.used; ++i)
    if (!SameText(fonts[i], other.fonts[i])) return false;
  for (uint64_t i = 0; i < colours.used; ++i)
    if (colours[i] != other.colours[i]) return false;
  for (uint64_t i = 0; i < pictures.used; ++i) {
    const LRichPicture &a = pictures[i], &b = other.pictures[i];
    if (a.width != b.width || a.height != b.height || a.goalWidth != b.goalWidth || a.goalHeight != b.goalHeight)
      return false;
  }
  return true;
}

void LRichText::SetFontName(uint64_t index, const char16_t* name) {
  while (fonts.used <= index)
    if (!AppendToArray(fonts, LStringW())) return;
  const uint64_t n = std::char_traits<char16_t>::length(name ? name : u"");
  fonts[index].AssignMid(name ? name : u"", n, 0, kMaxPathLength);
}

void LRichText::SetColour(uint64_t index, uint32_t colour) {
  while (colours.used <= index)
    if (!AppendToArray(colours, uint32_t{0})) return;
  colours[index] = colour;
}

void SetRichTextCodec(const LRichTextCodec* codec) { gCodec.store(codec); }

void WriteRtf(const LRichText& document, LStringA* out) {
  const LRichTextCodec* c = gCodec.load();
  if (c && c->writeRtf) c->writeRtf(document, out);
}

bool ReadRtf(const char* rtf, LRichText* document) {
  const LRichTextCodec* c = gCodec.load();
  return c && c->readRtf && c->readRtf(rtf ? rtf : "", document);
}

bool EncodePictureHex(const LImageBuffer& picture, LStringA* out) {
  const LRichTextCodec* c = gCodec.load();
  return c && c->encodePictureHex && c->encodePictureHex(picture, out);
}
