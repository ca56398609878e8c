// Image lists over premultiplied pixel rows.
#include "platform/controls/ImageList.h"

#include <cairo.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

// Keeps image lists behind 64-bit handles and draws their images onto device contexts. A handle is
// looked up in one shared table, which yields the list's data or null. Bitmaps are read into plain
// pixel rows, then cut into images of the list's size with mask or colour transparency applied on
// the way. Drawing normally blends from a cached strip of all the images, so whatever alters the
// images must first drop that strip through Changed().
struct LImageListData {
  int32_t cx = 0;
  int32_t cy = 0;
  uint32_t flags = 0;
  std::vector<std::vector<uint32_t>> images;
  // Every image side by side with a DC over them, made on the first draw
  // after a change, so a draw is one blend.
  std::vector<uint32_t> strip;
  PlatformDc stripDc = 0;

  LImageListData() = default;
  // Leaves strip and stripDc at their defaults: a copied DC handle would point at the other list's
  // pixels and be deleted twice. The copy builds its own strip when first drawn.
  LImageListData(const LImageListData& other) : cx(other.cx), cy(other.cy), flags(other.flags), images(other.images) {}
  LImageListData& operator=(const LImageListData&) = delete;
  ~LImageListData() { Changed(); }
  // The DC reads straight from strip's memory, so it has to go before strip is refilled or freed.
  // The destructor body runs before the members are destroyed, which keeps that order.
  void Changed() {
    if (stripDc) PlatformDeleteDc(stripDc);
    stripDc = 0;
  }
  // Returns 0 for an empty list, a strip that is too wide or a DC that could not be made; the draw
  // then takes the single-image path. With cx 16 the limit allows 2047 images.
  PlatformDc StripDc() {
    // A strip wider than an image surface may be falls back to one image at a time.
    if (stripDc || images.empty() || images.size() * static_cast<size_t>(cx) > 32767) return stripDc;
    const size_t width = images.size() * static_cast<size_t>(cx);
    strip.assign(width * static_cast<size_t>(cy), 0);
    // Image i starts at column i * cx of each strip row: with 16-pixel images, image 3 begins at x
    // = 48.
    for (size_t i = 0; i < images.size(); ++i)
      for (int32_t y = 0; y < cy; ++y)
        std::copy_n(images[i].data() + static_cast<size_t>(y) * cx, cx, strip.data() + y * width + i * cx);
    stripDc = PlatformCreateDcOverPixels(reinterpret_cast<uint8_t*>(strip.data()), static_cast<int32_t>(width), cy,
                                         static_cast<int64_t>(width) * 4);
    return stripDc;
  }
};

// The generation goes up each time the slot's list is destroyed, so an old handle stops matching
// even after the slot is reused.
struct LImageListSlot {
  uint32_t generation = 0;
  LImageListData* data = nullptr;
};

struct LImageListTable {
  std::mutex lock;
  std::vector<LImageListSlot> slots;
  int64_t live = 0;
};

// Allocated once and not deleted, so the table stays usable while other static objects are torn
// down at exit.
LImageListTable& Table() {
  static auto* table = new LImageListTable;
  return *table;
}

// Lists live on the interface thread; the lock only keeps the table whole.
LImageListData* Find(PlatformImageList list) {
  LImageListTable& t = Table();
  std::lock_guard<std::mutex> hold(t.lock);
  // The low 32 bits hold the slot number plus one, which keeps 0 free for "no list"; the high 32
  // bits hold the generation.
  const uint64_t index = list & 0xFFFFFFFF;
  if (index == 0 || index > t.slots.size()) return nullptr;
  const LImageListSlot& slot = t.slots[index - 1];
  return slot.generation == (list >> 32) ? slot.data : nullptr;
}

// Takes ownership of data and reuses the first empty slot. The first list gets 0x100000001; once
// it is destroyed, the next list in that slot gets 0x200000001.
PlatformImageList Store(LImageListData* data) {
  LImageListTable& t = Table();
  std::lock_guard<std::mutex> hold(t.lock);
  ++t.live;
  for (size_t i = 0; i < t.slots.size(); ++i) {
    if (!t.slots[i].data) {
      t.slots[i].data = data;
      return (static_cast<uint64_t>(t.slots[i].generation) << 32) | (i + 1);
    }
  }
  t.slots.push_back({1, data});
  return (uint64_t{1} << 32) | t.slots.size();
}

// A bitmap's pixels, premultiplied, row after row.
bool ReadBitmap(PlatformGdiObject bitmap, std::vector<uint32_t>* pixels, int32_t* width, int32_t* height) {
  // The outputs are written only on success. The pixels are reached by selecting the bitmap into a
  // temporary DC and reading the cairo surface behind it.
  LBitmapFacts facts;
  if (!PlatformGetBitmapFacts(bitmap, &facts) || facts.width <= 0 || facts.height <= 0) return false;
  PlatformDc dc = PlatformCreateCompatibleDc(0);
  if (!dc) return false;
  PlatformGdiObject old = PlatformSelectObject(dc, bitmap);
  bool ok = false;
  int32_t ox = 0, oy = 0;
  if (old) {
    if (cairo_surface_t* surface = PlatformDcSurface(dc, &ox, &oy)) {
      // cairo may still hold pending drawing; its data pointer is only valid to read after a
      // flush.
      cairo_surface_flush(surface);
      const uint8_t* data = cairo_image_surface_get_data(surface);
      const int32_t stride = cairo_image_surface_get_stride(surface);
      if (data && cairo_image_surface_get_width(surface) >= facts.width &&
          cairo_image_surface_get_height(surface) >= facts.height) {
        pixels->resize(static_cast<size_t>(facts.width) * facts.height);
        // Copied row by row because the surface's stride can be larger than width * 4, while the
        // result is tightly packed.
        for (int32_t y = 0; y < facts.height; ++y)
          std::memcpy(pixels->data() + static_cast<size_t>(y) * facts.width, data + static_cast<size_t>(y) * stride,
                      static_cast<size_t>(facts.width) * 4);
        *width = facts.width;
        *height = facts.height;
        ok = true;
      }
    }
    // The bitmap is deselected before the DC is deleted, as it belongs to the caller.
    PlatformSelectObject(dc, old);
  }
  PlatformDeleteDc(dc);
  return ok;
}

// Cuts the pixels into images; transparent(x, y) says which pixels go.
template <typename Transparent>
int32_t AddImages(LImageListData* d, const std::vector<uint32_t>& px, int32_t width, int32_t height,
                  Transparent transparent, int32_t replaceAt = -1) {
  if (d->cx <= 0 || d->cy <= 0) return -1;
  // Leftover columns are dropped: a 40-pixel bitmap in a 16-pixel list gives two images. Replacing
  // takes at most one, and a bitmap narrower than one image gives -1.
  const int32_t count = replaceAt >= 0 ? std::min(1, width / d->cx) : width / d->cx;
  if (count <= 0) return -1;
  // A bitmap with no alpha anywhere was drawn without it: opaque.
  bool anyAlpha = false;
  // Decided over the whole bitmap, not per image: one pixel with alpha makes a 32-bit list keep
  // the alpha of every image cut from it.
  for (uint32_t p : px) anyAlpha = anyAlpha || (p >> 24) != 0;
  const int32_t first = replaceAt >= 0 ? replaceAt : static_cast<int32_t>(d->images.size());
  d->Changed();
  for (int32_t i = 0; i < count; ++i) {
    // Starts fully transparent, so rows below a bitmap that is too short stay clear; rows beyond
    // cy are ignored.
    std::vector<uint32_t> image(static_cast<size_t>(d->cx) * d->cy, 0);
    for (int32_t y = 0; y < std::min(d->cy, height); ++y)
      for (int32_t x = 0; x < d->cx; ++x) {
        const int32_t sx = i * d->cx + x;
        uint32_t p = px[static_cast<size_t>(y) * width + sx];
        if (!anyAlpha || !(d->flags & ILC_COLOR32)) p |= 0xFF000000u;
        // The test gets bitmap coordinates, not image ones, so a mask is laid out like the whole
        // bitmap. It sees the pixel after the alpha was forced.
        if (transparent(sx, y, p)) p = 0;
        image[static_cast<size_t>(y) * d->cx + x] = p;
      }
    if (replaceAt >= 0)
      d->images[replaceAt] = std::move(image);
    else
      d->images.push_back(std::move(image));
  }
  return first;
}

}  // namespace

PlatformImageList PlatformImageListCreate(int32_t cx, int32_t cy, uint32_t flags, int32_t initial, int32_t) {
  if (cx <= 0 || cy <= 0 || cx > 4096 || cy > 4096) return 0;
  auto* d = new LImageListData;
  d->cx = cx;
  d->cy = cy;
  d->flags = flags;
  // Clamped because a negative hint would turn into a huge size_t.
  d->images.reserve(static_cast<size_t>(std::clamp(initial, 0, 1024)));
  return Store(d);
}

bool PlatformImageListDestroy(PlatformImageList list) {
  LImageListTable& t = Table();
  LImageListData* data = nullptr;
  {
    std::lock_guard<std::mutex> hold(t.lock);
    const uint64_t index = list & 0xFFFFFFFF;
    if (index == 0 || index > t.slots.size()) return false;
    LImageListSlot& slot = t.slots[index - 1];
    if (slot.generation != (list >> 32) || !slot.data) return false;
    data = slot.data;
    slot.data = nullptr;
    slot.generation++;
    --t.live;
  }
  // Deleted after the lock is released, so freeing the strip's DC does not hold up the table.
  delete data;
  return true;
}

int32_t PlatformImageListAdd(PlatformImageList list, PlatformGdiObject bitmap, PlatformGdiObject mask) {
  LImageListData* d = Find(list);
  std::vector<uint32_t> px, mpx;
  int32_t w = 0, h = 0, mw = 0, mh = 0;
  if (!d || !ReadBitmap(bitmap, &px, &w, &h)) return -1;
  // A mask that cannot be read is treated as no mask, and the add still goes on.
  const bool useMask = (d->flags & ILC_MASK) && mask && ReadBitmap(mask, &mpx, &mw, &mh);
  return AddImages(d, px, w, h, [&](int32_t x, int32_t y, uint32_t) {
    // Pixels outside a mask smaller than the bitmap are kept.
    if (!useMask || x >= mw || y >= mh) return false;
    return (mpx[static_cast<size_t>(y) * mw + x] & 0xFF) >= 0x80;
  });
}

int32_t PlatformImageListAddMasked(PlatformImageList list, PlatformGdiObject bitmap, uint32_t maskColour) {
  LImageListData* d = Find(list);
  std::vector<uint32_t> px;
  int32_t w = 0, h = 0;
  if (!d || !ReadBitmap(bitmap, &px, &w, &h)) return -1;
  // 0x00BBGGRR against the pixel's B G R bytes.
  const uint32_t want = 0xFF000000u | ((maskColour & 0xFF) << 16) | (maskColour & 0xFF00) | ((maskColour >> 16) & 0xFF);
  return AddImages(d, px, w, h, [&](int32_t, int32_t, uint32_t p) { return p == want; });
}

bool PlatformImageListReplace(PlatformImageList list, int32_t index, PlatformGdiObject bitmap, PlatformGdiObject mask) {
  LImageListData* d = Find(list);
  std::vector<uint32_t> px, mpx;
  int32_t w = 0, h = 0, mw = 0, mh = 0;
  if (!d || index < 0 || index >= static_cast<int32_t>(d->images.size()) || !ReadBitmap(bitmap, &px, &w, &h))
    return false;
  const bool useMask = (d->flags & ILC_MASK) && mask && ReadBitmap(mask, &mpx, &mw, &mh);
  // AddImages hands back the replaced index, or -1 when the bitmap is narrower than one image.
  return AddImages(
             d, px, w, h,
             [&](int32_t x, int32_t y, uint32_t) {
               return useMask && x < mw && y < mh && (mpx[static_cast<size_t>(y) * mw + x] & 0xFF) >= 0x80;
             },
             index) == index;
}

bool PlatformImageListRemove(PlatformImageList list, int32_t index) {
  LImageListData* d = Find(list);
  if (!d) return false;
  d->Changed();
  if (index == -1) {
    d->images.clear();
    return true;
  }
  if (index < 0 || index >= static_cast<int32_t>(d->images.size())) return false;
  // Later images move down by one, so indexes held by callers shift.
  d->images.erase(d->images.begin() + index);
  return true;
}

int32_t PlatformImageListGetImageCount(PlatformImageList list) {
  LImageListData* d = Find(list);
  return d ? static_cast<int32_t>(d->images.size()) : 0;
}

bool PlatformImageListGetIconSize(PlatformImageList list, int32_t* cx, int32_t* cy) {
  LImageListData* d = Find(list);
  if (!d) return false;
  if (cx) *cx = d->cx;
  if (cy) *cy = d->cy;
  return true;
}

PlatformImageList PlatformImageListDuplicate(PlatformImageList list) {
  LImageListData* d = Find(list);
  return d ? Store(new LImageListData(*d)) : 0;
}

bool PlatformImageListGetPixels(PlatformImageList list, int32_t index, uint32_t* out) {
  LImageListData* d = Find(list);
  if (!d || !out || index < 0 || index >= static_cast<int32_t>(d->images.size())) return false;
  // out must have room for cx * cy values.
  std::copy(d->images[index].begin(), d->images[index].end(), out);
  return true;
}

bool PlatformImageListDraw(PlatformImageList list, int32_t index, PlatformDc dc, int32_t x, int32_t y, uint32_t flags) {
  LImageListData* d = Find(list);
  if (!d || index < 0 || index >= static_cast<int32_t>(d->images.size())) return false;
  LBlendFunction blend;
  blend.alphaFormat = AC_SRC_ALPHA;
  if (!(flags & ILD_GREYED)) {
    if (PlatformDc strip = d->StripDc())
      return PlatformAlphaBlend(dc, x, y, d->cx, d->cy, strip, index * d->cx, 0, d->cx, d->cy, blend);
  }
  // Works on a copy, so greying leaves the stored image alone; the copy must outlive the DC made
  // over it.
  std::vector<uint32_t> pixels = d->images[index];
  if (flags & ILD_GREYED) {
    for (uint32_t& p : pixels) {
      const uint32_t a = p >> 24;
      // The weights add up to 100, so grey never exceeds the alpha of a premultiplied pixel.
      // Opaque red 0xFFFF0000 gives grey 76, then alpha 85 and grey 25: 0x55191919.
      const uint32_t grey = ((p >> 16 & 0xFF) * 30 + (p >> 8 & 0xFF) * 59 + (p & 0xFF) * 11) / 100;
      // Premultiplied: the grey scales with the alpha it keeps.
      const uint32_t na = a / 3, ng = grey / 3;
      p = (na << 24) | (ng << 16) | (ng << 8) | ng;
    }
  }
  PlatformDc source = PlatformCreateDcOverPixels(reinterpret_cast<uint8_t*>(pixels.data()), d->cx, d->cy,
                                                 static_cast<int64_t>(d->cx) * 4);
  if (!source) return false;
  const bool ok = PlatformAlphaBlend(dc, x, y, d->cx, d->cy, source, 0, 0, d->cx, d->cy, blend);
  PlatformDeleteDc(source);
  return ok;
}

int64_t PlatformImageListLiveCount() {
  LImageListTable& t = Table();
  std::lock_guard<std::mutex> hold(t.lock);
  return t.live;
}
