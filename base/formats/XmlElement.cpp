/*
 * Builds, copies, frees and searches the heap nodes of an XML tree. Node memory comes from
 * CheckedMalloc with placement new, so a node must be released through DestroyXmlElement, which
 * runs the destructor and then CheckedFree, and not with delete. Children are a singly linked list
 * starting at firstChild; destroying a node destroys that list, which recurses down the tree but
 * leaves the node's own siblings alone.
 */
#include "base/formats/XmlElement.h"

#include <cstring>
#include <new>

#include "base/containers/CheckedAlloc.h"
#include "base/text/TextCompare.h"

namespace {

// A null name counts as the empty one, so a search for null or u"" finds the first text node.
bool SameName(const char16_t* a, const char16_t* b) {
  if (!a) a = u"";
  if (!b) b = u"";
  for (;; ++a, ++b) {
    if (*a != *b) return false;
    if (!*a) return true;
  }
}

// Frees a list of nodes; walked, not recursed, along the siblings.
void DestroyList(LXmlElement* node) {
  while (node) {
    // The link has to be read before the node is destroyed, as it lies in the memory being freed.
    LXmlElement* next = node->next;
    DestroyXmlElement(node);
    node = next;
  }
}

// Copies of each node of the list, in order; nodes that fail are left out.
LXmlElement* CopyXmlChildList(const LXmlElement* source) {
  LXmlElement* head = nullptr;
  // tail is the address of the link to fill next, so the first node needs no special case and a
  // skipped one leaves no gap.
  LXmlElement** tail = &head;
  for (const LXmlElement* n = source; n; n = n->next) {
    void* block = CheckedMalloc(sizeof(LXmlElement));
    if (!block) continue;
    *tail = new (block) LXmlElement(*n);
    // The copy constructor leaves next null, so the list is properly ended after every step.
    tail = &(*tail)->next;
  }
  return head;
}

}  // namespace

// n counts units without the terminator, which is added here; the source may therefore be a slice
// of a longer text. Three units take (3 + 1) * 2 = 8 bytes.
char16_t* CopyXmlText(const char16_t* text, uint64_t n) {
  if (!text) return nullptr;
  auto* copy = static_cast<char16_t*>(CheckedMalloc((n + 1) * sizeof(char16_t)));
  if (!copy) return nullptr;
  std::memcpy(copy, text, n * sizeof(char16_t));
  copy[n] = 0;
  return copy;
}

LXmlElement* LXmlElement::NewNode(const char16_t* nodeName, const char16_t* nodeText, bool preserve) {
  void* block = CheckedMalloc(sizeof(LXmlElement));
  if (!block) return nullptr;
  auto* node = new (block) LXmlElement();
  node->preserveWhitespace = preserve;
  node->name = CopyXmlText(nodeName, TextLength(nodeName));
  node->text = CopyXmlText(nodeText, TextLength(nodeText));
  // A null copy is a failure only if there was something to copy. The destructor then frees
  // whichever of the two strings was made.
  if ((nodeName && !node->name) || (nodeText && !node->text)) {
    DestroyXmlElement(node);
    return nullptr;
  }
  return node;
}

void DestroyXmlElement(LXmlElement* node) {
  if (!node) return;
  node->~LXmlElement();
  CheckedFree(node);
}

// next is not copied: the new node starts outside any sibling list.
LXmlElement::LXmlElement(const LXmlElement& other)
    : preserveWhitespace(other.preserveWhitespace),
      attributes(other.attributes),
      firstChild(CopyXmlChildList(other.firstChild)),
      name(CopyXmlText(other.name, TextLength(other.name))),
      text(CopyXmlText(other.text, TextLength(other.text))) {}

// next stays as it is, so the assigned node keeps its place among its own siblings.
LXmlElement& LXmlElement::operator=(const LXmlElement& other) {
  if (this == &other) return *this;
  preserveWhitespace = other.preserveWhitespace;
  attributes = other.attributes;
  DestroyChildren();
  firstChild = CopyXmlChildList(other.firstChild);
  CheckedFree(name);
  name = CopyXmlText(other.name, TextLength(other.name));
  CheckedFree(text);
  text = CopyXmlText(other.text, TextLength(other.text));
  return *this;
}

LXmlElement::~LXmlElement() {
  DestroyChildren();
  CheckedFree(name);
  CheckedFree(text);
}

void LXmlElement::DestroyChildren() {
  DestroyList(firstChild);
  firstChild = nullptr;
}

LXmlElement* LXmlElement::FindChild(const char16_t* childName) const {
  for (LXmlElement* c = firstChild; c; c = c->next)
    if (SameName(c->name, childName)) return c;
  return nullptr;
}

LXmlElement* LXmlElement::AppendTextChild(const char16_t* childText) {
  // Null becomes the empty text so that the node gets an allocated text rather than none.
  LXmlElement* node = NewNode(nullptr, childText ? childText : u"", preserveWhitespace);
  if (!node) return nullptr;
  LXmlElement** tail = &firstChild;
  while (*tail) tail = &(*tail)->next;
  *tail = node;
  return node;
}

bool LXmlElement::SetText(const char16_t* newText) {
  // Copying before freeing keeps the node intact on failure and lets newText point into the old
  // text.
  char16_t* copy = CopyXmlText(newText ? newText : u"", TextLength(newText));
  if (!copy) return false;
  CheckedFree(text);
  text = copy;
  CheckedFree(name);
  name = nullptr;
  return true;
}

LXmlElement* CreateBaseFolderElement(LXmlElement* parent) {
  LXmlElement* node = LXmlElement::NewNode(u"BaseFolder", nullptr, parent->preserveWhitespace);
  if (!node) return nullptr;
  LXmlElement** tail = &parent->firstChild;
  while (*tail) tail = &(*tail)->next;
  *tail = node;
  return node;
}

// Tests the current link first, so Next has to step past the last match before calling it.
bool LXmlChildIterator::Seek() {
  while (*link && !SameName((*link)->name, name)) link = &(*link)->next;
  return *link != nullptr;
}

bool LXmlChildIterator::First(LXmlElement* element, const char16_t* childName) {
  link = &element->firstChild;
  name = childName;
  return Seek();
}

bool LXmlChildIterator::Next() {
  if (!link || !*link) return false;
  link = &(*link)->next;
  return Seek();
}
