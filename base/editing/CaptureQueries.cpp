/*
 * Forwards each capture query to the function registered for it in one process-wide table. The
 * three public queries differ only in the table member they pass to Call, which answers 2 when the
 * table or that member is null.
 */
#include "base/editing/CaptureQueries.h"

#include <atomic>

namespace {

std::atomic<const LCaptureQueries*> g_queries{nullptr};

int32_t Call(LCaptureQuery LCaptureQueries::*member, LHelperChannel* channel, uint8_t* block) {
  // The pointer is loaded once, so the null test and the member read use the same table even if
  // another is registered meanwhile.
  const LCaptureQueries* queries = g_queries.load();
  LCaptureQuery query = queries ? queries->*member : nullptr;
  return query ? query(channel, block) : 2;
}

}  // namespace

void SetCaptureQueries(const LCaptureQueries* queries) { g_queries.store(queries); }

int32_t QueryCrossbarFilter(LHelperChannel* channel, uint8_t* block) {
  return Call(&LCaptureQueries::crossbarFilter, channel, block);
}

int32_t QueryTvTunerFilter(LHelperChannel* channel, uint8_t* block) {
  return Call(&LCaptureQueries::tvTunerFilter, channel, block);
}

int32_t QueryDvCamera(LHelperChannel* channel, uint8_t* block) {
  return Call(&LCaptureQueries::dvCamera, channel, block);
}
