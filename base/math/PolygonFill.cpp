/*
 * Passes white polygon fills on to one function registered for the whole process.
 */
#include "base/math/PolygonFill.h"

#include <atomic>

namespace {

std::atomic<LPolygonFillHook> g_fill{nullptr};

}  // namespace

void SetPolygonFillHook(LPolygonFillHook hook) { g_fill.store(hook); }

bool FillPolygonWhite(LImageBuffer* image, const LPolygonPoint* points, int32_t count) {
  // Loaded once, so the null test and the call use the same hook even if another thread replaces
  // it.
  LPolygonFillHook fill = g_fill.load();
  if (!fill || !image || !points || count < 3) return false;
  return fill(image, points, count, 0xFFFFFFFFu);
}
