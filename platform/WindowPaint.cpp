/*
 * Tracks which parts of each window need painting and hands out cairo contexts clipped to what may
 * be drawn. Invalidating adds to a window's update region in client coordinates and wakes its
 * thread; TakePaintMessage turns that region into WM_PAINT, and PlatformBeginPaint cuts it to the
 * visible part, clears it and opens a context on the surface the window draws into. Functions
 * named Locked expect WindowLock to be held; the Platform ones take it and let it go before
 * sending a message. Giving a context back raises the root's drawn count, which tells the display
 * there is something new to show.
 */
#include "platform/WindowPaint.h"

#include <cairo.h>

#include <atomic>

#include "platform/Internal.h"
#include "platform/MessageQueueInternal.h"
#include "platform/Thread.h"
#include "platform/WindowInternal.h"

namespace {

// The record whose surface it is, on each window surface.
const cairo_user_data_key_t g_surfaceOwner{};
// Atomic because SetWindowSurfaceMaker stores it without taking WindowLock. Null means plain image
// surfaces.
std::atomic<LWindowSurfaceMaker> g_surfaceMaker{nullptr};

// The style alone is not enough: a WS_CHILD window without a parent counts as top-level here and
// gets its own surface.
bool IsChild(const LWindowRecord* r) { return (r->style & WS_CHILD) && r->parent; }
bool IsLayeredChild(const LWindowRecord* r) { return IsChild(r) && (r->exStyle & WS_EX_LAYERED); }

// The window whose surface this one draws into.
LWindowRecord* SurfaceOwnerLocked(LWindowRecord* r) {
  while (r && IsChild(r) && !IsLayeredChild(r)) r = FindWindowLocked(r->parent);
  // Null when a window on the way up has no record, so callers must test it. A plain button in a
  // plain panel takes two steps to reach the top-level window.
  return r;
}

// An empty rectangle adds nothing. The test comes before the casts, which would turn a negative
// width into a huge unsigned one.
void AddRect(pixman_region32_t* region, const LRect& rect) {
  if (!rect.Empty()) {
    pixman_region32_union_rect(region, region, rect.left, rect.top, static_cast<unsigned>(rect.Width()),
                               static_cast<unsigned>(rect.Height()));
  }
}

void IntersectRect(pixman_region32_t* region, const LRect& rect) {
  // Cutting to nothing must leave nothing, so the region is cleared here, where AddRect would
  // leave it as it was.
  if (rect.Empty()) {
    pixman_region32_clear(region);
    return;
  }
  pixman_region32_intersect_rect(region, region, rect.left, rect.top, static_cast<unsigned>(rect.Width()),
                                 static_cast<unsigned>(rect.Height()));
}

// The window's own shape on the screen: its rectangle, cut to its region.
void ShapeLocked(const LWindowRecord* r, pixman_region32_t* out) {
  LRect w = ScreenWindowRectLocked(r);
  pixman_region32_clear(out);
  AddRect(out, w);
  if (r->hasRegion) {
    // The window's region is relative to its top-left corner, so a copy is moved to the screen and
    // the record's own stays put. For a window at x 100, a region from 0 to 50 becomes 100 to 150.
    pixman_region32_t shaped;
    pixman_region32_init(&shaped);
    pixman_region32_copy(&shaped, &r->region);
    pixman_region32_translate(&shaped, w.left, w.top);
    pixman_region32_intersect(out, out, &shaped);
    pixman_region32_fini(&shaped);
  }
}

// Takes away the shape and not the whole rectangle, so what lies behind the cut-off corners of a
// shaped window still counts as visible.
void SubtractShapeLocked(const LWindowRecord* r, pixman_region32_t* out) {
  pixman_region32_t shape;
  pixman_region32_init(&shape);
  ShapeLocked(r, &shape);
  pixman_region32_subtract(out, out, &shape);
  pixman_region32_fini(&shape);
}

// The visible part of the whole window on the screen.
void VisibleWindowLocked(const LWindowRecord* r, pixman_region32_t* out) {
  // The recursion ends here. Other top-level windows are not subtracted, since each draws into a
  // surface of its own.
  if (!IsChild(r)) {
    ShapeLocked(r, out);
    return;
  }
  const LWindowRecord* p = FindWindowLocked(r->parent);
  if (!p) {
    pixman_region32_clear(out);
    return;
  }
  // Starting from the parent's visible part brings in the clips of all ancestors and of the
  // siblings above them. With a parent client area from 0 to 100, a child from 80 to 140 keeps 80
  // to 100.
  VisibleWindowLocked(p, out);
  IntersectRect(out, ScreenClientRectLocked(p));
  pixman_region32_t shape;
  pixman_region32_init(&shape);
  ShapeLocked(r, &shape);
  pixman_region32_intersect(out, out, &shape);
  pixman_region32_fini(&shape);
  if (r->style & WS_CLIPSIBLINGS) {
    // The children list runs from the top down, so the walk ends at the window itself and leaves
    // the siblings below it alone.
    for (PlatformWindow s : p->children) {
      if (s == r->handle) break;  // only siblings above
      const LWindowRecord* sibling = FindWindowLocked(s);
      // A layered sibling is composed over this one, not cut out of it.
      if (sibling && (sibling->style & WS_VISIBLE) && !IsLayeredChild(sibling)) SubtractShapeLocked(sibling, out);
    }
  }
}

// The visible part of the client area on the screen: what painting may touch.
void VisibleClientLocked(const LWindowRecord* r, pixman_region32_t* out) {
  // VisibleWindowLocked does not look at visibility, so a hidden window is turned away here,
  // before any region is worked out.
  if (!IsVisibleLocked(r)) {
    pixman_region32_clear(out);
    return;
  }
  VisibleWindowLocked(r, out);
  IntersectRect(out, ScreenClientRectLocked(r));
  if (r->style & WS_CLIPCHILDREN) {
    for (PlatformWindow c : r->children) {
      const LWindowRecord* child = FindWindowLocked(c);
      // Layered children are composed over their parent's pixels.
      if (child && (child->style & WS_VISIBLE) && !IsLayeredChild(child)) SubtractShapeLocked(child, out);
    }
  }
}

// Posts no message: the signal makes the owner's wait return, and its queue then finds the update
// region or the dirty frame through TakePaintMessage. The queue is retained while its descriptor
// is used and must be released again.
void WakeOwner(LWindowRecord* r) {
  if (!r->target) return;
  if (LMessageQueue* q = RetainQueueOfTarget(r->target)) {
    SignalEventFd(q->fd);
    q->Release();
  }
}

// How far an invalidation goes down the tree: kByStyle enters the children of windows without
// WS_CLIPCHILDREN, kAll enters them whatever the style, kNone stays with the window.
enum class LChildren { kByStyle, kAll, kNone };

// region is in the window's client coordinates.
void InvalidateRegionLocked(LWindowRecord* r, pixman_region32_t* region, bool erase, LChildren children) {
  LRect c = ScreenClientRectLocked(r);
  pixman_region32_t part;
  pixman_region32_init(&part);
  // Works on a copy, as the caller's region must stay whole, and cuts it to the client area so
  // that nothing outside it is added.
  pixman_region32_copy(&part, region);
  IntersectRect(&part, {0, 0, c.Width(), c.Height()});
  if (pixman_region32_not_empty(&part)) {
    pixman_region32_union(&r->update, &r->update, &part);
    // A wish to erase sticks: a later call with erase false does not take it back before the
    // region is painted or validated.
    r->erase |= erase;
    WakeOwner(r);
  }
  // Without WS_CLIPCHILDREN the parent paints over its children, so they have to be painted again
  // after it.
  bool into = children == LChildren::kAll || (children == LChildren::kByStyle && !(r->style & WS_CLIPCHILDREN));
  if (into) {
    for (PlatformWindow w : r->children) {
      LWindowRecord* child = FindWindowLocked(w);
      // A hidden child is passed over together with everything below it.
      if (!child || !(child->style & WS_VISIBLE)) continue;
      LRect cc = ScreenClientRectLocked(child);
      pixman_region32_t sub;
      pixman_region32_init(&sub);
      pixman_region32_copy(&sub, &part);
      // From this window's client coordinates to the child's. With client areas at x 100 and 130
      // the shift is -30, so x 40 here is 10 in the child; the recursive call cuts off what falls
      // outside the child.
      pixman_region32_translate(&sub, c.left - cc.left, c.top - cc.top);
      InvalidateRegionLocked(child, &sub, erase, children);
      pixman_region32_fini(&sub);
    }
  }
  pixman_region32_fini(&part);
}

void ValidateRegionLocked(LWindowRecord* r, const LRect* rect) {
  // No rectangle validates everything and drops the wish to erase. With one, that wish lasts until
  // the region has become empty.
  if (!rect) {
    pixman_region32_clear(&r->update);
    r->erase = false;
    return;
  }
  pixman_region32_t cut;
  pixman_region32_init(&cut);
  AddRect(&cut, *rect);
  pixman_region32_subtract(&r->update, &r->update, &cut);
  pixman_region32_fini(&cut);
  if (!pixman_region32_not_empty(&r->update)) r->erase = false;
}

// A context over the owner's surface in the window's client coordinates,
// clipped to the screen region given.
cairo_t* ContextLocked(LWindowRecord* r, pixman_region32_t* screenClip) {
  LWindowRecord* owner = SurfaceOwnerLocked(r);
  if (!owner) return nullptr;
  // May create the surface or fit it to a new size. It reports no failure, so the pointer is
  // tested afterwards.
  EnsureSurfaceLocked(owner);
  if (!owner->surface) return nullptr;
  LRect origin = ScreenWindowRectLocked(owner);
  LRect client = ScreenClientRectLocked(r);
  cairo_t* cr = cairo_create(owner->surface);
  // cairo_create does not return null on failure but a context in an error state, which still has
  // to be destroyed.
  if (cairo_status(cr) != CAIRO_STATUS_SUCCESS) {
    cairo_destroy(cr);
    return nullptr;
  }
  int count = 0;
  pixman_box32_t* boxes = pixman_region32_rectangles(screenClip, &count);
  // All boxes go into one path that is clipped once; clipping box by box would intersect them.
  // With no boxes the path is empty and everything is clipped away, so the caller gets a context
  // that draws nothing, not null.
  for (int i = 0; i < count; ++i) {
    cairo_rectangle(cr, boxes[i].x1 - origin.left, boxes[i].y1 - origin.top, boxes[i].x2 - boxes[i].x1,
                    boxes[i].y2 - boxes[i].y1);
  }
  cairo_clip(cr);
  // Moved after the clip, whose boxes are in surface coordinates. For a client area at 110, 130 in
  // an owner at 100, 100 the origin becomes 10, 30.
  cairo_translate(cr, client.left - origin.left, client.top - origin.top);
  return cr;
}

// Painting belongs to the window's own thread. A missing window counts as not owned, so callers
// need no null test of their own.
bool Owned(LWindowRecord* r) { return r && r->threadId == PlatformCurrentThreadId(); }

void CollectPaintOrderLocked(LWindowRecord* r, std::vector<PlatformWindow>* out) {
  // A parent goes in before its children, because its painting may cover them. Visibility is not
  // looked at here; whoever uses the list has to check it.
  if (pixman_region32_not_empty(&r->update)) out->push_back(r->handle);
  // Bottom child first, so those above paint later.
  for (auto it = r->children.rbegin(); it != r->children.rend(); ++it) {
    if (LWindowRecord* c = FindWindowLocked(*it)) CollectPaintOrderLocked(c, out);
  }
}

}  // namespace

void InvalidateFrameLocked(LWindowRecord* r) {
  // The dirty flag serves top-level windows alone.
  if (!r || IsChild(r) || r->messageOnly) return;
  LRect in = FrameInsets(r->style, r->exStyle);
  // No border at the left or top and no menu: there is no frame to paint.
  if (in.left == 0 && in.top == 0 && !r->menu) return;
  r->frameDirty = true;
  WakeOwner(r);
}

void InvalidateLocked(LWindowRecord* r, const LRect* rect, bool erase, bool children) {
  // The whole window invalid (shown, sized): its frame too.
  if (!rect) InvalidateFrameLocked(r);
  pixman_region32_t region;
  pixman_region32_init(&region);
  if (rect) {
    AddRect(&region, *rect);
  } else {
    LRect c = ScreenClientRectLocked(r);
    AddRect(&region, {0, 0, c.Width(), c.Height()});
  }
  // The region may reach beyond the client area; the cut happens in the call.
  InvalidateRegionLocked(r, &region, erase, children ? LChildren::kByStyle : LChildren::kNone);
  pixman_region32_fini(&region);
}

// Null goes back to plain surfaces. Surfaces that exist already stay in use until their window
// changes size.
void SetWindowSurfaceMaker(LWindowSurfaceMaker maker) { g_surfaceMaker.store(maker); }

void EnsureSurfaceLocked(LWindowRecord* r) {
  if (!r || r->messageOnly || (IsChild(r) && !IsLayeredChild(r))) return;
  // At least one pixel each way, so a window of zero size still has a surface to draw into.
  int32_t w = std::max(r->rect.Width(), 1);
  int32_t h = std::max(r->rect.Height(), 1);
  if (r->surface && cairo_image_surface_get_width(r->surface) == w &&
      cairo_image_surface_get_height(r->surface) == h) {
    return;
  }
  cairo_surface_t* fresh = nullptr;
  // Layered children get a plain surface. The maker may decline by returning null, as
  // MakeSharedSurface does off the display thread, and the plain surface is then the fallback.
  if (!IsChild(r)) {
    if (LWindowSurfaceMaker maker = g_surfaceMaker.load()) fresh = maker(w, h);
  }
  if (!fresh) fresh = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  // On failure the old surface, if there is one, stays in place with its old size.
  if (cairo_surface_status(fresh) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(fresh);
    return;
  }
  if (r->surface) {
    // What was painted stays where it was; the rest is repainted.
    cairo_t* cr = cairo_create(fresh);
    cairo_set_source_surface(cr, r->surface, 0, 0);
    // SOURCE copies alpha as it is and does not blend. If the window grew from 100 to 150 wide,
    // the 50 new columns are transparent until painted.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_destroy(r->surface);
  }
  // The way back from a surface to its record, used by NoteWindowSurfaceDrawn. No destroy function
  // is given, so the surface does not own the record.
  cairo_surface_set_user_data(fresh, &g_surfaceOwner, r, nullptr);
  r->surface = fresh;
  LWindowRecord* root = RootLocked(r);
  // A fresh surface counts as drawn, so the display presents it even if nobody paints.
  if (root) ++root->drawn;
}

// Takes WindowLock, so the caller must not hold it. A surface without an owner record is ignored;
// a layered child's drawing counts for its root, the window that is presented.
void NoteWindowSurfaceDrawn(cairo_surface_t* surface) {
  if (!surface) return;
  std::lock_guard<std::mutex> hold(WindowLock());
  auto* r = static_cast<LWindowRecord*>(cairo_surface_get_user_data(surface, &g_surfaceOwner));
  if (LWindowRecord* root = r ? RootLocked(r) : nullptr) ++root->drawn;
}

void ReleasePaintStateLocked(LWindowRecord* r) {
  // Drops the record's reference. A context still open on the surface holds its own and keeps it
  // alive.
  if (r->surface) cairo_surface_destroy(r->surface);
  r->surface = nullptr;
}

bool TakePaintMessage(LPlatformMessage* message, PlatformTarget target, uint32_t minMessage,
                      uint32_t maxMessage) {
  // Both limits at zero mean no filter. Each message is tested against the range by itself, so a
  // filter for WM_PAINT alone leaves a dirty frame waiting.
  const bool ranged = minMessage || maxMessage;
  const bool wantsFrame = !ranged || (WM_NCPAINT >= minMessage && WM_NCPAINT <= maxMessage);
  if (ranged && (WM_PAINT < minMessage || WM_PAINT > maxMessage) && !wantsFrame) return false;
  const bool wantsPaint = !ranged || (WM_PAINT >= minMessage && WM_PAINT <= maxMessage);
  uint32_t thread = PlatformCurrentThreadId();
  std::lock_guard<std::mutex> hold(WindowLock());
  for (PlatformWindow top : TopLevelWindowsLocked()) {
    LWindowRecord* r = FindWindowLocked(top);
    if (!r || r->threadId != thread) continue;
    // The frame first, so the client paints inside a finished frame.
    if (wantsFrame && r->frameDirty && IsVisibleLocked(r) && (!target || r->target == target)) {
      // A null message is a mere look: the flag stays set, so the frame message can still be taken
      // later.
      if (message) {
        r->frameDirty = false;
        *message = {r->target, WM_NCPAINT, 0, 0};
      }
      return true;
    }
    if (!wantsPaint) continue;
    std::vector<PlatformWindow> order;
    CollectPaintOrderLocked(r, &order);
    for (PlatformWindow w : order) {
      LWindowRecord* candidate = FindWindowLocked(w);
      // A child may belong to another thread, and a hidden window keeps its region until it is
      // shown.
      if (candidate->threadId != thread || !IsVisibleLocked(candidate)) continue;
      if (target && candidate->target != target) continue;
      // The update region is left alone, so WM_PAINT comes again and again until
      // PlatformBeginPaint or a validation empties it.
      if (message) *message = {candidate->target, WM_PAINT, 0, 0};
      return true;
    }
  }
  return false;
}

bool PlatformInvalidateRect(PlatformWindow window, const LRect* rect, bool erase) {
  std::lock_guard<std::mutex> hold(WindowLock());
  LWindowRecord* r = FindWindowLocked(window);
  if (!r) return false;
  InvalidateLocked(r, rect, erase, true);
  return true;
}

bool PlatformValidateRect(PlatformWindow window, const LRect* rect) {
  std::lock_guard<std::mutex> hold(WindowLock());
  LWindowRecord* r = FindWindowLocked(window);
  if (!r) return false;
  ValidateRegionLocked(r, rect);
  return true;
}

bool PlatformRedrawWindow(PlatformWindow window, const LRect* rect, uint32_t flags) {
  {
    std::lock_guard<std::mutex> hold(WindowLock());
    LWindowRecord* r = FindWindowLocked(window);
    if (!r) return false;
    LChildren children = (flags & RDW_ALLCHILDREN)  ? LChildren::kAll
                         : (flags & RDW_NOCHILDREN) ? LChildren::kNone
                                                    : LChildren::kByStyle;
    // Invalidating wins when both flags are given, and RDW_FRAME is looked at in this branch
    // alone.
    if (flags & RDW_INVALIDATE) {
      pixman_region32_t region;
      pixman_region32_init(&region);
      LRect c = ScreenClientRectLocked(r);
      AddRect(&region, rect ? *rect : LRect{0, 0, c.Width(), c.Height()});
      InvalidateRegionLocked(r, &region, (flags & RDW_ERASE) != 0, children);
      pixman_region32_fini(&region);
      if (flags & RDW_FRAME) InvalidateFrameLocked(r);
    } else if (flags & RDW_VALIDATE) {
      ValidateRegionLocked(r, rect);
    }
  }
  if (flags & RDW_UPDATENOW) {
    std::vector<PlatformWindow> order;
    {
      // The lock was let go in between, so the window is looked up afresh. Painting at once is for
      // the owning thread; for another one the result is false although the invalidation above
      // stands.
      std::lock_guard<std::mutex> hold(WindowLock());
      LWindowRecord* r = FindWindowLocked(window);
      if (!Owned(r)) return false;
      CollectPaintOrderLocked(r, &order);
    }
    // Handles are kept, not records: each handler runs without the lock and may destroy windows
    // further down the list, which PlatformUpdateWindow then simply does not find.
    for (PlatformWindow w : order) PlatformUpdateWindow(w);
  }
  return true;
}

bool PlatformUpdateWindow(PlatformWindow window) {
  {
    std::lock_guard<std::mutex> hold(WindowLock());
    LWindowRecord* r = FindWindowLocked(window);
    if (!Owned(r)) return false;
    // Nothing to paint counts as success.
    if (!pixman_region32_not_empty(&r->update) || !IsVisibleLocked(r)) return true;
  }
  // Sent after the lock is gone, since the handler's PlatformBeginPaint takes it again.
  PlatformSendMessage(window, WM_PAINT, 0, 0);
  return true;
}

bool PlatformGetUpdateRect(PlatformWindow window, LRect* rect) {
  std::lock_guard<std::mutex> hold(WindowLock());
  LWindowRecord* r = FindWindowLocked(window);
  // The region is reported, not validated, and rect may be null when the answer alone is wanted.
  if (!r || !pixman_region32_not_empty(&r->update)) return false;
  if (rect) {
    const pixman_box32_t* e = pixman_region32_extents(&r->update);
    *rect = {e->x1, e->y1, e->x2, e->y2};
  }
  return true;
}

bool PlatformBeginPaint(PlatformWindow window, LPaintStruct* paint) {
  if (!paint) return false;
  *paint = {};
  {
    std::lock_guard<std::mutex> hold(WindowLock());
    LWindowRecord* r = FindWindowLocked(window);
    if (!Owned(r)) return false;
    LRect client = ScreenClientRectLocked(r);
    pixman_region32_t clip;
    pixman_region32_init(&clip);
    VisibleClientLocked(r, &clip);
    pixman_region32_t update;
    pixman_region32_init(&update);
    pixman_region32_copy(&update, &r->update);
    // The update region goes to screen coordinates to meet the visible part. With the client area
    // at x 100, an update from 10 to 30 becomes 110 to 130; if the window is visible from 120 on,
    // paint->paint runs from 20 to 30.
    pixman_region32_translate(&update, client.left, client.top);
    pixman_region32_intersect(&clip, &clip, &update);
    pixman_region32_fini(&update);
    paint->erase = r->erase;
    // Cleared before any painting, so what is invalidated while the handler runs is kept for
    // another WM_PAINT. It is cleared even when nothing is visible; the bounds then stay at their
    // default.
    pixman_region32_clear(&r->update);
    r->erase = false;
    if (pixman_region32_not_empty(&clip)) {
      const pixman_box32_t* e = pixman_region32_extents(&clip);
      paint->paint = {e->x1 - client.left, e->y1 - client.top, e->x2 - client.left, e->y2 - client.top};
    }
    paint->cairo = ContextLocked(r, &clip);
    pixman_region32_fini(&clip);
  }
  // The erase message is sent without the lock. A handler that returns zero has not erased, and
  // paint->erase stays true to tell the caller so.
  if (paint->erase && paint->cairo) {
    if (PlatformSendMessage(window, WM_ERASEBKGND, reinterpret_cast<uint64_t>(paint->cairo), 0)) {
      paint->erase = false;
    }
  }
  return paint->cairo != nullptr;
}

void PlatformEndPaint(PlatformWindow, LPaintStruct* paint) {
  // A begin that gave no context leaves nothing to end, and the pointer is cleared below, so a
  // second call returns here.
  if (!paint || !paint->cairo) return;
  cairo_surface_t* target = cairo_get_target(paint->cairo);
  cairo_destroy(paint->cairo);
  cairo_surface_flush(target);
  NoteWindowSurfaceDrawn(target);
  paint->cairo = nullptr;
}

cairo_t* PlatformGetWindowFrameContext(PlatformWindow window) {
  std::lock_guard<std::mutex> hold(WindowLock());
  LWindowRecord* r = FindWindowLocked(window);
  if (!Owned(r) || r->messageOnly) return nullptr;
  if (IsChild(r)) {
    // A child's frame on its root's surface: the visible part of the
    // window less its client area, in window coordinates.
    if (!IsVisibleLocked(r)) return nullptr;
    pixman_region32_t frame;
    pixman_region32_init(&frame);
    VisibleWindowLocked(r, &frame);
    const LRect c = ScreenClientRectLocked(r);
    pixman_region32_t client;
    pixman_region32_init_rect(&client, c.left, c.top, static_cast<uint32_t>(c.Width()),
                              static_cast<uint32_t>(c.Height()));
    pixman_region32_subtract(&frame, &frame, &client);
    pixman_region32_fini(&client);
    cairo_t* cr = ContextLocked(r, &frame);
    pixman_region32_fini(&frame);
    // ContextLocked put the origin at the client corner; this moves it back to the window's
    // corner. With a border of 3 the shift is -3, -3.
    if (cr) cairo_translate(cr, ScreenWindowRectLocked(r).left - c.left, ScreenWindowRectLocked(r).top - c.top);
    return cr;
  }
  EnsureSurfaceLocked(r);
  if (!r->surface) return nullptr;
  cairo_t* cr = cairo_create(r->surface);
  // Clipped to the frame: the window's rectangle less its client area.
  LRect w = r->rect;
  LRect c = ScreenClientRectLocked(r);
  // With the even-odd rule the client area lies inside two rectangles and drops out, while the
  // frame lies inside one and stays. Winding is restored afterwards for the caller's own paths;
  // the clip is already fixed.
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
  cairo_rectangle(cr, 0, 0, w.Width(), w.Height());
  cairo_rectangle(cr, c.left - w.left, c.top - w.top, c.Width(), c.Height());
  cairo_clip(cr);
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
  return cr;
}

cairo_t* PlatformGetWindowContext(PlatformWindow window) {
  std::lock_guard<std::mutex> hold(WindowLock());
  LWindowRecord* r = FindWindowLocked(window);
  if (!Owned(r)) return nullptr;
  pixman_region32_t clip;
  pixman_region32_init(&clip);
  // For a hidden window the clip is empty, so the context draws nothing.
  VisibleClientLocked(r, &clip);
  cairo_t* cr = ContextLocked(r, &clip);
  pixman_region32_fini(&clip);
  return cr;
}

void PlatformReleaseWindowContext(cairo_t* context) {
  if (!context) return;
  // The window may have been resized meanwhile and have a new surface, leaving the context with
  // the last reference to this one. The extra reference keeps it alive for the flush and the note.
  cairo_surface_t* target = cairo_surface_reference(cairo_get_target(context));
  cairo_destroy(context);
  cairo_surface_flush(target);
  NoteWindowSurfaceDrawn(target);
  cairo_surface_destroy(target);
}

bool PlatformScrollWindow(PlatformWindow window, int32_t dx, int32_t dy, const LRect* rect, bool moveChildren) {
  std::vector<PlatformWindow> children;
  {
    std::lock_guard<std::mutex> hold(WindowLock());
    LWindowRecord* r = FindWindowLocked(window);
    if (!Owned(r)) return false;
    LRect client = ScreenClientRectLocked(r);
    LRect area = rect ? *rect : LRect{0, 0, client.Width(), client.Height()};
    // The pixels that stay visible move; the rest comes in invalid.
    pixman_region32_t visible;
    pixman_region32_init(&visible);
    VisibleClientLocked(r, &visible);
    pixman_region32_translate(&visible, -client.left, -client.top);
    IntersectRect(&visible, area);
    pixman_region32_t moved;
    pixman_region32_init(&moved);
    pixman_region32_copy(&moved, &visible);
    // What can be moved is what is visible both before and after. With a client area 100 high and
    // dy -20, the shifted part is -20 to 80, moved is 0 to 80, and 80 to 100 is left as exposed.
    pixman_region32_translate(&moved, dx, dy);
    pixman_region32_intersect(&moved, &moved, &visible);
    LWindowRecord* owner = SurfaceOwnerLocked(r);
    EnsureSurfaceLocked(owner);
    if (owner && owner->surface && pixman_region32_not_empty(&moved)) {
      LRect origin = ScreenWindowRectLocked(owner);
      int32_t ox = client.left - origin.left, oy = client.top - origin.top;
      // Source and target overlap, so the pixels are read from a copy of the surface.
      cairo_surface_t* copy = cairo_surface_create_similar_image(owner->surface, CAIRO_FORMAT_ARGB32,
                                                                cairo_image_surface_get_width(owner->surface),
                                                                cairo_image_surface_get_height(owner->surface));
      cairo_t* cc = cairo_create(copy);
      cairo_set_source_surface(cc, owner->surface, 0, 0);
      cairo_set_operator(cc, CAIRO_OPERATOR_SOURCE);
      cairo_paint(cc);
      cairo_destroy(cc);
      cairo_t* cr = cairo_create(owner->surface);
      int count = 0;
      pixman_box32_t* boxes = pixman_region32_rectangles(&moved, &count);
      for (int i = 0; i < count; ++i) {
        cairo_rectangle(cr, boxes[i].x1 + ox, boxes[i].y1 + oy, boxes[i].x2 - boxes[i].x1, boxes[i].y2 - boxes[i].y1);
      }
      cairo_clip(cr);
      cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
      // Placing the copy at dx, dy makes each pixel come from the spot that far back.
      cairo_set_source_surface(cr, copy, dx, dy);
      cairo_paint(cr);
      cairo_destroy(cr);
      cairo_surface_destroy(copy);
      cairo_surface_flush(owner->surface);
      if (LWindowRecord* root = RootLocked(owner)) ++root->drawn;
    }
    pixman_region32_t exposed;
    pixman_region32_init(&exposed);
    AddRect(&exposed, area);
    pixman_region32_subtract(&exposed, &exposed, &moved);
    // An invalid part moves along with the pixels.
    pixman_region32_translate(&r->update, dx, dy);
    // Added after the old update region was shifted, or the exposed strip would be shifted too.
    InvalidateRegionLocked(r, &exposed, true, LChildren::kNone);
    pixman_region32_fini(&exposed);
    pixman_region32_fini(&moved);
    pixman_region32_fini(&visible);
    if (moveChildren) children = r->children;
  }
  // Runs without the lock, which these calls need for themselves. A child destroyed meanwhile has
  // no rectangle and is skipped; the others go from screen to client coordinates and on by dx, dy.
  for (PlatformWindow c : children) {
    LRect wr;
    if (!PlatformGetWindowRect(c, &wr)) continue;
    LPoint at{wr.left, wr.top};
    PlatformScreenToClient(window, &at);
    PlatformSetWindowPos(c, 0, at.x + dx, at.y + dy, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  return true;
}
