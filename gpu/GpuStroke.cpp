/*
 * Draws a poly-line as one triangle strip over a copy of the image. BuildStrokeStrip lays out the
 * points and their side directions, DrawStrokeGpu turns them into clip-space corners and runs the
 * pass, and the image then takes the copy as its store. The untouched original serves as the
 * background the shader reads, so a failure leaves the picture unchanged.
 */
#include "gpu/GpuStroke.h"

#include <cmath>
#include <vector>

#include "frame/ImageBuffer.h"
#include "gpu/GpuCapabilities.h"
#include "gpu/GpuDevice.h"
#include "gpu/GpuPass.h"
#include "gpu/GpuShaders.h"
#include "gpu/GpuTexture.h"
#include "gpu/GpuTextureUpload.h"

namespace {

LGpuShaderRef g_stroke = {746, 745, -1, 0, 0, -1};

// Normalised, or as it is when its length is 0.
void Normalise(float& x, float& y) {
  float length = std::sqrt(x * x + y * y);
  if (length > 0) {
    x /= length;
    y /= length;
  }
}

}  // namespace

// Needs n of at least 2, since it reads p[1] and p[n - 2], and room for 2n + 4 points and twice as
// many floats. Each point gives a pair on opposite sides of the line, and both ends get one extra
// pair. Normals are not unit length; the caller normalises them.
void BuildStrokeStrip(const LStrokePoint* p, int32_t n, LStrokePoint* strip, float* normals) {
  auto put = [&](int32_t at, const LStrokePoint& point, float nx, float ny) {
    strip[at] = point;
    normals[at * 2] = nx;
    normals[at * 2 + 1] = ny;
  };
  // This direction points backwards, out of the line's start, so the signs are the reverse of
  // those at the far end. That keeps the strip's sides from crossing.
  float dx = p[0].x - p[1].x, dy = p[0].y - p[1].y;
  Normalise(dx, dy);
  put(0, p[0], -dy * p[0].width, dx * p[0].width);
  put(1, p[0], dy * p[0].width, -dx * p[0].width);
  for (int32_t i = 0; i < n; ++i) {
    const LStrokePoint& before = p[i > 0 ? i - 1 : 0];
    const LStrokePoint& after = p[i + 1 < n ? i + 1 : n - 1];
    // The direction runs from the previous to the next point, which averages the bend at a joint.
    // For (0,0), (10,0) it is (10,0), giving normals (0,-10) and (0,10).
    float ax = after.x - before.x, ay = after.y - before.y;
    put(2 + 2 * i, p[i], ay, -ax);
    put(3 + 2 * i, p[i], -ay, ax);
  }
  const LStrokePoint& last = p[n - 1];
  dx = last.x - p[n - 2].x;
  dy = last.y - p[n - 2].y;
  Normalise(dx, dy);
  put(2 * n + 2, last, dy * last.width, -dx * last.width);
  put(2 * n + 3, last, -dy * last.width, dx * last.width);
}

bool DrawStrokeGpu(LImageBuffer& image, const LStrokePoint* points, int32_t count) {
  ProbeGpuDevices();
  if (!g_gpuCapabilities.usable || !image.IsValid() || image.format != kPixelBgra32) return false;
  if (count < 2) return true;
  // Keeps 2 * count + 4 within int32_t.
  if (!points || count > (INT32_MAX - 4) / 2) return false;
  LGpuDevice* slot = GpuDeviceOfImage(image);
  LGpuDevice* device = GetGpuDevice(&slot);
  if (!device || !device->HasDevice() || !MoveImageToGpuDevice(image, device)) return false;
  auto* background = static_cast<LGpuTexture*>(image.store);
  uint64_t backgroundView = background->GetTexture();
  uint32_t shader = GetRecordShader(&slot, g_stroke);
  if (!backgroundView || !shader) return false;
  int32_t v = 2 * count + 4;
  std::vector<LStrokePoint> strip(static_cast<size_t>(v));
  std::vector<float> normals(static_cast<size_t>(v) * 2);
  BuildStrokeStrip(points, count, strip.data(), normals.data());
  // The vertex stage: each point moved by its normal scaled to half its
  // width, placed by the target's inverse size.
  std::vector<LGpuPassVertex> corners(static_cast<size_t>(v));
  float invW = 1.0f / image.width, invH = 1.0f / image.height;
  for (int32_t i = 0; i < v; ++i) {
    const LStrokePoint& s = strip[i];
    float nx = normals[i * 2], ny = normals[i * 2 + 1];
    Normalise(nx, ny);
    // With width 4 and normal (0,-1) the corner moves up by 2 pixels, half the width on each side.
    float u = (s.x + nx * s.width * 0.5f) * invW, t = (s.y + ny * s.width * 0.5f) * invH;
    uint32_t c = s.colour;
    // Clip space has y up and the image y down, hence 1 - 2 * t: the top row maps to 1, the bottom
    // to -1.
    corners[i] = {2 * u - 1, 1 - 2 * t, 0, 1, u, t,
                  {((c >> 16) & 255) / 255.0f, ((c >> 8) & 255) / 255.0f, (c & 255) / 255.0f, (c >> 24) / 255.0f}};
  }
  // A pass cannot read the texture it draws into, so the target is a second texture.
  LGpuTexture* copy = device->CopyTexture(background);
  uint64_t target = copy ? copy->GetTexture() : 0;
  bool done = false;
  if (target) {
    LGpuPassView view = {backgroundView, 87};
    LGpuPass pass = MakeGpuPass(shader, &view, 1, {target, 87}, image.width, image.height, corners.data(), v);
    LGpuUse use(device);
    done = device->Backend()->RunPass(pass);
  }
  if (!done) {
    if (copy) device->RecycleTexture(copy);
    return false;
  }
  image.SetStore(copy);  // the image takes over the drawn copy
  return true;
}
