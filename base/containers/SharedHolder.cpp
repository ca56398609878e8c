/*
 * Swaps the object in a holder, releasing the old one before storing the new.
 */
#include "base/containers/SharedHolder.h"

void ResetSharedHolder(LSharedHolder* holder, LRefCountedObject* object) {
  if (holder->object == object) return;
  if (holder->object) holder->object->Release();
  holder->object = object;
  if (object) object->refCount.store(1, std::memory_order_relaxed);
}
