// Feeds arbitrary bytes (read as UTF-8) to the XML reader, then copies the
// tree, writes it in both forms and reads the compact form back.
#include <cstdint>
#include <string>

#include "base/formats/XmlReader.h"
#include "base/formats/XmlWriter.h"

namespace {

void ParseText(const char16_t* text, LXmlElement* document) {
  char16_t error[260];
  LXmlReader reader(text, error, nullptr);
  reader.Parse(document);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  LStringW text;
  text.SetUtf8(bytes.c_str());
  LXmlElement document;
  ParseText(text.c_str(), &document);
  LXmlElement copy(document);
  LStringA indented, compact;
  for (const LXmlElement* n = copy.firstChild; n; n = n->next) {
    WriteXmlIndented(n, &indented, 0);
    WriteXmlIndented(n, &indented, -1);
    WriteXmlCompact(n, &compact);
  }
  LStringW again;
  again.SetUtf8(compact.c_str());
  LXmlElement reread;
  ParseText(again.c_str(), &reread);
  char16_t escaped[64];
  LFixedStringW target(escaped, 64);
  AppendXmlEscaped(&target, text.c_str());
  return 0;
}
