#include "project/Handles.h"

#include <mutex>

namespace {

// The counter is the one project-model object shared between threads; the
// lock guards nothing else.
std::mutex& CounterLock() {
  static std::mutex lock;
  return lock;
}

LHandle counter = 0;

}  // namespace

LHandle NewHandle() {
  std::lock_guard<std::mutex> hold(CounterLock());
  return ++counter;
}

LHandle ReadHandleCounter() {
  std::lock_guard<std::mutex> hold(CounterLock());
  return counter;
}

void StoreLoadedHandleIndex(LHandle index) {
  if (index == 0) return;
  std::lock_guard<std::mutex> hold(CounterLock());
  counter = index;
}

void RaiseHandleCounter(LHandle value) {
  std::lock_guard<std::mutex> hold(CounterLock());
  if (counter < value) counter = value;
}

void ResetHandleCounterForTesting() {
  std::lock_guard<std::mutex> hold(CounterLock());
  counter = 0;
}
