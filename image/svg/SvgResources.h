// The program's SVG artwork: pictures kept as RCDATA resources (426 the
// splash logo, 2530 the empty-state picture), compiled in from
// image/svg/res, read with the SVG reader and drawn into images. Also the
// start-up registration of the SVG steps of frame/.
#pragma once

#include <cstdint>

#include "image/svg/SvgPicture.h"

class LProgressSink;

inline constexpr int32_t kSvgSplashLogo = 426;
inline constexpr int32_t kSvgEmptyPreview = 2530;

// Adds the compiled-in artwork to the program's resources (once) and sets
// the SVG steps of frame/.
void RegisterSvgSteps();

// Reads the resource into the picture: 0, 1 cancelled, 2 failed or missing.
int32_t LoadSvgFromResource(LProgressSink* progress, int32_t resource, LSvgPicture* picture);
// Draws the resource into a new BGRA32 image of about width × height (the
// proportion kept; the picture's own size when either is 0): 0, 1, 2.
int32_t RenderSvgResource(int32_t resource, int32_t width, int32_t height, int32_t dpi, LImageBuffer* image,
                          LProgressSink* progress = nullptr);
