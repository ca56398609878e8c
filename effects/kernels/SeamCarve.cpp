/*
 * Resizes a frame by carving. SeamCarveResize first scales uniformly when both sides shrink or
 * both grow, then changes the width in bounded steps; for the height it turns the frame, runs the
 * same width steps and turns it back. Each step fills an LSeamGrid with squared edge strengths,
 * accumulates path costs from the top row down and takes seams out from the bottom row up.
 * Shrinking writes the pixels that are still linked, while growing writes the original row plus a
 * blended pixel after each marked one. The frame is replaced only when a step has finished.
 */
#include "effects/kernels/SeamCarve.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

#include "base/threads/ProgressSink.h"
#include "effects/kernels/EffectPixelKernels.h"
#include "frame/ImageBuffer.h"
#include "frame/ImageRotation.h"
#include "frame/PixelFormat.h"
#include "image/RectCopy.h"
#include "image/kernels/ColourKernels.h"

namespace {

constexpr int32_t kNone = -1;
constexpr int64_t kFar = std::numeric_limits<int32_t>::max();

// The weights add up to 256, so the shift brings the sum back to 0..255 and white gives exactly
// 255.
uint32_t Luma(uint32_t bgra) {
  const uint32_t b = bgra & 0xFF, g = (bgra >> 8) & 0xFF, r = (bgra >> 16) & 0xFF;
  return (155 * g + 76 * r + 25 * b) >> 8;
}

// Lies in 0..510: lumas of 100 and 130 cost 60. Widening to signed 64 bits first keeps the
// unsigned difference from wrapping.
int64_t Penalty(uint32_t a, uint32_t b) { return 2 * std::abs(int64_t(Luma(a)) - int64_t(Luma(b))); }

// The pixel grid: rows linked through left and right, columns through up
// and down, by index.
struct LSeamGrid {
  int32_t width = 0, height = 0;
  std::vector<uint32_t> colour;
  std::vector<int64_t> energy, cumulative;
  // Marks outlive the unlinking: growing reads them to find where to insert pixels.
  std::vector<uint8_t> removed;
  std::vector<int32_t> up, left, right, down;

  // Leaves colour and energy for the caller to fill before Accumulate runs.
  bool Allocate(int32_t w, int32_t h) {
    width = w, height = h;
    const size_t n = size_t(w) * size_t(h);
    colour.resize(n), energy.resize(n), cumulative.assign(n, 0), removed.assign(n, 0);
    up.resize(n), left.resize(n), right.resize(n), down.resize(n);
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) {
        const int32_t i = y * w + x;
        up[i] = y > 0 ? i - w : kNone;
        down[i] = y + 1 < h ? i + w : kNone;
        left[i] = x > 0 ? i - 1 : kNone;
        right[i] = x + 1 < w ? i + 1 : kNone;
      }
    return true;
  }

  int64_t CumulativeOf(int32_t i) const { return i == kNone ? kFar : cumulative[i]; }

  // Gives each linked pixel its energy plus the cheapest of up to three linked pixels above, so
  // energy 5 under costs 9, 4 and 7 becomes 9. Rows must go top down because each reads the
  // finished row above. Call it again after seams have gone, as RemoveSeam changes energies but
  // not costs.
  void Accumulate() {
    for (int32_t y = 0; y < height; ++y) {
      int32_t i = y * width;
      const int32_t end = i + width;
      while (i < end && removed[i]) ++i;
      for (; i != kNone; i = right[i]) {
        const int32_t u = up[i];
        int64_t best = 0;
        if (u != kNone) {
          best = cumulative[u];
          if (left[u] != kNone) best = std::min(best, cumulative[left[u]]);
          if (right[u] != kNone) best = std::min(best, cumulative[right[u]]);
        }
        cumulative[i] = energy[i] + best;
      }
    }
  }

  // Follows the cheapest path from the bottom row upwards, unlinking one pixel per row. A cancel
  // stops it partway, leaving the upper rows one pixel longer than the lower ones.
  void RemoveSeam(LProgressSink& sink) {
    const int32_t bottom = (height - 1) * width;
    int32_t r = kNone;
    // The <= lets the rightmost of equally cheap pixels win.
    for (int32_t i = bottom; i < bottom + width; ++i)
      if (!removed[i] && (r == kNone || cumulative[i] <= cumulative[r])) r = i;
    while (r != kNone) {
      removed[r] = 1;
      const int32_t l = left[r], rr = right[r];
      if (l != kNone) right[l] = rr;
      if (rr != kNone) left[rr] = l;
      // The two pixels that now touch pay for their contrast, which makes later seams avoid piling
      // up at the same place.
      if (l != kNone && rr != kNone) {
        const int64_t pen = Penalty(colour[l], colour[rr]);
        energy[l] += pen;
        energy[rr] += pen;
      }
      const int32_t u = up[r];
      if (u == kNone || sink.IsCancelled()) return;
      const int64_t a = CumulativeOf(left[u]), b = CumulativeOf(right[u]), c = cumulative[u];
      int32_t next = u;
      // A side pixel must be strictly cheaper than both others; ties go straight up.
      if (a < c && a < b) next = left[u];
      else if (b < c && b < a) next = right[u];
      // A sideways move leaves u without its lower pixel and the pixel under next about to lose
      // its upper one. Linking these two keeps the columns whole for the next Accumulate, and they
      // pay for their contrast too.
      if (next != u) {
        const int32_t below = down[next];
        down[u] = below;
        if (below != kNone) {
          up[below] = u;
          const int64_t pen = Penalty(colour[u], colour[below]);
          energy[u] += pen;
          energy[below] += pen;
        }
      }
      r = next;
    }
  }
};

int64_t RoundHalfAway(double v) { return static_cast<int64_t>(v < 0 ? v - 0.5 : v + 0.5); }

int32_t TurnFrame(LProgressSink& sink, LImageBuffer& frame, double angle) {
  LImageBuffer turned;
  const int r = RotateImageByAngle(sink, frame, turned, angle);
  if (r != 0) return r;
  frame.MoveFrom(turned);
  return 0;
}

}  // namespace

// Going from 100 to 300 takes the steps 150, 225 and 300; going from 100 to 30 takes 50 and 30.
int32_t NextSeamWidth(int32_t w, int32_t target) {
  if (target > w) return std::min((3 * w + 1) / 2, target);
  return std::max((w + 1) / 2, target);
}

int32_t NextSeamHeight(int32_t w, int32_t target) {
  // The limit is applied in 64 bits, before narrowing, so 1.5 times a large side cannot overflow.
  if (target > w) return static_cast<int32_t>(std::min<int64_t>(RoundHalfAway(1.5 * w), target));
  return static_cast<int32_t>(std::max<int64_t>(RoundHalfAway(0.5 * w), target));
}

bool SeamCarveScaleTarget(int32_t w, int32_t h, int32_t tw, int32_t th, int32_t* sw, int32_t* sh) {
  const bool shrink = tw < w && th < h, grow = tw > w && th > h;
  if (!shrink && !grow) return false;
  // The changes are compared in pixels. From 100 x 80 to 50 x 60 the height changes less, so the
  // scale gives 75 x 60 and carving then takes the width from 75 to 50.
  if (std::abs(int64_t(th) - h) < std::abs(int64_t(tw) - w)) {
    *sw = static_cast<int32_t>(RoundHalfAway(double(th) / h * w));
    *sh = th;
  } else {
    *sw = tw;
    *sh = static_cast<int32_t>(RoundHalfAway(double(tw) / w * h));
  }
  return *sw > 0 && *sh > 0;
}

int32_t SeamCarveWidthStep(LProgressSink& sink, LImageBuffer& frame, int32_t newWidth) {
  const int32_t w = frame.width, h = frame.height;
  if (!frame.IsValid() || frame.format != kPixelBgra32 || newWidth <= 0 || !frame.GetBits()) return 2;
  if (newWidth == w) return 0;
  // Only half the width can go or come in one step.
  if (newWidth < (w + 1) / 2 - 1 || newWidth > (3 * w + 1) / 2 + 1) return 2;
  LImageBuffer edges;
  edges.Allocate(LImageFormat(kPixelBgra32, w, h));
  if (!edges.IsValid() || !edges.GetBits()) return 2;
  if (w < 3 || h < 3) {
    // Too small for a 3 x 3 neighbourhood, so the picture's own grey serves as the edge strength.
    if (CopyImageRect(frame, edges, 0, 0, 0, 0, w, h) != 0) return 2;
  } else {
    // Border rows and columns have no Sobel neighbours: they start at 0.
    for (int32_t y = 0; y < h; ++y) std::fill_n(edges.GetBits() + uint64_t(y) * edges.stride0, size_t(w) * 4, 0);
    DetectEdges(edges, frame);
  }
  if (sink.IsCancelled()) return 1;
  if (GreyFrameWeighted(edges, sink) != 0) return sink.IsCancelled() ? 1 : 2;

  LSeamGrid grid;
  grid.Allocate(w, h);
  const uint8_t* src = frame.GetBits();
  const uint8_t* e = edges.GetBits();
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* row = src + uint64_t(y) * frame.stride0;
    const uint8_t* erow = e + uint64_t(y) * edges.stride0;
    for (int32_t x = 0; x < w; ++x) {
      const int32_t i = y * w + x;
      grid.colour[i] = uint32_t(row[4 * x]) | uint32_t(row[4 * x + 1]) << 8 | uint32_t(row[4 * x + 2]) << 16 |
                       uint32_t(row[4 * x + 3]) << 24;
      const int64_t g = erow[4 * x + 2];
      grid.energy[i] = g * g;
    }
  }
  if (sink.IsCancelled()) return 1;
  grid.Accumulate();
  // Growing also removes seams from the grid, one for each column to add.
  const int32_t seams = std::abs(w - newWidth);
  for (int32_t s = 0; s < seams; ++s) {
    grid.RemoveSeam(sink);
    // Costs are refreshed after seams 0, 4, 8 and so on, so up to four seams follow the same
    // costs, trading some accuracy for far fewer full passes.
    if (s % 4 == 0) {
      grid.Accumulate();
      if (sink.IsCancelled()) return 1;
    }
  }

  LImageBuffer out;
  out.Allocate(LImageFormat(kPixelBgra32, newWidth, h));
  uint8_t* dst = out.IsValid() ? out.GetBits() : nullptr;
  if (!dst) return 2;
  auto put = [](uint8_t* q, uint32_t c) {
    q[0] = uint8_t(c), q[1] = uint8_t(c >> 8), q[2] = uint8_t(c >> 16), q[3] = uint8_t(c >> 24);
  };
  for (int32_t y = 0; y < h; ++y) {
    uint8_t* q = dst + uint64_t(y) * out.stride0;
    int32_t written = 0;
    const int32_t first = y * w, end = first + w;
    if (newWidth < w) {
      int32_t i = first;
      while (i < end && grid.removed[i]) ++i;
      for (; i != kNone && i < end && written < newWidth; i = grid.right[i]) put(q + 4 * written++, grid.colour[i]);
    } else {
      // Walks by index rather than by links, since the marked pixels must be written too.
      for (int32_t i = first; i < end && written < newWidth; ++i) {
        put(q + 4 * written++, grid.colour[i]);
        if (!grid.removed[i] || written >= newWidth) continue;
        uint32_t c = grid.colour[i];
        if (i + 1 < end) {
          const uint32_t a = grid.colour[i], n = grid.colour[i + 1];
          c = 0;
          // Averages byte by byte, alpha included, rounding down: 10 and 13 give 11. The last
          // pixel of a row has no right neighbour and is simply repeated.
          for (int k = 0; k < 32; k += 8) c |= ((((a >> k) & 0xFF) + ((n >> k) & 0xFF)) >> 1) << k;
        }
        put(q + 4 * written++, c);
      }
    }
    // A row left short (a seam cut off by a cancel) repeats its last pixel.
    for (; written < newWidth && written > 0; ++written) std::copy_n(q + 4 * (written - 1), 4, q + 4 * written);
    if (sink.IsCancelled()) return 1;
  }
  frame.MoveFrom(out);
  return 0;
}

// When a later step fails or is cancelled, the frame keeps the result of the steps before it,
// which may be turned or of an in-between size.
int32_t SeamCarveResize(int32_t tw, int32_t th, LProgressSink& sink, LImageBuffer& frame) {
  if (!frame.IsValid() || frame.width <= 0 || frame.height <= 0 || tw <= 0 || th <= 0) return 2;
  if (frame.format != kPixelBgra32 || !frame.GetBits()) return 2;
  int32_t sw = 0, sh = 0;
  if (SeamCarveScaleTarget(frame.width, frame.height, tw, th, &sw, &sh)) {
    LImageBuffer scaled;
    frame.ScaleTo(scaled, sw, sh, false, 1);
    if (!scaled.IsValid()) return 2;
    frame.MoveFrom(scaled);
  }
  while (frame.width != tw) {
    const int32_t r = SeamCarveWidthStep(sink, frame, NextSeamWidth(frame.width, tw));
    if (r != 0) return r;
  }
  if (sink.IsCancelled()) return 1;
  if (frame.height != th) {
    int32_t r = TurnFrame(sink, frame, 0.25);
    if (r != 0) return r;
    // The frame lies on its side here, so its width is the height being changed.
    while (frame.width != th) {
      r = SeamCarveWidthStep(sink, frame, NextSeamHeight(frame.width, th));
      if (r != 0) return r;
    }
    r = TurnFrame(sink, frame, -0.25);
    if (r != 0) return r;
  }
  return 0;
}
