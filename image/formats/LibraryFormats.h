// The still-image codecs over Debian's codec libraries: WebP (libwebp) and
// JPEG 2000 (OpenJPEG). Each returns 0 done, 1 cancelled, 2 failed; the
// dispatcher adds its generic message to a failure.
#pragma once

#include <cstdint>

#include "image/ImageCodec.h"

// BGR24 (depth 24) or BGRA32 (depth 32); animated and truncated files fail.
int DecodeWebpImage(LProgressSink& sink, LImageCodecRequest& request);
// BGRA32, BGR24 and RGBA32 are imported, I420 (either range) is wrapped
// without copying; any other source format fails.
int EncodeWebpImage(LProgressSink& sink, const LImageBuffer& source, const LWebpSaveOptions& options,
                    LByteStream* stream);

// JP2 files (not raw codestreams): sRGB, grey and sYCC, with the colour
// space from an ICC profile when the file leaves it unknown. Samples of any
// precision are scaled to 8 bits.
int DecodeJpeg2000Image(LProgressSink& sink, LImageCodecRequest& request);
// Mode 0 lossless, 1 one layer at quality x 0.2 + 20 dB; other modes fail
// before a byte is written.
int EncodeJpeg2000Image(LProgressSink& sink, const LImageBuffer& source, const LJpeg2000SaveOptions& options,
                        LByteStream* stream);
