// The tab order of an element tree: depth first over the panels' child
// lists, visible elements that are tab stops (request 0x18000404).
#pragma once

#include <cstdint>

class LPanel;

// The stop after handle (the first one when handle is not in the order). At
// the end: the null handle with stopAtEnd, else the first stop again.
uint64_t NextInTabOrder(LPanel* tree, uint64_t handle, bool stopAtEnd);
uint64_t PreviousInTabOrder(LPanel* tree, uint64_t handle, bool stopAtEnd);
