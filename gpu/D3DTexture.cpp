/*
 * Keeps a texture's level 0 as tightly packed BGRA32 bytes in CPU memory and draws it as two
 * triangles through the renderer. Upload passes an image through up to four stages (download,
 * squaring, scaling down, conversion) and copies the result in; UploadRegion first narrows the
 * image to a sub-rectangle, then hands it to Upload. CaptureTarget fills the same bytes from the
 * renderer's scene. The pixels, size and dynamic flag of a replaced texture are set aside until
 * the new one is filled, so a failure can put them back.
 */
#include "gpu/D3DTexture.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "frame/ImageBuffer.h"
#include "frame/ImageGpu.h"
#include "frame/ImageScaling.h"
#include "gpu/D3DRenderer.h"

namespace {

// Clearing the lowest set bit leaves zero for a single-bit number: 64 & 63 is 0, but 96 & 95 is
// 64. Zero would pass that test too, hence v > 0.
bool IsPowerOfTwo(int64_t v) { return v > 0 && (v & (v - 1)) == 0; }

// Rounds up: 600 gives 1024, and 1 or less gives 1.
int64_t PowerOfTwoAtLeast(int64_t v) {
  int64_t p = 1;
  while (p < v) p <<= 1;
  return p;
}

// Rounds down: 3000 gives 2048. The result is at least 1.
int64_t PowerOfTwoAtMost(int64_t v) {
  int64_t p = 1;
  while (p * 2 <= v) p <<= 1;
  return p;
}

// The device takes textures of any size (no power-of-two rule, or only
// the conditional one).
bool AnySize(const LD3DCaps& caps) { return !caps.pow2Textures || caps.nonPow2Conditional; }

}  // namespace

bool LD3DTexture::Create(int32_t width, int32_t height, bool dynamic) {
  // A texture that is not dynamic is made afresh for every upload, as a
  // device without dynamic textures does.
  if (width == width_ && height == height_ && dynamic_ && dynamic) return true;
  // Where size_t has 32 bits the product can wrap: 65536 x 65536 x 4 becomes 0. Dividing back then
  // fails to return the width. The sign tests run first, so the division never sees a zero height.
  const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
  if (width <= 0 || height <= 0 || bytes / 4 / static_cast<size_t>(height) != static_cast<size_t>(width))
    return false;
  // Allocated aside, so that an exception from resize leaves the members as they were.
  std::vector<uint8_t> fresh;
  fresh.resize(bytes);
  pixels_.swap(fresh);
  width_ = width;
  height_ = height;
  dynamic_ = dynamic;
  ++creations_;
  return true;
}

bool LD3DTexture::Fill(const LImageBuffer& image) {
  const uint8_t* rows = ImagePlane(image, 0);
  const size_t rowBytes = static_cast<size_t>(width_) * 4;
  if (!rows || width_ <= 0 || image.stride0 < rowBytes || image.width != width_ || image.height != height_)
    return false;
  if (image.stride0 == rowBytes) {
    std::memcpy(pixels_.data(), rows, rowBytes * static_cast<size_t>(height_));
    return true;
  }
  // Padded rows are copied one at a time, which drops the padding; pixels_ has none.
  for (int32_t y = 0; y < height_; ++y)
    std::memcpy(&pixels_[y * rowBytes], rows + static_cast<size_t>(y) * image.stride0, rowBytes);
  return true;
}

bool LD3DTexture::Upload(const LImageBuffer& image) {
  if (!renderer_ || !renderer_->HasDevice() || !image.IsValid()) return false;
  const LD3DCaps& caps = renderer_->Caps();
  const LImageBuffer* current = &image;
  // Declared out here because current may point at one of them until Fill has copied the pixels.
  LImageBuffer downloaded, squared, shrunk, converted;
  if (image.IsOnGpu()) {
    if (!DownloadGpuTexture(downloaded, image)) return false;
    current = &downloaded;
  }
  // Squared to a power of two, not keeping the aspect.
  if (!AnySize(caps) && !(current->width == current->height && IsPowerOfTwo(current->width))) {
    int64_t limit = std::min(caps.maxTextureWidth, caps.maxTextureHeight);
    if (!IsPowerOfTwo(limit)) limit = PowerOfTwoAtMost(std::max<int64_t>(limit, 1));
    // The longer side is rounded up, then capped: 600 x 300 becomes 1024 x 1024 if the limit
    // allows. Texture coordinates run 0..1, so a caller's rectangle still addresses the same part
    // of the stretched image.
    const int64_t side = std::min(limit, PowerOfTwoAtLeast(std::max(current->width, current->height)));
    current->ScaleTo(squared, static_cast<int32_t>(side), static_cast<int32_t>(side), false, kScaleNearest);
    if (!squared.IsValid()) return false;
    current = &squared;
  }
  // Scaled down inside the largest size, keeping the aspect.
  if (current->width > caps.maxTextureWidth || current->height > caps.maxTextureHeight) {
    // The longer side takes its cap and the other follows in proportion: 4000 x 1000 under a 2048
    // cap becomes 2048 x 512. A very thin image can round to 0, as 10000 x 1 does, so ScaleTo gets
    // at least 1.
    int32_t w, h;
    if (current->height < current->width) {
      w = caps.maxTextureWidth;
      h = static_cast<int32_t>(std::lround(double(current->height) / current->width * caps.maxTextureWidth));
    } else {
      w = static_cast<int32_t>(std::lround(double(current->width) / current->height * caps.maxTextureHeight));
      h = caps.maxTextureHeight;
    }
    current->ScaleTo(shrunk, std::max(w, 1), std::max(h, 1), true, kScaleNearest);
    if (!shrunk.IsValid()) return false;
    current = &shrunk;
  }
  // Converted at the size it now has.
  if (current->format != kPixelBgra32 || !ImagePlane(*current, 0)) {
    // Also reached by a BGRA32 image without a CPU plane. Fill reads CPU rows, so a result that
    // lands on the GPU has to be brought back.
    converted.Allocate(LImageFormat(kPixelBgra32, current->width, current->height));
    if (!converted.IsValid() || !converted.ConvertFrom(*current) ||
        (converted.IsOnGpu() && !converted.EnsureCpuMemory()))
      return false;
    current = &converted;
  }
  // A failed upload keeps the texture it replaces.
  std::vector<uint8_t> old;
  const int32_t oldWidth = width_, oldHeight = height_;
  const bool oldDynamic = dynamic_;
  // Must match the early return in Create. If the pixels were swapped out and Create then returned
  // early, Fill would write into an empty vector.
  const bool reuse = caps.dynamicTextures && dynamic_ && current->width == width_ && current->height == height_;
  if (!reuse) old.swap(pixels_);
  // When reusing, only Fill can fail here, and it checks everything before its first copy, so the
  // old pixels are still whole and need no restoring.
  if (!Create(current->width, current->height, caps.dynamicTextures) || !Fill(*current)) {
    if (!reuse) {
      pixels_.swap(old);
      width_ = oldWidth, height_ = oldHeight, dynamic_ = oldDynamic;
    }
    return false;
  }
  renderer_->SetLinearSampling();
  return true;
}

bool LD3DTexture::UploadRegion(const LImageBuffer& image, LD3DTextureRect& rect) {
  if (!renderer_ || !renderer_->HasDevice()) return false;
  const LD3DCaps& caps = renderer_->Caps();
  // The comparisons also turn away empty, flipped and NaN rectangles. A whole upload leaves rect
  // alone, since it already addresses the full image.
  const bool region = image.IsValid() && !image.IsOnGpu() && image.format == kPixelBgra32 && AnySize(caps) &&
                      image.width <= caps.maxTextureWidth && image.height <= caps.maxTextureHeight &&
                      rect.umax > rect.umin && rect.vmax > rect.vmin && rect.umin >= 0 && rect.vmin >= 0 &&
                      rect.umax <= 1 && rect.vmax <= 1;
  if (!region) return Upload(image);
  const int64_t W = image.width, H = image.height;
  // One pixel of margin each side for the filter, never past the image.
  const int64_t x0 = std::max<int64_t>(0, static_cast<int64_t>(std::floor(rect.umin * W)) - 1);
  // With W = 100 and u from 0.25 to 0.5, x0 is 25 - 1 = 24 and x1 is 50 + 1 = 51, a part 27 pixels
  // wide.
  const int64_t x1 = std::min<int64_t>(W, static_cast<int64_t>(std::ceil(rect.umax * W)) + 1);
  const int64_t y0 = std::max<int64_t>(0, static_cast<int64_t>(std::floor(rect.vmin * H)) - 1);
  const int64_t y1 = std::min<int64_t>(H, static_cast<int64_t>(std::ceil(rect.vmax * H)) + 1);
  if (x0 == 0 && y0 == 0 && x1 == W && y1 == H) return Upload(image);
  if (x1 <= x0 || y1 <= y0) return Upload(image);
  uint8_t* bits = const_cast<LImageBuffer&>(image).PeekBits();
  if (!bits) return Upload(image);
  // The region laid over the image's own memory: rows counted from the
  // bottom, so its first row is H - y1.
  LImageExternalMemory* store =
      NewImageExternalMemory(bits + (H - y1) * static_cast<int64_t>(image.stride0) + x0 * 4);
  if (!store) return false;
  LImageBuffer part;
  // The part keeps the full image's stride, so stepping one row down lands on the same column of
  // the next image row.
  part.WrapStoreWithStride(LImageFormat(kPixelBgra32, static_cast<int32_t>(x1 - x0), static_cast<int32_t>(y1 - y0)),
                           store, image.stride0);
  if (!part.IsValid() || !Upload(part)) return false;
  // Back to pixels, shifted by the part's origin, then divided by its size: in the example above
  // umin becomes 1 / 27 and umax 26 / 27. Done only after a successful upload, so a failure leaves
  // rect unchanged.
  rect.umin = (W * rect.umin - x0) / double(x1 - x0);
  rect.umax = (W * rect.umax - x0) / double(x1 - x0);
  rect.vmin = (H * rect.vmin - y0) / double(y1 - y0);
  rect.vmax = (H * rect.vmax - y0) / double(y1 - y0);
  return true;
}

bool LD3DTexture::CaptureTarget() {
  if (!renderer_ || !renderer_->HasDevice() || renderer_->targetWidth_ <= 0) return false;
  const int32_t w = renderer_->targetWidth_, h = renderer_->targetHeight_;
  std::vector<uint8_t> old;
  const int32_t oldWidth = width_, oldHeight = height_;
  const bool oldDynamic = dynamic_;
  // A capture texture is a plain render-target copy, never dynamic.
  old.swap(pixels_);
  // With dynamic false Create cannot return early, so ReadBack gets a fresh buffer of exactly w *
  // 4 bytes per row.
  if (!Create(w, h, false) || !renderer_->scene_.ReadBack(pixels_.data(), static_cast<int64_t>(w) * 4)) {
    pixels_.swap(old);
    width_ = oldWidth, height_ = oldHeight, dynamic_ = oldDynamic;
    return false;
  }
  renderer_->SetLinearSampling();
  return true;
}

bool LD3DTexture::Draw(const LD3DTextureRect& rect, const LD3DCorner corners[4], double opacity) const {
  // Written as !(opacity >= 0) so that NaN is refused along with negative values.
  if (!renderer_ || !renderer_->InScene() || !IsValid() || !corners || !(opacity >= 0)) return false;
  opacity = std::min(opacity, 1.0);
  // Texture rows run from the top: v from the bottom becomes 1 - v.
  const double u[4] = {rect.umin, rect.umax, rect.umin, rect.umax};
  const double v[4] = {1 - rect.vmin, 1 - rect.vmin, 1 - rect.vmax, 1 - rect.vmax};
  // Corners 0, 1, 2 and then 2, 1, 3 give both triangles the same winding.
  LSceneVertex strip[4];
  for (int i = 0; i < 4; ++i)
    strip[i] = {static_cast<float>(corners[i].x), static_cast<float>(corners[i].y), static_cast<float>(corners[i].z),
                static_cast<float>(u[i]), static_cast<float>(v[i])};
  // The strip's two triangles.
  const LSceneVertex triangles[6] = {strip[0], strip[1], strip[2], strip[2], strip[1], strip[3]};
  const uint32_t colour = renderer_->drawColour_;
  const uint8_t alpha = renderer_->drawAlpha_;
  // With opacity capped at 1 the product stays within a byte: alpha 200 at 0.5 gives 100.
  renderer_->ApplyTextureFactor(colour, static_cast<uint8_t>(std::lround(alpha * opacity)));
  const bool drawn = renderer_->DrawTriangles(triangles, 2, *this);
  renderer_->ApplyTextureFactor(colour, alpha);
  return drawn;
}

void LD3DTexture::DrawFull() const {
  if (!renderer_) return;
  const LD3DCorner corners[4] = {{-1, -1, 0}, {1, -1, 0}, {-1, 1, 0}, {1, 1, 0}};
  Draw(LD3DTextureRect{}, corners, 1.0);
}

void LD3DTexture::UsePointSampling() {
  if (renderer_) renderer_->SetPointSampling();
}

// The zero width makes IsValid false, and the cleared dynamic flag keeps Create from reusing the
// emptied buffer. The renderer and the creation count stay.
void LD3DTexture::Release() {
  pixels_.clear();
  pixels_.shrink_to_fit();
  width_ = height_ = 0;
  dynamic_ = false;
}
