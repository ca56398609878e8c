// Test helpers for XML trees: one parse with its error text, and a dump of a
// tree's structure (names, attributes in order, texts) for comparisons.
#pragma once

#include <memory>
#include <string>

#include "Utf.h"
#include "base/formats/XmlReader.h"

struct ParsedXml {
  LXmlElement document;
  char16_t error[260];
  std::unique_ptr<LXmlReader> reader;
  std::u16string input;

  explicit ParsedXml(const std::u16string& text, LProgressSink* sink = nullptr) : input(text) {
    reader = std::make_unique<LXmlReader>(input.c_str(), error, sink);
    reader->Parse(&document);
  }
  explicit ParsedXml(const std::string& utf8) : ParsedXml(U16(utf8)) {}
  std::string Error() const { return U8(error); }
};

// name(attr=value,...){children}; text nodes as "text".
inline std::string DumpXml(const LXmlElement* node) {
  std::string out;
  if (!node->name && node->text) return "\"" + U8(node->text) + "\"";
  out += node->name ? U8(node->name) : "#doc";
  if (node->attributes.root) {
    out += "(";
    for (auto* n = node->attributes.FirstNode(); n; n = LStringMap::NextNode(n))
      out += U8(n->key.c_str()) + "=" + (n->value ? U8(n->value->c_str()) : "") + ",";
    out += ")";
  }
  if (node->preserveWhitespace) out += "!";
  if (node->firstChild) {
    out += "{";
    for (const LXmlElement* c = node->firstChild; c; c = c->next) out += DumpXml(c) + "|";
    out += "}";
  }
  return out;
}
