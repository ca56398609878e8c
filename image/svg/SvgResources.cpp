/*
 * Connects the SVG reader and renderer to two kinds of caller. The step hooks keep a loaded
 * picture behind an LSvgDocument pointer between loading and drawing, while the resource functions
 * load and draw in one call. RegisterSvgSteps copies the embedded files into the resource table
 * that LoadSvgFromResource searches, so it has to run first.
 */
#include "image/svg/SvgResources.h"

#include <memory>
#include <vector>

#include "frame/SvgSteps.h"
#include "image/svg/SvgRenderer.h"
#include "image/svg/SvgResourceTable.h"
#include "platform/Resources.h"


struct LSvgDocument {
  LSvgPicture picture;
};

namespace {

int32_t LoadStep(LProgressSink* progress, const uint8_t* data, uint64_t size, LSvgDocument** document) {
  auto made = std::make_unique<LSvgDocument>();
  const int32_t result = LoadSvgPicture(data, size, progress, &made->picture);
  // Ownership passes to the caller only on 0, to be given back through DestroyStep. After a cancel
  // or failure the partly read picture is freed here and *document stays untouched.
  if (result == 0) *document = made.release();
  return result;
}

int32_t RenderStep(LProgressSink* progress, const LSvgDocument& document, LImageBuffer* image, int32_t width,
                   int32_t height, int32_t dpi) {
  return RenderSvgToImage(progress, image, document.picture, {width, height, dpi > 0 ? dpi : 96});
}

void DestroyStep(LSvgDocument* document) { delete document; }

constexpr LSvgStepHooks kSteps{LoadStep, RenderStep, DestroyStep};

}  // namespace

void RegisterSvgSteps() {
  for (uint64_t i = 0; i < kEmbeddedSvgCount; ++i) {
    const LEmbeddedSvg& e = kEmbeddedSvgs[i];
    // A second registration finds the blocks already there.
    PlatformAddResource(RT_RCDATA, e.id, std::vector<uint8_t>(e.data, e.data + e.size));
  }
  SetSvgStepHooks(&kSteps);
}

int32_t LoadSvgFromResource(LProgressSink* progress, int32_t resource, LSvgPicture* picture) {
  const uint8_t* data = nullptr;
  size_t size = 0;
  // A missing resource and an empty one both give 2, the same as a failed read.
  if (!PlatformFindResource(RT_RCDATA, resource, &data, &size) || size == 0) return 2;
  return LoadSvgPicture(data, size, progress, picture);
}

int32_t RenderSvgResource(int32_t resource, int32_t width, int32_t height, int32_t dpi, LImageBuffer* image,
                          LProgressSink* progress) {
  LSvgPicture picture;
  const int32_t result = LoadSvgFromResource(progress, resource, &picture);
  if (result != 0) return result;
  return RenderSvgToImage(progress, image, picture, {width, height, dpi > 0 ? dpi : 96});
}
