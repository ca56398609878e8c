/*
 * Makes the mask of a jigsaw wipe and leaves the sweep to LMaskWipeRenderer. Each piece gets one
 * grey value, so with no softness it changes from A to B in one step when the threshold passes
 * that value. BuildMask looks for a cache file named after the frame size and the puzzle's
 * settings, and otherwise calls DrawPuzzleMask. That picks knobs and values, stretches the values
 * over the range, then paints rectangles and knobs. One generator with a fixed seed serves it all,
 * so changing the order of the draws changes the picture.
 */
#include "transitions/PuzzleRenderer.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/text/Format.h"
#include "transitions/FrameRows.h"
#include "transitions/MaskImageFiles.h"
#include "transitions/TransitionParams.h"
#include "transitions/TransitionRandom.h"
#include "transitions/WipeMasks.h"

namespace {

// A flag means that this piece's knob sticks out over that side; of two neighbours exactly one has
// the flag on their shared side.
struct LPiece {
  bool top = false, right = false, bottom = false, left = false;
  uint32_t value = kMaskValueMax;
};

// Fills the pixels whose centres lie in [x0, x1) x [y0, y1).
void FillRect(LRows& rows, int32_t w, int32_t h, float x0, float y0, float x1, float y1, uint32_t word) {
  // Rounding both ends alike lets neighbours meet without gap or overlap: an edge at 3.5 ends one
  // piece after pixel 2 and starts the next at pixel 3.
  const int32_t left = std::max(0, static_cast<int32_t>(std::ceil(x0 - 0.5f)));
  const int32_t right = std::min(w, static_cast<int32_t>(std::ceil(x1 - 0.5f)));
  const int32_t top = std::max(0, static_cast<int32_t>(std::ceil(y0 - 0.5f)));
  const int32_t bottom = std::min(h, static_cast<int32_t>(std::ceil(y1 - 0.5f)));
  for (int32_t y = top; y < bottom; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(rows.Row(y));
    for (int32_t x = left; x < right; ++x) row[x] = word;
  }
}

// Fills the pixels whose centres lie in the ellipse of the bounding box.
void FillEllipse(LRows& rows, int32_t w, int32_t h, float left, float top, float width, float height, uint32_t word) {
  const float rx = width / 2, ry = height / 2, cx = left + rx, cy = top + ry;
  // A radius of zero would be a divisor below.
  if (!(rx > 0) || !(ry > 0)) return;
  // These bounds only limit the search, so they may be a little too wide; the distance test
  // decides.
  const int32_t y0 = std::max(0, static_cast<int32_t>(std::floor(top))), y1 = std::min(h, static_cast<int32_t>(std::ceil(top + height)) + 1);
  const int32_t x0 = std::max(0, static_cast<int32_t>(std::floor(left))), x1 = std::min(w, static_cast<int32_t>(std::ceil(left + width)) + 1);
  for (int32_t y = y0; y < y1; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(rows.Row(y));
    const float dy = (y + 0.5f - cy) / ry;
    for (int32_t x = x0; x < x1; ++x) {
      const float dx = (x + 0.5f - cx) / rx;
      if (dx * dx + dy * dy <= 1.0f) row[x] = word;
    }
  }
}

}  // namespace

LPuzzleParams ParsePuzzleParams(const char16_t* text) {
  LPuzzleParams params;
  int64_t v[4];
  // A text without exactly three numbers keeps the defaults of every field.
  if (ScanTransitionInts(text, v, 4) != 3) return params;
  params.solve = v[0] == 1;
  // Clamped in 64 bits before the cast, so a huge number becomes 50 and does not wrap.
  params.piecesWide = static_cast<int32_t>(std::clamp<int64_t>(v[1], 3, 50));
  params.piecesHigh = static_cast<int32_t>(std::clamp<int64_t>(v[2], 3, 50));
  return params;
}

LPuzzleRenderer::LPuzzleRenderer(const char16_t* text) : LMaskWipeRenderer(45), params_(ParsePuzzleParams(text)) {
  softness_ = 0;
}

// Adds the settings to the name, so that puzzles of different settings do not share a cache file.
// Solve mode with 8 x 6 pieces at 1920 x 1080 gives v24bit_45_1920_1080_1_8_6.png.
bool LPuzzleRenderer::GetMaskFileName(const LImageFormat& frame, char16_t* path) {
  char16_t base[260];
  if (!LMaskWipeRenderer::GetMaskFileName(frame, base)) return false;
  // The fields go before the extension, which starts at the last point
  // after the last separator.
  int32_t n = 0;
  while (base[n]) ++n;
  int32_t dot = n;
  for (int32_t i = n - 1; i >= 0 && base[i] != u'/' && base[i] != u'\\'; --i) {
    if (base[i] == u'.') {
      dot = i;
      break;
    }
  }
  char16_t extension[260];
  // Copies the terminator as well, and must run before the next line cuts base at the point.
  // Without a point, dot equals n and the extension is empty.
  std::copy(base + dot, base + n + 1, extension);
  base[dot] = 0;
  FormatToArrayArgs(path, 260, u"%s_%d_%d_%d%s",
                    FormatArgs(base, params_.solve ? 1 : 0, params_.piecesWide, params_.piecesHigh, extension).data());
  return true;
}

bool LPuzzleRenderer::BuildMask(const LImageFormat& frame) {
  if (frame.width <= 0 || frame.height <= 0) return false;
  char16_t path[260];
  const bool named = GetMaskFileName(frame, path);
  if (named && ReadCachedMask(mask_, path, frame.width, frame.height)) return true;
  LImageBuffer work;
  work.Allocate(LImageFormat(kPixelBgra32, frame.width, frame.height));
  if (!work.IsValid() || !DrawPuzzleMask(params_, work)) return false;
  return AdoptAndSave(work, named ? path : nullptr);
}

bool DrawPuzzleMask(const LPuzzleParams& params, LImageBuffer& mask) {
  LRows rows(mask);
  if (!mask.IsValid() || mask.format != kPixelBgra32 || !rows) return false;
  // Clamped here again, because a caller can pass settings that did not come from
  // ParsePuzzleParams.
  const int32_t W = std::clamp(params.piecesWide, 3, 50), H = std::clamp(params.piecesHigh, 3, 50);
  LLcgRandom seeds(kPuzzleMaskSeed);
  LXorshift128 random(seeds);
  std::vector<LPiece> pieces(static_cast<size_t>(W) * H);
  auto at = [&](int32_t k, int32_t j) -> LPiece& { return pieces[static_cast<size_t>(j) * W + k]; };
  // For 8 x 6 pieces step is 16777215 / 6 = 2796202, and each ring of pieces further in starts two
  // steps higher.
  const uint32_t step = std::max<uint32_t>(1, kMaskValueMax / static_cast<uint32_t>(std::min(W, H)));
  const uint32_t S = 2 * step;
  for (int32_t j = 0; j < H; ++j) {
    for (int32_t k = 0; k < W; ++k) {
      LPiece& p = at(k, j);
      // The pieces to the left and above are already done, so their flags can be inverted here.
      // Sides on the frame's border keep false and get no knob.
      if (k > 0) p.left = !at(k - 1, j).right;
      if (k < W - 1) p.right = (random.Next() & 1) == 0;
      if (j > 0) p.top = !at(k, j - 1).bottom;
      if (j < H - 1) p.bottom = (random.Next() & 1) == 0;
      if (!params.solve) {
        p.value = random.Next() % kMaskValueMax;
      } else if (k > 0 && k < W - 1 && j > 0 && j < H - 1) {
        // The ring is the distance to the nearest border: piece (3, 2) of 8 x 6 is in ring 2, so
        // its base is S. Lower values turn to B first, so the change works inwards from the
        // border, with some overlap between rings.
        const int32_t ring = std::min(std::min(j, H - j), std::min(W - k, k));
        const uint32_t base = static_cast<uint32_t>(ring - 1) * S;
        const uint32_t d1 = random.Next(), d2 = random.Next();
        // In ring 1 the base is 0, and taking the smaller number keeps the unsigned subtraction
        // from wrapping.
        p.value = base - std::min(d1 % step, base) + d2 % S;
      } else {
        // Border pieces stay below one step, so they are among the first to change.
        p.value = random.Next() % step;
      }
    }
  }
  uint32_t smallest = kMaskValueMax * 4;
  for (const LPiece& p : pieces) smallest = std::min(smallest, p.value);
  uint32_t largest = 0;
  // Also shifts each value down in passing, so that the smallest becomes 0.
  for (LPiece& p : pieces) largest = std::max(largest, p.value -= smallest);
  // If all values are equal there is no order to show, and the scale would divide by zero.
  if (largest == 0) return false;
  // Stretches the values over the whole range: if the largest is 4000, a value of 2000 becomes
  // 8388607.
  const double scale = 16777215.0 / largest;
  for (LPiece& p : pieces) p.value = static_cast<uint32_t>(p.value * scale);

  const int32_t w = mask.width, h = mask.height;
  const float gw = static_cast<float>(w) / W, gh = static_cast<float>(h) / H;
  for (int32_t j = 0; j < H; ++j) {
    for (int32_t k = 0; k < W; ++k) {
      // The last column and row end exactly at the frame's edge, where a rounded product could
      // fall short and leave pixels unpainted.
      const float x1 = k == W - 1 ? static_cast<float>(w) : (k + 1) * gw;
      const float y1 = j == H - 1 ? static_cast<float>(h) : (j + 1) * gh;
      FillRect(rows, w, h, k * gw, j * gh, x1, y1, MaskWordOf(at(k, j).value));
    }
  }
  // Knobs after all pieces, so each overlaps its neighbour with its own value.
  for (int32_t j = 0; j < H; ++j) {
    for (int32_t k = 0; k < W; ++k) {
      const LPiece& p = at(k, j);
      const uint32_t word = MaskWordOf(p.value);
      // The order top, bottom, right, left must match the branches on f below.
      const bool flags[4] = {p.top, p.bottom, p.right, p.left};
      for (int f = 0; f < 4; ++f) {
        if (!flags[f]) continue;
        // Gives 0.30 to 0.40: a draw of 750 becomes 250 * 0.002 * 0.05 + 0.35 = 0.375.
        const float J = (static_cast<float>(random.Next() % 1001) - 500.0f) * 0.002f * 0.05f + 0.35f;
        float left = 0, top = 0;
        // A knob measures 0.4 of a cell each way and is centred along its side. Its centre lies J
        // * 0.4 of a cell outside, 0.14 for J = 0.35; as that is less than the radius of 0.2, the
        // knob stays joined to its piece.
        if (f == 0) {
          left = k * gw + gw / 2 - 0.2f * gw;
          top = j * gh - 0.2f * gh - J * 0.4f * gh;
        } else if (f == 1) {
          left = k * gw + gw / 2 - 0.2f * gw;
          top = j * gh + gh - 0.2f * gh + J * 0.4f * gh;
        } else if (f == 2) {
          left = k * gw + gw - 0.2f * gw + J * 0.4f * gw;
          top = j * gh + gh / 2 - 0.2f * gh;
        } else {
          left = k * gw - 0.2f * gw - J * 0.4f * gw;
          top = j * gh + gh / 2 - 0.2f * gh;
        }
        FillEllipse(rows, w, h, left, top, 0.4f * gw, 0.4f * gh, word);
      }
    }
  }
  return true;
}
