/*
 * Swaps the held object, dropping the old one's reference before the new pointer is stored.
 */
#include "base/SharedHolder.h"

void ResetSharedHolder(LSharedHolder* holder, LSharedObject* object) {
  if (holder->object == object) return;
  if (LSharedObject* old = holder->object) {
    if (--old->references <= 0) delete old;
  }
  holder->object = object;
  if (object) object->references = 1;
}
