// Test helper: while alive, the platform reports the given memory status and
// counts how often it was asked.
#pragma once

#include <atomic>

#include "platform/MemoryStatus.h"

// The provider is a plain static function without a context argument, so the injected values and
// the query count sit in one static Shared, which the constructor fills before installing Provide.
// Instances therefore share that state, and a test keeps one alive at a time.
class InjectedMemoryStatus {
 public:
  InjectedMemoryStatus(uint64_t availableVirtual, uint64_t availablePageFile, bool readable = true) {
    State().status = {availableVirtual, availablePageFile};
    State().readable = readable;
    State().queries = 0;
    SetMemoryStatusProviderForTesting(&Provide);
  }
  ~InjectedMemoryStatus() { SetMemoryStatusProviderForTesting(nullptr); }
  InjectedMemoryStatus(const InjectedMemoryStatus&) = delete;
  InjectedMemoryStatus& operator=(const InjectedMemoryStatus&) = delete;

  int queries() const { return State().queries; }

 private:
  struct Shared {
    LMemoryStatus status;
    bool readable;
    std::atomic<int> queries;
  };
  static Shared& State() {
    static Shared shared;
    return shared;
  }
  static bool Provide(LMemoryStatus* status) {
    // Counted before the readable check, so refused queries count as well.
    ++State().queries;
    if (!State().readable) return false;
    *status = State().status;
    return true;
  }
};
