/*
 * Hands the project model a table of RTF write, read and picture-encode functions; the table is
 * static, so its address stays valid.
 */
#include "text/RichTextCodec.h"

#include "project/clips/RichText.h"
#include "text/PictureHex.h"
#include "text/RtfReader.h"
#include "text/RtfWriter.h"

namespace {

void WriteDocumentRtf(const LRichText& document, LStringA* out) {
  LRtfWriter writer(document, out);
  writer.WriteDocument();
}

const LRichTextCodec kRtfCodec = {&WriteDocumentRtf, &ReadRtfDocument, &EncodePictureAsHex};

}  // namespace

void RegisterRichTextCodec() { SetRichTextCodec(&kRtfCodec); }
