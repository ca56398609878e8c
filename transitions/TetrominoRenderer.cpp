/*
 * Replaces A with B by dropping four-cell pieces of B into a grid, one at a time. BuildLayout
 * plans the pieces from the bottom row up with a fixed seed, and keeps the plan while the frame
 * size stays the same. The order of the list is the order of landing, and total is the number of
 * row steps all the falls take together. Render spends its share of those steps along the list, so
 * a frame depends on progress and not on the frame before it.
 */
#include "transitions/TetrominoRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/text/NumberText.h"
#include "frame/ImageBuffer.h"
#include "transitions/FadeRenderers.h"
#include "transitions/FrameRects.h"
#include "transitions/FrameRows.h"
#include "transitions/TransitionParams.h"
#include "transitions/TransitionRandom.h"

namespace {

constexpr uint32_t kTetrominoSeed = 626905973u;
// A grid taller than this is no game any more (one column of a very tall
// frame); the cap bounds the layout's work.
constexpr int32_t kMaxRows = 1000;
// After this many orientations that do not fit, the standing I (which
// always fits) is placed.
constexpr int kMaxDraws = 1000;
constexpr int32_t kStandingI = 1;

// Column and row offsets from the anchor cell; rows grow downwards, so -1 is the row above.
constexpr int8_t kCells[19][4][2] = {
    {{0, 0}, {1, 0}, {2, 0}, {3, 0}},     {{0, 0}, {0, -1}, {0, -2}, {0, -3}}, {{0, 0}, {1, 0}, {0, -1}, {1, -1}},
    {{0, 0}, {1, 0}, {2, 0}, {1, 1}},     {{0, 0}, {1, 0}, {2, 0}, {1, -1}},   {{0, -1}, {1, -2}, {1, -1}, {1, 0}},
    {{1, -1}, {0, -2}, {0, -1}, {0, 0}},  {{0, 0}, {1, 0}, {1, -1}, {1, -2}},  {{0, -1}, {0, 0}, {1, 0}, {2, 0}},
    {{0, 0}, {0, -1}, {0, -2}, {1, -2}},  {{0, -1}, {1, -1}, {2, -1}, {2, 0}}, {{1, -2}, {1, -1}, {1, 0}, {0, 0}},
    {{0, 0}, {1, 0}, {2, 0}, {2, -1}},    {{0, -2}, {0, -1}, {0, 0}, {1, 0}},  {{0, 0}, {0, -1}, {1, -1}, {2, -1}},
    {{0, 0}, {1, 0}, {1, -1}, {2, -1}},   {{0, -2}, {0, -1}, {1, -1}, {1, 0}}, {{0, -1}, {1, -1}, {1, 0}, {2, 0}},
    {{1, -2}, {1, -1}, {0, -1}, {0, 0}},
};

// Copies the w x h rectangle at (sx, sy) of source to (dx, dy) of
// destination, clipped to both.
void CopyCell(LImageBuffer& destination, const LImageBuffer& source, int32_t sx, int32_t sy, int32_t dx, int32_t dy,
              int32_t w, int32_t h) {
  // The part cut off at the left and top is the larger overhang of the two pictures: with dx -3
  // and sx 0, copying starts 3 pixels into the rectangle.
  int32_t left = std::max({0, -sx, -dx}), top = std::max({0, -sy, -dy});
  const int32_t right = std::min({w, source.width - sx, destination.width - dx});
  const int32_t bottom = std::min({h, source.height - sy, destination.height - dy});
  if (right <= left || bottom <= top) return;
  LConstRows s(source);
  LRows d(destination);
  if (!s || !d) return;
  for (int32_t r = top; r < bottom; ++r)
    std::memcpy(d.Row(dy + r) + 4 * int64_t(dx + left), s.Row(sy + r) + 4 * int64_t(sx + left),
                4 * size_t(right - left));
}

}  // namespace

void GetTetrominoCells(int32_t orientation, int32_t cells[4][2]) {
  const int32_t o = orientation >= 0 && orientation < 19 ? orientation : 0;
  for (int i = 0; i < 4; ++i) cells[i][0] = kCells[o][i][0], cells[i][1] = kCells[o][i][1];
}

LTetrominoRenderer::LTetrominoRenderer(const char16_t* text) {
  int64_t v[1];
  if (ScanTransitionInts(text, v, 1) == 1) columns = static_cast<int32_t>(std::clamp<int64_t>(v[0], 1, 100));
}

bool LTetrominoRenderer::SupportsPixelFormat(int32_t format) { return IsBgra32Format(format); }

void LTetrominoRenderer::BuildLayout(int32_t width, int32_t height) {
  if (width == cachedWidth_ && height == cachedHeight_) return;
  cachedWidth_ = width;
  cachedHeight_ = height;
  pieces.clear();
  total = 0;
  // Seeded anew for each layout, so the same size and columns give the same pieces. The number of
  // draws matters too: one more or less changes all that follow.
  LLcgRandom seeds(kTetrominoSeed);
  LXorshift128 random(seeds);
  columns = std::clamp(columns, 1, 100);
  cellWidth = static_cast<float>(width) / columns;
  // Picks the row count that makes cells nearly square, then raises it until the cells divide into
  // fours. 1920 x 1080 with 10 columns gives cells 192 wide and 5.6 rows, so 6; 60 cells need no
  // more rows.
  rows = std::clamp(static_cast<int32_t>(std::lround(static_cast<float>(height) / cellWidth)), 1, kMaxRows);
  while ((columns * rows) % 4 != 0) ++rows;
  cellHeight = static_cast<float>(height) / rows;
  pieces.reserve(static_cast<size_t>(columns) * rows / 4);
  std::vector<uint8_t> filled(static_cast<size_t>(columns) * rows, 0);
  auto occupied = [&](int32_t k, int32_t i) { return filled[static_cast<size_t>(i) * columns + k] != 0; };
  auto fits = [&](int32_t o, int32_t k, int32_t i) {
    int32_t cells[4][2];
    GetTetrominoCells(o, cells);
    for (const auto& c : cells) {
      const int32_t col = k + c[0], row = i + c[1];
      if (col < 0 || col >= columns || row >= rows) return false;
      // Cells above the top edge are allowed and need no support.
      if (row < 0) continue;
      if (occupied(col, row)) return false;
      // A cell must rest on the floor, on a filled cell or on another cell of its own piece, so no
      // piece is placed over a gap.
      bool supported = row == rows - 1 || occupied(col, row + 1);
      for (const auto& other : cells) supported = supported || (other[0] == c[0] && other[1] == c[1] + 1);
      if (!supported) return false;
    }
    return true;
  };
  // Bottom up, because the support test looks at the row below.
  for (int32_t i = rows - 1; i >= 0; --i) {
    for (int32_t k = 0; k < columns; ++k) {
      if (occupied(k, i)) continue;
      int32_t o = kStandingI;
      for (int draw = 0; draw < kMaxDraws; ++draw) {
        int32_t candidate = static_cast<int32_t>(random.Next() % 19);
        if (candidate == kStandingI && (random.Next() & 1) == 0) candidate = static_cast<int32_t>(random.Next() % 19);
        if (fits(candidate, k, i)) {
          o = candidate;
          break;
        }
      }
      int32_t cells[4][2];
      GetTetrominoCells(o, cells);
      for (const auto& c : cells)
        if (i + c[1] >= 0) filled[static_cast<size_t>(i + c[1]) * columns + k + c[0]] = 1;
      pieces.push_back({o, k, i});
      // Falling to row i takes i + 1 steps, the first of which brings the anchor into row 0.
      // Render subtracts the same amount, so the two must change together.
      total += static_cast<uint32_t>(i) + 1;
    }
  }
  // Shuffle the pieces of each row among themselves.
  for (int32_t r = 0; r < rows; ++r) {
    std::vector<size_t> at;
    for (size_t n = 0; n < pieces.size(); ++n)
      if (pieces[n].row == r) at.push_back(n);
    // Swaps stay within the slots of one row, so lower rows still land first and total is
    // unchanged.
    for (size_t m = 0; m < at.size(); ++m) std::swap(pieces[at[m]], pieces[at[random.Next() % at.size()]]);
  }
}

bool LTetrominoRenderer::Render(LImageBuffer& out, const LImageBuffer& a, const LImageBuffer& b, double p) {
  if (!TransitionFramesMatch(out, a, b) || !IsBgra32Format(a.format) || !std::isfinite(p)) return false;
  BuildLayout(a.width, a.height);
  if (!out.CopyPixels(a)) return false;
  double steps = RoundDouble(total * std::clamp(p, 0.0, 1.0));
  // Up to a pixel or so larger than the cell, so that rounded positions leave no seams; CopyCell
  // clips the excess at the frame edge.
  const int32_t w = static_cast<int32_t>(cellWidth + 1.5f), h = static_cast<int32_t>(cellHeight + 1.5f);
  for (const LTetrominoPiece& piece : pieces) {
    int32_t cells[4][2];
    GetTetrominoCells(piece.orientation, cells);
    // With 6 rows, a piece for row 5 has landed once 6 steps are left for it.
    const bool landed = piece.row < steps;
    for (const auto& c : cells) {
      const int32_t x = static_cast<int32_t>((c[0] + piece.column) * cellWidth + 0.5f);
      const int32_t row = piece.row + c[1];
      if (row < 0) continue;
      const int32_t y = static_cast<int32_t>(row * cellHeight + 0.5f);
      if (landed) {
        CopyCell(out, b, x, y, x, y, w, h);
      } else {
        // A falling piece already shows the pixels of B from its final place. With 3 steps left
        // its anchor is drawn in row 2, and cells still above the frame are skipped.
        const int32_t drop = static_cast<int32_t>(steps) + c[1] - 1;
        if (drop >= 0) CopyCell(out, b, x, y, x, static_cast<int32_t>(drop * cellHeight + 0.5f), w, h);
      }
    }
    // Only one piece falls at a time; those after it have not appeared yet.
    if (!landed) break;
    steps -= piece.row + 1;
  }
  return true;
}
