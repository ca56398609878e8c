// The node of a parsed XML tree: one type for the document, elements, text,
// comments, CDATA sections, the document type and processing instructions,
// told apart by the name (null for text and for the document).
#pragma once

#include <cstdint>

#include "base/formats/ParamMap.h"

class LXmlReader;

class LXmlElement {
 public:
  LXmlElement* next = nullptr;  // the next node of the parent's list (the list owns it)
  uint8_t preserveWhitespace = 0;  // text inside is kept untrimmed; inherited
  LStringMap attributes;           // sorted by name; a repeated name replaces
  LXmlElement* firstChild = nullptr;  // owned list
  char16_t* name = nullptr;  // heap copy; null for a text node and the document
  char16_t* text = nullptr;  // heap copy; only a text node has one

  // An empty node: the document handed to the reader.
  LXmlElement() = default;
  // Builds the node of a start tag whose name the reader has just read
  // (endChar is the character that ended it): reads the attributes and then
  // the content, or the body of a comment, CDATA section or document type.
  LXmlElement(const char16_t* tagName, char16_t endChar, LXmlReader* reader, bool inheritedPreserve);
  // Deep copies; a child whose allocation fails is left out.
  LXmlElement(const LXmlElement& other);
  LXmlElement& operator=(const LXmlElement& other);
  // Frees the name, the text and the child list (not the next sibling).
  ~LXmlElement();

  // The first child whose name equals the given one exactly (text nodes
  // have the empty name), or null.
  LXmlElement* FindChild(const char16_t* childName) const;
  // A text node holding a copy of the text, with this node's preserve flag,
  // appended as the last child; null (reported) on failure.
  LXmlElement* AppendTextChild(const char16_t* childText);
  // Makes this node a text node holding a copy of the text; false (node
  // unchanged) when the copy cannot be made.
  bool SetText(const char16_t* newText);
  // Frees every child.
  void DestroyChildren();

  // Heap node holding a copy of name and text (either may be null): null,
  // reported, on failure. Free it with DestroyXmlElement.
  static LXmlElement* NewNode(const char16_t* nodeName, const char16_t* nodeText, bool preserve);
};

// Destroys and frees a heap node with its name, text, children and
// attributes; null is ignored.
void DestroyXmlElement(LXmlElement* node);

// Appends an empty element "BaseFolder" as the parent's last child (with the
// parent's preserve flag); null on failure.
LXmlElement* CreateBaseFolderElement(LXmlElement* parent);

// Visits the children of one name in order: First positions on the first
// match, Next on the following one; both say whether there is a current node.
struct LXmlChildIterator {
  LXmlElement** link = nullptr;  // the link that leads to the current node
  const char16_t* name = nullptr;

  bool First(LXmlElement* element, const char16_t* childName);
  bool Next();
  LXmlElement* Current() const { return link ? *link : nullptr; }

 private:
  bool Seek();
};

// A heap copy of the text (null for null), or null reported.
char16_t* CopyXmlText(const char16_t* text, uint64_t n);
