/*
 * Forwards SVG calls to a registered table of functions, held in one atomic pointer.
 */
#include "frame/SvgSteps.h"

#include <atomic>

namespace {

// Only the pointer is kept, so the table must outlive its registration.
std::atomic<const LSvgStepHooks*> g_hooks{nullptr};

}  // namespace

void SetSvgStepHooks(const LSvgStepHooks* hooks) { g_hooks.store(hooks); }

int32_t LoadSvgDocument(LProgressSink* progress, const uint8_t* data, uint64_t size, LSvgDocument** document) {
  // Cleared before the checks, so an early failure leaves the caller with null.
  if (document) *document = nullptr;
  const LSvgStepHooks* hooks = g_hooks.load();
  if (!hooks || !document || !data) return 2;
  return hooks->load(progress, data, size, document);
}

int32_t RenderSvgDocument(LProgressSink* progress, const LSvgDocument& document, LImageBuffer* image,
                          int32_t width, int32_t height, int32_t dpi) {
  // Read once, so the test and the call use the same table.
  const LSvgStepHooks* hooks = g_hooks.load();
  if (!hooks || !image) return 2;
  return hooks->render(progress, document, image, width, height, dpi);
}

void DestroySvgDocument(LSvgDocument* document) {
  const LSvgStepHooks* hooks = g_hooks.load();
  if (hooks && document) hooks->destroy(document);
}
