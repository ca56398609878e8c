/*
 * Looks up routes by binary search and turns one step of a route into a filled-in call. The
 * finders return pointers into the sorted tables; MakeHandlerCall then reads the step's pattern
 * from left to right, sending numbers to args and a quoted text to text.
 */
#include "mainwindow/CommandRoutes.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

const LCommandRoute* FindCommandRoute(int32_t id) {
  const LCommandRoute* end = kCommandRoutes + kCommandRouteCount;
  // upper_bound stops at the first range starting after the id, so the entry before it is the only
  // candidate. With ranges 10-12 and 20-25, id 13 steps back to 10-12 and fails the check on last.
  const LCommandRoute* it =
      std::upper_bound(kCommandRoutes, end, id, [](int32_t value, const LCommandRoute& r) { return value < r.first; });
  if (it == kCommandRoutes) return nullptr;
  --it;
  return id <= it->last ? it : nullptr;
}

const LEventRoute* FindEventRoute(int32_t code) {
  const LEventRoute* end = kEventRoutes + kEventRouteCount;
  const LEventRoute* it =
      std::lower_bound(kEventRoutes, end, code, [](const LEventRoute& r, int32_t value) { return r.code < value; });
  return it != end && it->code == code ? it : nullptr;
}

namespace {

// Texts of the patterns, kept for the life of the program: the calls point
// into them.
const char* InternText(const char* begin, size_t length) {
  struct LInterned {
    LInterned* next;
    char text[1];
  };
  static LInterned* head = nullptr;
  for (LInterned* n = head; n; n = n->next) {
    if (std::strlen(n->text) == length && std::memcmp(n->text, begin, length) == 0) return n->text;
  }
  // The one-byte array in the struct already pays for the terminating zero.
  auto* n = static_cast<LInterned*>(std::malloc(sizeof(LInterned) + length));
  if (!n) return "";
  std::memcpy(n->text, begin, length);
  n->text[length] = 0;
  n->next = head;
  head = n;
  return n->text;
}

}  // namespace

LHandlerCall MakeHandlerCall(const LRouteStep& step, int64_t id, int64_t first, int64_t second, int64_t mainWindow) {
  LHandlerCall call;
  call.handler = step.handler;
  for (const char* p = step.pattern; p && *p;) {
    const char* end = p;
    if (*p == '\'') {
      end = std::strchr(p + 1, '\'');
      // An unclosed quote ends the parsing; arguments read so far stay in the call.
      if (!end) break;
      call.text = InternText(p + 1, static_cast<size_t>(end - p - 1));
      ++end;
    } else {
      while (*end && *end != ',') ++end;
      // Surplus arguments are dropped, but parsing goes on, so a later text is still found.
      if (call.argCount < LHandlerCall::kMaxArgs) {
        int64_t value = 0;
        switch (*p) {
          case 'i': value = id; break;
          case 'a': value = first; break;
          case 'b': value = second; break;
          case 'm': value = mainWindow; break;
          case 'x': value = 0; break;
          // strtoll stops at the comma by itself: "i,19,'abc'" with id 7 gives args 7 and 19 and
          // the text abc.
          default: value = std::strtoll(p, nullptr, 10); break;
        }
        call.args[call.argCount++] = value;
      }
    }
    p = *end == ',' ? end + 1 : end;
  }
  return call;
}
