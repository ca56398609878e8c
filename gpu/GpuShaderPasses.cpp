/*
 * Draws source images through a shader record into a GPU texture. The public functions differ in
 * the sources, constants and quad they take; each fills a Request, directly or through a sibling,
 * and Run does the shared work. Run picks a device, binds the sources as views, allocates the
 * target in the template's shape and runs the pass. When the destination also feeds the pass, the
 * result goes through a temporary image and replaces the destination only on success.
 */
#include "gpu/GpuShaderPasses.h"

#include <initializer_list>

#include "frame/ImageBuffer.h"
#include "gpu/GpuCapabilities.h"
#include "gpu/GpuDevice.h"
#include "gpu/GpuInputBinding.h"
#include "gpu/GpuPass.h"
#include "gpu/GpuTexture.h"
#include "gpu/GpuTextureUpload.h"

namespace {

// Borrows everything it points to. The array behind deviceOrder lives only until the end of the
// calling statement, so a Request is passed straight to Run and must not be stored.
struct Request {
  LGpuShaderRef* record;
  const LGpuConstants* constants = nullptr;
  LImageBuffer* destination;
  const LImageBuffer* const* sources;
  int32_t count;
  std::initializer_list<const LImageBuffer*> deviceOrder;  // the first texture's device is used
  const LImageFormat* shape;
  const LGpuQuadVertex* quad = nullptr;
  const float* matrix = nullptr;
};

// Checks come before allocation, so a refused request leaves the destination as it was. Once a
// destination that is not a source has been allocated, a failed pass can still leave it with new,
// undrawn storage, and the caller has to draw it afresh.
bool Run(const Request& r) {
  ProbeGpuDevices();
  if (!g_gpuCapabilities.usable || r.count < 0 || (r.count && !r.sources)) return false;
  LGpuDevice* slot = nullptr;
  // The first image in the list that already lives on a GPU decides the device. With {destination,
  // source}, a destination in memory and a source on a GPU, the source's device is taken.
  for (const LImageBuffer* image : r.deviceOrder)
    if (image && image->IsOnGpu()) {
      slot = GpuDeviceOfImage(*image);
      break;
    }
  // With no image on a GPU the slot is still null here, and this call chooses the device and fills
  // it in.
  LGpuDevice* device = GetGpuDevice(&slot);
  if (!device || !device->HasDevice()) return false;
  LGpuInputBindings bindings;
  LGpuPassView views[kGpuPassRegisters];
  int32_t viewCount = 0;
  // Views past the pixel stage's registers are refused, not dropped.
  if (r.count > kGpuPassRegisters) return false;
  bool aliased = false;
  for (int32_t i = 0; i < r.count; ++i) {
    const LImageBuffer* source = r.sources[i];
    if (!source) return false;
    // Two image objects can share one store, so comparing addresses alone would miss an overlap.
    // Null stores are left out, because two empty images share nothing.
    aliased = aliased || source == r.destination || (source->store && source->store == r.destination->store);
    LGpuInputBinding& b = bindings.items[i];
    BindGpuInput(b, &slot, *source);
    // One source can bring up to three views, so the limit is checked again on the running total:
    // three sources of two views each need six registers.
    if (b.viewCount < 1 || b.viewCount > 3 || viewCount + b.viewCount > kGpuPassRegisters) return false;
    // Views are packed in source order without gaps. If the first source gives two views, the
    // second starts at index 2, so the order of the sources is part of what a shader expects.
    for (int32_t k = 0; k < b.viewCount; ++k) views[viewCount++] = b.views[k];
  }
  // Copied by value before the allocation below, which may change the image that r.shape points
  // into.
  const LImageFormat shape = *r.shape;  // the template may be the destination
  // A destination that is also a source is drawn into a fresh texture and
  // takes it only when the pass succeeded, so a failure loses nothing.
  LImageBuffer temporary;
  LImageBuffer& target = aliased ? temporary : *r.destination;
  if (!AllocateImageOnGpu(target, &slot, shape)) return false;
  bool done = RunGpuPass(&slot, *r.record, static_cast<LGpuTexture*>(target.store), shape, views, viewCount,
                         r.constants, r.quad, r.matrix);
  // A failed pass drops the temporary and leaves the destination with its old picture.
  if (done && aliased) r.destination->MoveFrom(temporary);
  return done;
}

// Returns a pointer into the image, so the template has to outlive the Run call.
const LImageFormat* ShapeOf(const LImageBuffer& image) { return &image.Format(); }

}  // namespace

bool RunGpuShader(LGpuShaderRef& record, const LGpuConstants* constants, LImageBuffer& destination,
                  const LImageBuffer& source, const LImageBuffer& templ) {
  const LImageBuffer* sources[] = {&source};
  return Run({&record, constants, &destination, sources, 1, {&destination, &source}, ShapeOf(templ)});
}

bool RunGpuShaderNoConst(LGpuShaderRef& record, LImageBuffer& destination, const LImageBuffer& source,
                         const LImageBuffer& templ) {
  return RunGpuShader(record, nullptr, destination, source, templ);
}

// An empty destination takes the source's shape. One that has a format and a positive size keeps
// its own, so the same call can also scale or convert, as far as the shader allows.
bool RunGpuShaderAuto(LGpuShaderRef& record, LImageBuffer& destination, const LImageBuffer& source) {
  bool own = destination.format != kPixelNone && destination.width > 0 && destination.height > 0;
  return RunGpuShader(record, nullptr, destination, source, own ? destination : source);
}

// Draws into an empty temporary with the image as both source and template. The image is replaced
// only after success, so on false it still holds its old content.
bool RunGpuShaderInPlace(LGpuShaderRef& record, const LGpuConstants* constants, LImageBuffer& image) {
  LImageBuffer temporary;
  if (!RunGpuShader(record, constants, temporary, image, image)) return false;
  image.MoveFrom(temporary);
  return true;
}

bool RunGpuShaderInPlaceNoConst(LGpuShaderRef& record, LImageBuffer& image) {
  return RunGpuShaderInPlace(record, nullptr, image);
}

// For the device choice source2 comes before source1, while the views are still bound as source1,
// then source2.
bool RunGpuShader2Const(LGpuShaderRef& record, const LGpuConstants* constants, LImageBuffer& destination,
                        const LImageBuffer& source1, const LImageBuffer& source2, const LImageBuffer& templ) {
  const LImageBuffer* sources[] = {&source1, &source2};
  return Run({&record, constants, &destination, sources, 2, {&destination, &source2, &source1}, ShapeOf(templ)});
}

// Our devices finish every call before returning, so the wait some drivers
// needed between a CPU and a GPU source never applies here.
bool RunGpuShader2(LGpuShaderRef& record, LImageBuffer& destination, const LImageBuffer& source1,
                   const LImageBuffer& source2, const LImageBuffer& templ) {
  return RunGpuShader2Const(record, nullptr, destination, source1, source2, templ);
}

bool RunGpuShader3(LGpuShaderRef& record, const LGpuConstants* constants, LImageBuffer& destination,
                   const LImageBuffer& source1, const LImageBuffer& source2, const LImageBuffer& source3,
                   const LImageBuffer& templ) {
  const LImageBuffer* sources[] = {&source1, &source2, &source3};
  return Run({&record, constants, &destination, sources, 3, {&destination, &source2, &source1, &source3},
              ShapeOf(templ)});
}

// Unlike the other passes, this one refuses a destination on the GPU that shares its store with a
// source, instead of going through a temporary. Null entries are skipped in this loop and refused
// later by Run. The first source, not the destination, has the first say on the device.
bool RunGpuShaderN(LGpuShaderRef& record, const LGpuConstants* constants, LImageBuffer& destination,
                   const LImageBuffer* const* sources, int32_t count, const LImageBuffer& templ) {
  if (count > 0 && !sources) return false;
  for (int32_t i = 0; i < count; ++i)
    if (sources[i] && destination.IsOnGpu() && sources[i]->store == destination.store) return false;
  const LImageBuffer* first = count > 0 ? sources[0] : nullptr;
  return Run({&record, constants, &destination, sources, count, {first, &destination}, ShapeOf(templ)});
}

bool RunGpuShaderConst(LGpuShaderRef& record, LImageBuffer& destination, const LImageBuffer& source,
                       const LGpuQuadVertex quad[4], const LImageBuffer& templ, const LGpuConstants* constants,
                       const float* vertexConstants) {
  if (!quad) return false;
  const LImageBuffer* sources[] = {&source};
  return Run({&record, constants, &destination, sources, 1, {&destination, &source}, ShapeOf(templ), quad,
              vertexConstants});
}

bool RunGpuShader2Quad(LGpuShaderRef& record, LImageBuffer& destination, const LImageBuffer& source1,
                       const LImageBuffer& source2, const LGpuQuadVertex quad[4], const LImageBuffer& templ,
                       const LGpuConstants* constants) {
  if (!quad) return false;
  const LImageBuffer* sources[] = {&source1, &source2};
  return Run({&record, constants, &destination, sources, 2, {&destination, &source1, &source2}, ShapeOf(templ),
              quad});
}

// Turns the two rectangles into a quad on the stack, which stays valid because Run finishes with
// it before returning.
bool RunGpuShader2Rects(LGpuShaderRef& record, const LGpuConstants* constants, LImageBuffer& destination,
                        const LImageBuffer& source1, const LImageBuffer& source2, const double textureRect[4],
                        const double positionRect[4], const float* vertexConstants, const LImageBuffer& templ) {
  if (!textureRect || !positionRect) return false;
  LGpuQuadVertex quad[4];
  BuildQuadVertices(textureRect, positionRect, quad);
  const LImageBuffer* sources[] = {&source1, &source2};
  return Run({&record, constants, &destination, sources, 2, {&destination, &source1, &source2}, ShapeOf(templ),
              quad, vertexConstants});
}

bool TransformColoursGpu(LImageBuffer& destination, const LImageBuffer& source, const LGpuQuadVertex quad[4],
                         const LImageBuffer& templ) {
  // The records are static so that the cache slots assigned to them last from one call to the
  // next. The bgra record has zero chroma ids, meaning no second shader.
  static LGpuShaderRef nv12 = {720, 719, -1, 722, 721, -1};
  static LGpuShaderRef i420 = {820, 819, -1, 818, 817, -1};
  static LGpuShaderRef bgra = {720, 719, -1, 0, 0, -1};
  int32_t to = templ.format, from = source.format;
  if (to != kPixelBgra32 && to != kPixelNv12) return false;
  if (from != kPixelBgra32 && from != kPixelI420 && from != kPixelNv12) return false;
  // Formats numbered below 10 and those from 10 up are separate groups, and a pass must stay
  // within one. This turns away BGRA32 to NV12, which both checks above let through.
  if ((to < 10) != (from < 10)) return false;
  LGpuShaderRef& record = from == kPixelNv12 ? nv12 : from == kPixelI420 ? i420 : bgra;
  return RunGpuShaderConst(record, destination, source, quad, templ, nullptr, nullptr);
}
