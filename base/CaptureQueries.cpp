/*
 * Passes each query on to a replaceable function pointer and answers 2 when that pointer is null.
 */
#include "base/CaptureQueries.h"

#include <mutex>

namespace {

std::mutex g_lock;
LCaptureQueries g_queries;

// Returns a copy, so the lock is free again while the query runs; a query may even call
// SetCaptureQueries without deadlock.
LCaptureQueries Current() {
  std::lock_guard<std::mutex> hold(g_lock);
  return g_queries;
}

int32_t Call(LCaptureQuery query, LHelperChannel* channel, uint8_t* block) {
  return query ? query(channel, block) : 2;
}

}  // namespace

void SetCaptureQueries(const LCaptureQueries* queries) {
  std::lock_guard<std::mutex> hold(g_lock);
  g_queries = queries ? *queries : LCaptureQueries();
}

int32_t QueryCrossbarFilter(LHelperChannel* channel, uint8_t* block) {
  return Call(Current().crossbarFilter, channel, block);
}

int32_t QueryTvTunerFilter(LHelperChannel* channel, uint8_t* block) {
  return Call(Current().tvTunerFilter, channel, block);
}

int32_t QueryDvCamera(LHelperChannel* channel, uint8_t* block) { return Call(Current().dvCamera, channel, block); }
