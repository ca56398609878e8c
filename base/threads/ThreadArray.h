// Counted arrays of owned worker threads, as the owners of thread pools keep
// them.
#pragma once

#include <type_traits>

#include "base/containers/CountedArray.h"
#include "base/threads/Thread.h"

// Each non-null thread is stopped (waiting without limit) before it is
// deleted, last to first, so no thread still runs while its events close;
// then the block is freed.
template <typename T>
void DeleteThreadPtrArray(T** first) {
  static_assert(std::is_base_of_v<LThread, T>, "an array of worker threads");
  DeleteCountedArray(first, [](T*& thread) {
    if (!thread) return;
    thread->StopAndWait(kWaitInfinite);
    delete thread;
    thread = nullptr;
  });
}
