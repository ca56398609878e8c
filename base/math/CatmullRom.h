// The Catmull-Rom spline through four points with their own positions as
// knots (the Barry-Goldman pyramid), for curve parameters.
#pragma once

// The value at x, between positions[1] and positions[2], of the curve
// through the points (positions[i], values[i]); positions strictly rising.
float CatmullRomValue(const float* values, const float* positions, float x);
