// Thumbnail tiles: the tile element (a thumbnail fitted into the tile with a
// caption under it) and the scrolling grid that lays tiles out in rows and
// selects them by click, Ctrl and Shift, removes them with Delete and
// reorders them by dragging.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "frame/ImageBuffer.h"
#include "ui/element/ScrollView.h"
#include "ui/element/TextElement.h"

// What a tile shows; passed by pointer with its size. Collected records
// go into a std::list<LTileRecord>, names into a std::vector<std::u16string>.
struct LTileRecord {
  char16_t name[260] = {};
  int32_t tag = -1;
  LImageBuffer thumbnail;
  std::u16string text;
  bool showCaption = true;
};

inline constexpr int32_t kTileClicked = 100;
inline constexpr int32_t kTileDeleteKey = 101;

// The caption a tile shows for a name: the part after the last '/' or '\';
// none for a bare drive ("C:") or a name ending in a separator.
std::u16string TileCaptionOf(const char16_t* name);
// Automatic columns for a width with tiles of size and gap pixels.
int32_t TileColumnsFor(float width, float size, float gap);

class LTileElement : public LTextElement {
 public:
  LTileElement(LPanel* parent, int32_t id, const LFloatRect& rect);
  void Paint(LDrawContext& context) override;
  int32_t HandleRequest(LElementRequest& request) override;
  int32_t HandleEvent(LElementEvent& event) override;
  void Init() override;

  LTileRecord record;
  bool selected = false;
  bool tileHovered = false;
  bool showOverlay = true;
  uint32_t hoverFrame = 0xC88C6E, selectionFrame = 0xAF7355, shadow = 0x404040, shadowEdge = 0x5C5C5C;
};

class LTileGrid : public LScrollView {
 public:
  LTileGrid(LPanel* parent, int32_t id, const LFloatRect& rect);
  void Paint(LDrawContext& context) override;
  int32_t HandleRequest(LElementRequest& request) override;
  int32_t HandleEvent(LElementEvent& event) override;
  void OnNotify(int32_t childId, int32_t code, LElement* sender) override;
  void Relayout() override;

  // A click on a tile with the modifier keys as they were.
  void OnTileClicked(int32_t tileId, bool ctrl, bool shift);
  std::vector<LTileElement*> Tiles();
  bool AddTile(LTileRecord* record);
  void RemoveSelectedTiles();
  void RemoveAllTiles();
  void ClearSelection();
  // Moves the anchor tile in front of the tile at the content point, or to
  // the end when the point is level with the last tile.
  void MoveAnchorTileTo(float x, float y);

  int32_t firstTileId;
  int32_t nextTileId;
  int32_t anchorId = -1;
  bool dragging = false;
  bool dragArmed = false;
  bool multiSelect = true;
  int32_t columns = -1;
  uint32_t markColour = 0xC88C6E;
  float markX = 0, markY = 0;
};
