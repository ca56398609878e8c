// Dispatch of the system's own URL scheme "qvx.roduvido:": a browser hands
// an OAuth redirect to the program, and the URL's path names the waiting
// party (a sign-in that registered a handler under that name). URLs arrive
// from other processes and are untrusted: only the scheme's own, of sane
// length and without control characters, are looked at.
#pragma once

#include <cstdint>
#include <mutex>

inline constexpr char16_t kSchemeUrlPrefix[] = u"qvx.roduvido:";
// Longer URLs are ignored (a second start hands on at most this much).
inline constexpr uint64_t kMaxSchemeUrlLength = 4095;

// What a waiting party registers: called with the text after the scheme and
// its slashes (path, query and fragment) and the context.
struct LUrlHandler {
  void (*function)(const char16_t* text, void* context) = nullptr;
  void* context = nullptr;
};

class LUrlHandlerList {
 public:
  struct Node {
    Node* next;
    char16_t name[260];
    LUrlHandler* handler;  // owned
  };

  // Guards the list; Set and Remove expect the caller to hold it.
  std::mutex lock;
  Node* head = nullptr;

  LUrlHandlerList() = default;
  ~LUrlHandlerList();
  LUrlHandlerList(const LUrlHandlerList&) = delete;
  LUrlHandlerList& operator=(const LUrlHandlerList&) = delete;

  // Takes ownership of handler (made with new): a node of that name (exact
  // comparison) gets it and its old record is deleted (unless the same);
  // otherwise a new node with the name (up to 259 characters) goes to the
  // head. When no node can be made, the handler is deleted.
  void Set(const char16_t* name, LUrlHandler* handler);
  // Unlinks the first node of that name and deletes it with its handler.
  void Remove(const char16_t* name);
};

// The process-wide list.
LUrlHandlerList* GetUrlHandlerList();

// Calls, under the list's lock, the handler registered for the URL's path:
// after the scheme one '/' is skipped, or two when two follow; the name runs
// to the end, '?' or '#' (at most 259 characters kept), less one trailing
// '/'. An empty name, a path without a handler, or a URL that is not of the
// scheme, too long or holds control characters does nothing.
void DispatchSchemeUrl(const char16_t* url);
