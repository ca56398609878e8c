// Test helpers for thread tests: a thread whose body is a function, and a
// bounded poll for conditions another thread makes true.
#pragma once

#include "Eventually.h"

#include <atomic>
#include <functional>

#include "base/threads/Thread.h"
#include "platform/Clock.h"
#include "platform/Thread.h"

template <typename Base>
class FnThreadOf : public Base {
 public:
  using Body = std::function<void(FnThreadOf&)>;
  explicit FnThreadOf(Body body, const char* name = nullptr) : body(std::move(body)) {
    if (name) this->SetName(name);
  }
  // Stops before the members the body uses go away.
  ~FnThreadOf() override { this->StopAndWait(kWaitInfinite); }
  void Run() override {
    runs.fetch_add(1);
    body(*this);
  }
  std::atomic<int> runs{0};

 private:
  Body body;
};

using FnThread = FnThreadOf<LThread>;
using FnMessageThread = FnThreadOf<LMessageThread>;

