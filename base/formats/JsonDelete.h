// Freeing a JSON value tree whose root is on the heap: the deleter that the
// web-service, cloud and account clients hand to their JSON readers.
#pragma once

#include "base/formats/JsonValue.h"

template <typename Ch>
void DeleteJsonValue(LJsonValueOf<Ch>* value) {
  if (!value) return;
  DestroyJsonValue(value);
  delete value;
}
