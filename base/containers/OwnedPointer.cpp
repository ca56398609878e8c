/*
 * Drops one reference and answers from the saved count, since the object may be gone.
 */
#include "base/containers/OwnedPointer.h"

int32_t ReleaseComObject(LRefCountedObject* object) {
  int32_t previous = object->refCount.fetch_sub(1, std::memory_order_acq_rel);
  if (previous == 1) delete object;
  return previous - 1;
}
