// Camera RAW photographs (DNG and the camera kinds) developed by LibRaw into
// BGR24, reporting depth 24; also the TIFF reader's fallback for TIFF-based
// RAW files that libtiff refuses.
#pragma once

#include "image/ImageCodec.h"

// Shows "Decoding RAW image", then develops.
int DecodeRawImage(LProgressSink& sink, LImageCodecRequest& request);
// The development alone, from the stream's current position to its end.
int DevelopRawImage(LProgressSink& sink, LImageCodecRequest& request);
