// The RTF writer: a rich text document as RTF text that ReadRtfDocument and
// other programs read back.
#pragma once

#include "base/text/Strings.h"

class LRichText;

class LRtfWriter {
 public:
  LRtfWriter(const LRichText& document, LStringA* out) : doc_(document), out_(out) {}
  // Appends the whole document; space that cannot be had only shortens it.
  bool WriteDocument();

 private:
  void WriteFontTable();
  void WriteColourTable();
  void WriteBody();
  void WriteRun(int32_t kind, int32_t value);
  bool WritePicture(int32_t index);
  void WriteWord(const char* word);
  void WriteWord(const char* word, int32_t value);

  const LRichText& doc_;
  LStringA* out_;
  bool spacePending_ = false;
};
