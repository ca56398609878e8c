#include "platform/InputContext.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>

namespace {

struct LInputContexts {
  std::mutex lock;
  std::map<PlatformWindow, LImeComposition> byWindow;
};

LInputContexts& Contexts() {
  static LInputContexts contexts;
  return contexts;
}

}  // namespace

bool PlatformSetImeComposition(PlatformWindow window, const LImeComposition& composition) {
  if (!PlatformIsWindow(window)) return false;
  LInputContexts& c = Contexts();
  std::lock_guard<std::mutex> hold(c.lock);
  // Windows that went are forgotten as new compositions come.
  for (auto it = c.byWindow.begin(); it != c.byWindow.end();) {
    it = PlatformIsWindow(it->first) ? std::next(it) : c.byWindow.erase(it);
  }
  c.byWindow[window] = composition;
  return true;
}

int32_t PlatformImmGetCompositionString(PlatformWindow window, uint32_t part, void* buffer, int32_t bytes) {
  LInputContexts& c = Contexts();
  std::lock_guard<std::mutex> hold(c.lock);
  auto found = c.byWindow.find(window);
  const LImeComposition empty;
  const LImeComposition& ime = found == c.byWindow.end() ? empty : found->second;
  const void* data = nullptr;
  size_t size = 0;
  switch (part) {
    case GCS_COMPSTR:
      data = ime.composition.data();
      size = ime.composition.size() * sizeof(char16_t);
      break;
    case GCS_RESULTSTR:
      data = ime.result.data();
      size = ime.result.size() * sizeof(char16_t);
      break;
    case GCS_COMPATTR:
      data = ime.attributes.data();
      size = ime.attributes.size();
      break;
    case GCS_COMPCLAUSE:
      data = ime.clauses.data();
      size = ime.clauses.size() * sizeof(uint32_t);
      break;
    case GCS_CURSORPOS:
      return ime.cursor;
    default:
      return -1;
  }
  if (!buffer || bytes <= 0) return static_cast<int32_t>(size);
  const size_t n = std::min(size, static_cast<size_t>(bytes));
  if (n) std::memcpy(buffer, data, n);
  return static_cast<int32_t>(n);
}
