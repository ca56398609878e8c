/*
 * Splits an array of colour entries into boxes by sorting parts of it in place. Each box is only a
 * range in that array, so the boxes in the list together cover every entry without overlap.
 * SplitBoxes takes the widest box from the head of the list, sorts its range, cuts it in two and
 * inserts the halves by width, until the wanted number is reached. The histogram and pixel forms
 * differ only in their entry type and in where they cut.
 */
#include "image/indexed/MedianCut.h"

#include <algorithm>

#include "base/containers/CheckedAlloc.h"
#include "base/threads/ProgressSink.h"

int LMedianCutBox::Width() const {
  int width = 0;
  for (int c = 0; c < 3; ++c) width = std::max(width, maximum[c] - minimum[c]);
  return width;
}

LMedianCutSet::~LMedianCutSet() { FreeBoxList(boxes); }

void FreeBoxList(LMedianCutBox*& list) {
  while (list) {
    LMedianCutBox* next = list->next;
    delete list;
    list = next;
  }
}

void InsertBoxByWidth(LMedianCutBox*& list, LMedianCutBox* box) {
  const int width = box->Width();
  // The >= puts a new box in front of others of the same width, as does the strict comparison in
  // the search below.
  if (!list || width >= list->Width()) {
    box->next = list;
    list = box;
    return;
  }
  LMedianCutBox* before = list;
  while (before->next && before->next->Width() > width) before = before->next;
  box->next = before->next;
  before->next = box;
}

namespace {

template <typename Entry>
void ComputeBounds(LMedianCutBox& box, const Entry* entries) {
  if (box.hasBounds) return;
  uint8_t lo[3] = {255, 255, 255};
  uint8_t hi[3] = {0, 0, 0};
  for (uint64_t i = 0; i < box.count; ++i) {
    const Entry& e = entries[box.first + i];
    for (int c = 0; c < 3; ++c) {
      lo[c] = std::min(lo[c], e.channel[c]);
      hi[c] = std::max(hi[c], e.channel[c]);
    }
  }
  for (int c = 0; c < 3; ++c) {
    box.minimum[c] = lo[c];
    box.maximum[c] = hi[c];
  }
  box.hasBounds = true;
}

template <typename Entry>
void SortOnWidestChannel(LMedianCutBox& box, Entry* entries) {
  const int e0 = box.maximum[0] - box.minimum[0];
  const int e1 = box.maximum[1] - box.minimum[1];
  const int e2 = box.maximum[2] - box.minimum[2];
  // Ties go to the lower channel: channel 1 must be wider than 0, and channel 2 wider than both,
  // to be picked.
  int channel = e0 < e1 ? 1 : 0;
  if (std::max(e0, e1) < e2) channel = 2;
  // A half of a sorted range is itself sorted, so boxes inherit the channel from their parent and
  // often need no new sort.
  if (box.sortChannel == channel) return;
  Entry* first = entries + box.first;
  std::sort(first, first + box.count,
            [channel](const Entry& a, const Entry& b) { return a.channel[channel] < b.channel[channel]; });
  box.sortChannel = channel;
}

LMedianCutBox* MakeBox(uint64_t first, uint64_t count, int sortChannel) {
  LMedianCutBox* box = CheckedNew<LMedianCutBox>();
  if (!box) return nullptr;
  box->first = first;
  box->count = count;
  box->sortChannel = sortChannel;
  return box;
}

uint64_t CountBoxes(const LMedianCutBox* list) {
  uint64_t n = 0;
  for (; list; list = list->next) ++n;
  return n;
}

uint64_t HistogramSplitPoint(const LMedianCutBox& box, const LHistogramEntry* entries) {
  uint64_t total = 0;
  for (uint64_t i = 0; i < box.count; ++i) total += entries[box.first + i].count;
  // Entries are taken until they hold half of the pixels. Counts 6, 1, 1 have a half of 4 and are
  // cut after the first entry; counts 1, 1, 6 are cut after the second, because the last entry
  // always stays in the upper box. The minimum of 1 matters when half is 0, so that the lower box
  // is not empty. The box must have at least two entries.
  const uint64_t half = total >> 1;
  uint64_t sum = 0;
  uint64_t j = 0;
  while (j < box.count - 1 && sum < half) sum += entries[box.first + j++].count;
  return std::max<uint64_t>(j, 1);
}

template <typename Entry, typename SplitPoint>
int SplitBoxes(LMedianCutSet& set, Entry* entries, LProgressSink& sink, uint64_t wanted, SplitPoint splitPoint) {
  // A list that already has the wanted size is kept; any other is rebuilt from one box over all
  // entries.
  if (set.boxes && CountBoxes(set.boxes) == wanted) return 0;
  FreeBoxList(set.boxes);
  if (set.count == 0) return 0;
  // Sort channel -1 matches no channel, so the first split always sorts.
  LMedianCutBox* all = MakeBox(0, set.count, -1);
  if (!all) return 0;
  ComputeBounds(*all, entries);
  InsertBoxByWidth(set.boxes, all);
  sink.SetProgress(0.1);
  if (sink.IsCancelled()) return 1;
  for (uint64_t i = 1; i < wanted;) {
    LMedianCutBox* box = set.boxes;
    // A single entry has width 0, so when such a box is at the head no box has any spread left.
    // The result may then have fewer boxes than wanted.
    if (box->count <= 1) return 0;
    set.boxes = box->next;
    box->next = nullptr;
    SortOnWidestChannel(*box, entries);
    const uint64_t j = splitPoint(*box);
    LMedianCutBox* lower = MakeBox(box->first, j, box->sortChannel);
    LMedianCutBox* upper = MakeBox(box->first + j, box->count - j, box->sortChannel);
    if (!lower || !upper) {
      // Keep the entries covered: the parent goes back whole.
      delete lower;
      delete upper;
      InsertBoxByWidth(set.boxes, box);
      return 0;
    }
    ComputeBounds(*lower, entries);
    ComputeBounds(*upper, entries);
    InsertBoxByWidth(set.boxes, lower);
    InsertBoxByWidth(set.boxes, upper);
    delete box;
    ++i;
    if (i % 10 == 0) {
      sink.SetProgress(static_cast<double>(i) / static_cast<double>(wanted) * 0.9);
      // Both halves are in the list by now, so a cancelled run still leaves boxes that cover every
      // entry.
      if (sink.IsCancelled()) return 1;
    }
  }
  return 0;
}

}  // namespace

int SplitHistogramBoxes(LMedianCutSet& set, LProgressSink& sink, uint64_t wanted) {
  LHistogramEntry* entries = set.histogram;
  return SplitBoxes(set, entries, sink, wanted,
                    [entries](const LMedianCutBox& box) { return HistogramSplitPoint(box, entries); });
}

int SplitPixelBoxes(LMedianCutSet& set, LProgressSink& sink, uint64_t wanted) {
  // Rounding up gives the lower box the odd entry: 5 entries split into 3 and 2.
  return SplitBoxes(set, set.pixels, sink, wanted, [](const LMedianCutBox& box) { return (box.count + 1) / 2; });
}
