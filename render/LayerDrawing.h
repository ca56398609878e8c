// Drawing one layer image, centred, onto the compositor's picture: one
// routine per picture pixel format, each choosing by the layer's pixel format
// a straight copy, an alpha blend, a range mapping or a conversion first.
#pragma once

struct LImageBuffer;

// True when the layer was drawn.
bool DrawLayerOnBgra(LImageBuffer& picture, const LImageBuffer& layer);
bool DrawLayerOnBgrx(LImageBuffer& picture, const LImageBuffer& layer);
bool DrawLayerOnBgr24(LImageBuffer& picture, const LImageBuffer& layer);
bool DrawLayerOnI420(LImageBuffer& picture, const LImageBuffer& layer);
// Without a GPU the picture is taken to limited I420 first and stays I420,
// so later layers of the same picture use the I420 routine.
bool DrawLayerOnNv12(LImageBuffer& picture, const LImageBuffer& layer);

// The routine for the picture's format; false for formats without one.
bool DrawLayer(LImageBuffer& picture, const LImageBuffer& layer);
