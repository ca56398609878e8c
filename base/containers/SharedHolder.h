// A holder of one reference-counted object, replaced as a whole.
#pragma once

#include "base/containers/OwnedPointer.h"

struct LSharedHolder {
  LRefCountedObject* object = nullptr;
};

// Releases the held object (deleted when its count drops to 0), then holds
// the new one (may be null) with its count set to 1. Holding the object
// already held changes nothing.
void ResetSharedHolder(LSharedHolder* holder, LRefCountedObject* object);
