/*
 * Keeps a linked list of named handlers and passes an incoming URL to the one whose name equals
 * the URL's path. DispatchSchemeUrl checks the URL, cuts the name out of it and then searches the
 * list under its lock. The handler runs while that lock is held, so it must not take the lock
 * itself.
 */
#include "base/system/SchemeUrl.h"

#include <new>

#include "base/containers/CheckedAlloc.h"
#include "base/text/Strings.h"
#include "base/text/TextCompare.h"

namespace {

// The array size counts the closing NUL, so one is taken off, which leaves 13.
constexpr uint64_t kPrefixLength = sizeof kSchemeUrlPrefix / sizeof kSchemeUrlPrefix[0] - 1;

// The scheme's own (its name compared without regard to case, as URL
// schemes are), short enough, and free of control characters.
bool IsAcceptableUrl(const char16_t* url) {
  uint64_t n = 0;
  for (; url[n]; ++n) {
    // A URL of 4095 characters passes; a longer one is refused at index 4095, so the scan goes no
    // further.
    if (n >= kMaxSchemeUrlLength || url[n] < 0x20 || url[n] == 0x7F) return false;
    if (n < kPrefixLength && LowerAscii(url[n]) != kSchemeUrlPrefix[n]) return false;
  }
  // A text that ends inside the prefix has matched so far but is still refused.
  return n >= kPrefixLength;
}

}  // namespace

LUrlHandlerList::~LUrlHandlerList() {
  while (Node* node = head) {
    head = node->next;
    delete node->handler;
    delete node;
  }
}

void LUrlHandlerList::Set(const char16_t* name, LUrlHandler* handler) {
  for (Node* node = head; node; node = node->next) {
    if (StrCompareW(node->name, name) == 0) {
      // Setting the same record again must not free it, since the node goes on pointing to it.
      if (node->handler != handler) delete node->handler;
      node->handler = handler;
      return;
    }
  }
  Node* node = new (std::nothrow) Node;
  if (!node) {
    ReportAllocationFailure();
    delete handler;
    return;
  }
  CopyMaxPathW(node->name, name);
  node->handler = handler;
  node->next = head;
  head = node;
}

void LUrlHandlerList::Remove(const char16_t* name) {
  // link is the address of the pointer that leads to the node, so unlinking the head needs no case
  // of its own.
  for (Node** link = &head; *link; link = &(*link)->next) {
    Node* node = *link;
    if (StrCompareW(node->name, name) == 0) {
      *link = node->next;
      delete node->handler;
      delete node;
      return;
    }
  }
}

LUrlHandlerList* GetUrlHandlerList() {
  static LUrlHandlerList list;
  return &list;
}

void DispatchSchemeUrl(const char16_t* url) {
  if (!url || !IsAcceptableUrl(url)) return;
  const char16_t* text = url + kPrefixLength;
  // If //login/?code=5 follows the prefix, the handler gets login/?code=5 and the name looked up
  // is login.
  if (text[0] == u'/') text += text[1] == u'/' ? 2 : 1;
  char16_t name[kMaxPath];
  uint64_t n = 0;
  while (text[n] && text[n] != u'?' && text[n] != u'#' && n < kMaxPath - 1) {
    name[n] = text[n];
    ++n;
  }
  name[n] = 0;
  // The index n - 1 below needs at least one character.
  if (n == 0) return;
  if (name[n - 1] == u'/') name[--n] = 0;
  if (n == 0) return;
  LUrlHandlerList* list = GetUrlHandlerList();
  std::lock_guard<std::mutex> hold(list->lock);
  for (LUrlHandlerList::Node* node = list->head; node; node = node->next) {
    if (StrCompareW(node->name, name) == 0) {
      if (node->handler && node->handler->function) node->handler->function(text, node->handler->context);
      return;
    }
  }
}
