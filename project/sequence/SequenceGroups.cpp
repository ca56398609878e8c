// The clip groups of a sequence.
#include "base/containers/LinkedList.h"
#include "project/sequence/Sequence.h"

// Keeps the groups in a linked list, newest first, that owns them once added, and finds or deletes
// them by member handle.
void LSequence::AddClipGroup(LClipGroup* group) {
  if (!group) return;
  group->next = clipGroups;
  clipGroups = group;
}

LClipGroup* LSequence::FindClipGroupOf(LHandle clipHandle) const {
  for (LClipGroup* g = clipGroups; g; g = g->next)
    if (g->Contains(clipHandle)) return g;
  return nullptr;
}

void LSequence::RemoveClipGroupsOf(LHandle clipHandle) {
  // Holding the address of the incoming pointer lets the head unlink like others.
  for (LClipGroup** link = &clipGroups; *link;) {
    LClipGroup* g = *link;
    if (!g->Contains(clipHandle)) {
      link = &g->next;
      continue;
    }
    *link = g->next;
    delete g;
  }
}
