// The rich text document and its registered codec.
#include "project/clips/RichText.h"

#include <atomic>

#include "base/containers/CheckedAlloc.h"
#include "base/files/Paths.h"
#include "frame/ImageBuffer.h"
#include "project/ArrayAppend.h"

namespace {

// Not owned: the registered codec must stay alive as long as it can be called. Being atomic, the
// pointer can be set and read from different threads.
std::atomic<const LRichTextCodec*> gCodec{nullptr};

bool SameText(const LStringW& a, const LStringW& b) {
  return a.length == b.length && std::char_traits<char16_t>::compare(a.c_str(), b.c_str(), a.length) == 0;
}

}  // namespace

LRichText::~LRichText() { Clear(); }

// Keeps the runs sorted by position, with a new run after those at the same position, so it takes
// effect last. With runs at 0, 5, 5 and 9, a new one at 5 goes to index 3.
void LRichText::AddFormatRun(int64_t position, int32_t kind, int32_t value) {
  if (!IsRunKind(kind)) return;
  uint64_t at = runs.used;
  while (at > 0 && runs[at - 1].position > position) --at;
  // Appended at the end first and then swapped down to its place, so a failed append leaves the
  // existing runs untouched.
  if (!AppendToArray(runs, LFormatRun{position, kind, value})) return;
  for (uint64_t i = runs.used - 1; i > at; --i) std::swap(runs[i], runs[i - 1]);
}

void LRichText::Clear() {
  text.Clear();
  runs.used = 0;
  fonts.used = 0;
  colours.used = 0;
  ReleasePictures();
}

// The check for self comes first because Clear would empty the source. The pictures are copied in
// full, so the two documents are independent.
void LRichText::CopyFrom(const LRichText& other) {
  if (&other == this) return;
  Clear();
  text.Assign(other.text.c_str());
  for (uint64_t i = 0; i < other.runs.used; ++i) AppendToArray(runs, other.runs[i]);
  CopyTablesFrom(other, false);
}

// With share the pictures only point at the other document's images, so that document must outlive
// their use here and keep them unchanged. Without it each image is duplicated and owned.
void LRichText::CopyTablesFrom(const LRichText& other, bool share) {
  if (&other == this) return;
  colours.used = 0;
  for (uint64_t i = 0; i < other.colours.used; ++i) AppendToArray(colours, other.colours[i]);
  fonts.used = 0;
  for (uint64_t i = 0; i < other.fonts.used; ++i) AppendToArray(fonts, other.fonts[i]);
  ReleasePictures();
  for (uint64_t i = 0; i < other.pictures.used; ++i) {
    const LRichTextPicture& from = other.pictures[i];
    LRichTextPicture p;
    if (share) {
      p = from;
      // The assignment also copied the owning pointer; it must be cleared, or both documents would
      // delete the same image.
      p.image = nullptr;
      p.borrowed = from.Image();
    } else {
      p.CopyFrom(from);
    }
    // On success the array takes over the image; on failure nothing else holds it, so it is freed
    // here.
    if (!AppendToArray(pictures, p)) delete p.image;
  }
}

void LRichText::ReleasePictures() {
  // Only owned images are deleted; borrowed ones belong to another document.
  for (uint64_t i = 0; i < pictures.used; ++i) delete pictures[i].image;
  pictures.used = 0;
}

// Takes over the image: the caller's pointer is cleared on success, but stays the caller's to free
// if the table cannot grow. Gaps before index are filled with empty pictures.
void LRichText::SetPicture(uint64_t index, LRichTextPicture& picture) {
  while (pictures.used <= index)
    if (!AppendToArray(pictures, LRichTextPicture())) return;
  LRichTextPicture& slot = pictures[index];
  // When the slot already holds this very image it must not be deleted, as it is about to be
  // stored again.
  if (slot.image != picture.image) delete slot.image;
  slot = picture;
  picture.image = nullptr;
}

// The old image is deleted before the copy is made, so the argument must not be this picture's own
// image. After a failure the picture has no image at all.
bool LRichTextPicture::SetImage(const LImageBuffer& picture) {
  borrowed = nullptr;
  delete image;
  image = CheckedNew<LImageBuffer>();
  if (image && !image->CopyFrom(picture)) {
    delete image;
    image = nullptr;
  }
  return image != nullptr;
}

void LRichTextPicture::CopyFrom(const LRichTextPicture& other) {
  if (&other == this) return;
  width = other.width;
  height = other.height;
  goalWidth = other.goalWidth;
  goalHeight = other.goalHeight;
  const LImageBuffer* from = other.Image();
  if (from) {
    SetImage(*from);
  } else {
    delete image;
    image = nullptr;
    borrowed = nullptr;
  }
}

// Adds at the end of the text without searching for the place, which keeps the order as long as no
// run lies beyond the text. Positions inside the text need AddFormatRun.
void LRichText::AppendRun(int32_t kind, int32_t value) {
  if (!IsRunKind(kind)) return;
  AppendToArray(runs, LFormatRun{static_cast<int64_t>(text.length), kind, value});
}

// The range is from up to but not including to, and a negative to means the end. Returns false
// only if a run of the kind sits exactly at to, so the caller can tell whether a value already
// begins there.
bool LRichText::RemoveRunsOfKind(int32_t kind, int64_t from, int64_t to) {
  const bool toEnd = to < 0;
  bool keptAtTo = false;
  uint64_t kept = 0;
  for (uint64_t i = 0; i < runs.used; ++i) {
    const LFormatRun r = runs[i];
    const bool inside = r.kind == kind && r.position >= from && (toEnd || r.position < to);
    if (r.kind == kind && !toEnd && r.position == to) keptAtTo = true;
    // Compacts in place: kept never passes i, so no unread run is overwritten.
    if (!inside) runs[kept++] = r;
  }
  runs.used = kept;
  return !keptAtTo;
}

// Drops all runs in the range yet keeps the formatting after it. With a text of 10 and runs of one
// kind at 2 (value 1) and 4 (value 7), clearing 0 to 6 removes both and adds one at 6 with value
// 7.
void LRichText::ClearRuns(int64_t from, int64_t to) {
  const bool toEnd = to < 0;
  bool remembered[kRunKindCount] = {};
  int32_t values[kRunKindCount] = {};
  uint64_t kept = 0;
  for (uint64_t i = 0; i < runs.used; ++i) {
    const LFormatRun r = runs[i];
    if (r.position >= from && (toEnd || r.position < to)) {
      // The last run of each kind inside the range is what holds at to.
      if (IsRunKind(r.kind)) {
        remembered[r.kind] = true;
        values[r.kind] = r.value;
      }
      continue;
    }
    // A kept run at to already sets this kind, so nothing needs restoring. This relies on the
    // sorted order: the runs inside the range have all been seen by now.
    if (!toEnd && r.position == to && IsRunKind(r.kind)) remembered[r.kind] = false;
    runs[kept++] = r;
  }
  runs.used = kept;
  // No text follows the range, so there is nothing the old values could apply to.
  if (toEnd || to >= static_cast<int64_t>(text.length)) return;
  for (int32_t kind = 0; kind < kRunKindCount; ++kind)
    if (remembered[kind]) AddFormatRun(to, kind, values[kind]);
}

// Tables are compared entry by entry in order, so the same fonts in another order count as
// different. Pictures are compared by their sizes only, not by their pixels.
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
    const LRichTextPicture &a = pictures[i], &b = other.pictures[i];
    if (a.width != b.width || a.height != b.height || a.goalWidth != b.goalWidth || a.goalHeight != b.goalHeight)
      return false;
  }
  return true;
}

void LRichText::SetFontName(uint64_t index, const char16_t* name) {
  // Entries are addressed by index, so gaps are filled with empty names that FindOrAddFont passes
  // over.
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

uint64_t LRichText::FindOrAddFont(const char16_t* name) {
  LStringW cut;
  const char16_t* n = name ? name : u"";
  cut.AssignMid(n, std::char_traits<char16_t>::length(n), 0, kMaxPathLength);
  for (uint64_t i = 0; i < fonts.used; ++i)
    if (!fonts[i].IsEmpty() && std::char_traits<char16_t>::length(n) == fonts[i].length && SameText(fonts[i], cut))
      return i;
  const uint64_t index = fonts.used;
  SetFontName(index, n);
  return index;
}

// Unlike empty font names, the zero entries SetColour fills gaps with are ordinary matches for
// colour 0.
uint64_t LRichText::FindOrAddColor(uint32_t colour) {
  for (uint64_t i = 0; i < colours.used; ++i)
    if (colours[i] == colour) return i;
  const uint64_t index = colours.used;
  SetColour(index, colour);
  return index;
}

// Looks the charset up in a fixed table: 204 gives 1251 and 128 gives 932. A charset that is not
// listed, such as 1, gives 0, which callers must treat as no known code page.
uint32_t CharsetToCodePage(int32_t charset) {
  static const int32_t kPairs[][2] = {
      {0, 1252},    {2, 42},      {77, 10000},  {78, 10001},  {79, 10003},  {80, 10008},  {81, 10002},  {83, 10005},
      {84, 10004},  {85, 10006},  {86, 10081},  {87, 10021},  {88, 10029},  {89, 10007},  {128, 932},   {129, 949},
      {130, 1361},  {134, 936},   {136, 950},   {161, 1253},  {162, 1254},  {163, 1258},  {177, 1255},  {178, 1256},
      {186, 1257},  {204, 1251},  {222, 874},   {238, 1250},  {254, 437},   {255, 850}};
  for (const auto& pair : kPairs)
    if (pair[0] == charset) return static_cast<uint32_t>(pair[1]);
  return 0;
}

void SetRichTextCodec(const LRichTextCodec* codec) { gCodec.store(codec); }

// Without a registered codec, or one lacking this function, nothing is written and out stays as it
// was.
void WriteRtf(const LRichText& document, LStringA* out) {
  const LRichTextCodec* c = gCodec.load();
  if (c && c->writeRtf) c->writeRtf(document, out);
}

bool ReadRtf(const char* rtf, LRichText* document) {
  const LRichTextCodec* c = gCodec.load();
  // The codec gets an empty text in place of null. False also covers the case of no codec, when
  // the document is left untouched.
  return c && c->readRtf && c->readRtf(rtf ? rtf : "", document);
}

bool EncodePictureHex(const LImageBuffer& picture, LStringA* out) {
  const LRichTextCodec* c = gCodec.load();
  return c && c->encodePictureHex && c->encodePictureHex(picture, out);
}
