/*
 * Passes upstream frames through with the masked regions painted over. The constructor cuts the
 * mask into a list of tiles once; each later read walks that list and either reuses a tile's last
 * result or inpaints it afresh. List and cache run in parallel, so cache entry n belongs to tile
 * n. Tiles are handled in order on the same frame buffer, so where two overlap the later one sees
 * the earlier one's pixels.
 */
#include "effects/removal/InpaintTileFilter.h"

#include <cmath>

#include "effects/removal/Inpainting.h"
#include "frame/ImageScaling.h"
#include "frame/VideoFrame.h"

LInpaintTileFilter::LInpaintTileFilter(const LFrameSourcePtr& upstream, const LImageBuffer& mask)
    : LEffectFilter(upstream) {
  const int32_t w = format.image.width, h = format.image.height;
  // An early return leaves the tile list empty, and frames then pass through unchanged.
  if (!mask.IsValid() || w <= 0 || h <= 0) return;
  if (mask.width == w && mask.height == h) {
    SplitMaskIntoTiles(mask, tiles_);
  } else {
    LImageBuffer resized;
    resized.Allocate(LImageFormat(mask.format, w, h));
    if (!resized.IsValid()) return;
    ScaleImageSmooth(resized, mask);
    SplitMaskIntoTiles(resized, tiles_);
  }
  for (LMaskTile* t = tiles_.next.get(); t; t = t->next.get()) cache_.push_back(std::make_unique<LImageBuffer>());
}

LInpaintTileFilter::~LInpaintTileFilter() = default;

bool LInpaintTileFilter::ReadFrame(LProgressSink& sink, LVideoFrame& frame, uint32_t waitMs) {
  if (!ReadUpstreamFrame(sink, frame, waitMs)) return false;
  size_t index = 0;
  for (LMaskTile* t = tiles_.next.get(); t; t = t->next.get(), ++index) {
    if (sink.IsCancelled()) return false;
    LImageBuffer& cached = *cache_[index];
    if (cached.IsValid() && TileBorderMatches(frame.buffer, cached, *t)) {
      // The surroundings are unchanged, so the last result still fits; the
      // frame's own pixels would show the removed object again.
      CopyMaskedPixels(frame.buffer, cached, t->x, t->y, t->width, t->height, t->mask);
      continue;
    }
    LImageBuffer result;
    const int code = InpaintTile(sink, result, frame.buffer, t->x, t->y, t->width, t->height, t->mask);
    if (code == 1) return false;
    // A failed tile keeps its frame pixels and its old cache entry, and the read goes on with the
    // next tile.
    if (code != 0) continue;
    ++inpaintCount_;
    CopyMaskedPixels(frame.buffer, result, t->x, t->y, t->width, t->height, t->mask);
    // The cache changes here and not on reuse, so slow drift adds up against the last inpainted
    // frame.
    cached.MoveFrom(result);
  }
  return true;
}

bool TileBorderMatches(LImageBuffer& frame, LImageBuffer& cached, const LMaskTile& tile) {
  const int32_t w = tile.width, h = tile.height;
  if (w < 32 || h < 32) return false;
  if (frame.format != kPixelBgra32 || cached.format != kPixelBgra32) return false;
  if (tile.x < 0 || tile.y < 0 || tile.x + w > frame.width || tile.y + h > frame.height) return false;
  if (cached.width < w || cached.height < h) return false;
  const uint8_t* f = frame.GetBits();
  const uint8_t* c = cached.GetBits();
  if (!f || !c) return false;
  uint64_t sum = 0;
  auto addRun = [&](int32_t row, int32_t from, int32_t count) {
    const uint8_t* a = f + static_cast<uint64_t>(tile.y + row) * frame.stride0 + static_cast<uint64_t>(tile.x + from) * 4;
    const uint8_t* b = c + static_cast<uint64_t>(row) * cached.stride0 + static_cast<uint64_t>(from) * 4;
    for (int32_t i = 0; i < count * 4; i += 4)
      for (int k = 0; k < 3; ++k) {
        const int d = int(a[i + k]) - int(b[i + k]);
        sum += static_cast<uint64_t>(d * d);
      }
  };
  for (int32_t row = 0; row < h; ++row) {
    if (row < 8 || row >= h - 8) {
      addRun(row, 0, w);
    } else {
      addRun(row, 0, 8);
      addRun(row, w - 8, 8);
    }
  }
  // The ring has 16w + 16h - 256 pixels of three channels: 768 pixels and 2304 samples for a 32 x
  // 32 tile.
  const double mean = static_cast<double>(sum) / (48.0 * w + 48.0 * h - 768.0);
  if (mean < 0.0001) return true;
  // 48.1308 is 20 log10(255), which makes this the PSNR of 8-bit samples; 35 dB allows a mean
  // squared difference of about 20.6. The return above keeps zero out of the logarithm.
  return 48.1308 - 10.0 * std::log10(mean) >= 35.0;
}
