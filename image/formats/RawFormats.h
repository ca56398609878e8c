// Camera RAW photographs (DNG and the camera kinds) developed by LibRaw into
// BGR24, reporting depth 24; also the TIFF reader's fallback for TIFF-based
// RAW files that libtiff refuses.
#pragma once

#include "image/ImageCodec.h"

// Shows "Decoding RAW image", then develops.
int DecodeRawImage(LProgressSink& sink, LImageCodecRequest& request);
// The development alone, from the stream's current position to its end.
int DevelopRawImage(LProgressSink& sink, LImageCodecRequest& request);

// The size a development of the file at path would give (orientation and
// pixel aspect applied), read from its header without developing, and its
// count of raw frames. 0 done, 1 cancelled, 2 when LibRaw cannot open it.
int GetRawImageSize(LProgressSink& sink, const char16_t* path, int32_t* width, int32_t* height, uint64_t* rawCount);
