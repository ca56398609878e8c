// The perspective view into an equirectangular (360-degree) frame for a
// pitch, a yaw and a field of view, as the preview's 360 mode shows it, and
// the billboard rectangle a flat image takes when placed into such a frame.
#pragma once

#include <cstdint>
#include <vector>

struct LImageBuffer;

struct L360ViewRenderer {
  int32_t pitch = 0;  // degrees
  int32_t yaw = 0;
  int32_t fieldOfView = 90;
  // The CPU form's source pixel of every destination pixel (row << 16 | column),
  // kept while the sizes and angles it was made for stay.
  std::vector<int32_t> map;
  int32_t mapKey[6] = {};
};

struct L360PlacementRenderer {
  int32_t pitch = 0;  // degrees
  int32_t yaw = 0;
  int32_t scale = 100;  // percent; 100 leaves the picture's distance as it is
};

struct LBillboardQuad {
  int32_t width = 0;
  int32_t height = 0;
  float corners[4][3] = {};  // (x, y, 1): the short side spans -1 .. 1
};

// Rows (cos b, 0, -sin b), (sin a sin b, cos a, sin a cos b),
// (cos a sin b, -sin a, cos a cos b) for a about x and b about y (radians);
// directions are row vectors multiplied on the left.
void BuildRotationMatrix(double a, double b, float out[9]);
void SetBillboardQuad(LBillboardQuad& quad, int32_t width, int32_t height);

// The GPU form with the renderer's field of view; false when the device
// cannot, when a size is not positive or the field is a multiple of 180.
bool Render360ViewGpu(const L360ViewRenderer& renderer, LImageBuffer& destination, const LImageBuffer& source);
// The CPU form: a fixed 90-degree vertical field, the horizontal scale from
// the source's aspect, nearest-neighbour sampling. The destination keeps its
// own format and size (both must be set); false when a size is 0.
bool Render360ViewCpu(L360ViewRenderer& renderer, LImageBuffer& destination, const LImageBuffer& source);
// The preview's slot: the GPU form, else the CPU form.
bool Render360View(L360ViewRenderer& renderer, LImageBuffer& destination, const LImageBuffer& source);

// The transform of the placement: diag(1, 1, scale / 100) x the rotation of
// (-pitch, yaw), either part left out where it is the identity; 3 x 3 rows.
void BuildPlacementMatrix(const L360PlacementRenderer& renderer, float out[9]);
// The flat source as a rectangle seen in the renderer's direction, over the
// background, into the destination in the background's format (BGRA32 or
// NV12); false when the GPU cannot do it.
bool RenderPlaceIn360(const L360PlacementRenderer& renderer, LImageBuffer& destination, const LImageBuffer& background,
                      const LImageBuffer& source);
// The CPU form, BGRA32 only: every panorama pixel looks along its longitude
// and latitude, and where that ray meets the placed rectangle in front of
// the viewer the source's nearest pixel is laid over the background. The
// destination may be the background itself.
bool RenderPlaceIn360Cpu(const L360PlacementRenderer& renderer, LImageBuffer& destination,
                         const LImageBuffer& background, const LImageBuffer& source);
