/*
 * Walks the video compressors that a registered callback enumerates and copies out the first
 * moniker that matches. The callback pointer is the only shared state; it is atomic and loaded
 * once per search, so replacing it from another thread does not affect a search under way.
 */
#include "export/settings/CompressorSearch.h"

#include <atomic>

#include "base/text/TextCompare.h"
#include "export/settings/ExportSettings.h"

namespace {

std::atomic<LCompressorEnumerator> registered{nullptr};

bool ContainsIgnoringCase(const char16_t* text, const char16_t* part) {
  // An empty part matches any text, so an empty name picks the first moniker not skipped as a DMO.
  if (!part[0]) return true;
  for (const char16_t* t = text; *t; ++t) {
    const char16_t* a = t;
    const char16_t* b = part;
    while (*a && *b && LowerAscii(*a) == LowerAscii(*b)) ++a, ++b;
    if (!*b) return true;
  }
  return false;
}

bool EndsWithDmo(const char16_t* name) {
  int n = 0;
  while (name[n]) ++n;
  if (n < 4) return false;
  const char16_t* tail = name + n - 4;
  return tail[0] == u' ' && LowerAscii(tail[1]) == u'd' && LowerAscii(tail[2]) == u'm' && LowerAscii(tail[3]) == u'o';
}

struct LSearch {
  const char16_t* name;
  char16_t* out;
  bool found;
};

}  // namespace

void SetVideoCompressorEnumerator(LCompressorEnumerator enumerator) { registered.store(enumerator); }

bool FindVideoCompressorMoniker(const char16_t* name, char16_t* out) {
  out[0] = 0;
  LCompressorEnumerator enumerate = registered.load();
  if (!enumerate || !name) return false;
  LSearch search{name, out, false};
  // The search state lives on this stack frame, so the enumerator must finish its visits before it
  // returns.
  enumerate(
      [](void* context, const char16_t* moniker, const char16_t* friendly) {
        auto* s = static_cast<LSearch*>(context);
        if (!moniker || (friendly && EndsWithDmo(friendly))) return true;
        if (!ContainsIgnoringCase(moniker, s->name)) return true;
        CopySettingsText(s->out, moniker);
        s->found = true;
        return false;
      },
      &search);
  return search.found;
}
