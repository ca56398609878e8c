/*
 * Checks what bitmaps hold once they have been made from image buffers, resources, DIB sections or
 * icons, mostly by reading their bytes back. The helpers make the input: a pixel buffer, a PNG
 * painted with cairo, or a one-row PNG put together byte by byte. The PNGs are registered as
 * resources under an id, and the bitmap classes then load them by that id. Colours are read in the
 * order blue, green, red, alpha, so index 2 of a pixel is red and index 3 its alpha.
 */
#include "ui/draw/InterfaceBitmap.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "frame/ImageBuffer.h"
#include "platform/ImageCursor.h"
#include "platform/Resources.h"
#include "ui/draw/PictureCursor.h"

namespace {

// One pixel of straight BGRA.
void OnePixel(LImageBuffer& buffer, uint8_t b, uint8_t g, uint8_t r, uint8_t a) {
  buffer.Allocate(LImageFormat(kPixelBgra32, 1, 1));
  uint8_t* p = buffer.GetBits();
  p[0] = b, p[1] = g, p[2] = r, p[3] = a;
}

// Gives null when the platform has no facts for the handle, so the tests assert on the pointer
// before they index it. The facts are overwritten by each successful call and describe the bitmap
// asked about last.
const uint8_t* Bits(PlatformGdiObject bitmap, LBitmapFacts* facts) {
  return PlatformGetBitmapFacts(bitmap, facts) ? facts->bits : nullptr;
}

// cairo hands over the PNG in successive pieces, so each one is added at the end of the vector
// that came in as the closure. Any status but success would stop the writing.
cairo_status_t Append(void* closure, const unsigned char* data, unsigned int length) {
  auto* out = static_cast<std::vector<uint8_t>*>(closure);
  out->insert(out->end(), data, data + length);
  return CAIRO_STATUS_SUCCESS;
}

// A 4 x 4 half-transparent red PNG as an RCDATA resource of the id.
void AddRedPng(int32_t id) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 4, 4);
  cairo_t* cr = cairo_create(s);
  // cairo keeps its surface premultiplied, but a PNG holds straight alpha. The file therefore says
  // red 0xFF at about alpha 0x80, and the loader has to premultiply it again.
  cairo_set_source_rgba(cr, 1, 0, 0, 0.5);
  cairo_paint(cr);
  cairo_destroy(cr);
  std::vector<uint8_t> png;
  cairo_surface_write_to_png_stream(s, &Append, &png);
  // The surface has its own reference and outlives the context destroyed above; it may go only now
  // that the PNG has been written from it.
  cairo_surface_destroy(s);
  PlatformAddResource(RT_RCDATA, id, png);
}

TEST(InterfaceBitmaps, PremultipliedOnceWithAHalfTransparentGreyCopy) {
  LStateBitmap bitmap;
  LImageBuffer pixel;
  OnePixel(pixel, 0, 0, 0xFF, 0x80);
  ASSERT_TRUE(bitmap.CreateFromImageBuffer(pixel));
  // The buffer holds straight alpha; this call multiplies each colour by it: 0xFF * 0x80 / 255 =
  // 0x80.
  bitmap.PrepareForAlphaBlend();
  LBitmapFacts facts;
  const uint8_t* p = Bits(bitmap.bitmap(), &facts);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p[2], 0x80) << "red 0xFF at alpha 0x80";
  EXPECT_EQ(p[3], 0x80);
  bitmap.MakeDisabledImage();
  const uint8_t* g = Bits(bitmap.disabled(), &facts);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g[3], 0x40) << "half the alpha";
  EXPECT_EQ(g[0], g[2]) << "grey";
  // Resizing works on the picture and its disabled copy together. The width of 1 is raised to 2
  // while the height of 5 is taken as given, and the facts are asked for again because the earlier
  // ones describe the old size.
  bitmap.Resize(1, 5);
  ASSERT_TRUE(PlatformGetBitmapFacts(bitmap.bitmap(), &facts));
  EXPECT_EQ(facts.width, 2) << "never narrower than 2";
  EXPECT_EQ(facts.height, 5);
  ASSERT_TRUE(PlatformGetBitmapFacts(bitmap.disabled(), &facts));
  EXPECT_EQ(facts.width, 2);
}

TEST(InterfaceBitmaps, ResourcePicturesAreScaledAndLoadedOnce) {
  constexpr int32_t kId = 61731;
  AddRedPng(kId);
  LStateBitmap bitmap;
  // The failing loads come first, on an empty bitmap, so that the zero handle shows that a refused
  // size leaves nothing behind.
  EXPECT_FALSE(bitmap.LoadResourceImage(kId, 0, 8)) << "a width of 0 loads nothing";
  EXPECT_EQ(bitmap.bitmap(), 0u);
  EXPECT_FALSE(bitmap.LoadResourceImage(kId + 1, 8, 8)) << "no such resource";
  ASSERT_TRUE(bitmap.LoadResourceImage(kId, 8, 6));
  LBitmapFacts facts;
  const uint8_t* p = Bits(bitmap.bitmap(), &facts);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(facts.width, 8);
  EXPECT_EQ(facts.height, 6);
  // The picture is one flat colour, so scaling 4 x 4 to 8 x 6 should change nothing but the
  // rounding, which the tolerance of 2 allows for.
  EXPECT_NEAR(p[2], 0x80, 2) << "premultiplied red";
  EXPECT_NEAR(p[3], 0x80, 2);
  EXPECT_NE(bitmap.disabled(), 0u);
  // An unchanged handle after LoadById shows that the picture was kept and not loaded a second
  // time.
  PlatformGdiObject held = bitmap.bitmap();
  EXPECT_TRUE(bitmap.LoadById(kId)) << "a held image answers at once";
  EXPECT_EQ(bitmap.bitmap(), held);
  // Blended over white with its alpha, into bits written directly.
  uint8_t* target = nullptr;
  PlatformGdiObject canvas = PlatformCreateDibSection(4, 4, &target);
  // 4 x 4 pixels of 4 bytes are 64 bytes. The memory belongs to the canvas, so it is read before
  // the canvas is deleted at the end.
  std::fill(target, target + 64, 0xFF);
  PlatformDc dc = PlatformCreateCompatibleDc(0);
  PlatformGdiObject old = PlatformSelectObject(dc, canvas);
  bitmap.AlphaBlendStretch(dc, 0, 0, 4, 4);
  // GDI order: the old object goes back into the context first, so that the canvas is no longer
  // selected when the context and then the canvas are deleted.
  PlatformSelectObject(dc, old);
  PlatformDeleteDc(dc);
  // Pixel 5 is column 1 of row 1 in a canvas 4 wide, away from the edges. Its red is 0x80 from the
  // picture plus 0x7F of the white, which makes 0xFF; its blue is only the 0x7F of the white.
  const uint8_t* px = target + 5 * 4;
  EXPECT_NEAR(px[2], 0xFF, 2);
  EXPECT_NEAR(px[0], 0x7F, 3) << "half the white shows through";
  PlatformDeleteObject(canvas);
}

TEST(InterfaceBitmaps, LightGreyIsTheTransparentKey) {
  uint8_t* source = nullptr;
  PlatformGdiObject bitmap = PlatformCreateDibSection(2, 1, &source);
  const uint8_t pixels[8] = {0xC0, 0xC0, 0xC0, 0xFF, 0x00, 0x00, 0xFF, 0xFF};  // key grey, red
  std::copy(pixels, pixels + 8, source);
  uint8_t* target = nullptr;
  PlatformGdiObject canvas = PlatformCreateDibSection(4, 2, &target);
  // Only blue and alpha are written. The check for a red of 0 below counts on a new DIB section
  // starting out zeroed.
  for (int i = 0; i < 8; ++i) target[i * 4] = 0xFF, target[i * 4 + 3] = 0xFF;  // blue
  PlatformDc dc = PlatformCreateCompatibleDc(0);
  PlatformGdiObject old = PlatformSelectObject(dc, canvas);
  // Drawn at its own size from the origin: canvas pixel 0 meets the key grey and pixel 1 the red.
  DrawTransparentBitmap(bitmap, dc);
  EXPECT_EQ(target[0], 0xFF) << "blue stays under the key colour";
  EXPECT_EQ(target[2], 0x00);
  EXPECT_EQ(target[4 + 2], 0xFF) << "red drawn";
  EXPECT_EQ(target[4 + 0], 0x00);
  // Stretched from 2 x 1 to 4 x 2, each source pixel covers two columns. Pixel 3, at byte 12, is
  // therefore red, while pixel 0 still falls under the key.
  DrawTransparentBitmapStretched(bitmap, dc, 0, 4, 2);
  EXPECT_EQ(target[0], 0xFF);
  EXPECT_EQ(target[12 + 2], 0xFF) << "the red half stretched over the right";
  PlatformSelectObject(dc, old);
  PlatformDeleteDc(dc);
  PlatformDeleteObject(canvas);
  PlatformDeleteObject(bitmap);
}

// CRC-32 as PNG uses it, one bit at a time from the low end. The result is the running register,
// without the final inversion, which Chunk applies itself.
uint32_t Crc(const uint8_t* data, size_t size, uint32_t crc = 0xFFFFFFFFu) {
  for (size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    for (int k = 0; k < 8; ++k) crc = crc & 1 ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
  }
  return crc;
}

// PNG numbers have their highest byte first: a width of 3 becomes 00 00 00 03.
void PutBig(std::vector<uint8_t>* out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out->push_back(static_cast<uint8_t>(v >> shift));
}

// The length counts the body alone, while the checksum covers the four type letters and the body.
// An empty IEND thus has length 0 but still a checksum over its name.
void Chunk(std::vector<uint8_t>* png, const char* type, const std::vector<uint8_t>& body) {
  PutBig(png, static_cast<uint32_t>(body.size()));
  std::vector<uint8_t> typed(type, type + 4);
  typed.insert(typed.end(), body.begin(), body.end());
  png->insert(png->end(), typed.begin(), typed.end());
  PutBig(png, Crc(typed.data(), typed.size()) ^ 0xFFFFFFFFu);
}

// A one-row PNG of colour type 3 (palette indices) or 2 (RGB triples),
// stored without compression.
std::vector<uint8_t> OneRowPng(uint8_t colourType, const std::vector<uint8_t>& palette,
                               const std::vector<uint8_t>& samples, int32_t width) {
  std::vector<uint8_t> png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<uint8_t> header;
  PutBig(&header, static_cast<uint32_t>(width));
  PutBig(&header, 1);
  // Eight bits per sample, the colour type, then zeros for the standard compression, the standard
  // filtering and no interlacing.
  header.insert(header.end(), {8, colourType, 0, 0, 0});
  Chunk(&png, "IHDR", header);
  if (!palette.empty()) Chunk(&png, "PLTE", palette);
  std::vector<uint8_t> raw{0};  // filter type none
  raw.insert(raw.end(), samples.begin(), samples.end());
  // A zlib header, then one final stored block: its length with the low byte first, and the
  // complement of that length. Three palette indices and the filter byte give 04 00 FB FF. The
  // 16-bit length limits the row to 65535 bytes.
  std::vector<uint8_t> z{0x78, 0x01, 0x01, static_cast<uint8_t>(raw.size()), static_cast<uint8_t>(raw.size() >> 8),
                         static_cast<uint8_t>(~raw.size()), static_cast<uint8_t>(~raw.size() >> 8)};
  z.insert(z.end(), raw.begin(), raw.end());
  uint32_t a = 1, b = 0;
  // Adler-32 over the uncompressed bytes, filter byte included: a sums the bytes from 1 and b sums
  // the values of a. The row 0, 0, 1, 0 ends with a = 2 and b = 6, stored as 00 06 00 02.
  for (uint8_t v : raw) a = (a + v) % 65521, b = (b + a) % 65521;
  PutBig(&z, b << 16 | a);
  Chunk(&png, "IDAT", z);
  Chunk(&png, "IEND", {});
  return png;
}

TEST(InterfaceBitmaps, RowsAreDwordAligned) {
  // Packed rows are rounded up to a multiple of 4: three BGR24 pixels are 9 bytes and take 12. The
  // planar I420 and NV12 formats keep their width of 7 unrounded.
  struct Case {
    int32_t width, format;
    int64_t stride;
  } cases[] = {
      {5, kPixelBgra32, 20}, {1, kPixelBgr24, 4},  {3, kPixelBgr24, 12}, {5, kPixelRgb565, 12},
      {7, kPixelI420, 7},    {7, kPixelNv12, 7},   {3, kPixelIndexed8, 4}, {6, kPixelYuy2, 12},
  };
  for (const Case& c : cases) EXPECT_EQ(DwordAlignedStride(c.width, c.format), c.stride) << c.width << " " << c.format;
}

TEST(InterfaceBitmaps, Bgr24BuffersMakeOpaqueBitmapsWhateverTheirStride) {
  // A row of 3 pixels needs 9 bytes, so 12 is the aligned stride and 16 leaves extra room that the
  // copy must step over.
  for (uint64_t stride : {uint64_t{12}, uint64_t{16}}) {
    LImageBuffer buffer;
    buffer.Allocate(LImageFormat(kPixelBgr24, 3, 2), stride);
    ASSERT_TRUE(buffer.IsValid());
    ASSERT_EQ(buffer.stride0, stride);
    uint8_t* rows = buffer.GetBits();
    for (int32_t y = 0; y < 2; ++y) {
      for (int32_t x = 0; x < 3; ++x) {
        uint8_t* p = rows + stride * y + 3 * x;
        // Blue tells the column and green the row, so a skewed or upside-down copy shows in the
        // values read back.
        p[0] = static_cast<uint8_t>(10 * x), p[1] = static_cast<uint8_t>(100 + y), p[2] = 7;
      }
    }
    LBitmap bitmap;
    ASSERT_TRUE(bitmap.CreateFromImageBuffer(buffer)) << stride;
    EXPECT_EQ(bitmap.bitsPerPixel(), 24);
    LBitmapFacts facts;
    const uint8_t* p = Bits(bitmap.bitmap(), &facts);
    ASSERT_NE(p, nullptr);
    for (int32_t y = 0; y < 2; ++y) {
      // The bitmap reports 24 bits, yet its pixels are stored 4 bytes apart with an alpha byte.
      // Rows are stepped by the bitmap's own stride, not by the buffer's.
      const uint8_t* row = p + facts.stride * y;
      EXPECT_EQ(row[1], 100 + y) << "the top row stays on top, stride " << stride;
      EXPECT_EQ(row[2 * 4], 20);
      EXPECT_EQ(row[2 * 4 + 3], 0xFF) << "opaque";
    }
  }
}

TEST(InterfaceBitmaps, PaletteBitmapsTurnLightGreyTransparent) {
  constexpr int32_t kPalette = 61741, kColours = 61742;
  // Indices: grey, red, grey; the grey of the palette is the key.
  PlatformAddResource(RT_BITMAP, kPalette, OneRowPng(3, {0xC0, 0xC0, 0xC0, 0xFF, 0, 0}, {0, 1, 0}, 3));
  PlatformAddResource(RT_BITMAP, kColours, OneRowPng(2, {}, {0xC0, 0xC0, 0xC0, 0, 0xFF, 0}, 2));

  LBitmap plain;
  ASSERT_TRUE(plain.LoadFromResource(kPalette));
  EXPECT_EQ(plain.bitsPerPixel(), 8);
  // The same resource stays at 8 bits in an LBitmap. LAlphaBitmap turns it into 32 bits and clears
  // both colour and alpha where the key grey was.
  LAlphaBitmap alpha;
  ASSERT_TRUE(alpha.LoadFromResource(kPalette));
  EXPECT_EQ(alpha.bitsPerPixel(), 32);
  LBitmapFacts facts;
  const uint8_t* p = Bits(alpha.bitmap(), &facts);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p[3], 0) << "grey is transparent";
  EXPECT_EQ(p[2], 0);
  EXPECT_EQ(p[4 + 2], 0xFF) << "red opaque";
  EXPECT_EQ(p[4 + 3], 0xFF);
  EXPECT_EQ(p[8 + 3], 0);

  LAlphaBitmap colours;
  ASSERT_TRUE(colours.LoadFromResource(kColours));
  EXPECT_EQ(colours.bitsPerPixel(), 24) << "colours without alpha stay as they are";
  p = Bits(colours.bitmap(), &facts);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p[3], 0xFF) << "grey stays in a 24-bit picture";
  // Its greyed copy is at half alpha; a resized copy keeps its depth.
  LStateBitmap state;
  ASSERT_TRUE(state.LoadFromResource(kColours));
  ASSERT_NE(state.disabled(), 0u);
  p = Bits(state.disabled(), &facts);
  EXPECT_EQ(p[4 + 3], 127);
  // The second pixel is pure green: its grey is 0.59 * 255 = 150 after truncation, and 150 * 127 /
  // 255 gives 74 at the halved alpha of 127.
  EXPECT_EQ(p[4 + 1], static_cast<uint8_t>(static_cast<int>(0.59 * 255) * 127 / 255));
  state.Resize(4, 2);
  EXPECT_EQ(state.bitsPerPixel(), 24);
}

TEST(InterfaceBitmaps, IconsBecomeBitmapsOfTheirPixels) {
  uint8_t* bits = nullptr;
  PlatformGdiObject source = PlatformCreateDibSection(2, 1, &bits);
  const uint8_t pixels[8] = {0, 0, 0x80, 0x80, 0, 0, 0, 0};  // premultiplied half red, nothing
  std::copy(pixels, pixels + 8, bits);
  PlatformGdiObject icon = PlatformCreateIconFromBitmap(source);
  // The icon has to keep pixels of its own, as its source is deleted before the icon is used.
  PlatformDeleteObject(source);
  ASSERT_NE(icon, 0u);
  // Counted after the source is gone and the icon made, so the only lasting difference afterwards
  // is the new bitmap.
  const int64_t objects = PlatformGdiObjectCount();
  LBitmap bitmap;
  ASSERT_TRUE(bitmap.CreateFromIcon(icon));
  EXPECT_EQ(PlatformGdiObjectCount(), objects + 1) << "the icon's mask is released";
  LBitmapFacts facts;
  const uint8_t* p = Bits(bitmap.bitmap(), &facts);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(facts.width, 2);
  EXPECT_EQ(p[2], 0x80);
  EXPECT_EQ(p[3], 0x80);
  EXPECT_EQ(p[7], 0);
  bitmap.PrepareForAlphaBlend();
  // A second multiplication would have brought 0x80 down to 0x40. The pointer from before the call
  // is read again, so the bits must have stayed in place.
  EXPECT_EQ(p[2], 0x80) << "already premultiplied";
  EXPECT_FALSE(bitmap.CreateFromIcon(0));
  PlatformDeleteObject(icon);
}

TEST(InterfaceBitmaps, CursorsShowWhereThePictureHasAlpha) {
  LImageBuffer picture;
  picture.Allocate(LImageFormat(kPixelBgra32, 2, 1));
  uint8_t* p = picture.GetBits();
  const uint8_t pixels[8] = {0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0};  // opaque red, white at alpha 0
  std::copy(pixels, pixels + 8, p);
  uint32_t cursor = 0;
  ASSERT_TRUE(CreateCursorFromImageBuffer(&cursor, picture));
  EXPECT_GE(cursor, kImageCursorFirstId);
  LImageCursorPixels made;
  ASSERT_TRUE(PlatformGetImageCursor(cursor, &made));
  // The hot spot is not limited to the picture: row 22 lies well outside this one-row image.
  EXPECT_EQ(made.hotX, 1);
  EXPECT_EQ(made.hotY, 22);
  ASSERT_EQ(made.argb.size(), 2u);
  // Packed as alpha, red, green, blue from the top byte down, unlike the byte order of the buffer.
  EXPECT_EQ(made.argb[0], 0xFFFF0000u);
  EXPECT_EQ(made.argb[1], 0u) << "nothing where alpha is 0";
  const uint32_t first = cursor;
  // The id passed in is also the cursor to replace: the call destroys that one and writes the new
  // id over it.
  ASSERT_TRUE(CreateCursorFromImageBuffer(&cursor, picture));
  EXPECT_NE(cursor, first);
  EXPECT_FALSE(PlatformGetImageCursor(first, &made)) << "the cursor held before is destroyed";
  // An empty buffer makes the call fail, and the caller's id is set to 0, so it does not keep the
  // earlier cursor's id.
  EXPECT_FALSE(CreateCursorFromImageBuffer(&cursor, LImageBuffer()));
  EXPECT_EQ(cursor, 0u);
}

}  // namespace
