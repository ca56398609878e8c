/*
 * Scales, fits, crops and overlays images on the GPU by computing a clip-space quad and drawing
 * the source through it. Plain placements go to DrawQuad in one draw, while smooth shrinking runs
 * a cubic tap pass for one axis at a time through an intermediate buffer. The entry points return
 * false when the device, format or size does not suit, which leaves the caller free to scale on
 * the CPU. GpuPlacementScalers hands the scaling functions to the image code as a table.
 */
#include "gpu/GpuPlacement.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "frame/GpuScaleHooks.h"
#include "frame/ImageBuffer.h"
#include "frame/ImageGpu.h"
#include "gpu/GpuCapabilities.h"
#include "gpu/GpuShaderPasses.h"

namespace {

// The cubic tap pass; our devices have no program for it, so shrinking
// declines there and the CPU scalers run.
LGpuShaderRef g_cubic = {2320, 0, -1, 2321, 0, -1};
// A BGRA picture over a BGRA or NV12 template.
LGpuShaderRef g_overBgra = {2340, 0, -1, 0, 0, -1};
LGpuShaderRef g_overNv12 = {2341, 0, -1, 2342, 0, -1};

// The probe comes first because the usable flag is its result.
bool Usable() {
  ProbeGpuDevices();
  return g_gpuCapabilities.usable;
}

bool PlacementSource(const LImageBuffer& source) {
  return source.IsValid() &&
         (source.format == kPixelBgra32 || source.format == kPixelI420 || source.format == kPixelNv12);
}

bool SizeUsable(int32_t width, int32_t height) {
  return width >= 1 && height >= 1 && width <= 32768 && height <= 32768;
}

// Stretch and fit keep the destination's format when it is BGRA32 or NV12;
// cover and crop only when it is BGRA32. Otherwise the source's, I420 as
// NV12.
int32_t TargetFormat(const LImageBuffer& destination, const LImageBuffer& source, bool keepNv12) {
  if (destination.format == kPixelBgra32 || (keepNv12 && destination.format == kPixelNv12))
    return destination.format;
  // RunGpuPass has no I420 target, so an I420 source that does not take over the destination's
  // format is drawn as NV12.
  return source.format == kPixelI420 ? kPixelNv12 : source.format;
}

// The full-frame strip: (-1, 1) (-1, -1) (1, 1) (1, -1) with texture corners.
void FullQuad(LGpuQuadVertex quad[4]) {
  const LGpuQuadVertex full[4] = {{-1, 1, 0, 1, 0, 0}, {-1, -1, 0, 1, 0, 1}, {1, 1, 0, 1, 1, 0}, {1, -1, 0, 1, 1, 1}};
  std::memcpy(quad, full, sizeof full);
}

bool DrawQuad(LImageBuffer& destination, const LImageBuffer& source, const LGpuQuadVertex quad[4], int32_t format,
              int32_t width, int32_t height) {
  // Formats below 10 and formats from 10 up are not mixed in one draw. An NV12 source with a
  // BGRA32 destination, for example, is refused here, since TargetFormat keeps the destination's
  // format.
  if ((format < 10) != (source.format < 10)) return false;
  LImageBuffer shape;
  // Only the format part is set; the buffer gets no pixels and merely tells the pass the format
  // and size of the result.
  static_cast<LImageFormat&>(shape) = LImageFormat(format, width, height);
  return TransformColoursGpu(destination, source, quad, shape);
}

// The full quad narrowed (fit) or widened (cover) to the source's shape.
void PlacedQuad(const LImageBuffer& source, int32_t width, int32_t height, bool cover, LGpuQuadVertex quad[4]);

// Passing !cover as keepNv12 is what makes cover ignore an NV12 destination and go by the source's
// format instead.
bool Place(LImageBuffer& destination, const LImageBuffer& source, int32_t width, int32_t height, bool cover) {
  if (!Usable() || !PlacementSource(source) || !SizeUsable(width, height)) return false;
  LGpuQuadVertex quad[4];
  PlacedQuad(source, width, height, cover, quad);
  return DrawQuad(destination, source, quad, TargetFormat(destination, source, !cover), width, height);
}

float Cubic(float x) { return 1.5f * x * x * x - 2.5f * x * x + 1; }

// Clip space is centred on 0, so scaling the corners keeps the picture centred. The texture
// corners stay as they are: an extent below 1 leaves bands, and one above 1 pushes the picture's
// edges outside the target, where they are clipped.
void PlacedQuad(const LImageBuffer& source, int32_t width, int32_t height, bool cover, LGpuQuadVertex quad[4]) {
  float extent[2];
  FitQuadExtent(source.width, source.height, width, height, cover, extent);
  FullQuad(quad);
  for (int k = 0; k < 4; ++k) {
    quad[k].x *= extent[0];
    quad[k].y *= extent[1];
  }
}

}  // namespace

namespace {

// The cubic pass's block: sizes, 1 / weight sum, reciprocals, the mode,
// the chroma plane's sizes for NV12, then the taps. False for a weight sum
// of 0.
bool CubicBlock(LGpuConstants& block, const LImageBuffer& from, int32_t fromSize, int32_t toSize, bool horizontal,
                float mode) {
  LCubicTap taps[kCubicTaps];
  float sum = 0;
  BuildCubicTaps(taps, &sum, fromSize, toSize, horizontal);
  // The shader gets the reciprocal of the sum to normalise the weights, so a sum of 0 has to stop
  // here before the division.
  if (sum == 0) return false;
  const float head[8] = {float(from.width), float(from.height), 1 / sum, 0, 1.0f / from.width, 1.0f / from.height,
                         mode, 0};
  block.Append(head, sizeof head);
  if (from.format == kPixelNv12) {
    const float cw = float((from.width + 1) / 2), ch = float((from.height + 1) / 2);
    const float chroma[4] = {cw, ch, 1 / cw, 1 / ch};
    block.Append(chroma, sizeof chroma);
  }
  block.Append(taps, sizeof taps);
  return true;
}

}  // namespace

// Compares the two shapes by cross products, taken in double so that large sides do not overflow.
// A 1920 x 1080 source in a 1000 x 1000 target has p = 1080000 and q = 1920000, which gives {-1,
// 0.5625, 1, -0.5625}. A side of 0 or less yields the full target.
void FitRectNdc(double out[4], int32_t sourceWidth, int32_t sourceHeight, int32_t destinationWidth,
                int32_t destinationHeight) {
  const double p = double(sourceHeight) * destinationWidth, q = double(sourceWidth) * destinationHeight;
  if (p <= 0 || q <= 0) {
    out[0] = -1, out[1] = 1, out[2] = 1, out[3] = -1;
    return;
  }
  if (p < q) {
    out[0] = -1, out[2] = 1, out[1] = p / q, out[3] = -p / q;
  } else {
    out[1] = 1, out[3] = -1, out[2] = q / p, out[0] = -q / p;
  }
}

// Returns half-extents for PlacedQuad, leaving one axis at 1. For 1920 x 1080 into 1000 x 1000, a
// / b is 0.5625: fit returns {1, 0.5625} with bands above and below, and cover returns about
// {1.78, 1} with the sides cut off. Sizes of 0 or less keep {1, 1}.
void FitQuadExtent(int32_t sourceWidth, int32_t sourceHeight, int32_t width, int32_t height, bool cover,
                   float extent[2]) {
  extent[0] = extent[1] = 1;
  const double a = double(width) * sourceHeight, b = double(height) * sourceWidth;
  if (a <= 0 || b <= 0) return;
  // Fit: the smaller ratio bands the picture; cover: the larger overflows.
  if (!cover) {
    if (a < b)
      extent[1] = static_cast<float>(a / b);
    else
      extent[0] = static_cast<float>(b / a);
  } else {
    if (b < a)
      extent[1] = static_cast<float>(a / b);
    else
      extent[0] = static_cast<float>(b / a);
  }
}

void BuildCubicTaps(LCubicTap table[kCubicTaps], float* weightSum, int32_t sourceSize, int32_t destinationSize,
                    bool horizontal) {
  for (int32_t i = 0; i < kCubicTaps; ++i) table[i] = LCubicTap{};
  *weightSum = 0;
  // A single centred tap of weight 1 keeps the sum nonzero, so CubicBlock does not refuse it.
  if (sourceSize <= 0 || destinationSize <= 0) {
    table[0].weight = 1;
    *weightSum = 1;
    return;
  }
  // The kernel widens with the shrink ratio so that it covers the source texels behind one target
  // texel; the floor of 1 stops it narrowing when enlarging. Going from 400 to 200 gives scale 2,
  // span 4 and two pairs. The span stops at 55 texels, so stronger shrinking samples just the
  // middle of the kernel.
  const float scale = std::max(static_cast<float>(sourceSize) / destinationSize, 1.0f);
  const int32_t span = std::min(static_cast<int32_t>(2 * scale), 55);
  const int32_t pairs = std::min(span / 2 + (span & 1), kCubicTaps);
  const float centre = span * 0.5f;
  auto setOffset = [&](LCubicTap& t, float offset) { (horizontal ? t.x : t.y) = offset; };
  for (int32_t i = 0; i < pairs; ++i) {
    const int32_t j = 2 * i;
    const float d0 = j + 0.5f - centre, w0 = Cubic(std::fabs(d0) / scale), offset0 = d0 / sourceSize;
    // An odd span leaves its last texel without a partner: 300 to 200 has span 3, one pair and
    // this single tap.
    if (j + 1 == span) {
      setOffset(table[i], offset0);
      table[i].weight = w0;
      *weightSum += w0;
      return;
    }
    const float d1 = j + 1.5f - centre, w1 = Cubic(std::fabs(d1) / scale), w = w0 + w1;
    table[i].weight = w;
    *weightSum += w;
    // One bilinear fetch between two texels replaces two fetches, so the offset moves from the
    // first texel towards the second by w1 / w. For 400 to 200 the first pair weighs 0.227 and
    // 0.867, which puts the fetch at -1.5 + 0.793 = -0.707 texels from the centre. The test avoids
    // dividing by a weight near 0.
    if (std::fabs(w) > 1.1920929e-7f) setOffset(table[i], (w1 / w) / sourceSize + offset0);
  }
}

bool GpuScaleImage(LImageBuffer& destination, const LImageBuffer& source, int32_t width, int32_t height) {
  if (!Usable() || !source.IsValid() || (source.format != kPixelBgra32 && source.format != kPixelNv12) ||
      !SizeUsable(width, height))
    return false;
  if (width == source.width && height == source.height) return CopyImageToGpu(destination, source);
  LGpuQuadVertex quad[4];
  FullQuad(quad);
  if (width >= source.width && height >= source.height)
    return DrawQuad(destination, source, quad, source.format, width, height);
  // Two passes through a buffer of the target width and the source height:
  // the cubic taps where a side shrinks, bilinear where it grows.
  LImageBuffer across;
  // The second pass reads what the first wrote to across, so the order is fixed. Scaling 800 x 600
  // to 400 x 900 first shrinks to 400 x 600 with cubic taps, then grows the rows with a plain
  // draw.
  for (int32_t pass = 0; pass < 2; ++pass) {
    const bool horizontal = pass == 0;
    const LImageBuffer& from = horizontal ? source : across;
    LImageBuffer& to = horizontal ? across : destination;
    const int32_t fromSize = horizontal ? source.width : source.height, toSize = horizontal ? width : height;
    const int32_t w = width, h = horizontal ? source.height : height;
    if (toSize >= fromSize) {
      if (!DrawQuad(to, from, quad, source.format, w, h)) return false;
      continue;
    }
    LGpuConstants block;
    if (!CubicBlock(block, from, fromSize, toSize, horizontal, 0)) return false;
    LImageBuffer shape;
    static_cast<LImageFormat&>(shape) = LImageFormat(source.format, w, h);
    if (!RunGpuShader(g_cubic, &block, to, from, shape)) return false;
  }
  return true;
}

bool GpuFitImageSmooth(LImageBuffer& destination, const LImageBuffer& source, int32_t width, int32_t height) {
  if (!Usable() || !source.IsValid() || (source.format != kPixelBgra32 && source.format != kPixelNv12) ||
      !SizeUsable(width, height))
    return false;
  const double aspect = double(source.width) / source.height;
  int32_t fw = width, fh = height;
  // The side that limits the fit keeps the target's size and the other follows the aspect, rounded
  // and held to 1 to 32768. An 800 x 400 source in 300 x 300 gives 300 x 150.
  if (double(width) / height > aspect)
    fw = std::max(1, static_cast<int32_t>(std::min(height * aspect + 0.5, 32768.0)));
  else
    fh = std::max(1, static_cast<int32_t>(std::min(width / aspect + 0.5, 32768.0)));
  if (fw >= source.width && fh >= source.height) return Place(destination, source, width, height, false);
  const int32_t format = source.format;
  LGpuQuadVertex full[4];
  FullQuad(full);
  // Across first, into the fitted width at the source's height.
  LImageBuffer across;
  if (fw < source.width) {
    LGpuConstants block;
    LImageBuffer shape;
    static_cast<LImageFormat&>(shape) = LImageFormat(format, fw, source.height);
    if (!CubicBlock(block, source, source.width, fw, true, 1.0f) || !RunGpuShader(g_cubic, &block, across, source, shape))
      return false;
  } else if (!DrawQuad(across, source, full, format, fw, source.height)) {
    return false;
  }
  // Then down, drawn as the fitted quad.
  LGpuQuadVertex quad[4];
  // The quad is computed from the source, because across already has the fitted width at the old
  // height and so no longer has the picture's proportions.
  PlacedQuad(source, width, height, false, quad);
  if (source.height < height) return DrawQuad(destination, across, quad, format, width, height);
  LGpuConstants block;
  LImageBuffer shape;
  static_cast<LImageFormat&>(shape) = LImageFormat(format, width, height);
  return CubicBlock(block, across, source.height, height, false, 0) &&
         RunGpuShaderConst(g_cubic, destination, across, quad, shape, &block, nullptr);
}

bool GpuStretchImage(LImageBuffer& destination, const LImageBuffer& source, int32_t width, int32_t height) {
  if (!Usable() || !PlacementSource(source) || !SizeUsable(width, height)) return false;
  LGpuQuadVertex quad[4];
  FullQuad(quad);
  return DrawQuad(destination, source, quad, TargetFormat(destination, source, true), width, height);
}

bool GpuFitImage(LImageBuffer& destination, const LImageBuffer& source, int32_t width, int32_t height) {
  return Place(destination, source, width, height, false);
}

bool GpuCoverImage(LImageBuffer& destination, const LImageBuffer& source, int32_t width, int32_t height) {
  return Place(destination, source, width, height, true);
}

// The result keeps the source's size and the rectangle stays where it was, with no enlarging. In a
// 200 x 100 source, {50, 25, 150, 75} becomes clip x -0.5 to 0.5 and y 0.5 to -0.5, with texture
// coordinates 0.25 to 0.75.
bool GpuCropToRect(LImageBuffer& destination, const LImageBuffer& source, const double rect[4]) {
  if (!Usable() || !PlacementSource(source) || !rect) return false;
  for (int k = 0; k < 4; ++k)
    if (!std::isfinite(rect[k])) return false;
  const double w = source.width, h = source.height;
  const double left = std::clamp(rect[0], 0.0, w), top = std::clamp(rect[1], 0.0, h);
  // Using left and top as lower bounds turns a reversed or outlying rectangle into an empty one
  // instead of a flipped quad.
  const double right = std::clamp(rect[2], left, w), bottom = std::clamp(rect[3], top, h);
  const auto x = [w](double v) { return static_cast<float>(2 * v / w - 1); };
  // Rows count downwards while clip y points up, hence the 1 - v / h.
  const auto y = [h](double v) { return static_cast<float>(2 * (1 - v / h) - 1); };
  const auto u = [w](double v) { return static_cast<float>(v / w); };
  const auto t = [h](double v) { return static_cast<float>(v / h); };
  // A fresh target starts transparent black, so only the rectangle is drawn.
  const LGpuQuadVertex quad[4] = {{x(left), y(top), 0, 1, u(left), t(top)},
                                  {x(left), y(bottom), 0, 1, u(left), t(bottom)},
                                  {x(right), y(top), 0, 1, u(right), t(top)},
                                  {x(right), y(bottom), 0, 1, u(right), t(bottom)}};
  return DrawQuad(destination, source, quad, TargetFormat(destination, source, false), source.width, source.height);
}

bool ConvertBgraImageGpu(LImageBuffer& destination, const LImageBuffer& source, const LImageBuffer& templateImage) {
  if (!Usable() || !source.IsValid() || source.format != kPixelBgra32 || !templateImage.IsValid() ||
      (templateImage.format != kPixelBgra32 && templateImage.format != kPixelNv12))
    return false;
  // Declared outside the block below because picture may point to it until the final draw.
  LImageBuffer fitted;
  const LImageBuffer* picture = &source;
  if (templateImage.width != source.width || templateImage.height != source.height) {
    // A fresh target starts transparent black, which the bands keep.
    if (!GpuFitImage(fitted, source, templateImage.width, templateImage.height)) return false;
    picture = &fitted;
  }
  LGpuShaderRef& program = templateImage.format == kPixelNv12 ? g_overNv12 : g_overBgra;
  // The template is passed twice, as the second input and as the shape of the result.
  return RunGpuShader2(program, destination, *picture, templateImage, templateImage);
}

const LGpuImageScalers* GpuPlacementScalers() {
  // Built once on the first call; being static, the table stays valid for whoever keeps the
  // pointer.
  static const LGpuImageScalers scalers = [] {
    LGpuImageScalers s;
    s.smooth = GpuScaleImage;
    s.stretch = GpuStretchImage;
    s.fit = GpuFitImage;
    s.fitSmooth = GpuFitImageSmooth;
    s.cover = GpuCoverImage;
    s.crop = GpuCropToRect;
    return s;
  }();
  return &scalers;
}
