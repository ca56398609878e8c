/*
 * Draws the splash logo from an SVG resource. The installed loader checks that the resource exists
 * and returns an artwork object, which renders its image on the first draw and keeps it for later
 * ones.
 */
#include "main/SvgArtwork.h"

#include <algorithm>
#include <cmath>

#include "app/SplashArtwork.h"
#include "frame/ImageBuffer.h"
#include "image/svg/SvgResources.h"
#include "platform/Resources.h"
#include "ui/draw/DrawContext.h"

namespace {

// The logo as an image rendered at the placement's width (twice that when
// supersampled, drawn down smoothly), its proportion kept.
class LSvgSplashArtwork : public LSplashArtwork {
 public:
  explicit LSvgSplashArtwork(int32_t resource) : resource_(resource) {}

  void Draw(LDrawContext* context, const LSplashRect& placement, bool supersampled) override {
    const int32_t width = placement.right - placement.left;
    if (!context || width <= 0) return;
    const int32_t factor = supersampled ? 2 : 1;
    // The kept image is reused while its pixel width matches. A placement 400 wide needs 800 when
    // supersampled, so a change of width or mode renders again; if that fails, nothing is drawn.
    if (image_.width != width * factor) {
      image_.Reset();
      if (RenderSvgResource(resource_, width * factor, width * factor * 4, 96, &image_) != 0) return;
    }
    if (!image_.IsValid()) return;
    // Converts back to placement units: an 800 by 300 image at factor 2 is drawn 400 by 150.
    const float height = static_cast<float>(image_.height) / factor;
    context->DrawImageBuffer(image_, static_cast<float>(placement.left), static_cast<float>(placement.top),
                             static_cast<float>(width), height, 1.0f, 4);
  }

 private:
  int32_t resource_;
  LImageBuffer image_;
};

LSplashArtwork* LoadSvgSplashArtwork(int32_t resource) {
  const uint8_t* data = nullptr;
  size_t size = 0;
  if (!PlatformFindResource(RT_RCDATA, resource, &data, &size)) return nullptr;
  return new LSvgSplashArtwork(resource);
}

}  // namespace

void RegisterSvgArtwork() {
  RegisterSvgSteps();
  SetSplashArtworkLoader(&LoadSvgSplashArtwork);
}
