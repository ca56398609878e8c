// The maker's logo on the splash: an SVG drawing (600 × 430 units) kept as
// a resource. The vector graphics layer, above this library, registers the
// loader; without one the splash shows no logo, as with a missing resource.
#pragma once

#include <cstdint>

#include "app/SplashLayout.h"

class LDrawContext;  // the control library's drawing context

inline constexpr int32_t kSplashLogoResource = 426;

class LSplashArtwork {
 public:
  virtual ~LSplashArtwork() = default;
  // Draws at the placement's left and top, as wide as the placement, the
  // proportion kept: as vectors, or through a supersampled bitmap (the
  // white variant).
  virtual void Draw(LDrawContext* context, const LSplashRect& placement, bool supersampled) = 0;
};

// Returns a new artwork for the resource, or null when it is missing.
using LSplashArtworkLoader = LSplashArtwork* (*)(int32_t resource);
// Null removes the loader.
void SetSplashArtworkLoader(LSplashArtworkLoader loader);
// The caller owns the result (delete); null without a loader or resource.
LSplashArtwork* LoadSplashArtwork(int32_t resource);
