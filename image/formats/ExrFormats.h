// OpenEXR images read through libOpenEXR and tone-mapped to BGRA32; the
// reported depth is 64 (half-float RGBA). There is no OpenEXR writer.
#pragma once

#include "image/ImageCodec.h"

int DecodeOpenExrImage(LProgressSink& sink, LImageCodecRequest& request);
