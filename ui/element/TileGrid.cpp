/*
 * Shows thumbnails as child elements of a scroll view and keeps their selection and order. A
 * record enters through AddTile, which creates a child under the next id and hands the record on
 * by request. A press on a tile travels back through OnNotify to OnTileClicked, which reads the
 * modifier keys' effect and sets selection flags by request. The order of the child list is the
 * display order: dragging relinks a child, and Relayout then places the tiles by their position in
 * that list. The id range from firstTileId up to nextTileId tells tiles from other children, so
 * ids in it must belong to tiles.
 */
#include "ui/element/TileGrid.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <list>

#include "image/still/StillImageFront.h"
#include "platform/WindowInput.h"
#include "ui/element/ElementCreation.h"

std::u16string TileCaptionOf(const char16_t* name) {
  const std::u16string full(name ? name : u"");
  if (full.size() == 2 && full[1] == u':') return {};
  // In "pics/cat.png" the last separator is at 4, so the caption is "cat.png". A name without a
  // separator comes back whole, and a null name gives an empty caption.
  const size_t cut = full.find_last_of(u"/\\");
  return cut == std::u16string::npos ? full : full.substr(cut + 1);
}

// Each tile brings one gap with it and one more gap is taken off the width first: width 1000, size
// 200 and gap 20 give 980 / 220 = 4.45, so 4 columns. The result is at least 1 because Relayout
// divides by it.
int32_t TileColumnsFor(float width, float size, float gap) {
  const float pitch = size + gap;
  if (pitch <= 0) return 1;
  return std::max(static_cast<int32_t>(std::floor((width - gap) / pitch)), 1);
}

// ---- tile

LTileElement::LTileElement(LPanel* parentPanel, int32_t elementId, const LFloatRect& r)
    : LTextElement(parentPanel, elementId, r) {}

// Sets the colours again, so values assigned before Init are lost. The font changes only when the
// host yields a positive line height; otherwise its size and unit stay as they were.
void LTileElement::Init() {
  hoverFrame = 0xC88C6E, selectionFrame = 0xAF7355, shadow = 0x404040, shadowEdge = 0x5C5C5C;
  const int32_t line = LinesToPixelsY(1.0f);
  if (line > 0) {
    font.size = static_cast<float>(line);
    font.sizeUnit = kFontUnitPixel;
  }
}

void LTileElement::Paint(LDrawContext& context) {
  const LImageBuffer& thumb = record.thumbnail;
  // Without a valid thumbnail nothing is drawn at all, neither caption nor selection frame.
  if (!thumb.IsValid() || IsEmptyRect(rect)) return;
  const float pad = static_cast<float>(CharsToPixelsX(1.0f)), m = static_cast<float>(LinesToPixelsY(0.4f));
  const float icon = static_cast<float>(LinesToPixelsY(1.5f));
  const float captionHeight = record.showCaption ? 4 * m + font.size : m;
  const float boxW = Width() - 2 * pad, boxH = Height() - captionHeight;
  if (boxW <= 0 || boxH <= 0) return;
  // The smaller ratio keeps the proportions and fits both sides, enlarging small images too: a 400
  // x 200 thumbnail in a 200 x 200 box gets min(0.5, 1) and becomes 200 x 100. It is centred
  // across the tile and stands on the caption area.
  const float scale = std::min(boxW / static_cast<float>(thumb.width), boxH / static_cast<float>(thumb.height));
  const float w = static_cast<float>(thumb.width) * scale, h = static_cast<float>(thumb.height) * scale;
  const float x = rect.left + (Width() - w) / 2, y = rect.bottom - captionHeight - h;
  if (thumb.format == kPixelBgra32) {
    // Both rectangles are drawn before the image, shifted by 2 and 1 pixels, so an opaque image
    // leaves just thin strips of them at its right and bottom edges.
    context.FillRectangle(shadowEdge, x + 2, y + 2, w, h);
    context.FillRectangle(shadow, x + 1, y + 1, w, h);
  }
  context.DrawImageBuffer(record.thumbnail, x, y, w, h, 1.0f, 1);
  if (selected && showOverlay)
    context.FrameRectangleWith(LSolidBrush(selectionFrame), x + w - pad - icon, y + h - m - icon, icon, icon);
  // An explicit text wins over the caption derived from the name.
  const std::u16string caption = record.text.empty() ? TileCaptionOf(record.name) : record.text;
  if (record.showCaption && !caption.empty()) {
    context.SetFontSpec(font);
    LTextFormat captionFormat;
    captionFormat.horizontal = 1;
    captionFormat.vertical = 1;
    captionFormat.trimming = 3;
    captionFormat.clip = true;
    const float top = rect.bottom - captionHeight + m;
    context.DrawString(caption.c_str(), LFloatRect{rect.left + pad, top, rect.right - pad, top + font.size + m},
                       captionFormat, LSolidBrush(0xFFFFFF));
  }
  // Selection takes precedence, so a selected tile under the pointer gets no hover frame.
  if (selected) {
    context.DrawRectangleWith(rect.left, rect.top, Width(), Height(), LSolidBrush(selectionFrame), pad);
  } else if (tileHovered) {
    context.FrameRectangleWith(LSolidBrush(hoverFrame), rect.left, rect.top, Width() - 1,
                               Height() - 1 - (record.showCaption ? m : 0));
  }
}

int32_t LTileElement::HandleRequest(LElementRequest& request) {
  switch (request.code) {
    case 0x08000B6D:
      if (request.value) CopyShortText(reinterpret_cast<char16_t*>(request.value), record.name);
      return 1;
    case 0x0A000405: {
      char16_t path[260];
      CopyShortText(path, reinterpret_cast<const char16_t*>(request.value));
      LoadImageFile(record.thumbnail, path, 3000);
      InvalidateSelf();
      return record.thumbnail.IsValid() ? 1 : 0;
    }
    // Hands out a pointer to the tile's own record, not a copy: writes through it change the tile
    // without a repaint, and it is valid only while the tile exists.
    case 0x10000B6D:
      if (request.size != 8) {
        request.status = kRequestStatusWrongSize;
        return 0;
      }
      *reinterpret_cast<LTileRecord**>(request.value) = &record;
      return 1;
    case 0x12000B6D: {
      if (request.size != sizeof(LTileRecord)) {
        request.status = kRequestStatusWrongSize;
        return 0;
      }
      auto* source = reinterpret_cast<LTileRecord*>(request.value);
      if (!source) return 5;
      CopyShortText(record.name, source->name);
      record.tag = source->tag;
      record.showCaption = source->showCaption;
      // The thumbnail and the text are taken from the source rather than copied, so the sender's
      // record gives them up. The text is cleared explicitly because a moved-from string has
      // unspecified contents.
      record.thumbnail.MoveFrom(source->thumbnail);
      record.text = std::move(source->text);
      source->text.clear();
      InvalidateSelf();
      return 1;
    }
    case 0x18000B6D:
      if (request.value) *reinterpret_cast<uint8_t*>(request.value) = selected ? 1 : 0;
      return 1;
    case 0x1A000B6D:
      selected = request.value != 0;
      InvalidateSelf();
      return 1;
    case 0x1A000B6E:
      showOverlay = request.value != 0;
      return 1;
    default:
      return LTextElement::HandleRequest(request);
  }
}

int32_t LTileElement::HandleEvent(LElementEvent& event) {
  switch (event.code) {
    case kEvLeftDown:
      // The grid is told on the press itself, not on the release, and the base class does not see
      // this event.
      if (parent) parent->OnNotify(id, 0, this);
      return 1;
    case kEvPointerEnter:
      tileHovered = true;
      // Focus follows the pointer, which directs the Delete key handled below to the tile being
      // hovered.
      SetFocus(handle, true);
      InvalidateSelf();
      return 1;
    case kEvPointerLeave:
      tileHovered = false;
      SetFocus(handle, false);
      InvalidateSelf();
      return 1;
    case kEvKeyDown:
    case kEvKeyPress:
      if ((event.value & 0xFFFF) == 0x2E) {
        NotifyParent(kTileDeleteKey);
        return 1;
      }
      return 0;
    default:
      return LTextElement::HandleEvent(event);
  }
}

// ---- grid

LTileGrid::LTileGrid(LPanel* parentPanel, int32_t gridId, const LFloatRect& r)
    : LScrollView(parentPanel, gridId, r), firstTileId(gridId + 21), nextTileId(gridId + 21) {}

// Collects the tiles in child-list order, which is the display order and may differ from id order
// after a drag. Callers can remove children while looping over the result, since it is a separate
// list of pointers and not a walk along the sibling links.
std::vector<LTileElement*> LTileGrid::Tiles() {
  std::vector<LTileElement*> tiles;
  for (LElement* child = firstChild; child; child = child->nextSibling)
    if (child->id >= firstTileId && child->id < nextTileId) tiles.push_back(static_cast<LTileElement*>(child));
  return tiles;
}

bool LTileGrid::AddTile(LTileRecord* record) {
  // The id is used up even when creation fails, and ids are not handed out again after a removal.
  auto* tile = AddChildElement<LTileElement>(this, nextTileId++);
  if (!tile) return false;
  LElementRequest set{0x12000B6D, reinterpret_cast<uint64_t>(record), sizeof(LTileRecord), 2};
  // The tile takes the thumbnail and text out of the record here, so the caller must not expect to
  // find them in it afterwards.
  tile->HandleRequest(set);
  Relayout();
  InvalidateSelf();
  return true;
}

// Goes through the tile's request instead of writing the flag, since the request also repaints the
// tile. Tiles that are not selected are left alone.
void LTileGrid::ClearSelection() {
  for (LTileElement* tile : Tiles())
    if (tile->selected) tile->RequestFlag(0x1A000B6D, false);
}

void LTileGrid::RemoveSelectedTiles() {
  for (LTileElement* tile : Tiles()) {
    if (!tile->selected) continue;
    // The anchor must not outlive its tile, as range selection and dragging both start from it.
    if (tile->id == anchorId) anchorId = -1;
    RemoveChild(tile->id);
  }
  Relayout();
}

void LTileGrid::RemoveAllTiles() {
  for (LTileElement* tile : Tiles()) RemoveChild(tile->id);
  anchorId = -1;
  Relayout();
}

void LTileGrid::Relayout() {
  const std::vector<LTileElement*> tiles = Tiles();
  const float width = ContentRect().right - ContentRect().left;
  const int32_t n = static_cast<int32_t>(tiles.size());
  // Automatic mode keeps the tile size and varies the column count. With width 1000, size 200 and
  // gap 20 there are 4 columns and the margin is (1000 - 880) / 2 = 60; the tile at index 5 falls
  // in column 1 of row 1, at x = 280 and y = 240.
  if (columns < 1) {
    const float size = static_cast<float>(CharsToPixelsX(30.0f)), gap = static_cast<float>(CharsToPixelsX(3.0f));
    const float pitch = size + gap;
    const int32_t cols = TileColumnsFor(width, size, gap);
    const float margin = std::max((width - static_cast<float>(cols) * pitch) / 2, gap);
    for (int32_t k = 0; k < n; ++k) {
      const float x = margin + static_cast<float>(k % cols) * pitch, y = gap + static_cast<float>(k / cols) * pitch;
      MoveChild(tiles[k]->id, LFloatRect{x, y, x + size, y + size});
    }
  } else {
    // A fixed column count varies the tile size instead. With width 1000, 40 pixels held back and
    // 4 columns, each tile is a 240-pixel square, and the squares touch without gaps.
    const float size = (width - static_cast<float>(CharsToPixelsX(4.0f))) / static_cast<float>(columns);
    for (int32_t k = 0; k < n; ++k) {
      const float x = static_cast<float>(k % columns) * size, y = static_cast<float>(k / columns) * size;
      MoveChild(tiles[k]->id, LFloatRect{x, y, x + size, y + size});
    }
  }
  // The base layout runs last, when the tiles already have their new places.
  LScrollView::Relayout();
}

void LTileGrid::Paint(LDrawContext& context) {
  context.FillRectangle(background, rect.left, rect.top, Width(), Height());
  // The drag mark goes down before the base class paints, so whatever that draws lies over the
  // mark.
  if (dragging)
    context.FrameRectangleWith(LSolidBrush(markColour), rect.left + markX, rect.top + markY,
                               static_cast<float>(CharsToPixelsX(4.0f)), static_cast<float>(LinesToPixelsY(1.5f)));
  LScrollView::Paint(context);
}

void LTileGrid::OnTileClicked(int32_t tileId, bool ctrl, bool shift) {
  auto* clicked = static_cast<LTileElement*>(FindChild(tileId));
  if (!clicked) return;
  // Everything is deselected first unless Ctrl is adding to the selection. A plain click on a
  // selected tile therefore finds it deselected below and selects it again; only a Ctrl click can
  // reach the branch that deselects.
  if (!(ctrl && multiSelect)) ClearSelection();
  if (shift && multiSelect) {
    const std::vector<LTileElement*> tiles = Tiles();
    LElement* anchor = anchorId >= 0 ? FindChild(anchorId) : nullptr;
    // Without a living anchor the range starts at the first tile.
    const int32_t from = anchor ? anchorId : (tiles.empty() ? tileId : tiles.front()->id);
    int32_t fromIndex = -1, clickedIndex = -1;
    for (int32_t i = 0; i < static_cast<int32_t>(tiles.size()); ++i) {
      if (tiles[i]->id == from) fromIndex = i;
      if (tiles[i]->id == tileId) clickedIndex = i;
    }
    if (fromIndex < 0) fromIndex = clickedIndex;
    const int32_t low = std::min(fromIndex, clickedIndex), high = std::max(fromIndex, clickedIndex);
    for (int32_t i = low; i <= high; ++i) tiles[i]->RequestFlag(0x1A000B6D, true);
    const int32_t later = tiles[high]->id;
    // The anchor moves to the later end of the range. With the anchor at index 2, a Shift click on
    // 5 selects 2 to 5 and makes 5 the anchor; a Shift click on 3 then selects 3 to 5.
    anchorId = later;
  } else if (clicked->selected) {
    clicked->RequestFlag(0x1A000B6D, false);
  } else {
    clicked->RequestFlag(0x1A000B6D, true);
    // Only selecting a single tile tells the parent; ranges and deselection do not. The
    // notification goes out before anchorId is updated, so a handler still sees the previous
    // anchor.
    if (parent) parent->OnNotify(id, kTileClicked, this);
    anchorId = tileId;
  }
}

void LTileGrid::OnNotify(int32_t childId, int32_t code, LElement* sender) {
  if (childId < firstTileId || childId >= nextTileId) {
    LScrollView::OnNotify(childId, code, sender);
    return;
  }
  if (code == kTileDeleteKey) {
    // The grid removes nothing by itself here. The parent decides, and can send request 0x06000B6D
    // to remove the selected tiles.
    if (parent) parent->OnNotify(id, kTileDeleteKey, this);
    return;
  }
  // Any other code from a tile counts as a click. Ctrl (0x11) and Shift (0x10) are read at this
  // moment, and 0x8000 is the bit that says the key is down.
  OnTileClicked(childId, (PlatformGetAsyncKeyState(0x11) & 0x8000) != 0, (PlatformGetAsyncKeyState(0x10) & 0x8000) != 0);
}

void LTileGrid::MoveAnchorTileTo(float x, float y) {
  LElement* anchor = anchorId >= 0 ? FindChild(anchorId) : nullptr;
  if (!anchor) return;
  const std::vector<LTileElement*> tiles = Tiles();
  if (tiles.empty()) return;
  LTileElement* target = nullptr;
  for (LTileElement* tile : tiles)
    if (x >= tile->rect.left && x <= tile->rect.right && y >= tile->rect.top && y <= tile->rect.bottom) target = tile;
  const LTileElement* last = tiles.back();
  // A point beside the tiles counts only when it is level with the last one, and then means the
  // end of the list. Elsewhere the order stays as it is.
  if (!target && !(y >= last->rect.top && y <= last->rect.bottom)) return;
  if (target == anchor) return;
  // Unlink the anchor and link it again in front of the target (or last).
  LElement** link = &firstChild;
  while (*link && *link != anchor) link = &(*link)->nextSibling;
  if (!*link) return;
  *link = anchor->nextSibling;
  anchor->nextSibling = nullptr;
  // The search starts afresh after the unlinking. A null target runs to the end of the list and
  // appends. With tiles A B C D, dropping D on B gives A D B C, and dropping A on C gives B A C D.
  link = &firstChild;
  while (*link && *link != target) link = &(*link)->nextSibling;
  anchor->nextSibling = *link;
  *link = anchor;
  ChildrenChanged();
}

int32_t LTileGrid::HandleEvent(LElementEvent& event) {
  int32_t x = 0, y = 0;
  switch (event.code) {
    case kEvLeftDown: {
      // The point is read before the base class gets the event.
      ReadEventPoint(event, &x, &y);
      const int32_t taken = LScrollView::HandleEvent(event);
      const LFloatRect content = ContentRect();
      const bool onTile = HitTest(x, y) != 0;
      if (!onTile) {
        ClearSelection();
      } else if (static_cast<float>(x) + rect.left >= content.left && static_cast<float>(x) + rect.left <= content.right &&
                 static_cast<float>(y) + rect.top >= content.top && static_cast<float>(y) + rect.top <= content.bottom) {
        // The press only arms the drag; the first move starts it. A click without a move thus
        // never reorders tiles.
        dragArmed = true;
        markX = static_cast<float>(x), markY = static_cast<float>(y);
      }
      return taken;
    }
    case kEvPointerMove:
      if (dragArmed) {
        ReadEventPoint(event, &x, &y);
        dragging = true;
        InvalidateSelf();
        markX = static_cast<float>(x), markY = static_cast<float>(y);
        // Each move event shifts the scroll offset by 10 while the pointer is at or above the
        // upper edge or within 4.5 lines of the lower one. A pointer held still there does not
        // scroll.
        if (y <= 0) RequestInt(0x0E000102, GetScrollOffsetY() + 10);
        else if (static_cast<float>(y) >= Height() - static_cast<float>(LinesToPixelsY(4.5f)))
          RequestInt(0x0E000102, GetScrollOffsetY() - 10);
      }
      return LScrollView::HandleEvent(event);
    case kEvLeftUp:
      dragArmed = false;
      if (dragging) {
        ReadEventPoint(event, &x, &y);
        // Tile rectangles are in content coordinates, so the scroll offset is taken off the
        // pointer position before the hit test.
        MoveAnchorTileTo(static_cast<float>(x - scrollX), static_cast<float>(y - scrollY));
        dragging = false;
        Relayout();
        InvalidateSelf();
      }
      return LScrollView::HandleEvent(event);
    default:
      return LScrollView::HandleEvent(event);
  }
}

int32_t LTileGrid::HandleRequest(LElementRequest& request) {
  switch (request.code) {
    case 0x06000B6D:
      RemoveSelectedTiles();
      return 1;
    case 0x06000B6E:
      RemoveAllTiles();
      return 1;
    case 0x06000B6F:
      ClearSelection();
      return 1;
    case 0x0C000B6D:
      if (request.value) *reinterpret_cast<int32_t*>(request.value) = static_cast<int32_t>(Tiles().size());
      return 1;
    case 0x0E000B6D: {
      const std::vector<LTileElement*> tiles = Tiles();
      if (tiles.empty()) return 0;
      // The index counts from the lowest living id, not by display position, and removed tiles
      // leave holes. With ids 21, 22 and 24, value 3 selects 24 while value 2 finds nothing and
      // returns 0. Tiles already selected stay selected.
      int32_t lowest = tiles.front()->id;
      for (LTileElement* tile : tiles) lowest = std::min(lowest, tile->id);
      LElement* tile = FindChild(lowest + static_cast<int32_t>(request.value));
      if (!tile) return 0;
      tile->RequestFlag(0x1A000B6D, true);
      return 1;
    }
    case 0x0E000B6E:
      // Zero and negative counts switch back to automatic columns.
      columns = static_cast<int32_t>(request.value) < 1 ? -1 : static_cast<int32_t>(request.value);
      Relayout();
      return 1;
    case 0x10000B6E: {
      auto* names = reinterpret_cast<std::vector<std::u16string>*>(request.value);
      if (!names) return 0;
      // Names are appended in display order; whatever the vector already held stays.
      for (LTileElement* tile : Tiles()) names->push_back(tile->record.name);
      return 1;
    }
    case 0x10000B6F:
    case 0x10000B70: {
      auto* records = reinterpret_cast<std::list<LTileRecord>*>(request.value);
      if (!records) return 0;
      for (LTileElement* tile : Tiles()) {
        if (request.code == 0x10000B70 && !tile->selected) continue;
        // A tile with neither a name nor a positive tag is left out of both collections.
        if (!tile->record.name[0] && tile->record.tag < 1) continue;
        LTileRecord& copy = records->emplace_back();
        CopyShortText(copy.name, tile->record.name);
        copy.tag = tile->record.tag;
        copy.text = tile->record.text;
        copy.showCaption = tile->record.showCaption;
        // The pixels are copied, unlike when a tile is added, because the tile goes on showing its
        // own thumbnail.
        copy.thumbnail.CopyPixels(tile->record.thumbnail);
      }
      return 1;
    }
    case 0x12000B6E:
      // The check has to come before AddTile, which ignores the tile's answer and would leave an
      // empty tile behind for a rejected record.
      if (request.size != sizeof(LTileRecord) || !request.value) {
        request.status = kRequestStatusWrongSize;
        return 0;
      }
      return AddTile(reinterpret_cast<LTileRecord*>(request.value)) ? 1 : 0;
    case 0x18000B6E:
      if (request.value) *reinterpret_cast<uint8_t*>(request.value) = Tiles().empty() ? 1 : 0;
      return 1;
    case 0x1A000B6F:
      multiSelect = request.value != 0;
      return 1;
    default:
      return LScrollView::HandleRequest(request);
  }
}
