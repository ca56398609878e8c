// Render-cache ids after a project load: giving ids to the clips, track
// clips and transitions that lack one (a track clip that shows its media
// clip unchanged shares the media clip's id), and moving the ids whose
// cached frames the load made stale to fresh ids.
#pragma once

#include <cstdint>

#include "base/containers/Array.h"

class LProject;

// On the interface thread after a successful load (elsewhere no id can be
// allocated and the objects keep none).
void AssignCacheIdsAfterLoad(LProject& project);
// Each distinct non-zero id of the list gets a new id everywhere it is used
// in the current state; a sequence's full-size id found there becomes 0.
// The list is sorted and emptied of repeats and 0.
void RekeyStaleCacheIds(LProject& project, LArray<uint16_t>& staleIds);
