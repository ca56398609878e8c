// GDI text over pango: DrawTextW, ExtTextOutW and the metrics.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "platform/gdi/GdiInternal.h"

namespace {

// The text as shown after prefix processing, with the byte offset of the
// underlined character (-1 for none).
struct Shown {
  std::u16string text;
  // Counted in UTF-16 units of the processed text; ApplyAttributes converts it to the UTF-8 byte
  // range pango expects.
  int32_t underlineUnit = -1;
};

// Drops each single '&' and keeps the character after it, so "&File" becomes "File" with
// underlineUnit 0, and "A&&B" becomes "A&B" with no underline. With DT_HIDEPREFIX the '&' still
// disappears but nothing is underlined. Only the first prefixed character gets the underline,
// later ones just lose their '&'.
Shown ProcessPrefix(const char16_t* text, int32_t n, uint32_t flags) {
  Shown out;
  out.text.reserve(static_cast<size_t>(n));
  bool prefixes = !(flags & DT_NOPREFIX);
  for (int32_t i = 0; i < n; ++i) {
    char16_t c = text[i];
    if (prefixes && c == u'&' && i + 1 < n) {
      ++i;
      // The index is taken before the push, so it is the place the character is about to occupy in
      // the output, not its place in the input.
      if (text[i] != u'&' && !(flags & DT_HIDEPREFIX) && out.underlineUnit < 0)
        out.underlineUnit = static_cast<int32_t>(out.text.size());
      out.text.push_back(text[i]);
      continue;
    }
    if (prefixes && c == u'&') continue;  // a last lone '&' shows nothing
    out.text.push_back(c);
  }
  return out;
}

// Converts everything before the unit and measures the result: for "éa" and unit 1 that gives 2,
// since 'é' takes two bytes in UTF-8.
int32_t ByteOffset(const std::u16string& text, int32_t unit) { return static_cast<int32_t>(GdiUtf8(text.data(), unit).size()); }

void ApplyAttributes(PangoLayout* layout, const LGdiFontRecord* font, const std::u16string& text, int32_t underlineUnit) {
  PangoAttrList* attrs = pango_attr_list_new();
  // A new pango attribute covers the whole text until its range is narrowed, which is what the
  // font's own underline and strikeout need.
  if (font->logFont.underline) pango_attr_list_insert(attrs, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
  if (font->logFont.strikeOut) pango_attr_list_insert(attrs, pango_attr_strikethrough_new(TRUE));
  if (underlineUnit >= 0 && underlineUnit < static_cast<int32_t>(text.size())) {
    PangoAttribute* u = pango_attr_underline_new(PANGO_UNDERLINE_SINGLE);
    u->start_index = static_cast<guint>(ByteOffset(text, underlineUnit));
    int32_t next = underlineUnit + 1;
    // A character stored as a surrogate pair takes two units, so the end moves past both halves
    // and the range closes on a whole UTF-8 character.
    if (text[underlineUnit] >= 0xD800 && text[underlineUnit] <= 0xDBFF && next < static_cast<int32_t>(text.size())) ++next;
    u->end_index = static_cast<guint>(ByteOffset(text, next));
    pango_attr_list_insert(attrs, u);
  }
  pango_layout_set_attributes(layout, attrs);
  // The layout holds its own reference to the list, so the local one is dropped here. The
  // attributes themselves belong to the list since their insertion.
  pango_attr_list_unref(attrs);
}

// The caller owns the returned layout and must unref it or hand it on, as LayoutFor does to its
// cache. No width is set, so lines end only at paragraph breaks, and with singleLine not even
// there.
PangoLayout* NewLayout(const LGdiFontRecord* font, const std::u16string& text, int32_t underlineUnit, bool singleLine) {
  PangoLayout* layout = pango_layout_new(GdiPangoContext());
  pango_layout_set_font_description(layout, font->description);
  std::string utf8 = GdiUtf8(text.data(), static_cast<int32_t>(text.size()));
  pango_layout_set_text(layout, utf8.data(), static_cast<int>(utf8.size()));
  pango_layout_set_single_paragraph_mode(layout, singleLine);
  ApplyAttributes(layout, font, text, underlineUnit);
  return layout;
}

// The widest run of text that may not be broken (a word with what clings
// to it), in pixels: word wrapping never makes a line narrower.
int32_t WidestWord(PangoLayout* unwrapped) {
  const PangoLogAttr* attrs = nullptr;
  int count = 0;
  // There is one entry more than there are characters: entry i describes the position before
  // character i, and the last one the end of the text.
  attrs = pango_layout_get_log_attrs_readonly(unwrapped, &count);
  const char* text = pango_layout_get_text(unwrapped);
  int32_t widest = 0;
  int start = 0;
  const char* p = text;
  const char* startPtr = text;
  for (int i = 1; i <= count - 1; ++i) {
    p = g_utf8_next_char(p);
    // The end of the text closes the last word whether or not pango marks a break there.
    if (!attrs[i].is_line_break && i != count - 1) continue;
    // A word runs from the last break to this one, trailing spaces excluded.
    const char* end = p;
    // Spaces at the end of a line do not force a wrap, so they must not widen the word. A run of
    // spaces alone shrinks to nothing and is skipped.
    while (end > startPtr) {
      const char* prev = g_utf8_prev_char(end);
      if (!g_unichar_isspace(g_utf8_get_char(prev))) break;
      end = prev;
    }
    if (end > startPtr) {
      PangoRectangle a, b;
      pango_layout_index_to_pos(unwrapped, static_cast<int>(startPtr - text), &a);
      const char* last = g_utf8_prev_char(end);
      pango_layout_index_to_pos(unwrapped, static_cast<int>(last - text), &b);
      // Pango units are rounded up to whole pixels, so 2049 units count as 3 pixels and the word
      // is not given too little room.
      int32_t w = (std::max(b.x + b.width, a.x) - std::min(a.x, b.x) + PANGO_SCALE - 1) / PANGO_SCALE;
      widest = std::max(widest, w);
    }
    start = i;
    startPtr = p;
  }
  (void)start;
  return widest;
}

// A small per-thread cache of laid-out texts: painting draws the same
// labels again and again.
struct CachedLayout {
  // Font, flags, width, height and text form the lookup key. The text is kept as the caller passed
  // it, before prefix processing, so a hit skips that work too.
  PlatformGdiObject font = 0;
  uint32_t flags = 0;
  int32_t width = 0, height = 0;
  std::u16string text;
  PangoLayout* layout = nullptr;
  std::u16string shown;  // after ellipsis
  // Clock value of the last hit or fill; the entry with the smallest one is replaced first.
  uint64_t used = 0;
};

// Owns one reference to each layout and releases them when the thread ends.
struct LayoutCache {
  std::vector<CachedLayout> entries;
  uint64_t clock = 0;
  ~LayoutCache() {
    for (CachedLayout& e : entries)
      if (e.layout) g_object_unref(e.layout);
  }
};

LayoutCache& ThreadCache() {
  thread_local LayoutCache cache;
  // The number must match the entry limit in LayoutFor: growing past the reserved room would move
  // the entries and leave returned pointers dangling.
  cache.entries.reserve(32);  // entries stay put while a caller holds one
  return cache;
}

int32_t PixelWidth(PangoLayout* layout) {
  PangoRectangle logical;
  pango_layout_get_pixel_extents(layout, nullptr, &logical);
  return logical.width;
}

// The longest start of the text that fits the width with "..." after it.
std::u16string EndEllipsis(const LGdiFontRecord* font, const std::u16string& text, int32_t width, int32_t* underline) {
  PangoLayout* probe = NewLayout(font, text, -1, true);
  bool fits = PixelWidth(probe) <= width;
  g_object_unref(probe);
  if (fits) return text;
  int32_t lo = 0, hi = static_cast<int32_t>(text.size());
  while (lo < hi) {
    // Rounding up keeps the search moving: with lo 3 and hi 4, mid is 4, so either lo becomes 4 or
    // hi becomes 3. Rounding down would give 3 again and never end.
    int32_t mid = (lo + hi + 1) / 2;
    std::u16string candidate = text.substr(0, static_cast<size_t>(mid)) + u"...";
    PangoLayout* l = NewLayout(font, candidate, -1, true);
    bool ok = PixelWidth(l) <= width;
    g_object_unref(l);
    if (ok) lo = mid;
    else hi = mid - 1;
  }
  // Never split a surrogate pair.
  if (lo > 0 && text[lo - 1] >= 0xD800 && text[lo - 1] <= 0xDBFF) --lo;
  // An underlined character that was cut off must not leave its underline on the dots.
  if (*underline >= lo) *underline = -1;
  return text.substr(0, static_cast<size_t>(lo)) + u"...";
}

// Lays the text out for DrawTextW (cached).
CachedLayout* LayoutFor(LGdiDcRecord* dc, const char16_t* text, int32_t n, const LRect& rect, uint32_t flags) {
  LGdiFontRecord* font = GdiGet<LGdiFontRecord>(dc->state.font, kGdiObjectFont);
  if (!font) return nullptr;
  // These flags affect only placement, clipping or what is handed back, not the layout. Leaving
  // them out of the key lets a DT_CALCRECT call and the drawing call after it share one entry.
  uint32_t layoutFlags = flags & ~(DT_CALCRECT | DT_MODIFYSTRING | DT_NOCLIP | DT_VCENTER | DT_BOTTOM);
  int32_t width = rect.Width(), height = rect.Height();
  bool single = (flags & DT_SINGLELINE) != 0;
  bool wrap = !single && (flags & DT_WORDBREAK);
  bool ellipsis = (flags & (DT_END_ELLIPSIS | DT_WORD_ELLIPSIS | DT_PATH_ELLIPSIS)) != 0;
  // A fixed 0 in the key lets the same label hit the cache in rectangles of different sizes.
  if (!wrap && !ellipsis) width = 0;  // the width does not change the layout
  if (!(ellipsis && wrap)) height = 0;
  LayoutCache& cache = ThreadCache();
  for (CachedLayout& e : cache.entries) {
    if (e.font == dc->state.font && e.flags == layoutFlags && e.width == width && e.height == height &&
        e.text.size() == static_cast<size_t>(n) && std::equal(e.text.begin(), e.text.end(), text)) {
      e.used = ++cache.clock;
      return &e;
    }
  }
  Shown shown = ProcessPrefix(text, n, flags);
  // The cut is made here rather than by pango so that the shortened text is known and can be
  // written back for DT_MODIFYSTRING.
  if (ellipsis && !wrap && !(flags & DT_PATH_ELLIPSIS))
    shown.text = EndEllipsis(font, shown.text, std::max(width, 0), &shown.underlineUnit);
  PangoLayout* layout = NewLayout(font, shown.text, shown.underlineUnit, single);
  if (wrap) {
    // WidestWord needs the layout before any width is set. With a rectangle of 40 and a longest
    // word of 55, lines wrap at 55 and the overhang is left to the caller's clipping.
    int32_t w = std::max(width, WidestWord(layout));
    pango_layout_set_width(layout, w * PANGO_SCALE);
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD);
    if (ellipsis) {
      // Pango reads a negative height as a number of lines, so the value is kept positive to stay
      // a limit in pixels. At least one line is shown even if it is taller.
      pango_layout_set_height(layout, std::max(height, 1) * PANGO_SCALE);
      pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
    }
  } else if (flags & DT_PATH_ELLIPSIS) {
    pango_layout_set_width(layout, std::max(width, 0) * PANGO_SCALE);
    pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_MIDDLE);
  }
  CachedLayout* slot = nullptr;
  if (cache.entries.size() < 32) {
    cache.entries.emplace_back();
    slot = &cache.entries.back();
  } else {
    // The cache is full, so the least recently used entry gives up its layout and is filled anew
    // in place.
    slot = &*std::min_element(cache.entries.begin(), cache.entries.end(),
                              [](const CachedLayout& a, const CachedLayout& b) { return a.used < b.used; });
    g_object_unref(slot->layout);
  }
  slot->font = dc->state.font;
  slot->flags = layoutFlags;
  slot->width = width;
  slot->height = height;
  slot->text.assign(text, static_cast<size_t>(n));
  // The reference from NewLayout passes to the cache here.
  slot->layout = layout;
  slot->shown = shown.text;
  slot->used = ++cache.clock;
  return slot;
}

void FillBackground(cairo_t* cr, const LRect& r, uint32_t color) {
  cairo_rectangle(cr, r.left, r.top, r.Width(), r.Height());
  GdiSetSource(cr, color);
  cairo_fill(cr);
}

// x and y are the top left corner of the layout, not the baseline. The path is cleared afterwards
// so that the point set by the move does not leak into the next drawing.
void ShowLayout(cairo_t* cr, PangoLayout* layout, double x, double y, uint32_t color) {
  GdiSetSource(cr, color);
  cairo_move_to(cr, x, y);
  pango_cairo_show_layout(cr, layout);
  cairo_new_path(cr);
}

}  // namespace

// Gets a layout from the cache, measures it, then either reports the size (DT_CALCRECT) or places
// and paints it. Returns the text height in pixels, or 0 on failure. A negative length means the
// text ends at its terminator.
int32_t PlatformDrawText(PlatformDc handle, char16_t* text, int32_t length, LRect* rect, uint32_t flags) {
  LGdiDcRecord* dc = GdiDc(handle);
  if (!dc || !rect || !text) return 0;
  int32_t n = length < 0 ? static_cast<int32_t>(std::char_traits<char16_t>::length(text)) : length;
  CachedLayout* cached = LayoutFor(dc, text, n, *rect, flags);
  if (!cached) return 0;
  PangoLayout* layout = cached->layout;
  PangoRectangle ink, logical;
  pango_layout_get_pixel_extents(layout, &ink, &logical);
  int32_t textWidth = logical.x + logical.width;
  int32_t textHeight = logical.height;
  if (n == 0) {
    // An empty text is one empty line high, as GDI measures it.
    auto* font = GdiGet<LGdiFontRecord>(dc->state.font, kGdiObjectFont);
    textHeight = font ? font->facts.ascent + font->facts.descent : 0;
    textWidth = 0;
  }
  // Left and top stay as they are. This returns before the write-back and the painting, so
  // measuring changes neither the text nor the surface.
  if (flags & DT_CALCRECT) {
    rect->right = rect->left + textWidth;
    rect->bottom = rect->top + textHeight;
    return textHeight;
  }
  if ((flags & DT_MODIFYSTRING) && cached->shown != std::u16string(text, static_cast<size_t>(n))) {
    // Written back within the caller's length, terminated when room is left.
    int32_t copy = std::min<int32_t>(n, static_cast<int32_t>(cached->shown.size()));
    std::copy(cached->shown.begin(), cached->shown.begin() + copy, text);
    if (copy < n) text[copy] = 0;
  }
  cairo_t* cr = GdiContext(dc);
  if (!cr) return 0;
  // Pango reports -1 while no width is set. A layout with a width aligns its lines itself; the
  // others are shifted as one block through x.
  bool wrapped = pango_layout_get_width(layout) >= 0 && !(flags & DT_SINGLELINE);
  double x = rect->left;
  if (!wrapped) {
    // With left 10, right 110 and a text 40 wide, x becomes 10 + 60 / 2 = 40. Integer division
    // keeps the start on a whole pixel.
    if (flags & DT_CENTER) x = rect->left + (rect->Width() - textWidth) / 2;
    else if (flags & DT_RIGHT) x = rect->right - textWidth;
  } else {
    pango_layout_set_alignment(layout, (flags & DT_CENTER)  ? PANGO_ALIGN_CENTER
                                       : (flags & DT_RIGHT) ? PANGO_ALIGN_RIGHT
                                                            : PANGO_ALIGN_LEFT);
  }
  double y = rect->top;
  // Vertical placement applies to single lines only; other text starts at the top.
  if (flags & DT_SINGLELINE) {
    if (flags & DT_VCENTER) y = rect->top + (rect->Height() - textHeight) / 2;
    else if (flags & DT_BOTTOM) y = rect->bottom - textHeight;
  }
  // Clipping costs on every glyph: only text that reaches out is clipped.
  bool inside = x + ink.x >= rect->left && y + ink.y >= rect->top && x + ink.x + ink.width <= rect->right &&
                y + ink.y + ink.height <= rect->bottom;
  bool clip = !(flags & DT_NOCLIP) && !inside;
  if (clip) {
    cairo_save(cr);
    cairo_rectangle(cr, rect->left, rect->top, rect->Width(), rect->Height());
    cairo_clip(cr);
  }
  // The background has to come before the glyphs, which it would otherwise cover, and after the
  // clip so that the clip holds for it too.
  if (dc->state.bkMode == OPAQUE) {
    LRect box{static_cast<int32_t>(x), static_cast<int32_t>(y), static_cast<int32_t>(x) + textWidth,
              static_cast<int32_t>(y) + textHeight};
    FillBackground(cr, box, dc->state.bkColor);
  }
  ShowLayout(cr, layout, x, y, dc->state.textColor);
  if (clip) cairo_restore(cr);
  return textHeight;
}

// Draws one line without prefix processing or the layout cache. Null text or length 0 is valid and
// still returns true, which lets callers use it just to fill the rectangle with ETO_OPAQUE.
bool PlatformExtTextOut(PlatformDc handle, int32_t x, int32_t y, uint32_t options, const LRect* rect,
                        const char16_t* text, int32_t length) {
  LGdiDcRecord* dc = GdiDc(handle);
  auto* font = dc ? GdiGet<LGdiFontRecord>(dc->state.font, kGdiObjectFont) : nullptr;
  cairo_t* cr = font ? GdiContext(dc) : nullptr;
  if (!cr) return false;
  // Undone at the end, so the clip and colors set here do not reach later drawing on the same
  // context.
  cairo_save(cr);
  if (rect && (options & ETO_OPAQUE)) FillBackground(cr, *rect, dc->state.bkColor);
  if (rect && (options & ETO_CLIPPED)) {
    cairo_rectangle(cr, rect->left, rect->top, rect->Width(), rect->Height());
    cairo_clip(cr);
  }
  if (text && length != 0) {
    int32_t n = length < 0 ? static_cast<int32_t>(std::char_traits<char16_t>::length(text)) : length;
    PangoLayout* layout = NewLayout(font, std::u16string(text, static_cast<size_t>(n)), -1, true);
    PangoRectangle logical;
    pango_layout_get_pixel_extents(layout, nullptr, &logical);
    int32_t height = font->facts.ascent + font->facts.descent;
    double px = x, py = y;
    uint32_t align = dc->state.textAlign;
    // TA_CENTER contains the bit of TA_RIGHT, and TA_BASELINE that of TA_BOTTOM, so the full mask
    // is compared first. Testing the single bit first would treat centered text as right-aligned.
    if ((align & TA_CENTER) == TA_CENTER) px -= logical.width / 2;
    else if (align & TA_RIGHT) px -= logical.width;
    if ((align & TA_BASELINE) == TA_BASELINE) py -= pango_layout_get_baseline(layout) / PANGO_SCALE;
    else if (align & TA_BOTTOM) py -= height;
    if (dc->state.bkMode == OPAQUE)
      FillBackground(cr, {static_cast<int32_t>(px), static_cast<int32_t>(py), static_cast<int32_t>(px) + logical.width,
                          static_cast<int32_t>(py) + logical.height},
                     dc->state.bkColor);
    ShowLayout(cr, layout, px, py, dc->state.textColor);
    g_object_unref(layout);
  }
  cairo_restore(cr);
  return true;
}

// Measures a single line in which '&' counts as a character. The height comes from the font, so an
// empty text has width 0 but a full line height.
bool PlatformGetTextExtentPoint(PlatformDc handle, const char16_t* text, int32_t length, LSize* out) {
  LGdiDcRecord* dc = GdiDc(handle);
  auto* font = dc ? GdiGet<LGdiFontRecord>(dc->state.font, kGdiObjectFont) : nullptr;
  if (!font || !out || (!text && length > 0)) return false;
  int32_t n = length < 0 ? static_cast<int32_t>(std::char_traits<char16_t>::length(text)) : length;
  PangoLayout* layout = NewLayout(font, std::u16string(text ? text : u"", static_cast<size_t>(n)), -1, true);
  out->cx = PixelWidth(layout);
  out->cy = font->facts.ascent + font->facts.descent;
  g_object_unref(layout);
  return true;
}

bool PlatformGetTextMetrics(PlatformDc handle, LTextMetric* out) {
  LGdiDcRecord* dc = GdiDc(handle);
  auto* font = dc ? GdiGet<LGdiFontRecord>(dc->state.font, kGdiObjectFont) : nullptr;
  if (!font || !out) return false;
  const LGdiFontFacts& f = font->facts;
  *out = {};
  out->ascent = f.ascent;
  out->descent = f.descent;
  out->height = f.ascent + f.descent;
  // The part of the height beyond the em size: ascent 15, descent 4 and an em of 16.2 give 19 - 16
  // = 3. It is held at 0 for fonts whose em is larger than their height.
  out->internalLeading = std::max(0, out->height - static_cast<int32_t>(std::lround(f.emPixels)));
  out->aveCharWidth = f.aveCharWidth;
  out->maxCharWidth = f.maxCharWidth;
  // A weight of 0 in the request means no preference and is reported as normal.
  out->weight = font->logFont.weight ? font->logFont.weight : FW_NORMAL;
  out->italic = font->logFont.italic;
  out->underlined = font->logFont.underline;
  out->struckOut = font->logFont.strikeOut;
  out->pitchAndFamily = font->logFont.pitchAndFamily;
  out->charSet = font->logFont.charSet;
  return true;
}

// The size includes the terminator, the result does not: "Arial" into a buffer of 5 stores "Aria"
// and returns 4.
int32_t PlatformGetTextFace(PlatformDc handle, char16_t* buffer, int32_t size) {
  LGdiDcRecord* dc = GdiDc(handle);
  auto* font = dc ? GdiGet<LGdiFontRecord>(dc->state.font, kGdiObjectFont) : nullptr;
  if (!font || !buffer || size <= 0) return 0;
  int32_t n = std::min<int32_t>(size - 1, static_cast<int32_t>(font->facts.face.size()));
  std::copy(font->facts.face.begin(), font->facts.face.begin() + n, buffer);
  buffer[n] = 0;
  return n;
}

LSize PlatformGetDcBaseUnits(PlatformDc dc) {
  LSize extent, out;
  LTextMetric metric;
  if (!PlatformGetTextExtentPoint(dc, u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", 52, &extent) ||
      !PlatformGetTextMetrics(dc, &metric))
    return out;
  // Averages the 52 letters and rounds to the nearest pixel: a width of 338 gives 13 per pair, and
  // (13 + 1) / 2 = 7.
  out.cx = (extent.cx / 26 + 1) / 2;
  out.cy = metric.height;
  return out;
}

// Asks only the one font pango loads for the description. A character it lacks counts as missing
// even if a layout would borrow the glyph from a fallback font.
bool PlatformHasMissingGlyphs(PlatformDc handle, const char16_t* text, int32_t length) {
  LGdiDcRecord* dc = GdiDc(handle);
  auto* font = dc ? GdiGet<LGdiFontRecord>(dc->state.font, kGdiObjectFont) : nullptr;
  if (!font || !text) return false;
  PangoFont* loaded = pango_context_load_font(GdiPangoContext(), font->description);
  if (!loaded) return false;
  bool missing = false;
  int32_t n = length < 0 ? static_cast<int32_t>(std::char_traits<char16_t>::length(text)) : length;
  for (int32_t i = 0; i < n && !missing; ++i) {
    uint32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      // Joins a surrogate pair into one code point: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
      // 0x1F600. An unpaired half is looked up as it stands.
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    }
    // Control characters such as tab and newline need no glyph and are passed over.
    if (c >= 32 && !pango_font_has_char(loaded, c)) missing = true;
  }
  g_object_unref(loaded);
  return missing;
}
