/*
 * Finds the neighbour of an element in tab order. A call collects the handles of the visible tab
 * stops afresh, looks up the given handle and steps by one, so no order is stored between calls.
 */
#include "ui/element/TabOrder.h"

#include <vector>

#include "ui/element/Panel.h"

namespace {

void CollectStops(LPanel* panel, std::vector<uint64_t>* stops) {
  for (LElement* child = panel->firstChild; child; child = child->nextSibling) {
    // A hidden panel takes its whole subtree out of the order.
    if (!child->visible) continue;
    if (AskElementFlag(child, kReqIsTabStop)) stops->push_back(child->handle);
    if (auto* inner = dynamic_cast<LPanel*>(child)) CollectStops(inner, stops);
  }
}

uint64_t Step(LPanel* tree, uint64_t handle, bool stopAtEnd, bool forward) {
  std::vector<uint64_t> stops;
  if (tree) CollectStops(tree, &stops);
  if (stops.empty()) return 0;
  const int64_t count = static_cast<int64_t>(stops.size());
  int64_t at = -1;
  for (int64_t i = 0; i < count; ++i) {
    if (stops[i] == handle) at = i;
  }
  if (at < 0) return forward ? stops.front() : stops.back();
  const int64_t next = forward ? at + 1 : at - 1;
  // With stops A, B, C, forward from C gives A, or 0 with stopAtEnd.
  if (next < 0 || next >= count) {
    if (stopAtEnd) return 0;
    return forward ? stops.front() : stops.back();
  }
  return stops[next];
}

}  // namespace

uint64_t NextInTabOrder(LPanel* tree, uint64_t handle, bool stopAtEnd) { return Step(tree, handle, stopAtEnd, true); }

uint64_t PreviousInTabOrder(LPanel* tree, uint64_t handle, bool stopAtEnd) {
  return Step(tree, handle, stopAtEnd, false);
}
