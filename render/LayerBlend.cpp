/*
 * Puts a layer onto the middle of a picture, changing the picture in place. BGRA32 layers are
 * blended by their straight alpha, while the Copy functions replace pixels. The common path is a
 * format check, PlaceLayer for the position, LCpuLayer for readable source rows and PicturePlanes
 * for writable target rows. A layer larger than the picture makes a blend return true with nothing
 * drawn, but a copy return false. ConvertLayer changes a buffer's layout, and MakeCpuWritable
 * gives it memory that can be written.
 */
#include "render/LayerBlend.h"

#include <cstring>

#include "frame/ImageBuffer.h"

namespace {

// The layer's pixels in CPU memory: the buffer itself, or a copy of a texture
// or lazy buffer.
class LCpuLayer {
 public:
  // If the copy fails, buffer_ stays on the layer itself and Plane(0) stays null, so users must
  // test the plane before reading. The layer must outlive this object, which may point at it.
  explicit LCpuLayer(const LImageBuffer& layer) : buffer_(&layer) {
    if (!ImagePlane(layer, 0) && layer.IsValid() && copy_.CopyFrom(layer) && copy_.EnsureCpuMemory())
      buffer_ = &copy_;
  }
  const LImageBuffer& operator*() const { return *buffer_; }
  const uint8_t* Plane(int i) const { return ImagePlane(*buffer_, i); }
  uint64_t Stride(int i) const { return i == 0 ? buffer_->stride0 : i == 1 ? buffer_->stride1 : buffer_->stride2; }

 private:
  const LImageBuffer* buffer_;
  LImageBuffer copy_;
};

// Equals v / 255 rounded down for v up to 65025 (255 * 255), the largest sum the blends pass in:
// 254 gives 0, 255 gives 1, 65025 gives 255.
inline uint8_t Div255(uint32_t v) { return static_cast<uint8_t>(((v + 1) * 257) >> 16); }

bool PicturePlanes(LImageBuffer& picture, uint8_t* planes[3]) {
  if (!picture.EnsureCpuMemory()) return false;
  planes[0] = picture.GetBits();
  planes[1] = IsPlanarPixelFormat(picture.format) ? picture.GetPlane1Bits() : nullptr;
  planes[2] = IsI420PixelFormat(picture.format) ? picture.GetPlane2Bits() : nullptr;
  return planes[0] != nullptr;
}

// Straight-alpha source-over of one pixel onto a pixel with alpha g (bytes
// b, g, r at d[0..2]); writes the new alpha to *da when given.
inline void BlendPixel(uint8_t* d, const uint8_t* s, uint8_t* da) {
  uint32_t a = s[3];
  if (a == 0) return;
  if (a == 255) {
    d[0] = s[0], d[1] = s[1], d[2] = s[2];
    if (da) *da = 255;
    return;
  }
  // Without da the pixel counts as opaque and ends in the next branch, so the code after that may
  // write *da. In that branch 200 over 100 at a = 128 gives (12700 + 25600) / 255 = 150.
  uint32_t g = da ? *da : 255;
  if (g == 255) {
    for (int c = 0; c < 3; ++c) d[c] = Div255(d[c] * (255 - a) + s[c] * a);
    return;
  }
  // Weights scaled by 255: a = 128 over g = 128 gives wa 32640, wd 16256 and sum 48896, so the new
  // alpha is 191. Dividing by sum takes the alpha weighting out of the colour again: 200 over 100
  // gives 8153600 / 48896 = 166.
  uint32_t wa = a * 255;
  uint32_t wd = g * (255 - a);
  uint32_t sum = wa + wd;
  *da = Div255(sum);
  if (*da == 0) {
    d[0] = d[1] = d[2] = 0;
    return;
  }
  for (int c = 0; c < 3; ++c) d[c] = static_cast<uint8_t>((s[c] * wa + d[c] * wd) / sum);
}

bool BlendPacked(LImageBuffer& picture, const LImageBuffer& layerBuffer, int bytes, bool keepAlpha) {
  if (!picture.IsValid() || !layerBuffer.IsValid() || layerBuffer.format != kPixelBgra32) return false;
  LLayerPlacement at = PlaceLayer(picture, layerBuffer);
  if (!at.fits) return true;  // declined quietly, as the blend operations do
  LCpuLayer layer(layerBuffer);
  uint8_t* planes[3];
  if (!layer.Plane(0) || !PicturePlanes(picture, planes)) return false;
  for (int32_t y = 0; y < (*layer).height; ++y) {
    const uint8_t* s = layer.Plane(0) + y * layer.Stride(0);
    uint8_t* d = planes[0] + (at.y + y) * picture.stride0 + static_cast<uint64_t>(at.x) * bytes;
    for (int32_t x = 0; x < (*layer).width; ++x, s += 4, d += bytes) BlendPixel(d, s, keepAlpha ? d + 3 : nullptr);
  }
  return true;
}

bool FormatsAre(const LImageBuffer& picture, int32_t pf, const LImageBuffer& layer, int32_t lf) {
  return picture.IsValid() && layer.IsValid() && picture.format == pf && layer.format == lf;
}

bool CopyBgr24IntoFour(LImageBuffer& picture, const LImageBuffer& layerBuffer, int32_t pictureFormat, bool setAlpha) {
  if (!FormatsAre(picture, pictureFormat, layerBuffer, kPixelBgr24)) return false;
  LLayerPlacement at = PlaceLayer(picture, layerBuffer);
  LCpuLayer layer(layerBuffer);
  uint8_t* planes[3];
  if (!at.fits || !layer.Plane(0) || !PicturePlanes(picture, planes)) return false;
  for (int32_t y = 0; y < (*layer).height; ++y) {
    const uint8_t* s = layer.Plane(0) + y * layer.Stride(0);
    uint8_t* d = planes[0] + (at.y + y) * picture.stride0 + static_cast<uint64_t>(at.x) * 4;
    for (int32_t x = 0; x < (*layer).width; ++x, s += 3, d += 4) {
      d[0] = s[0], d[1] = s[1], d[2] = s[2];
      if (setAlpha) d[3] = 255;
    }
  }
  return true;
}

bool CopyRows(LImageBuffer& picture, const LImageBuffer& layerBuffer, int32_t format, int bytes) {
  if (!FormatsAre(picture, format, layerBuffer, format)) return false;
  LLayerPlacement at = PlaceLayer(picture, layerBuffer);
  LCpuLayer layer(layerBuffer);
  uint8_t* planes[3];
  if (!at.fits || !layer.Plane(0) || !PicturePlanes(picture, planes)) return false;
  for (int32_t y = 0; y < (*layer).height; ++y)
    memcpy(planes[0] + (at.y + y) * picture.stride0 + static_cast<uint64_t>(at.x) * bytes,
           layer.Plane(0) + y * layer.Stride(0), static_cast<size_t>((*layer).width) * bytes);
  return true;
}

inline int32_t EvenUp(int32_t v) { return (v + 1) & ~1; }

// Copies the three planes of a 4:2:0 layer at even offsets, mapping each
// luma and chroma byte through the tables.
bool CopyPlanar(LImageBuffer& picture, const LImageBuffer& layerBuffer, int32_t layerFormat, const uint8_t* lumaMap,
                const uint8_t* chromaMap) {
  if (!FormatsAre(picture, kPixelI420, layerBuffer, layerFormat)) return false;
  LLayerPlacement at = PlaceLayer(picture, layerBuffer);
  LCpuLayer layer(layerBuffer);
  uint8_t* planes[3];
  if (!at.fits || !layer.Plane(0) || !layer.Plane(1) || !layer.Plane(2) || !PicturePlanes(picture, planes))
    return false;
  // A chroma sample covers 2 x 2 pixels, so the layer must start on even coordinates or colour
  // would shift against luma. Rounding up stays inside, as an odd offset needs a margin of at
  // least 2: a layer 96 wide in a picture 102 wide moves from 3 to 4 and ends at 100.
  int32_t x0 = EvenUp(at.x), y0 = EvenUp(at.y);
  int32_t w = (*layer).width, h = (*layer).height;
  int32_t cw = (w + 1) / 2, ch = (h + 1) / 2;
  for (int32_t y = 0; y < h; ++y) {
    uint8_t* d = planes[0] + (y0 + y) * picture.stride0 + x0;
    const uint8_t* s = layer.Plane(0) + y * layer.Stride(0);
    if (lumaMap) {
      for (int32_t x = 0; x < w; ++x) d[x] = lumaMap[s[x]];
    } else {
      memcpy(d, s, static_cast<size_t>(w));
    }
  }
  for (int p = 1; p <= 2; ++p) {
    uint64_t stride = p == 1 ? picture.stride1 : picture.stride2;
    for (int32_t y = 0; y < ch; ++y) {
      uint8_t* d = planes[p] + (y0 / 2 + y) * stride + x0 / 2;
      const uint8_t* s = layer.Plane(p) + y * layer.Stride(p);
      if (chromaMap) {
        for (int32_t x = 0; x < cw; ++x) d[x] = chromaMap[s[x]];
      } else {
        memcpy(d, s, static_cast<size_t>(cw));
      }
    }
  }
  return true;
}

}  // namespace

LLayerPlacement PlaceLayer(const LImageBuffer& picture, const LImageBuffer& layer) {
  LLayerPlacement at;
  at.fits = layer.width <= picture.width && layer.height <= picture.height;
  // Offsets mean something only when fits is true. An odd margin leaves its spare pixel on the
  // right or bottom: 5 gives 2 before and 3 after.
  at.x = (picture.width - layer.width) >> 1;
  at.y = (picture.height - layer.height) >> 1;
  return at;
}

bool BlendBgraOverBgra(LImageBuffer& picture, const LImageBuffer& layer) {
  if (picture.format != kPixelBgra32 && picture.format != kPixelBgrx32) return false;
  // BGRX pictures count as opaque, and their fourth byte is left alone.
  return BlendPacked(picture, layer, 4, picture.format == kPixelBgra32);
}

bool BlendBgraOverBgr24(LImageBuffer& picture, const LImageBuffer& layer) {
  if (picture.format != kPixelBgr24) return false;
  return BlendPacked(picture, layer, 3, false);
}

bool BlendBgraOverI420(LImageBuffer& picture, const LImageBuffer& layerBuffer) {
  if (!FormatsAre(picture, kPixelI420, layerBuffer, kPixelBgra32)) return false;
  LLayerPlacement at = PlaceLayer(picture, layerBuffer);
  if (!at.fits) return true;
  LCpuLayer layer(layerBuffer);
  LImageBuffer yuv;
  uint8_t* planes[3];
  // I420 has no alpha, so yuv supplies only the colour and alpha is still read from the BGRA
  // layer.
  if (!layer.Plane(0) || !ConvertLayer(yuv, *layer, kPixelI420) || !PicturePlanes(picture, planes)) return false;
  int32_t x0 = EvenUp(at.x), y0 = EvenUp(at.y);
  int32_t w = (*layer).width, h = (*layer).height;
  const uint8_t* alpha = layer.Plane(0) + 3;
  for (int32_t y = 0; y < h; ++y) {
    uint8_t* d = planes[0] + (y0 + y) * picture.stride0 + x0;
    const uint8_t* s = ImagePlane(yuv, 0) + y * yuv.stride0;
    const uint8_t* a = alpha + y * layer.Stride(0);
    for (int32_t x = 0; x < w; ++x) d[x] = Div255(d[x] * (255u - a[4 * x]) + s[x] * a[4 * x]);
  }
  for (int32_t cy = 0; cy < (h + 1) / 2; ++cy) {
    const uint8_t* a0 = alpha + (2 * cy) * layer.Stride(0);
    // An odd height has no second row for the last chroma row; the first then counts twice.
    const uint8_t* a1 = 2 * cy + 1 < h ? a0 + layer.Stride(0) : a0;
    for (int p = 1; p <= 2; ++p) {
      uint64_t stride = p == 1 ? picture.stride1 : picture.stride2;
      uint8_t* d = planes[p] + (y0 / 2 + cy) * stride + x0 / 2;
      const uint8_t* s = ImagePlane(yuv, p) + cy * (p == 1 ? yuv.stride1 : yuv.stride2);
      for (int32_t cx = 0; cx < (w + 1) / 2; ++cx) {
        int32_t x1 = 2 * cx + 1 < w ? 2 * cx + 1 : 2 * cx;
        // Average alpha of the 2 x 2 block, rounded; 8 * cx is the byte offset of pixel 2 * cx.
        // Alphas 255, 255, 0, 0 give 512 >> 2 = 128. In the last column of an odd width x1 repeats
        // the same pixel.
        uint32_t a = (a0[8 * cx] + a0[4 * x1] + a1[8 * cx] + a1[4 * x1] + 2) >> 2;
        d[cx] = Div255(d[cx] * (255 - a) + s[cx] * a);
      }
    }
  }
  return true;
}

bool CopyBgr24IntoBgra(LImageBuffer& picture, const LImageBuffer& layer) {
  return CopyBgr24IntoFour(picture, layer, kPixelBgra32, true);
}
bool CopyBgr24IntoBgrx(LImageBuffer& picture, const LImageBuffer& layer) {
  return CopyBgr24IntoFour(picture, layer, kPixelBgrx32, false);
}
bool CopyBgr24IntoBgr24(LImageBuffer& picture, const LImageBuffer& layer) {
  return CopyRows(picture, layer, kPixelBgr24, 3);
}
bool CopyBgraIntoBgra(LImageBuffer& picture, const LImageBuffer& layer) {
  return CopyRows(picture, layer, kPixelBgra32, 4);
}

bool CopyI420IntoI420(LImageBuffer& picture, const LImageBuffer& layer) {
  return CopyPlanar(picture, layer, kPixelI420, nullptr, nullptr);
}

bool CopyFullRangeI420IntoI420(LImageBuffer& picture, const LImageBuffer& layer) {
  static const struct Maps {
    uint8_t luma[256];
    uint8_t chroma[256];
    Maps() {
      for (int v = 0; v < 256; ++v) {
        // Full range to limited range, with 16896 = 16.5 * 1024 adding the offset 16 and a
        // rounding half: 0 gives 16, 255 gives 235.
        luma[v] = static_cast<uint8_t>((v * 879 + 16896) >> 10);
        // The middle stays put, 128 to 128, and 255 gives 240. The formula alone would give 15 for
        // 0, just below the range, hence the special case.
        chroma[v] = v == 0 ? 16 : static_cast<uint8_t>((v * 903 + 16000) >> 10);
      }
    }
  } maps;
  return CopyPlanar(picture, layer, kPixelI420Full, maps.luma, maps.chroma);
}

bool ConvertLayer(LImageBuffer& out, const LImageBuffer& layer, int32_t pixelFormat) {
  LImageFormat f = layer.Format();
  f.rowBytes0 = 0;
  f.Set(pixelFormat, layer.width, layer.height);
  f.planeTable = 0;
  // out must not be the layer itself, since it is reset before the pixels are read.
  out.Reset();
  static_cast<LImageFormat&>(out) = f;
  out.Allocate(f);
  if (out.ConvertFrom(layer)) return true;
  // NV12 that cannot go straight to the target goes through I420. Refusing this when I420 is the
  // target ends the recursion.
  if (layer.format != kPixelNv12 || pixelFormat == kPixelI420) return false;
  LImageBuffer i420;
  return ConvertLayer(i420, layer, kPixelI420) && out.ConvertFrom(i420);
}

bool MakeCpuWritable(LImageBuffer& buffer) {
  if (!buffer.IsValid()) return false;
  // These kinds are swapped for a copy, so later writes do not go to the store the buffer came
  // with. buffer changes only after the copy has worked.
  if (buffer.store->kind == kImageStoreExternal || buffer.store->kind == kImageStoreHeld) {
    LImageBuffer own;
    if (!own.CopyFrom(buffer) || !own.EnsureCpuMemory()) return false;
    buffer.MoveFrom(own);
  }
  return buffer.EnsureCpuMemory();
}
