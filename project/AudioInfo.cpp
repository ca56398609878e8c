/*
 * Deep-copies, compares and frees the linked lists that an audio record owns. Copying a segment
 * with a real cache id adds a holder and freeing it releases one, so the counts balance only if
 * the same holders object stays registered from copy to free.
 */
#include "project/AudioInfo.h"

#include <atomic>
#include <cstring>
#include <new>

#include "base/containers/CheckedAlloc.h"
#include "base/containers/LinkedList.h"

namespace {

std::atomic<LAudioCacheHolders*> registeredHolders{nullptr};

// The two highest 16-bit values are markers without a cache entry; any other id, 0 included, is
// counted.
bool HoldsId(uint16_t id) { return id != kAudioCacheIdNone && id != kAudioCacheIdSilence; }

void FreeBlocks(LAudioInfoBlock*& head) {
  FreeList(head, [](LAudioInfoBlock& b) { CheckedFree(b.bytes); });
}

void FreeSegments(LAudioCacheEntry*& head) {
  FreeList(head, [](LAudioCacheEntry& e) {
    FreeBlocks(e.blocks);
    if (LAudioCacheHolders* h = registeredHolders.load(); h && HoldsId(e.cacheId)) h->ReleaseHolder(e.cacheId);
  });
}

}  // namespace

void SetAudioCacheHolders(LAudioCacheHolders* holders) { registeredHolders.store(holders); }

LAudioInfoBlock* CopyAudioInfoBlockList(const LAudioInfoBlock* source) {
  LAudioInfoBlock* head = nullptr;
  // Points at the field that takes the next node, so order is kept and a skipped node leaves no
  // gap: if the second of three fails, the first links to the third.
  LAudioInfoBlock** link = &head;
  for (const LAudioInfoBlock* b = source; b; b = b->next) {
    auto* copy = new (std::nothrow) LAudioInfoBlock(*b);
    if (!copy) {
      ReportAllocationFailure();
      continue;
    }
    // The member-wise copy still points at the source's next node and bytes; both must go before
    // this node can own anything.
    copy->next = nullptr;
    copy->bytes = nullptr;
    if (b->bytes && b->byteCount > 0) {
      copy->bytes = static_cast<uint8_t*>(CheckedMalloc(static_cast<uint64_t>(b->byteCount)));
      if (!copy->bytes) {
        delete copy;
        continue;
      }
      std::memcpy(copy->bytes, b->bytes, static_cast<size_t>(b->byteCount));
    }
    *link = copy;
    link = &copy->next;
  }
  return head;
}

LAudioCacheEntry* CopyAudioCacheEntryList(const LAudioCacheEntry* source) {
  LAudioCacheEntry* head = nullptr;
  LAudioCacheEntry** link = &head;
  for (const LAudioCacheEntry* e = source; e; e = e->next) {
    auto* copy = new (std::nothrow) LAudioCacheEntry(*e);
    if (!copy) {
      ReportAllocationFailure();
      continue;
    }
    copy->next = nullptr;
    copy->blocks = CopyAudioInfoBlockList(e->blocks);
    // Done only once the node exists, so a segment left out takes no holder.
    if (LAudioCacheHolders* h = registeredHolders.load(); h && HoldsId(copy->cacheId)) h->AddHolder(copy->cacheId);
    *link = copy;
    link = &copy->next;
  }
  return head;
}

LAudioInfo::LAudioInfo(const LAudioInfo& other)
    : blocks(CopyAudioInfoBlockList(other.blocks)),
      sampleRate(other.sampleRate),
      channels(other.channels),
      flag(0),
      segments(CopyAudioCacheEntryList(other.segments)) {}

LAudioInfo& LAudioInfo::operator=(const LAudioInfo& other) {
  // Clear would otherwise free the very lists about to be copied.
  if (&other == this) return *this;
  Clear();
  blocks = CopyAudioInfoBlockList(other.blocks);
  sampleRate = other.sampleRate;
  channels = other.channels;
  flag = other.flag;
  segments = CopyAudioCacheEntryList(other.segments);
  return *this;
}

LAudioInfo::~LAudioInfo() { Clear(); }

// Rate, channels and flag keep their values.
void LAudioInfo::Clear() {
  FreeSegments(segments);
  FreeBlocks(blocks);
}

// Data blocks are not compared, and gain must match exactly.
bool AudioInfoEquals(const LAudioInfo& a, const LAudioInfo& b) {
  if (a.sampleRate != b.sampleRate || a.channels != b.channels || a.flag != b.flag) return false;
  const LAudioCacheEntry* x = a.segments;
  const LAudioCacheEntry* y = b.segments;
  for (; x && y; x = x->next, y = y->next)
    if (x->cacheId != y->cacheId || x->frameCount != y->frameCount || x->startFrame != y->startFrame ||
        x->gain != y->gain)
      return false;
  // The loop stops at the shorter list, so two segments against three leaves y set and gives
  // false.
  return !x && !y;
}
