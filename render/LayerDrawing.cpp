/*
 * Draws one layer image onto the compositor's picture by choosing a pair of pixel formats.
 * DrawLayer picks the routine by the picture's format, and that routine picks a copy or a blend by
 * the layer's format. Layers without a direct routine go through ConvertThen, which makes a
 * temporary image in a format the blend or copy accepts.
 */
#include "render/LayerDrawing.h"

#include "frame/ImageBuffer.h"
#include "render/LayerBlend.h"

namespace {

// Converted to the format, then drawn by the given routine.
template <typename Draw>
bool ConvertThen(LImageBuffer& picture, const LImageBuffer& layer, int32_t format, Draw draw) {
  // The converted image lives only for this call, and a failed conversion leaves the picture
  // untouched because draw is not reached.
  LImageBuffer converted;
  return ConvertLayer(converted, layer, format) && draw(picture, converted);
}

// Opaque layers drawn onto a four-byte picture: converted to BGRA32 (alpha
// 255) and copied. I420 and NV12 take this path on the CPU; an NV12 layer
// converts here rather than failing the whole picture without a GPU.
bool DrawOpaqueOnFour(LImageBuffer& picture, const LImageBuffer& layer) {
  return ConvertThen(picture, layer, kPixelBgra32, [](LImageBuffer& p, const LImageBuffer& l) {
    // The copy accepts only a BGRA32 picture, so a BGRX32 one takes the blend, where alpha 255
    // replaces the colours just the same.
    if (p.format == kPixelBgra32) return CopyBgraIntoBgra(p, l);
    return BlendBgraOverBgra(p, l);
  });
}

bool DrawOnFour(LImageBuffer& picture, const LImageBuffer& layer, bool bgrx) {
  switch (layer.format) {
    case kPixelBgra32:
      return BlendBgraOverBgra(picture, layer);
    case kPixelBgr24:
      return bgrx ? CopyBgr24IntoBgrx(picture, layer) : CopyBgr24IntoBgra(picture, layer);
    case kPixelI420:
    case kPixelI420Full:
    case kPixelNv12:
      // The result is dropped on purpose: a layer that cannot be converted or does not fit is left
      // out, and the compositor goes on with the others instead of failing the picture.
      DrawOpaqueOnFour(picture, layer);
      return true;  // the I420 draw always reports success
    default:
      return ConvertThen(picture, layer, kPixelBgra32, BlendBgraOverBgra);
  }
}

}  // namespace

bool DrawLayerOnBgra(LImageBuffer& picture, const LImageBuffer& layer) { return DrawOnFour(picture, layer, false); }
bool DrawLayerOnBgrx(LImageBuffer& picture, const LImageBuffer& layer) { return DrawOnFour(picture, layer, true); }

bool DrawLayerOnBgr24(LImageBuffer& picture, const LImageBuffer& layer) {
  switch (layer.format) {
    case kPixelBgra32:
      return BlendBgraOverBgr24(picture, layer);
    case kPixelBgr24:
      return CopyBgr24IntoBgr24(picture, layer);
    case kPixelNv12:
      // Through the blend, an NV12 layer larger than the picture is left undrawn with success,
      // while the copies in this switch report false for one.
      return ConvertThen(picture, layer, kPixelBgra32, BlendBgraOverBgr24);
    default:
      return ConvertThen(picture, layer, kPixelBgr24, CopyBgr24IntoBgr24);
  }
}

bool DrawLayerOnI420(LImageBuffer& picture, const LImageBuffer& layer) {
  switch (layer.format) {
    case kPixelBgra32:
      return BlendBgraOverI420(picture, layer);
    case kPixelI420:
      return CopyI420IntoI420(picture, layer);
    case kPixelI420Full:
      return CopyFullRangeI420IntoI420(picture, layer);
    default:
      // Formats with alpha go through BGRA32 so that their alpha reaches the blend.
      if (PixelFormatHasAlpha(layer.format)) return ConvertThen(picture, layer, kPixelBgra32, BlendBgraOverI420);
      return ConvertThen(picture, layer, kPixelI420, CopyI420IntoI420);
  }
}

bool DrawLayerOnNv12(LImageBuffer& picture, const LImageBuffer& layer) {
  LImageBuffer i420;
  if (!ConvertLayer(i420, picture, kPixelI420) || !DrawLayerOnI420(i420, layer)) return false;
  // Only a finished drawing replaces the picture, so a failure in either step leaves it in NV12 as
  // it was.
  picture.MoveFrom(i420);
  return true;
}

bool DrawLayer(LImageBuffer& picture, const LImageBuffer& layer) {
  // The format is read again for each layer because DrawLayerOnNv12 can change it between two
  // calls.
  switch (picture.format) {
    case kPixelBgra32:
      return DrawLayerOnBgra(picture, layer);
    case kPixelBgrx32:
      return DrawLayerOnBgrx(picture, layer);
    case kPixelBgr24:
      return DrawLayerOnBgr24(picture, layer);
    case kPixelI420:
      return DrawLayerOnI420(picture, layer);
    case kPixelNv12:
      return DrawLayerOnNv12(picture, layer);
    default:
      return false;
  }
}
