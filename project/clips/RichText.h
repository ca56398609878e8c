// LRichText: a formatted text document (plain text, format runs, font and
// colour tables, embedded pictures) as text clips keep it, and the hook
// through which the text subsystem writes and reads it as RTF and encodes
// its pictures. Drawing belongs to the text subsystem.
#pragma once

#include <cstdint>

#include "base/containers/Array.h"
#include "base/text/Strings.h"

struct LImageBuffer;

// Run kinds.
enum : int32_t {
  kRunFont = 0, kRunSize = 1, kRunColour = 2, kRunBold = 3, kRunItalic = 4, kRunUnderline = 5,
  kRunHl = 6, kRunPicture = 7, kRunPictureWidth = 8, kRunPictureHeight = 9, kRunPictureGoalWidth = 10,
  kRunPictureGoalHeight = 11, kRunHighlight = 12
};

struct LFormatRun {
  int64_t position = 0;  // character index
  int32_t kind = 0;
  int32_t value = 0;
};

// A run kind outside 0..12 comes only from a damaged record.
inline constexpr int32_t kRunKindCount = 13;
inline bool IsRunKind(int32_t kind) { return kind >= 0 && kind < kRunKindCount; }

// ClearRuns up to the end of the text.
inline constexpr int64_t kRunsToEnd = -1;

struct LRichTextPicture {
  int32_t width = 0, height = 0, goalWidth = 0, goalHeight = 0;  // picw, pich, picwgoal, pichgoal
  LImageBuffer* image = nullptr;           // owned by the document
  const LImageBuffer* borrowed = nullptr;  // another document's image, for short-lived copies

  const LImageBuffer* Image() const { return image ? image : borrowed; }
  // The owned image becomes a copy of the buffer; the borrowed one is cleared.
  // False when the copy could not be made (the element then has no image).
  bool SetImage(const LImageBuffer& picture);
  // The four sizes and a private copy of the other's image.
  void CopyFrom(const LRichTextPicture& other);
};

class LRichText {
 public:
  LRichText() = default;
  LRichText(const LRichText&) = delete;
  LRichText& operator=(const LRichText&) = delete;
  ~LRichText();

  // Inserts after the runs of an equal or lower position.
  void AddFormatRun(int64_t position, int32_t kind, int32_t value);
  // A run at the current end of the text, for documents built left to right.
  void AppendRun(int32_t kind, int32_t value);
  // Resets the formatting of [from, to) and keeps what was in force at to;
  // to kRunsToEnd clears up to the end and adds nothing back.
  void ClearRuns(int64_t from, int64_t to);
  // Removes the runs of a kind with from <= position < to (to kRunsToEnd:
  // no end); false when a run of that kind stands exactly at to.
  bool RemoveRunsOfKind(int32_t kind, int64_t from, int64_t to);
  void Clear();
  // Text, runs, fonts, colours and pictures (copied deeply).
  void CopyFrom(const LRichText& other);
  bool Equals(const LRichText& other) const;
  // Grows the table up to index (new names empty); at most 259 characters.
  void SetFontName(uint64_t index, const char16_t* name);
  // Grows the table up to index (new colours 0).
  void SetColour(uint64_t index, uint32_t colour);
  // The first equal entry (exact; empty entries skipped), else a new one.
  uint64_t FindOrAddFont(const char16_t* name);
  uint64_t FindOrAddColor(uint32_t colour);
  // Colours and font names copied; pictures rebuilt with the other's sizes,
  // with private image copies, or with share borrowing the other's images
  // (which must then outlive this document).
  void CopyTablesFrom(const LRichText& other, bool share);
  // Grows the table with empty elements; the element's owned image moves in.
  void SetPicture(uint64_t index, LRichTextPicture& picture);

  LStringW text;
  LArray<LFormatRun> runs;
  LArray<LStringW> fonts;
  LArray<uint32_t> colours;  // 0x00BBGGRR
  LArray<LRichTextPicture> pictures;

 private:
  void ReleasePictures();
};

// The text subsystem's RTF writer and reader and the picture encoder; it
// registers them at start-up. Without them a document writes nothing,
// reads nothing and no picture encodes.
struct LRichTextCodec {
  void (*writeRtf)(const LRichText& document, LStringA* out);
  bool (*readRtf)(const char* rtf, LRichText* document);
  // The picture as PNG in lower-case hexadecimal; false when it encodes to nothing.
  bool (*encodePictureHex)(const LImageBuffer& picture, LStringA* out);
};
void SetRichTextCodec(const LRichTextCodec* codec);
// The Windows code page of an RTF \fcharset number; 0 when unknown.
uint32_t CharsetToCodePage(int32_t charset);
void WriteRtf(const LRichText& document, LStringA* out);
bool ReadRtf(const char* rtf, LRichText* document);
bool EncodePictureHex(const LImageBuffer& picture, LStringA* out);
