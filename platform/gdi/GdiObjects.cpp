/*
 * Keeps the layer's drawing objects and device contexts in one process-wide handle table, and
 * holds the code that creates them, selects them into a DC and edits the DC's state. Handles go
 * through GdiLookup, which yields the record while slot and generation still match. A DC counts
 * itself on the objects it has selected, in its current and its saved states, and a counted object
 * cannot be deleted. Changes to surface, viewport or clip mark the DC's cairo context dirty;
 * GdiContext rebuilds it at the next drawing. Clips are kept in device coordinates and turned to
 * logical ones when handed out.
 */
#include <cmath>
#include <climits>
#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>

#include "platform/gdi/GdiInternal.h"
#include "platform/WindowInternal.h"

namespace {

// The handle table: slot index + 1 in the low 32 bits, the slot's
// generation above, so a deleted object's handle never resolves again.
struct Slot {
  // Owned by the table; null while the slot waits in the free list.
  std::unique_ptr<LGdiRecord> record;
  // Goes up by one each time the slot's object is deleted, which is what tells an old handle from
  // the slot's next tenant.
  uint32_t generation = 1;
};

// The lock covers the slots, the free list and the count, not the records' contents: GdiLookup
// releases it before the caller uses the pointer. Growing the vector moves the slots but not the
// heap records, so record pointers survive later inserts.
struct Table {
  std::mutex lock;
  std::vector<Slot> slots;
  // Slot indices, not handles; the slot freed last is reused first.
  std::vector<uint32_t> free;
  // DCs count here too, since they pass through Insert like other objects.
  int64_t live = 0;
};

Table& TheTable() {
  static Table* table = new Table;  // lives for the process: stock objects are never freed
  return *table;
}

// Takes ownership of the record. The stock flag must be set before the call, because it decides
// whether the object is counted. The first object, in slot 0 with generation 1, gets handle
// 0x0000000100000001; the + 1 on the index keeps a handle's low half from being 0, so no handle
// equals "no object".
PlatformGdiObject Insert(LGdiRecord* record, int32_t type) {
  record->type = type;
  Table& t = TheTable();
  std::lock_guard<std::mutex> hold(t.lock);
  uint32_t index;
  if (!t.free.empty()) {
    index = t.free.back();
    t.free.pop_back();
  } else {
    index = static_cast<uint32_t>(t.slots.size());
    t.slots.emplace_back();
  }
  t.slots[index].record.reset(record);
  if (!record->stock) ++t.live;
  return static_cast<PlatformGdiObject>(t.slots[index].generation) << 32 | (index + 1);
}

bool Remove(PlatformGdiObject handle) {
  // Declared outside the locked block so that the record is destroyed after the lock is released.
  // A DC's destructor runs cairo and window code, and the mutex is not recursive: coming back to
  // the table with it held would hang.
  std::unique_ptr<LGdiRecord> gone;
  Table& t = TheTable();
  {
    std::lock_guard<std::mutex> hold(t.lock);
    uint32_t index = static_cast<uint32_t>(handle) - 1;
    // A low half of 0 has wrapped the index to 0xFFFFFFFF, so it is tested by itself before the
    // range.
    if (static_cast<uint32_t>(handle) == 0 || index >= t.slots.size()) return false;
    Slot& s = t.slots[index];
    if (!s.record || s.generation != handle >> 32 || s.record->stock || s.record->selectedCount > 0) return false;
    gone = std::move(s.record);
    // After this, copies of the old handle fail the generation test: slot 0 freed once hands out
    // 0x0000000200000001 next.
    ++s.generation;
    t.free.push_back(index);
    --t.live;
  }
  return true;
}

// The caller owns the result. Sides outside 1 to 32767 give null. Cairo reports failure through a
// surface in an error state, not a null pointer, and that surface must be released as well. A new
// image surface starts with zeroed pixels, which DIB sections rely on.
cairo_surface_t* NewSurface(int32_t width, int32_t height) {
  if (width <= 0 || height <= 0 || width > 32767 || height > 32767) return nullptr;
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    return nullptr;
  }
  return s;
}

// Called under PlatformGetStockObject's lock, so it must not ask that function for another stock
// object. Numbers without a branch here give 0.
PlatformGdiObject MakeStock(int32_t which) {
  LGdiRecord* r = nullptr;
  int32_t type = 0;
  if (which == WHITE_BRUSH || which == BLACK_BRUSH || which == NULL_BRUSH || which == DC_BRUSH) {
    auto* b = new LGdiBrushRecord;
    // For the null and DC brushes this colour is not used: GdiSolidColor refuses the first and
    // reads the DC's own colour for the second.
    b->color = which == BLACK_BRUSH ? 0 : 0xFFFFFF;
    b->null = which == NULL_BRUSH;
    b->dcBrush = which == DC_BRUSH;
    r = b;
    type = kGdiObjectBrush;
  } else if (which == WHITE_PEN || which == BLACK_PEN || which == NULL_PEN) {
    auto* p = new LGdiPenRecord;
    p->pen.color = which == WHITE_PEN ? 0xFFFFFF : 0;
    p->pen.style = which == NULL_PEN ? PS_NULL : PS_SOLID;
    r = p;
    type = kGdiObjectPen;
  } else if (which == DEFAULT_GUI_FONT) {
    auto* f = new LGdiFontRecord;
    f->logFont.height = -11;
    // Copies the 14 characters without a terminator; the zeroed faceName array supplies it.
    std::char_traits<char16_t>::copy(f->logFont.faceName, u"MS Shell Dlg 2", 14);
    f->description = GdiFontDescription(f->logFont, &f->facts);
    r = f;
    type = kGdiObjectFont;
  } else if (which == 100) {  // the 1 x 1 bitmap of a fresh memory DC
    auto* b = new LGdiBitmapRecord;
    b->surface = NewSurface(1, 1);
    b->width = b->height = 1;
    r = b;
    type = kGdiObjectBitmap;
  }
  if (!r) return 0;
  // Set before Insert, so the object stays out of the live count and Remove refuses it.
  r->stock = true;
  return Insert(r, type);
}

// A surface of its own with the bitmap's pixels.
cairo_surface_t* CopyOfBitmap(PlatformGdiObject bitmap) {
  // The caller owns the returned surface; null for a bad handle. Pattern brushes and icons are
  // built on it, so later drawing into the bitmap, or deleting it, does not change them.
  auto* source = GdiGet<LGdiBitmapRecord>(bitmap, kGdiObjectBitmap);
  cairo_surface_t* copy = source && source->surface ? NewSurface(source->width, source->height) : nullptr;
  if (!copy) return nullptr;
  // A DIB section's bits may have been written directly: cairo must not
  // take the section for still clear.
  if (source->dib) cairo_surface_mark_dirty(source->surface);
  cairo_t* cr = cairo_create(copy);
  cairo_set_source_surface(cr, source->surface, 0, 0);
  // SOURCE carries the pixels over with their alpha instead of blending them.
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_paint(cr);
  cairo_destroy(cr);
  return copy;
}

PlatformGdiObject DefaultBitmap() { return PlatformGetStockObject(100); }

// A null record is accepted because a DC that is not a memory DC has bitmap 0, and its states pass
// through here as well.
void Select(LGdiRecord* r, int delta) {
  if (r) r->selectedCount += delta;
}

// The DC takes its own reference, so the caller keeps whatever it had. A cairo context is tied to
// the surface it was made for, so it is dropped with the old one, and the clip must be worked out
// again because it depends on the surface's size.
void SetSurface(LGdiDcRecord* dc, cairo_surface_t* surface) {
  if (dc->surface == surface) return;
  if (dc->surface) cairo_surface_destroy(dc->surface);
  dc->surface = surface ? cairo_surface_reference(surface) : nullptr;
  if (dc->cr) cairo_destroy(dc->cr);
  dc->cr = nullptr;
  dc->crDirty = true;
}

// Returns a DC that is not yet in the table, so the caller can finish its fields before Insert.
// The stock brush, pen and font are counted as selected; the bitmap stays 0 unless the caller sets
// it.
LGdiDcRecord* NewDc(cairo_surface_t* surface) {
  auto* dc = new LGdiDcRecord;
  SetSurface(dc, surface);
  dc->state.brush = PlatformGetStockObject(WHITE_BRUSH);
  dc->state.pen = PlatformGetStockObject(BLACK_PEN);
  dc->state.font = PlatformGetStockObject(DEFAULT_GUI_FONT);
  Select(GdiLookup(dc->state.brush, 0), 1);
  Select(GdiLookup(dc->state.pen, 0), 1);
  Select(GdiLookup(dc->state.font, 0), 1);
  return dc;
}

// Must match an earlier Reselect or Select for the same state, or the counts drift and objects
// become undeletable or deletable while in use.
void Unselect(const LGdiDcState& s) {
  for (PlatformGdiObject o : {s.bitmap, s.brush, s.pen, s.font}) Select(GdiLookup(o, 0), -1);
}

void Reselect(const LGdiDcState& s) {
  for (PlatformGdiObject o : {s.bitmap, s.brush, s.pen, s.font}) Select(GdiLookup(o, 0), 1);
}

}  // namespace

LGdiDcRecord::~LGdiDcRecord() {
  if (cr) cairo_destroy(cr);
  if (surface) {
    // Pending drawing has to reach the pixels before the window code is told about them.
    cairo_surface_flush(surface);
    NoteWindowSurfaceDrawn(surface);  // a window's DC: the display shows what it drew
    cairo_surface_destroy(surface);
  }
}

// The pointer is borrowed and stays good until the object is deleted. Stale, zero and out-of-range
// handles and a wrong kind all give null, so callers need one test.
LGdiRecord* GdiLookup(PlatformGdiObject handle, int32_t kind) {
  Table& t = TheTable();
  std::lock_guard<std::mutex> hold(t.lock);
  uint32_t index = static_cast<uint32_t>(handle) - 1;
  if (static_cast<uint32_t>(handle) == 0 || index >= t.slots.size()) return nullptr;
  Slot& s = t.slots[index];
  if (!s.record || s.generation != handle >> 32) return nullptr;
  if (kind && s.record->type != kind) return nullptr;
  return s.record.get();
}

bool GdiIntersect(const LRect& a, const LRect& b, LRect* out) {
  // Worked out in a local first, so out may be one of the inputs. It is written even when the
  // result is empty: 0 to 10 and 10 to 20 across give left 10, right 10, and false.
  LRect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
  *out = r;
  return !r.Empty();
}

// The effective clip is surface bounds, base clip and user clip intersected. On an 80 x 60
// surface, base {0,0,100,50} and user {10,10,200,20} give {10,10,80,20}. The dirty flag is left
// set on purpose: GdiContext still has to load the list into cairo and clears it then. The
// reference is to the DC's own list, which the next rebuild overwrites.
const std::vector<LRect>& GdiClip(LGdiDcRecord* dc) {
  if (!dc->crDirty) return dc->clip;
  dc->clip.clear();
  if (!dc->surface) return dc->clip;
  LRect whole{0, 0, cairo_image_surface_get_width(dc->surface), cairo_image_surface_get_height(dc->surface)};
  std::vector<LRect> base = dc->hasBaseClip ? dc->baseClip : std::vector<LRect>{whole};
  for (const LRect& b : base) {
    LRect r;
    if (!GdiIntersect(b, whole, &r)) continue;
    if (!dc->state.hasUserClip) {
      dc->clip.push_back(r);
      continue;
    }
    // A user clip with no rectangles adds nothing here, so the effective clip is empty and nothing
    // can be drawn.
    for (const LRect& u : dc->state.userClip) {
      LRect both;
      if (GdiIntersect(r, u, &both)) dc->clip.push_back(both);
    }
  }
  return dc->clip;
}

cairo_t* GdiContext(LGdiDcRecord* dc) {
  if (!dc->surface) return nullptr;
  if (!dc->cr) dc->cr = cairo_create(dc->surface);
  if (dc->crDirty) {
    const std::vector<LRect>& clip = GdiClip(dc);
    cairo_t* cr = dc->cr;
    // The order matters: the clip list is in device coordinates, so it is applied under the
    // identity matrix, and the move to the logical origin comes last so that callers draw in
    // logical coordinates. The new path drops anything a caller left unfinished.
    cairo_reset_clip(cr);
    cairo_identity_matrix(cr);
    cairo_new_path(cr);
    for (const LRect& r : clip) cairo_rectangle(cr, r.left, r.top, r.Width(), r.Height());
    // With no rectangles left, a path without area makes a clip that lets nothing through.
    if (clip.empty()) cairo_rectangle(cr, 0, 0, 0, 0);
    cairo_clip(cr);
    cairo_translate(cr, dc->ox + dc->state.viewport.x, dc->oy + dc->state.viewport.y);
    dc->crDirty = false;
  }
  return dc->cr;
}

uint8_t* GdiPixelsBegin(LGdiDcRecord* dc, int64_t* stride, int32_t* width, int32_t* height) {
  if (!dc->surface) return nullptr;
  // Cairo may hold drawing back; it must be in memory before the pixels are touched directly.
  // GdiPixelsEnd is the other half, telling cairo which part changed behind its back.
  cairo_surface_flush(dc->surface);
  *stride = cairo_image_surface_get_stride(dc->surface);
  *width = cairo_image_surface_get_width(dc->surface);
  *height = cairo_image_surface_get_height(dc->surface);
  return cairo_image_surface_get_data(dc->surface);
}

void GdiPixelsEnd(LGdiDcRecord* dc, const LRect& written) {
  if (dc->surface && !written.Empty())
    cairo_surface_mark_dirty_rectangle(dc->surface, written.left, written.top, written.Width(), written.Height());
}

// Reads the DC brush's colour at each call, so a new DC brush colour takes effect without
// selecting the brush again. Null and pattern brushes have no single colour and give false, with
// color untouched.
bool GdiSolidColor(LGdiDcRecord* dc, const LGdiBrushRecord* brush, uint32_t* color) {
  if (!brush || brush->null || brush->pattern) return false;
  *color = brush->dcBrush ? dc->state.dcBrushColor : brush->color;
  return true;
}

// Each stock object is made on first request and its handle kept for later ones. This lock is
// taken before the table's, so code that holds the table's lock must not call here.
PlatformGdiObject PlatformGetStockObject(int32_t which) {
  static std::mutex lock;
  static PlatformGdiObject made[101] = {};
  if (which < 0 || which > 100) return 0;
  std::lock_guard<std::mutex> hold(lock);
  if (!made[which]) made[which] = MakeStock(which);
  return made[which];
}

bool PlatformDeleteObject(PlatformGdiObject object) {
  // A DC needs PlatformDeleteDc, which first releases the objects it holds; removing just the
  // record would leave their counts raised for good.
  if (GdiLookup(object, kGdiObjectDc)) return false;
  return Remove(object);
}

int32_t PlatformGdiObjectType(PlatformGdiObject object) {
  LGdiRecord* r = GdiLookup(object, 0);
  return r ? r->type : 0;
}

int64_t PlatformGdiObjectCount() {
  Table& t = TheTable();
  std::lock_guard<std::mutex> hold(t.lock);
  return t.live;
}

PlatformGdiObject PlatformCreateSolidBrush(uint32_t color) {
  auto* b = new LGdiBrushRecord;
  b->color = color & 0xFFFFFF;
  return Insert(b, kGdiObjectBrush);
}

PlatformGdiObject PlatformCreatePatternBrush(PlatformGdiObject bitmap) {
  cairo_surface_t* copy = CopyOfBitmap(bitmap);
  if (!copy) return 0;
  auto* b = new LGdiBrushRecord;
  b->pattern = copy;
  return Insert(b, kGdiObjectBrush);
}

PlatformGdiObject PlatformCreatePen(uint32_t style, int32_t width, uint32_t color) {
  auto* p = new LGdiPenRecord;
  // Only the low four bits of the style are kept, so 0x10002 is stored as 2, PS_DOT. A negative
  // width becomes 0, which PlatformPolyDraw treats as thin.
  p->pen = {style & 0xF, std::max(width, 0), color & 0xFFFFFF};
  return Insert(p, kGdiObjectPen);
}

PlatformGdiObject PlatformCreateFontIndirect(const LLogFont& font) {
  auto* f = new LGdiFontRecord;
  f->logFont = font;
  // Ends the name even when the caller filled all 32 units.
  f->logFont.faceName[31] = 0;
  f->description = GdiFontDescription(f->logFont, &f->facts);
  return Insert(f, kGdiObjectFont);
}

PlatformGdiObject PlatformCreateDibSection(int32_t width, int32_t height, uint8_t** bits) {
  // The sign of height is dropped: -20 and 20 both give 20 rows, top-down.
  cairo_surface_t* s = NewSurface(width, std::abs(height));
  if (!s) return 0;
  auto* b = new LGdiBitmapRecord;
  b->surface = s;
  b->width = width;
  b->height = std::abs(height);
  b->dib = true;
  // The pointer leads straight into the surface, so it lasts as long as the surface does, and
  // writes through it go unseen by cairo until the surface is marked dirty.
  if (bits) *bits = cairo_image_surface_get_data(s);
  return Insert(b, kGdiObjectBitmap);
}

PlatformGdiObject PlatformCreateCompatibleBitmap(PlatformDc, int32_t width, int32_t height) {
  cairo_surface_t* s = NewSurface(width, height);
  if (!s) return 0;
  cairo_t* cr = cairo_create(s);
  // A new surface is transparent; painting makes it opaque black.
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_paint(cr);
  cairo_destroy(cr);
  auto* b = new LGdiBitmapRecord;
  b->surface = s;
  b->width = width;
  b->height = height;
  return Insert(b, kGdiObjectBitmap);
}

PlatformGdiObject PlatformCreateIconFromBitmap(PlatformGdiObject bitmap) {
  cairo_surface_t* copy = CopyOfBitmap(bitmap);
  if (!copy) return 0;
  auto* icon = new LGdiIconRecord;
  icon->surface = copy;
  return Insert(icon, kGdiObjectIcon);
}

bool PlatformGetLogFont(PlatformGdiObject font, LLogFont* out) {
  auto* f = GdiGet<LGdiFontRecord>(font, kGdiObjectFont);
  if (!f || !out) return false;
  *out = f->logFont;
  return true;
}

bool PlatformGetLogPen(PlatformGdiObject pen, LLogPen* out) {
  auto* p = GdiGet<LGdiPenRecord>(pen, kGdiObjectPen);
  if (!p || !out) return false;
  *out = p->pen;
  return true;
}

bool PlatformGetBitmapFacts(PlatformGdiObject bitmap, LBitmapFacts* out) {
  auto* b = GdiGet<LGdiBitmapRecord>(bitmap, kGdiObjectBitmap);
  if (!b || !out || !b->surface) return false;
  // The caller may read the bits, so cairo's pending drawing is finished first.
  cairo_surface_flush(b->surface);
  out->width = b->width;
  out->height = b->height;
  out->bitsPerPixel = 32;
  out->stride = cairo_image_surface_get_stride(b->surface);
  out->bits = b->dib ? cairo_image_surface_get_data(b->surface) : nullptr;
  return true;
}

bool PlatformGetBrushColor(PlatformGdiObject brush, uint32_t* color) {
  auto* b = GdiGet<LGdiBrushRecord>(brush, kGdiObjectBrush);
  // The DC brush is refused because its colour belongs to a DC and none is given here;
  // GdiSolidColor serves that case.
  if (!b || b->null || b->pattern || b->dcBrush || !color) return false;
  *color = b->color;
  return true;
}

// Takes the context's origin and clip as they are now; later changes to the context do not reach
// the DC. Targets other than image surfaces give 0, since the raster code needs their pixels.
PlatformDc PlatformCreateDcOverCairo(_cairo* context) {
  if (!context || cairo_status(context) != CAIRO_STATUS_SUCCESS) return 0;
  cairo_surface_t* target = cairo_get_target(context);
  if (cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE) return 0;
  LGdiDcRecord* dc = NewDc(target);
  double x = 0, y = 0;
  // The user-space point (0, 0) maps to the device position of the logical origin.
  cairo_user_to_device(context, &x, &y);
  dc->ox = static_cast<int32_t>(std::lround(x));
  dc->oy = static_cast<int32_t>(std::lround(y));
  cairo_rectangle_list_t* list = cairo_copy_clip_rectangle_list(context);
  if (list->status == CAIRO_STATUS_SUCCESS) {
    dc->hasBaseClip = true;
    for (int i = 0; i < list->num_rectangles; ++i) {
      const cairo_rectangle_t& r = list->rectangles[i];
      // Cairo lists the clip in user space, so the origin is added: with origin (30, 40),
      // {0,0,100,20} becomes {30,40,130,60}. The far edges are rounded themselves, not the sizes,
      // so that rectangles sharing an edge still meet.
      dc->baseClip.push_back({static_cast<int32_t>(std::lround(r.x)) + dc->ox, static_cast<int32_t>(std::lround(r.y)) + dc->oy,
                              static_cast<int32_t>(std::lround(r.x + r.width)) + dc->ox,
                              static_cast<int32_t>(std::lround(r.y + r.height)) + dc->oy});
    }
  } else {
    // Reached when cairo cannot express the clip as rectangles. The bounding box stands in for it,
    // rounded outward so that no partly covered pixel is cut off.
    double x1, y1, x2, y2;
    cairo_clip_extents(context, &x1, &y1, &x2, &y2);
    dc->hasBaseClip = true;
    dc->baseClip.push_back({static_cast<int32_t>(std::floor(x1)) + dc->ox, static_cast<int32_t>(std::floor(y1)) + dc->oy,
                            static_cast<int32_t>(std::ceil(x2)) + dc->ox, static_cast<int32_t>(std::ceil(y2)) + dc->oy});
  }
  cairo_rectangle_list_destroy(list);
  return Insert(dc, kGdiObjectDc);
}

PlatformDc PlatformCreateCompatibleDc(PlatformDc) {
  // New memory DCs share this one stock bitmap until a real one is selected. The memory flag set
  // below is what lets PlatformSelectObject accept bitmaps.
  PlatformGdiObject bitmap = DefaultBitmap();
  auto* b = GdiGet<LGdiBitmapRecord>(bitmap, kGdiObjectBitmap);
  if (!b) return 0;
  LGdiDcRecord* dc = NewDc(b->surface);
  dc->memory = true;
  dc->state.bitmap = bitmap;
  Select(b, 1);
  return Insert(dc, kGdiObjectDc);
}

PlatformDc PlatformCreateDisplayDc() { return PlatformCreateCompatibleDc(0); }

PlatformDc PlatformCreateDcOverPixels(uint8_t* pixels, int32_t width, int32_t height, int64_t stride) {
  // Rows must hold width 4-byte pixels, at least 40 bytes for 10 pixels, and cairo takes the
  // stride as an int. The pixels are used in place, not copied, so they must outlive the DC.
  if (!pixels || width <= 0 || height <= 0 || stride < int64_t{width} * 4 || stride > INT32_MAX) return 0;
  cairo_surface_t* s = cairo_image_surface_create_for_data(pixels, CAIRO_FORMAT_ARGB32, width, height,
                                                           static_cast<int>(stride));
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    return 0;
  }
  LGdiDcRecord* dc = NewDc(s);
  // NewDc took a reference of its own; this drops the one from creation.
  cairo_surface_destroy(s);
  return Insert(dc, kGdiObjectDc);
}

bool PlatformDeleteDc(PlatformDc handle) {
  LGdiDcRecord* dc = GdiDc(handle);
  if (!dc) return false;
  if (dc->surface) cairo_surface_flush(dc->surface);
  // Lets go of the objects in the current and all saved states, so that they can be deleted
  // afterwards. It has to come before Remove, which destroys the record and the states with it.
  Unselect(dc->state);
  for (const LGdiDcState& s : dc->saved) Unselect(s);
  return Remove(handle);
}

_cairo_surface* PlatformDcSurface(PlatformDc handle, int32_t* originX, int32_t* originY) {
  LGdiDcRecord* dc = GdiDc(handle);
  if (!dc) return nullptr;
  if (originX) *originX = dc->ox + dc->state.viewport.x;
  if (originY) *originY = dc->oy + dc->state.viewport.y;
  // Borrowed: the DC keeps the reference, so a caller that outlives the DC must take its own.
  return dc->surface;
}

bool PlatformGetDcClipRects(PlatformDc handle, LRect* rects, int32_t* count) {
  LGdiDcRecord* dc = GdiDc(handle);
  if (!dc || !count) return false;
  const std::vector<LRect>& clip = GdiClip(dc);
  int32_t dx = dc->ox + dc->state.viewport.x, dy = dc->oy + dc->state.viewport.y;
  int32_t n = 0;
  for (const LRect& r : clip) {
    // Counting goes on past the room given: with three rectangles and a count of 2, two are
    // written and count becomes 3. A null rects therefore just asks for the number.
    if (rects && n < *count) rects[n] = {r.left - dx, r.top - dy, r.right - dx, r.bottom - dy};
    ++n;
  }
  *count = n;
  return true;
}

PlatformGdiObject PlatformSelectObject(PlatformDc handle, PlatformGdiObject object) {
  LGdiDcRecord* dc = GdiDc(handle);
  LGdiRecord* r = GdiLookup(object, 0);
  if (!dc || !r) return 0;
  PlatformGdiObject* slot = nullptr;
  switch (r->type) {
    case kGdiObjectBrush: slot = &dc->state.brush; break;
    case kGdiObjectPen: slot = &dc->state.pen; break;
    case kGdiObjectFont: slot = &dc->state.font; break;
    case kGdiObjectBitmap: {
      auto* b = static_cast<LGdiBitmapRecord*>(r);
      // A bitmap goes into one memory DC at a time.
      if (!dc->memory || (b->selectedCount > 0 && dc->state.bitmap != object)) return 0;
      slot = &dc->state.bitmap;
      SetSurface(dc, b->surface);
      break;
    }
    default: return 0;
  }
  PlatformGdiObject old = *slot;
  // Selecting what is already selected must not raise its count a second time.
  if (old == object) return old;
  Select(r, 1);
  Select(GdiLookup(old, 0), -1);
  *slot = object;
  return old;
}

PlatformGdiObject PlatformGetCurrentObject(PlatformDc handle, int32_t kind) {
  LGdiDcRecord* dc = GdiDc(handle);
  if (!dc) return 0;
  switch (kind) {
    case kGdiObjectBrush: return dc->state.brush;
    case kGdiObjectPen: return dc->state.pen;
    case kGdiObjectFont: return dc->state.font;
    case kGdiObjectBitmap: return dc->state.bitmap;
    default: return 0;
  }
}

// Each setter returns the old value, or 0 for a bad handle, which can also be a real old value
// such as black. These fields are not built into the cairo context, so nothing is marked dirty.
#define GDI_SETTER(name, type, field)            \
  type name(PlatformDc handle, type value) {     \
    LGdiDcRecord* dc = GdiDc(handle);            \
    if (!dc) return 0;                           \
    type old = dc->state.field;                  \
    dc->state.field = value;                     \
    return old;                                  \
  }
GDI_SETTER(PlatformSetTextColor, uint32_t, textColor)
GDI_SETTER(PlatformSetBkColor, uint32_t, bkColor)
GDI_SETTER(PlatformSetBkMode, int32_t, bkMode)
GDI_SETTER(PlatformSetStretchBltMode, int32_t, stretchMode)
GDI_SETTER(PlatformSetTextAlign, uint32_t, textAlign)
GDI_SETTER(PlatformSetDcBrushColor, uint32_t, dcBrushColor)
#undef GDI_SETTER

uint32_t PlatformGetTextColor(PlatformDc handle) {
  LGdiDcRecord* dc = GdiDc(handle);
  return dc ? dc->state.textColor : 0;
}

bool PlatformSetBrushOrg(PlatformDc handle, int32_t x, int32_t y, LPoint* old) {
  LGdiDcRecord* dc = GdiDc(handle);
  if (!dc) return false;
  if (old) *old = dc->state.brushOrg;
  dc->state.brushOrg = {x, y};
  return true;
}

bool PlatformSetViewportOrg(PlatformDc handle, int32_t x, int32_t y, LPoint* old) {
  LGdiDcRecord* dc = GdiDc(handle);
  if (!dc) return false;
  if (old) *old = dc->state.viewport;
  // The viewport is part of the context's translation, so a real change forces a rebuild. An
  // existing user clip stays where it is on the surface, being held in device coordinates.
  if (dc->state.viewport.x != x || dc->state.viewport.y != y) dc->crDirty = true;
  dc->state.viewport = {x, y};
  return true;
}

bool PlatformGetViewportOrg(PlatformDc handle, LPoint* out) {
  LGdiDcRecord* dc = GdiDc(handle);
  if (!dc || !out) return false;
  *out = dc->state.viewport;
  return true;
}

bool PlatformSetWindowExt(PlatformDc handle, int32_t cx, int32_t cy, LSize* old) {
  LGdiDcRecord* dc = GdiDc(handle);
  if (!dc) return false;
  if (old) *old = dc->state.windowExt;
  dc->state.windowExt = {cx, cy};
  return true;
}

bool PlatformGetWindowExt(PlatformDc handle, LSize* out) {
  LGdiDcRecord* dc = GdiDc(handle);
  if (!dc || !out) return false;
  *out = dc->state.windowExt;
  return true;
}

bool PlatformSetViewportExt(PlatformDc handle, int32_t cx, int32_t cy, LSize* old) {
  LGdiDcRecord* dc = GdiDc(handle);
  if (!dc) return false;
  if (old) *old = dc->state.viewportExt;
  dc->state.viewportExt = {cx, cy};
  return true;
}

bool PlatformGetViewportExt(PlatformDc handle, LSize* out) {
  LGdiDcRecord* dc = GdiDc(handle);
  if (!dc || !out) return false;
  *out = dc->state.viewportExt;
  return true;
}

bool PlatformIntersectClipRect(PlatformDc handle, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  LGdiDcRecord* dc = GdiDc(handle);
  if (!dc) return false;
  // Converted with the viewport of this moment: with the DC origin at 0 and viewport x 5, left 10
  // and right 50 become 15 and 55.
  LRect r{GdiDeviceX(dc, left), GdiDeviceY(dc, top), GdiDeviceX(dc, right), GdiDeviceY(dc, bottom)};
  std::vector<LRect> narrowed;
  if (!dc->state.hasUserClip) {
    if (!r.Empty()) narrowed.push_back(r);
  } else {
    for (const LRect& u : dc->state.userClip) {
      LRect both;
      if (GdiIntersect(r, u, &both)) narrowed.push_back(both);
    }
  }
  dc->state.userClip = narrowed;
  // Set even when nothing is left: an empty list with the flag on means that no drawing gets
  // through, while the flag off means no user clip.
  dc->state.hasUserClip = true;
  dc->crDirty = true;
  return true;
}

bool PlatformSelectClipRect(PlatformDc handle, const LRect* rect) {
  LGdiDcRecord* dc = GdiDc(handle);
  if (!dc) return false;
  // Replaces the user clip instead of narrowing it. An empty rectangle leaves the flag on with no
  // rectangles, which blocks all drawing; a null one turns the flag off.
  dc->state.hasUserClip = rect != nullptr;
  dc->state.userClip.clear();
  if (rect && !rect->Empty()) {
    dc->state.userClip.push_back({GdiDeviceX(dc, rect->left), GdiDeviceY(dc, rect->top), GdiDeviceX(dc, rect->right),
                                  GdiDeviceY(dc, rect->bottom)});
  }
  dc->crDirty = true;
  return true;
}

bool PlatformGetClipBox(PlatformDc handle, LRect* out) {
  LGdiDcRecord* dc = GdiDc(handle);
  if (!dc || !out) return false;
  const std::vector<LRect>& clip = GdiClip(dc);
  if (clip.empty()) {
    *out = {};
    return false;
  }
  // The box may cover pixels that are clipped out: {0,0,10,10} and {20,20,30,30} give {0,0,30,30}.
  LRect box = clip[0];
  for (const LRect& r : clip) {
    box.left = std::min(box.left, r.left);
    box.top = std::min(box.top, r.top);
    box.right = std::max(box.right, r.right);
    box.bottom = std::max(box.bottom, r.bottom);
  }
  int32_t dx = dc->ox + dc->state.viewport.x, dy = dc->oy + dc->state.viewport.y;
  *out = {box.left - dx, box.top - dy, box.right - dx, box.bottom - dy};
  return true;
}

int32_t PlatformSaveDc(PlatformDc handle) {
  LGdiDcRecord* dc = GdiDc(handle);
  if (!dc) return 0;
  dc->saved.push_back(dc->state);
  // The state now exists twice, so its objects are counted twice; this keeps them from being
  // deleted while a saved state still names them.
  Reselect(dc->state);
  // Levels start at 1, the depth of the stack after the save.
  return static_cast<int32_t>(dc->saved.size());
}

bool PlatformRestoreDc(PlatformDc handle, int32_t level) {
  LGdiDcRecord* dc = GdiDc(handle);
  if (!dc || dc->saved.empty()) return false;
  // With three states saved, level 2 is index 1: the third is dropped, the second restored and the
  // first stays saved. Level 0 and levels above the depth fail without changing anything.
  size_t index = level < 0 ? dc->saved.size() - 1 : static_cast<size_t>(level - 1);
  if (level == 0 || index >= dc->saved.size()) return false;
  // The states above the one restored are dropped with it.
  while (dc->saved.size() > index + 1) {
    Unselect(dc->saved.back());
    dc->saved.pop_back();
  }
  // Only the current state's counts are released. Those of the saved state pass to the current one
  // as it moves over, so no Reselect is needed.
  Unselect(dc->state);
  dc->state = dc->saved.back();
  dc->saved.pop_back();
  // The surface is not part of the state and is found again through the bitmap. A DC without a
  // bitmap keeps the surface it has.
  if (auto* b = GdiGet<LGdiBitmapRecord>(dc->state.bitmap, kGdiObjectBitmap)) SetSurface(dc, b->surface);
  dc->crDirty = true;
  return true;
}

// Regions.

PlatformGdiObject PlatformCreateRectRgn(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  auto* r = new LGdiRegionRecord;
  // Corners may come in any order: (50, 0, 10, 20) gives {10,0,50,20}. Sorting also keeps the
  // sizes from going negative before the cast to unsigned.
  LRect box{std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom)};
  pixman_region32_init_rect(&r->region, box.left, box.top, static_cast<unsigned>(box.Width()),
                            static_cast<unsigned>(box.Height()));
  return Insert(r, kGdiObjectRegion);
}

namespace {

int32_t Complexity(const pixman_region32_t* region) {
  int n = pixman_region32_n_rects(region);
  return n == 0 ? NULLREGION : n == 1 ? SIMPLEREGION : COMPLEXREGION;
}

}  // namespace

int32_t PlatformCombineRgn(PlatformGdiObject target, PlatformGdiObject a, PlatformGdiObject b, int32_t mode) {
  auto* t = GdiGet<LGdiRegionRecord>(target, kGdiObjectRegion);
  auto* ra = GdiGet<LGdiRegionRecord>(a, kGdiObjectRegion);
  auto* rb = GdiGet<LGdiRegionRecord>(b, kGdiObjectRegion);
  if (!t || !ra || (mode != RGN_COPY && !rb)) return 0;
  // The result is built apart and copied to the target on success, so the target may also be a or
  // b, and a failed operation or unknown mode leaves it as it was.
  pixman_region32_t out;
  pixman_region32_init(&out);
  bool ok = true;
  switch (mode) {
    case RGN_AND: ok = pixman_region32_intersect(&out, &ra->region, &rb->region); break;
    case RGN_OR: ok = pixman_region32_union(&out, &ra->region, &rb->region); break;
    case RGN_DIFF: ok = pixman_region32_subtract(&out, &ra->region, &rb->region); break;
    case RGN_COPY: ok = pixman_region32_copy(&out, &ra->region); break;
    // Union minus intersection: 0 to 10 and 5 to 15 across, at equal height, leave 0 to 5 and 10
    // to 15, a COMPLEXREGION.
    case RGN_XOR: {
      pixman_region32_t both, either;
      pixman_region32_init(&both);
      pixman_region32_init(&either);
      ok = pixman_region32_intersect(&both, &ra->region, &rb->region) &&
           pixman_region32_union(&either, &ra->region, &rb->region) && pixman_region32_subtract(&out, &either, &both);
      pixman_region32_fini(&both);
      pixman_region32_fini(&either);
      break;
    }
    default: ok = false;
  }
  if (ok) pixman_region32_copy(&t->region, &out);
  pixman_region32_fini(&out);
  return ok ? Complexity(&t->region) : 0;
}

bool PlatformOffsetRgn(PlatformGdiObject region, int32_t dx, int32_t dy) {
  auto* r = GdiGet<LGdiRegionRecord>(region, kGdiObjectRegion);
  if (!r) return false;
  pixman_region32_translate(&r->region, dx, dy);
  return true;
}

bool PlatformPtInRegion(PlatformGdiObject region, int32_t x, int32_t y) {
  auto* r = GdiGet<LGdiRegionRecord>(region, kGdiObjectRegion);
  // Right and bottom edges are outside: a region from 0 to 10 contains 9 but not 10.
  return r && pixman_region32_contains_point(&r->region, x, y, nullptr);
}

int32_t PlatformGetRgnBox(PlatformGdiObject region, LRect* out) {
  auto* r = GdiGet<LGdiRegionRecord>(region, kGdiObjectRegion);
  if (!r || !out) return 0;
  const pixman_box32_t* box = pixman_region32_extents(&r->region);
  *out = {box->x1, box->y1, box->x2, box->y2};
  return Complexity(&r->region);
}

int32_t PlatformSelectClipRgn(PlatformDc handle, PlatformGdiObject region) {
  LGdiDcRecord* dc = GdiDc(handle);
  if (!dc) return 0;
  dc->crDirty = true;
  if (!region) {
    dc->state.hasUserClip = false;
    dc->state.userClip.clear();
    return SIMPLEREGION;
  }
  auto* r = GdiGet<LGdiRegionRecord>(region, kGdiObjectRegion);
  // A bad handle leaves the existing clip in place.
  if (!r) return 0;
  // A clip region is in device units from the DC's origin; the DC keeps a copy.
  dc->state.hasUserClip = true;
  dc->state.userClip.clear();
  int n = 0;
  // Pixman's rectangles do not overlap, as userClip requires. An empty region yields none, which
  // blocks all drawing.
  const pixman_box32_t* boxes = pixman_region32_rectangles(&r->region, &n);
  for (int i = 0; i < n; ++i)
    dc->state.userClip.push_back({boxes[i].x1 + dc->ox, boxes[i].y1 + dc->oy, boxes[i].x2 + dc->ox, boxes[i].y2 + dc->oy});
  return Complexity(&r->region);
}
