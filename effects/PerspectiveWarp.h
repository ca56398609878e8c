// Perspective Correction and Perspective Distortion: their effect classes
// (tables of numbers), their nodes, and the projective warp they share.
// Matrices are 4 x 4 row-vector doubles over normalised picture
// coordinates (-0.5..0.5 across, y downwards).
#pragma once

#include <cstdint>
#include <vector>

class LEffect;
class LFrameSourcePtr;
struct LImageBuffer;

// The class maker for types 85 and 86; null for other types.
LEffect* MakePerspectiveEffect(int32_t typeId);

// The node of either effect over upstream; false for other effects.
bool BuildPerspectiveNode(LFrameSourcePtr& out, const LFrameSourcePtr& upstream, const LEffect& effect);

// In place by cofactors; false (m unchanged) for a zero or undefined
// determinant.
bool InvertMatrix4x4(double m[16]);

// Perspective Correction's forward matrix from its six values.
void BuildPerspectiveCorrectionMatrix(double verticalPerspective, double verticalScale, double verticalPosition,
                                      double horizontalPerspective, double horizontalScale,
                                      double horizontalPosition, double m[16]);

// destination = source carried through the forward matrix m, sampled
// bilinearly; output points whose source lies outside (or whose place is
// not finite) get alpha 0. BGRA32; false for a singular matrix or an
// unusable source.
bool WarpImageProjective(const LImageBuffer& source, LImageBuffer& destination, const double m[16]);

// The places WarpImageProjective samples for every output pixel, made once
// for a matrix and a size and kept while both stay, so that a picture
// warped the same way frame after frame is warped by table.
class LProjectiveWarpMap {
 public:
  // True when the map is ready (also when it already was); false for a
  // singular matrix or a size below 1, the map then empty.
  bool Prepare(const double forward[16], int32_t width, int32_t height);
  // WarpImageProjective's result, for a BGRA32 source of the prepared size.
  bool Apply(const LImageBuffer& source, LImageBuffer& destination) const;

 private:
  enum : uint8_t { kPlaceTransparent = 0, kPlaceInside = 1, kPlaceBorder = 2 };
  struct LPlace {
    int32_t i, j;    // the whole source pixel
    uint8_t cx, cy;  // the mixing steps across and down
    uint8_t kind;
  };
  std::vector<LPlace> places_;
  double forward_[16] = {};
  int32_t width_ = 0, height_ = 0;
};
