/*
 * Turns a painted mask into a linked list of rectangular tiles, and copies pixels under a tile's
 * mask. Outlines are traced along the grid of pixel corners, each figure's bounds are grown into a
 * rectangle, and that rectangle is cut out of the mask. An outline runs between pixels, so it is
 * found by comparing the two pixels on either side of a unit edge. The list head holds no region
 * itself; it owns the first tile, and each tile owns the next.
 */
#include "effects/removal/MaskTiles.h"

#include <algorithm>
#include <cmath>

#include "base/containers/CheckedAlloc.h"
#include "frame/PixelCursor.h"

// Empties the rest of the list in a loop. Left to the next pointers alone, each tile would delete
// its follower from inside its own destructor, and a long list could exhaust the stack.
LMaskTile::~LMaskTile() { FreeMaskTiles(*this); }

namespace {

// A pixel of a buffer through the cursor reader of its format.
bool ReadMaskColour(const LImageBuffer& mask, int32_t x, int32_t y, uint8_t colour[4]) {
  if (x < 0 || y < 0 || x >= mask.width || y >= mask.height) return false;
  LImageBuffer& m = const_cast<LImageBuffer&>(mask);
  uint8_t* bits = m.PeekBits();
  if (!bits) return false;
  const int32_t bytes = GetCursorPixelBytes(m.format);
  LPixelCursor cursor;
  SetupPixelCursor(cursor, bits + static_cast<uint64_t>(y) * m.stride0 + static_cast<uint64_t>(x) * bytes, m.format,
                   static_cast<ptrdiff_t>(m.stride0), 1, 1, 0);
  if (cursor.Done()) return false;
  cursor.SetReader(m.format);
  cursor.Read(colour);
  return true;
}

// Directions in the order up, right, down, left: turning right is +1.
constexpr int kStepX[4] = {0, 1, 0, -1};
// y grows downward, so up is -1.
constexpr int kStepY[4] = {-1, 0, 1, 0};

}  // namespace

bool IsMaskedPixel(const LImageBuffer& mask, int32_t x, int32_t y) {
  if (x < 0 || y < 0 || x >= mask.width || y >= mask.height) return false;
  // These formats are read directly, with red at byte 2; the others need a cursor set up for each
  // pixel, which costs more.
  if (mask.format == kPixelBgra32 || mask.format == kPixelBgrx32 || mask.format == kPixelOpaque32) {
    const uint8_t* bits = const_cast<LImageBuffer&>(mask).PeekBits();
    return bits && bits[static_cast<uint64_t>(y) * mask.stride0 + static_cast<uint64_t>(x) * 4 + 2] != 0;
  }
  uint8_t colour[4] = {};
  return ReadMaskColour(mask, x, y, colour) && colour[2] != 0;
}

bool IsMaskEdge(const LImageBuffer& mask, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  const int32_t w = mask.width, h = mask.height;
  if (x1 < 0 || x2 < 0 || y1 < 0 || y2 < 0 || x1 > w || x2 > w || y1 > h || y2 > h) return false;
  bool a, b;
  // A horizontal edge has one pixel above it and one below. Edge (3, 0)-(4, 0) compares pixel (3,
  // -1), which is outside and so unset, with (3, 0); a set pixel at the image border therefore
  // gets an edge there.
  if (y1 == y2 && std::abs(x2 - x1) == 1) {
    const int32_t x = std::min(x1, x2);
    a = IsMaskedPixel(mask, x, y1 - 1);
    b = IsMaskedPixel(mask, x, y1);
  } else if (x1 == x2 && std::abs(y2 - y1) == 1) {
    const int32_t y = std::min(y1, y2);
    a = IsMaskedPixel(mask, x1 - 1, y);
    b = IsMaskedPixel(mask, x1, y);
  } else {
    return false;
  }
  return a != b;
}

bool LOutlinePath::Contains(float px, float py) const {
  bool inside = false;
  for (const auto& figure : figures) {
    const size_t n = figure.size();
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
      const LOutlinePoint& a = figure[i];
      const LOutlinePoint& b = figure[j];
      // Looks for edges crossed by a ray to the right. Testing both ends with the same strict
      // comparison counts a shared corner once and skips level edges, so the division below never
      // has a zero divisor.
      if ((a.y > py) != (b.y > py)) {
        const float cross = a.x + (py - a.y) * (b.x - a.x) / (b.y - a.y);
        if (px < cross) inside = !inside;
      }
    }
  }
  return inside;
}

void TraceMaskOutline(const LImageBuffer& mask, LOutlinePath& path) {
  const int32_t w = mask.width, h = mask.height;
  if (w <= 0 || h <= 0) return;
  std::vector<uint8_t> visited(static_cast<size_t>(w) * h, 0);
  auto topEdge = [&](int32_t x, int32_t y) { return IsMaskEdge(mask, x, y, x + 1, y); };
  // A walk never needs more steps than there are unit edges; the bound only
  // guards against a walk that cannot close.
  const int64_t maxSteps = 2 * (int64_t(w) + 1) * (int64_t(h) + 1) + 4;
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) {
      // A walk starts at a set pixel with an unset one above it, where going right follows the
      // region's top edge.
      if (visited[static_cast<size_t>(y) * w + x] || !IsMaskedPixel(mask, x, y) || !topEdge(x, y)) continue;
      // The row-by-row scan meets an outer outline before what it encloses, so the edges of holes,
      // and islands within them, are dropped here.
      if (path.Contains(static_cast<float>(x), static_cast<float>(y))) continue;
      std::vector<LOutlinePoint> figure;
      int32_t cx = x, cy = y;
      int dir = 1;
      figure.push_back({cx - 0.5f, cy - 0.5f});
      for (int64_t step = 0; step < maxSteps; ++step) {
        // Turning back is not offered. Trying straight on first joins pixels that touch only at a
        // corner: with (0, 0) and (1, 1) set, the walk passes corner (1, 1) twice and one figure
        // holds both.
        const int order[3] = {dir, (dir + 3) % 4, (dir + 1) % 4};  // straight, left, right
        int chosen = -1;
        for (int d : order) {
          if (IsMaskEdge(mask, cx, cy, cx + kStepX[d], cy + kStepY[d])) {
            chosen = d;
            break;
          }
        }
        if (chosen < 0) break;
        if (cx < w && cy < h && IsMaskedPixel(mask, cx, cy) && topEdge(cx, cy))
          visited[static_cast<size_t>(cy) * w + cx] = 1;
        dir = chosen;
        cx += kStepX[dir];
        cy += kStepY[dir];
        if (cx == x && cy == y) break;
        figure.push_back({cx - 0.5f, cy - 0.5f});
      }
      path.figures.push_back(std::move(figure));
    }
  }
}

namespace {

// One axis of the tile: its start and size from the region's bounds.
void PlaceTileAxis(float low, float high, int32_t limit, int32_t* start, int32_t* size) {
  // For low 99.5, high 199.5 and limit 1920 the extent is 100, 150 drops to the multiple 144, the
  // first pixel is 100, and half of the spare 44 goes before it, so the tile starts at 78.
  const int32_t extent = static_cast<int32_t>(std::round(high - low));
  const int32_t grown = static_cast<int32_t>(std::trunc(1.5 * extent)) / 8 * 8;
  const int32_t s = grown < 16 ? 8 : std::min(grown, limit);
  const int32_t c = std::max(0, static_cast<int32_t>(std::ceil(low)));
  int32_t at = c;
  if (extent < s) {
    at = std::max(0, c - (s - extent) / 2);
    // Near the far end the tile slides back instead of shrinking: with a limit of 200 the same
    // tile starts at 56.
    if (at + s > limit) at = limit - s;
  }
  *start = at;
  *size = s;
}

}  // namespace

std::unique_ptr<LMaskTile> CutMaskTile(const LImageBuffer& mask, float left, float top, float right, float bottom) {
  int32_t x, y, w, h;
  PlaceTileAxis(left, right, mask.width, &x, &w);
  PlaceTileAxis(top, bottom, mask.height, &y, &h);
  if (w <= 0 || h <= 0) return nullptr;
  std::unique_ptr<LMaskTile> tile(CheckedNew<LMaskTile>());
  if (!tile) return nullptr;
  tile->x = x;
  tile->y = y;
  tile->width = w;
  tile->height = h;
  LImageFormat f(mask.format, w, h);
  tile->mask.Allocate(f);
  const uint8_t clearWhite[4] = {255, 255, 255, 0};
  if (!tile->mask.IsValid() || tile->mask.FillColor(clearWhite) != 0) {
    OnAllocationFailure();
    return nullptr;
  }
  // The part of the rectangle inside the mask (a tile clamped at 0 may
  // reach past a mask smaller than 8 pixels).
  const int32_t cw = std::min(w, mask.width - x), ch = std::min(h, mask.height - y);
  if (cw > 0 && ch > 0 && x >= 0 && y >= 0) {
    // Everything inside the rectangle is copied, so parts of a neighbouring region that reach into
    // it are masked in this tile too.
    LImageBuffer& source = const_cast<LImageBuffer&>(mask);
    const uint8_t* from = source.PeekBits();
    uint8_t* to = tile->mask.GetBits();
    const int32_t bytes = GetCursorPixelBytes(mask.format);
    if (from && to)
      for (int32_t j = 0; j < ch; ++j)
        std::copy_n(from + static_cast<uint64_t>(y + j) * source.stride0 + static_cast<uint64_t>(x) * bytes,
                    static_cast<size_t>(cw) * bytes, to + static_cast<uint64_t>(j) * tile->mask.stride0);
  }
  return tile;
}

void FreeMaskTiles(LMaskTile& head) {
  // Each step of the loop detaches the next tile before the old one is deleted, so that tile's
  // destructor finds nothing left to free.
  std::unique_ptr<LMaskTile> tile = std::move(head.next);
  while (tile) tile = std::move(tile->next);
}

void SplitMaskIntoTiles(const LImageBuffer& mask, LMaskTile& head) {
  LOutlinePath path;
  TraceMaskOutline(mask, path);
  if (path.Empty()) return;
  FreeMaskTiles(head);
  LMaskTile* last = &head;
  for (const auto& figure : path.figures) {
    if (figure.empty()) continue;
    // Corners are shifted by half a pixel, so a region covering pixels 3 to 5 has the bounds 2.5
    // and 5.5 and a size of 3.
    float left = figure[0].x, right = left, top = figure[0].y, bottom = top;
    for (const LOutlinePoint& p : figure) {
      left = std::min(left, p.x);
      right = std::max(right, p.x);
      top = std::min(top, p.y);
      bottom = std::max(bottom, p.y);
    }
    std::unique_ptr<LMaskTile> tile = CutMaskTile(mask, left, top, right, bottom);
    // A tile that could not be made is left out; last still points to the last linked one, so the
    // chain stays whole.
    if (!tile) continue;
    last->next = std::move(tile);
    last = last->next.get();
  }
}

void CopyMaskedPixels(LImageBuffer& destination, LImageBuffer& source, int32_t x, int32_t y, int32_t width,
                      int32_t height, const LImageBuffer& tileMask) {
  // Only the part inside all three images is visited.
  const int32_t w = std::min({width, source.width, tileMask.width, destination.width - x});
  const int32_t h = std::min({height, source.height, tileMask.height, destination.height - y});
  // A negative position is refused rather than clipped, because source and tile mask are read from
  // their own (0, 0).
  if (w <= 0 || h <= 0 || x < 0 || y < 0) return;
  LPixelCursor to, from;
  InitPixelCursorRect(to, destination, x, y, w, h, 0);
  to.SetWriter(destination.format);
  InitPixelCursorRect(from, source, 0, 0, w, h, 0);
  if (to.Done() || from.Done()) return;
  for (int32_t j = 0; j < h; ++j) {
    for (int32_t i = 0; i < w; ++i) {
      if (IsMaskedPixel(tileMask, i, j)) {
        uint8_t colour[4];
        from.Read(colour);
        to.Write(colour);
      }
      // Both cursors advance on unset pixels too, or they would fall out of step with the mask.
      // There is no row step here; the loop relies on Next to go on to the following row.
      to.Next();
      from.Next();
    }
  }
}
