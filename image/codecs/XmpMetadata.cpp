#include "image/codecs/XmpMetadata.h"

namespace {

// The creator tool, escaped for an XML attribute value.
bool AppendEscaped(LStringA& text, const char* value) {
  for (const char* c = value; *c; ++c) {
    const char* entity = *c == '"' ? "&quot;" : *c == '&' ? "&amp;" : *c == '\'' ? "&apos;"
                         : *c == '<' ? "&lt;" : *c == '>' ? "&gt;" : nullptr;
    if (!(entity ? text.Append(entity) : text.Append(*c))) return false;
  }
  return true;
}

}  // namespace

bool AppendXmpMetadata(LStringA& text) {
  return text.Append(
             "<metadata><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\" "
             "xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\"><rdf:Description rdf:about=\"\" xmp:CreatorTool=\"") &&
         AppendEscaped(text, "Roduvido") && text.Append("\"/></rdf:RDF></metadata>");
}
