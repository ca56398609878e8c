/*
 * Recovers the still background behind moving things and lays it over frames. The builder reads
 * the clip from its start, counts which colours each masked pixel showed, and writes the most
 * frequent one into an image of the frame's size that is transparent elsewhere. This finds the
 * background only where it was visible more often than any single colour in front of it. The
 * overlay filter takes over such an image and composites it onto the frames it reads.
 */
#include "effects/removal/MotionRemoval.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "effects/FormatConvertFilter.h"
#include "frame/ImageBlend.h"
#include "frame/ImageScaling.h"
#include "frame/VideoFrame.h"

namespace {

struct LColourCount {
  uint32_t colour = 0;
  uint32_t count = 0;
};

// The distinct colours one pixel showed, in the order first seen.
struct LColorHistogram {
  std::vector<LColourCount> entries;

  // Colours match only when all four bytes are equal. Once the limit is reached, new colours are
  // dropped while the listed ones keep counting, which bounds the memory per pixel.
  void Add(uint32_t colour) {
    for (LColourCount& e : entries)
      if (e.colour == colour) {
        ++e.count;
        return;
      }
    if (entries.size() >= kMaxHistogramColours) return;
    // Asks for 64 more entries at a time to limit spare room, as there is one histogram for each
    // pixel of the box.
    if (entries.size() == entries.capacity()) entries.reserve(entries.size() + 64);
    entries.push_back({colour, 1});
  }
};

uint32_t LoadPixel(const uint8_t* p) {
  // memcpy works for any alignment of p, which reading through a cast pointer would not.
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

}  // namespace

int BuildMotionRemovalBackground(LProgressSink& sink, LMotionRemovalJob& job) {
  if (!job.mask || !job.output || !job.mask->IsValid()) return 2;
  LFrameSourcePtr source = MakeBgraConverter(job.source);
  if (source->IsNull()) return 2;
  const int32_t w = source->format.image.width, h = source->format.image.height;
  if (w <= 0 || h <= 0) return 2;
  // From here on, a return other than 0 can leave an output without a background in it, so callers
  // must check the code first.
  job.output->Reset();
  job.output->Allocate(LImageFormat(kPixelBgra32, w, h));
  if (!job.output->IsValid()) return 2;

  LImageBuffer resized;
  const LImageBuffer* mask = job.mask;
  if (mask->width != w || mask->height != h) {
    resized.Allocate(LImageFormat(mask->format, w, h));
    if (!resized.IsValid()) return 2;
    ScaleImageSmooth(resized, *mask);
    mask = &resized;
  }
  LImageBuffer& m = const_cast<LImageBuffer&>(*mask);
  LImageBuffer maskBgra;
  if (m.format != kPixelBgra32) {
    maskBgra.Allocate(LImageFormat(kPixelBgra32, w, h));
    if (!maskBgra.IsValid() || !maskBgra.ConvertFrom(m)) return 2;
  }
  LImageBuffer& bgraMask = m.format == kPixelBgra32 ? m : maskBgra;
  const uint8_t* maskBits = bgraMask.GetBits();
  if (!maskBits) return 2;
  // Tests the four bytes together, so any non-zero byte counts as set, alpha included.
  auto isSet = [&](int32_t x, int32_t y) {
    return LoadPixel(maskBits + static_cast<uint64_t>(y) * bgraMask.stride0 + static_cast<uint64_t>(x) * 4) != 0;
  };

  // The bounding box of the set pixels, both ends inclusive; the whole
  // frame when none is set.
  int32_t left = w, top = h, right = -1, bottom = -1;
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x)
      if (isSet(x, y)) {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
  if (right < 0) {
    left = 0;
    top = 0;
    right = w - 1;
    bottom = h - 1;
  }
  // Both ends are inclusive, hence the + 1: columns 10 to 19 make 10. Histograms exist only for
  // this box, which saves memory when the mask is small.
  const int32_t boxW = right - left + 1, boxH = bottom - top + 1;
  std::vector<LColorHistogram> histograms;
  std::vector<uint8_t> set;
  try {
    histograms.resize(static_cast<size_t>(boxW) * boxH);
    set.resize(static_cast<size_t>(boxW) * boxH);
  } catch (const std::bad_alloc&) {
    return 2;
  }
  for (int32_t y = 0; y < boxH; ++y)
    for (int32_t x = 0; x < boxW; ++x) set[static_cast<size_t>(y) * boxW + x] = isSet(left + x, top + y) ? 1 : 0;

  source->Seek(0);
  const int64_t length = source->length;
  for (;;) {
    if (sink.IsCancelled()) return 1;
    LVideoFrame frame;
    if (!source->ReadFrame(sink, frame, 0xFFFFFFFF)) break;
    const uint8_t* bits = frame.buffer.GetBits();
    // The offsets below assume the size w x h, so a frame of another size is left out of the
    // count.
    if (!bits || frame.buffer.width != w || frame.buffer.height != h) continue;
    for (int32_t y = 0; y < boxH; ++y) {
      const uint8_t* row = bits + static_cast<uint64_t>(top + y) * frame.buffer.stride0 + static_cast<uint64_t>(left) * 4;
      for (int32_t x = 0; x < boxW; ++x) {
        const size_t at = static_cast<size_t>(y) * boxW + x;
        if (set[at]) histograms[at].Add(LoadPixel(row + x * 4));
      }
    }
    if (length > 0) sink.SetProgress(std::clamp(static_cast<double>(frame.time) / length, 0.0, 1.0));
  }
  // ReadFrame can also return false because of a cancel, so leaving the loop does not prove that
  // the whole clip was counted.
  if (sink.IsCancelled()) return 1;

  uint8_t* out = job.output->GetBits();
  if (!out) return 2;
  // Zero bytes are transparent pixels. Clearing goes row by row because rows lie stride0 bytes
  // apart, not necessarily w x 4.
  for (int32_t y = 0; y < h; ++y) std::memset(out + static_cast<uint64_t>(y) * job.output->stride0, 0, static_cast<size_t>(w) * 4);
  for (int32_t y = 0; y < boxH; ++y)
    for (int32_t x = 0; x < boxW; ++x) {
      const size_t at = static_cast<size_t>(y) * boxW + x;
      const auto& entries = histograms[at].entries;
      // A pixel that showed one colour throughout is the background itself:
      // it stays transparent so the frame's own pixel shows.
      if (!set[at] || entries.size() < 2) continue;
      // At least two entries exist here. Only a larger count replaces best, so a tie goes to the
      // colour seen first: counts of 3, 5 and 5 pick the second.
      const LColourCount* best = &entries[0];
      for (const LColourCount& e : entries)
        if (e.count > best->count) best = &e;
      // On a little-endian machine the top byte of a loaded BGRA pixel is alpha; setting it makes
      // the background cover the frame's pixel.
      const uint32_t value = best->colour | 0xFF000000u;
      std::memcpy(out + static_cast<uint64_t>(top + y) * job.output->stride0 + static_cast<uint64_t>(left + x) * 4, &value, 4);
    }
  source->Seek(0);
  return 0;
}

LImageOverlayFilter::LImageOverlayFilter(const LFrameSourcePtr& upstream, LImageBuffer& image)
    : LEffectFilter(upstream) {
  // The image is moved in, so the caller should not count on its buffer afterwards.
  image_.MoveFrom(image);
}

LImageOverlayFilter::~LImageOverlayFilter() = default;

bool LImageOverlayFilter::ReadFrame(LProgressSink& sink, LVideoFrame& frame, uint32_t waitMs) {
  if (!ReadUpstreamFrame(sink, frame, waitMs)) return false;
  // Without a valid image, frames pass through unchanged.
  if (image_.IsValid()) CompositeImageRect(image_, frame.buffer, 0, 0, 0, 0, image_.width, image_.height);
  return true;
}
