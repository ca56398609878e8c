/*
 * Builds an XMP metadata element around a creator line and appends it to the caller's text.
 * WriteXmpMetadataBlock has GetProductCreatorText make the product line in a fixed buffer and
 * hands it to AppendXmpMetadata, which can also be called with another creator string. Both cut to
 * a byte limit without splitting a UTF-8 character.
 */
#include "image/codecs/XmpMetadata.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "app/ProgramRun.h"
#include "base/formats/XmlWriter.h"

namespace {

constexpr size_t kCreatorBytes = 260;

// UTF-16 to UTF-8 into at most size - 1 bytes, never cutting a character.
void Utf8Bounded(const char16_t* text, char* out, size_t size) {
  size_t n = 0;
  for (size_t i = 0; text[i]; ++i) {
    uint32_t c = text[i];
    // A surrogate pair joins into one character: D83D DE00 gives 0x1F600. At the last unit text[i
    // + 1] is the terminator, which fails the test.
    if (c >= 0xD800 && c < 0xDC00 && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c < 0xE000) {
      c = 0xFFFD;
    }
    char bytes[4];
    const size_t k = c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
    if (k == 1) bytes[0] = static_cast<char>(c);
    else if (k == 2) bytes[0] = static_cast<char>(0xC0 | c >> 6);
    else if (k == 3) bytes[0] = static_cast<char>(0xE0 | c >> 12);
    else bytes[0] = static_cast<char>(0xF0 | c >> 18);
    for (size_t b = 1; b < k; ++b) bytes[b] = static_cast<char>(0x80 | (c >> (6 * (k - 1 - b)) & 0x3F));
    // Stops at the first character that does not fit, so a later, shorter one never fills the gap.
    if (n + k > size - 1) break;
    std::memcpy(out + n, bytes, k);
    n += k;
  }
  out[n] = 0;
}

}  // namespace

void GetProductCreatorText(char* out, size_t size) {
  if (!out || size == 0) return;
  std::u16string line = u"Roduvido ";
  line += kProgramVersionText;
  Utf8Bounded(line.c_str(), out, size);
}

bool AppendXmpMetadata(LStringA& text, const char* creator) {
  char bounded[kCreatorBytes];
  // The creator is cut like the product line: whole characters only.
  size_t n = std::strlen(creator);
  if (n > kCreatorBytes - 1) {
    // creator[n] is the first byte dropped. While it is a continuation byte the cut moves back: a
    // character in bytes 257 to 259 goes entirely, leaving 257 bytes.
    n = kCreatorBytes - 1;
    while (n > 0 && (static_cast<unsigned char>(creator[n]) & 0xC0) == 0x80) --n;
  }
  std::memcpy(bounded, creator, n);
  bounded[n] = 0;
  LStringA escaped;
  if (!escaped.Reserve(kCreatorBytes)) return false;
  // Escaping follows the cut, so no entity can be cut in half.
  AppendXmlEscaped(&escaped, bounded);
  const uint64_t before = text.length;
  if (!text.Reserve(std::max<uint64_t>(kCreatorBytes, before + 400 + escaped.length))) return false;
  return text.Append(
             "<metadata><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
             "<rdf:Description rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\"><xmp:CreatorTool>") &&
         (escaped.length == 0 || text.Append(escaped)) &&
         text.Append("</xmp:CreatorTool></rdf:Description></rdf:RDF></metadata>");
}

bool WriteXmpMetadataBlock(LStringA& text) {
  char creator[kCreatorBytes];
  GetProductCreatorText(creator, sizeof creator);
  return AppendXmpMetadata(text, creator);
}
