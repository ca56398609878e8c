// Containers of audio source handles: counted arrays and linked lists whose
// handles are cleared and released before their storage goes.
#pragma once

#include "base/media/AudioSource.h"
#include "base/containers/CountedArray.h"
#include "base/containers/LinkedList.h"

// Each slot emptied and its source released, last to first; then the block.
inline void DeleteRefPtrArray(LAudioSourceRef* first) { DeleteCountedArray(first); }

// Nodes {next; LAudioSourceRef source; ...}: each node's source cleared and
// released before the node is freed.
template <typename Node>
void ClearAudioSourceList(Node*& head) {
  FreeList(head, [](Node& node) { node.source.Clear(); });
}
