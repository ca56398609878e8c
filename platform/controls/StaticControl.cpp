// "Static": text, icons and bitmaps, etched frames and lines, owner-drawn
// statics. Without SS_NOTIFY a static is transparent to the mouse.
#include <cstdlib>

#include "platform/SystemMetrics.h"
#include "platform/gdi/PngBitmap.h"
#include "platform/controls/ControlCommon.h"

namespace controls {
namespace {

// Runs the static control as a window procedure over a small state record, attached in WM_NCCREATE
// and detached in WM_NCDESTROY. Messages store the font or image in that record and invalidate the
// window, and painting reads them back later. The style bits are read afresh at each paint, and
// the type among them picks one way of drawing: by the parent, as edges, as a black box, as an
// image or as text.
struct LStaticState {
  PlatformGdiObject font = 0;
  // The image to show, which may belong to the caller; only ownedImage is deleted by the control.
  PlatformGdiObject image = 0;
  uint32_t imageKind = IMAGE_BITMAP;
  PlatformGdiObject ownedImage = 0;  // loaded from "#id" by the static itself
};

uint32_t TypeOf(PlatformWindow w) { return StyleOf(w) & SS_TYPEMASK; }

bool IsImage(uint32_t type) { return type == SS_ICON || type == SS_BITMAP; }

// "#123" names resource 123.
void LoadNamedImage(PlatformWindow w, LStaticState* s, const char16_t* title) {
  if (!title || title[0] != u'#') return;
  int32_t id = 0;
  // Reading stops at the first non-digit or once the number reaches 1000000, so it can't overflow:
  // "#12ab" gives 12 and a bare "#" gives 0.
  for (const char16_t* c = title + 1; *c >= u'0' && *c <= u'9' && id < 1000000; ++c) id = id * 10 + (*c - u'0');
  PlatformGdiObject bitmap = PlatformLoadBitmapResource(id);
  if (!bitmap) return;
  if (TypeOf(w) == SS_ICON) {
    PlatformGdiObject icon = PlatformCreateIconFromBitmap(bitmap);
    PlatformDeleteObject(bitmap);
    bitmap = icon;
    s->imageKind = IMAGE_ICON;
  }
  // Kept apart from image so that it can still be deleted after STM_SETIMAGE has put another one
  // on show.
  s->ownedImage = bitmap;
  s->image = bitmap;
}

void PaintImage(PlatformDc dc, const LStaticState& s, const LRect& client, uint32_t style) {
  LBitmapFacts facts;
  // This size is used for centring when the image's facts can't be read.
  int32_t width = 32, height = 32;
  if (PlatformGetBitmapFacts(s.image, &facts)) {
    width = facts.width;
    height = facts.height;
  }
  int32_t x = client.left, y = client.top;
  if (style & SS_CENTERIMAGE) {
    // An image larger than the client overhangs both sides: width 32 in a client of 20 starts at
    // -6.
    x += (client.Width() - width) / 2;
    y += (client.Height() - height) / 2;
  }
  PlatformDrawState(dc, s.image, x, y, 0, 0, s.imageKind == IMAGE_ICON ? DST_ICON : DST_BITMAP);
}

void Paint(PlatformWindow w) {
  LControlPaint paint(w);
  LStaticState* s = StateOf<LStaticState>(w);
  PlatformDc dc = paint.dc();
  if (!dc || !s) return;
  const LRect client = paint.client();
  uint32_t style = StyleOf(w);
  uint32_t type = style & SS_TYPEMASK;
  if (type == SS_OWNERDRAW) {
    LDrawItemStruct d;
    d.ctlType = ODT_STATIC;
    d.ctlId = static_cast<uint32_t>(PlatformGetWindowLong(w, GWLP_ID));
    d.itemState = PlatformIsWindowEnabled(w) ? 0 : ODS_DISABLED;
    d.menu = w;
    d.dc = dc;
    d.rcItem = client;
    if (PlatformWindow parent = ParentOf(w))
      PlatformSendMessage(parent, WM_DRAWITEM, d.ctlId, reinterpret_cast<int64_t>(&d));
    return;
  }
  // Edges are drawn without filling the client or asking for a colour brush.
  if (type == SS_ETCHEDFRAME || type == SS_ETCHEDHORZ || type == SS_ETCHEDVERT) {
    LRect r = client;
    uint32_t sides = type == SS_ETCHEDFRAME ? BF_RECT : type == SS_ETCHEDHORZ ? BF_TOP : BF_LEFT;
    PlatformDrawEdge(dc, &r, EDGE_ETCHED, sides);
    return;
  }
  PlatformGdiObject back = ControlBrush(w, dc, WM_CTLCOLORSTATIC, COLOR_BTNFACE);
  if (type == SS_BLACKRECT) {
    PlatformFillRect(dc, client, SharedBrush(0));
    return;
  }
  PlatformFillRect(dc, client, back);
  if (IsImage(type)) {
    if (s->image) PaintImage(dc, *s, client, style);
    return;
  }
  std::u16string text = WindowTextOf(w);
  PlatformGdiObject oldFont = PlatformSelectObject(dc, FontOr(s->font));
  PlatformSetBkMode(dc, TRANSPARENT);
  // Comes after the colour request above, so the disabled colour replaces a text colour already
  // set on the DC.
  if (!PlatformIsWindowEnabled(w)) PlatformSetTextColor(dc, kDisabledText);
  uint32_t format = type == SS_CENTER ? DT_CENTER : type == SS_RIGHT ? DT_RIGHT : DT_LEFT;
  format |= type == SS_LEFTNOWORDWRAP ? DT_SINGLELINE : DT_WORDBREAK;
  if (style & SS_NOPREFIX) format |= DT_NOPREFIX;
  uint32_t ellipsis = style & SS_ELLIPSISMASK;
  if (ellipsis) {
    // An ellipsis shortens one line.
    format = (format & ~DT_WORDBREAK) | DT_SINGLELINE;
    // SS_WORDELLIPSIS is both other bits together (0x4000 | 0x8000), so the whole masked value is
    // compared rather than single bits.
    format |= ellipsis == SS_ENDELLIPSIS ? DT_END_ELLIPSIS : ellipsis == SS_PATHELLIPSIS ? DT_PATH_ELLIPSIS
                                                                                         : DT_WORD_ELLIPSIS;
  }
  // DT_VCENTER works only with DT_SINGLELINE, so centred text gives up wrapping.
  if (style & SS_CENTERIMAGE) format = (format & ~DT_WORDBREAK) | DT_SINGLELINE | DT_VCENTER;
  LRect r = client;
  PlatformDrawText(dc, text.data(), static_cast<int32_t>(text.size()), &r, format);
  PlatformSelectObject(dc, oldFont);
}

}  // namespace

int64_t StaticProc(PlatformWindow w, uint32_t message, uint64_t wparam, int64_t lparam) {
  LStaticState* s = StateOf<LStaticState>(w);
  switch (message) {
    case WM_NCCREATE: {
      LStaticState* made = AttachState<LStaticState>(w);
      auto* cs = reinterpret_cast<const LCreateStruct*>(lparam);
      // The default result is returned even if no image loads, so a missing resource doesn't stop
      // the window from being created.
      int64_t r = PlatformDefWindowProc(w, message, wparam, lparam);
      if (cs && IsImage(cs->style & SS_TYPEMASK)) LoadNamedImage(w, made, cs->name);
      return r;
    }
    case WM_NCDESTROY:
      // Must come before the state is detached, since the handle is held there. An image given
      // through STM_SETIMAGE is left to its giver.
      if (s && s->ownedImage) PlatformDeleteObject(s->ownedImage);
      DetachState<LStaticState>(w);
      return PlatformDefWindowProc(w, message, wparam, lparam);
    case WM_GETDLGCODE:
      return DLGC_STATIC;
    case WM_NCHITTEST:
      return (StyleOf(w) & SS_NOTIFY) ? HTCLIENT : HTTRANSPARENT;
    case WM_SETFONT:
      if (s) s->font = static_cast<PlatformGdiObject>(wparam);
      if (lparam) PlatformInvalidateRect(w, nullptr, true);
      return 0;
    case WM_GETFONT:
      return s ? static_cast<int64_t>(s->font) : 0;
    case WM_SETTEXT: {
      // The new text is stored before the repaint is asked for. A "#12" set here stays text, as
      // images are loaded by name only at creation.
      int64_t r = PlatformDefWindowProc(w, message, wparam, lparam);
      PlatformInvalidateRect(w, nullptr, true);
      return r;
    }
    case WM_ENABLE:
    case WM_STYLECHANGED:
      PlatformInvalidateRect(w, nullptr, true);
      return 0;
    case STM_SETICON:
      // The icon arrives in wparam but STM_SETIMAGE takes the handle in lparam and the kind in
      // wparam, so it moves over.
      return StaticProc(w, STM_SETIMAGE, IMAGE_ICON, static_cast<int64_t>(wparam));
    case STM_GETICON:
      return StaticProc(w, STM_GETIMAGE, IMAGE_ICON, 0);
    case STM_SETIMAGE: {
      if (!s) return 0;
      PlatformGdiObject old = s->image;
      s->image = static_cast<PlatformGdiObject>(lparam);
      s->imageKind = static_cast<uint32_t>(wparam);
      PlatformInvalidateRect(w, nullptr, true);
      // The previous handle is returned whatever its kind was.
      return static_cast<int64_t>(old);
    }
    case STM_GETIMAGE:
      // Asking for the wrong kind gives 0, even when an image is set.
      return s && s->imageKind == wparam ? static_cast<int64_t>(s->image) : 0;
    case WM_LBUTTONDOWN:
      if (StyleOf(w) & SS_NOTIFY) NotifyParent(w, STN_CLICKED);
      return 0;
    case WM_LBUTTONDBLCLK:
      if (StyleOf(w) & SS_NOTIFY) NotifyParent(w, STN_DBLCLK);
      return 0;
    case WM_ERASEBKGND:
      // Claims the background is already erased, because Paint fills the client itself; erasing
      // here too would flicker.
      return 1;
    case WM_PAINT:
      Paint(w);
      return 0;
    default:
      return PlatformDefWindowProc(w, message, wparam, lparam);
  }
}

}  // namespace controls
