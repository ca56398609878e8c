// Perspective Correction and Perspective Distortion: their effect classes
// (tables of numbers), their nodes, and the projective warp they share.
// Matrices are 4 x 4 row-vector doubles over normalised picture
// coordinates (-0.5..0.5 across, y downwards).
#pragma once

#include <cstdint>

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
