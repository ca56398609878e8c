// The result of a piece of background work: a job queue's work function, a
// work function run on a worker thread, an export run. The values are the
// ones the work has always reported: 0 done, 1 cancelled, 2 failed.
#pragma once

#include <cstdint>

enum class [[nodiscard]] LJobResult : int32_t {
  kDone = 0,
  kCancelled = 1,
  kFailed = 2,
};
