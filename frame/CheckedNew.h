// CheckedNew: makes an object with new (std::nothrow); a failure is counted
// and reported, and the caller gets null (node factories then hand the null
// to a handle, which substitutes its null object).
#pragma once

#include <new>
#include <utility>

#include "base/CheckedAlloc.h"

template <typename T, typename... Args>
T* CheckedNew(Args&&... args) {
  T* object = new (std::nothrow) T(std::forward<Args>(args)...);
  if (!object) ReportAllocationFailure();
  return object;
}
