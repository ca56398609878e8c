// The pixel routines the layer drawing uses: straight-alpha blends of BGRA32
// layers, row copies between packed and planar pictures and the range
// mapping of full-range I420, each placing the layer centred on the picture.
#pragma once

#include <cstdint>

struct LImageBuffer;

// The layer's top-left corner on a W x H picture: ((W - w) >> 1, (H - h) >> 1).
struct LLayerPlacement {
  int32_t x = 0;
  int32_t y = 0;
  bool fits = false;  // the layer is no larger than the picture either way
};
LLayerPlacement PlaceLayer(const LImageBuffer& picture, const LImageBuffer& layer);

// Straight-alpha source over, onto BGRA32 or BGRX32 (alpha kept as a byte)
// and BGR24 pictures. A layer larger than the picture is left undrawn, with
// success; false only for buffers that are not of those formats.
bool BlendBgraOverBgra(LImageBuffer& picture, const LImageBuffer& layer);
bool BlendBgraOverBgr24(LImageBuffer& picture, const LImageBuffer& layer);
// Blends in the picture's own YUV: the layer's colours are taken to limited
// I420 and each chroma sample uses the mean alpha of its 2 x 2 block.
bool BlendBgraOverI420(LImageBuffer& picture, const LImageBuffer& layer);

// Copies; false unless both buffers are valid, of the named formats and the
// layer fits.
bool CopyBgr24IntoBgra(LImageBuffer& picture, const LImageBuffer& layer);  // alpha 255
bool CopyBgr24IntoBgrx(LImageBuffer& picture, const LImageBuffer& layer);  // fourth byte kept
bool CopyBgr24IntoBgr24(LImageBuffer& picture, const LImageBuffer& layer);
bool CopyBgraIntoBgra(LImageBuffer& picture, const LImageBuffer& layer);   // four-byte rows as they are
bool CopyI420IntoI420(LImageBuffer& picture, const LImageBuffer& layer);
bool CopyFullRangeI420IntoI420(LImageBuffer& picture, const LImageBuffer& layer);

// Gives the buffer pixels of its own in CPU memory that may be written:
// memory kept for someone else (a decoder's or a holder's) is copied first.
bool MakeCpuWritable(LImageBuffer& buffer);

// The layer converted into a new buffer of the format at its own size; NV12
// goes through limited I420 on the CPU. False when no conversion exists.
bool ConvertLayer(LImageBuffer& out, const LImageBuffer& layer, int32_t pixelFormat);
