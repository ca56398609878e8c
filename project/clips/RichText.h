// LRichText: a formatted text document (plain text, format runs, font and
// colour tables, embedded pictures) as text clips keep it, and the hook
// through which the text subsystem writes and reads it as RTF and encodes
// its pictures. Drawing belongs to the text subsystem.
#pragma once

#include <cstdint>

#include "base/Array.h"
#include "base/Strings.h"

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

struct LRichPicture {
  int32_t width = 0, height = 0, goalWidth = 0, goalHeight = 0;
  LImageBuffer* image = nullptr;  // owned by the document
};

class LRichText {
 public:
  LRichText() = default;
  LRichText(const LRichText&) = delete;
  LRichText& operator=(const LRichText&) = delete;
  ~LRichText();

  // Inserts after the runs of an equal or lower position.
  void AddFormatRun(int64_t position, int32_t kind, int32_t value);
  void Clear();
  // Text, runs, fonts, colours and pictures (copied deeply).
  void CopyFrom(const LRichText& other);
  bool Equals(const LRichText& other) const;
  // Grows the table up to index (new names empty); at most 259 characters.
  void SetFontName(uint64_t index, const char16_t* name);
  // Grows the table up to index (new colours 0).
  void SetColour(uint64_t index, uint32_t colour);

  LStringW text;
  LArray<LFormatRun> runs;
  LArray<LStringW> fonts;
  LArray<uint32_t> colours;  // 0x00BBGGRR
  LArray<LRichPicture> pictures;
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
void WriteRtf(const LRichText& document, LStringA* out);
bool ReadRtf(const char* rtf, LRichText* document);
bool EncodePictureHex(const LImageBuffer& picture, LStringA* out);
