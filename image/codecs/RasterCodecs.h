// The second group of still-image codecs, written without outside
// libraries: PNM, TGA, PCX, PSD, Sun raster, WBMP. Each routine returns 0
// done, 1 cancelled, 2 failed; the dispatchers of image/ImageCodec.h call
// them by file type.
#pragma once

#include <cstdint>

#include "image/ImageCodec.h"

struct LPnmSaveOptions;

// "P1" to "P6" into BGR24; the source bit depth 1, 8, 16, 24 or 48.
int DecodePnmImage(LProgressSink& sink, LImageCodecRequest& request);
// The kind (0-5 for "P1"-"P6") and the black-and-white threshold come
// from the options; greymaps and pixmaps are written with maxval 255.
int EncodePnmImage(LProgressSink& sink, const LImageBuffer& source, const LPnmSaveOptions& options,
                   LByteStream* stream);

// Colour-mapped, true-colour and greyscale TGA, raw or run-length coded,
// in any of the four pixel orders.
int DecodeTgaImage(LProgressSink& sink, LImageCodecRequest& request);
// Picks the smallest of colour-mapped, greyscale and true colour, run-length
// coded when that is smaller than raw.
int EncodeTgaImage(LProgressSink& sink, const LImageBuffer& source, LByteStream* stream);

// PCX at 1, 2, 4 or 8 bits in one to four planes, run-length coded.
int DecodePcxImage(LProgressSink& sink, LImageCodecRequest& request);
// Version 5, three run-length coded 8-bit planes; alpha is not stored.
int EncodePcxImage(LProgressSink& sink, const LImageBuffer& source, LByteStream* stream);

// The merged image of a Photoshop document.
int DecodePsdImage(LProgressSink& sink, LImageCodecRequest& request);
// An 8-bit RGB document of one layer "Layer 0" with alpha, then the merged
// image; refused above 30000 pixels a side.
int EncodePsdImage(LProgressSink& sink, const LImageBuffer& source, LByteStream* stream);

// Sun raster at 1, 8, 24 or 32 bits, raw or byte-run coded, with or
// without an RGB colour map; the source bit depth is reported as 24.
int DecodeSunRasterImage(LProgressSink& sink, LImageCodecRequest& request);
// Raw 24-bit rows, padded to even lengths, with the data length in the
// header; no colour map.
int EncodeSunRasterImage(LProgressSink& sink, const LImageBuffer& source, LByteStream* stream);

// Wireless bitmaps of type 0 into black-and-white BGR24.
int DecodeWbmpImage(LProgressSink& sink, LImageCodecRequest& request);
// Dithered to one bit; refused at 2^28 pixels a side.
int EncodeWbmpImage(LProgressSink& sink, const LImageBuffer& source, LByteStream* stream);

// An SVG document wrapping the picture as a base64 PNG, with the system's
// XMP block; fails when the PNG step fails.
int EncodeSvgImage(LProgressSink& sink, const LImageBuffer& source, LByteStream* stream);
