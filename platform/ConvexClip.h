// Clipping a convex polygon against one plane (Sutherland-Hodgman) for
// corners made only of floats, position and attributes alike: keeps the part
// where distance >= 0, new corners interpolated in every float.
#pragma once

#include <array>
#include <bit>
#include <cstddef>

// out needs room for n + 1 corners; returns how many it holds.
template <typename P, typename D>
int ClipConvexPolygon(const P* in, int n, P* out, D distance) {
  constexpr size_t kFloats = sizeof(P) / sizeof(float);
  static_assert(sizeof(P) == kFloats * sizeof(float), "corners are floats only");
  using Floats = std::array<float, kFloats>;
  int m = 0;
  for (int i = 0; i < n; ++i) {
    const P& a = in[i];
    const P& b = in[(i + 1) % n];
    float da = distance(a), db = distance(b);
    if (da >= 0) out[m++] = a;
    if ((da >= 0) != (db >= 0)) {
      float t = da / (da - db);
      Floats fa = std::bit_cast<Floats>(a), fb = std::bit_cast<Floats>(b), fc;
      for (size_t k = 0; k < kFloats; ++k) fc[k] = fa[k] + (fb[k] - fa[k]) * t;
      out[m++] = std::bit_cast<P>(fc);
    }
  }
  return m;
}
