// A holder of one reference-counted object, replaced as a whole.
#pragma once

#include <cstdint>

class LSharedObject {
 public:
  int32_t references = 0;
  virtual ~LSharedObject() = default;
};

struct LSharedHolder {
  LSharedObject* object = nullptr;
};

// Releases the held object (deleted when its count drops to 0), then holds
// the new one (may be null) with its count set to 1. Holding the object
// already held changes nothing.
void ResetSharedHolder(LSharedHolder* holder, LSharedObject* object);
