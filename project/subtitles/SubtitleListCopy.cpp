/*
 * Works on singly linked cue lists through a reference to the head pointer, because the first cue
 * may change. Copying empties the target, then grows it at the tail, so the order is kept. Sorting
 * collects the nodes in a temporary pointer array and relinks them, so no cue is created or
 * destroyed.
 */
#include "project/subtitles/SubtitleListCopy.h"

#include <cstdint>
#include <cstdlib>

#include "base/containers/CheckedAlloc.h"
#include "project/subtitles/SubtitleClip.h"

namespace {

LSubtitleClip* NextCue(const LSubtitleClip* clip) { return static_cast<LSubtitleClip*>(clip->next); }

int CompareOffsets(const void* a, const void* b) {
  const LSubtitleClip* x = *static_cast<const LSubtitleClip* const*>(a);
  const LSubtitleClip* y = *static_cast<const LSubtitleClip* const*>(b);
  return x->GetOffset() < y->GetOffset() ? -1 : x->GetOffset() > y->GetOffset() ? 1 : 0;
}

}  // namespace

void CopySubtitleList(LSubtitleClip*& target, const LSubtitleClip* source) {
  if (target == source) return;
  // source must not start further along the target's own chain, since those cues are destroyed
  // here before the copying.
  while (LSubtitleClip* c = target) {
    target = NextCue(c);
    delete c;
  }
  LSubtitleClip* last = nullptr;
  for (const LSubtitleClip* c = source; c; c = NextCue(c)) {
    LSubtitleClip* copy = CheckedNew<LSubtitleClip>(*c);
    if (!copy) continue;
    copy->next = nullptr;
    if (last)
      last->next = copy;
    else
      target = copy;
    last = copy;
  }
}

bool SortSubtitleList(LSubtitleClip*& list) {
  uint64_t count = 0;
  for (LSubtitleClip* c = list; c; c = NextCue(c)) ++count;
  if (count < 2) return false;
  auto** cues = static_cast<LSubtitleClip**>(CheckedMalloc(count * sizeof(LSubtitleClip*)));
  if (!cues) return false;
  uint64_t i = 0;
  for (LSubtitleClip* c = list; c; c = NextCue(c)) cues[i++] = c;
  std::qsort(cues, count, sizeof(LSubtitleClip*), &CompareOffsets);
  for (i = 0; i + 1 < count; ++i) cues[i]->next = cues[i + 1];
  // The last sorted cue may have had a successor before; without this the list could become a
  // loop.
  cues[count - 1]->next = nullptr;
  list = cues[0];
  CheckedFree(cues);
  return true;
}
