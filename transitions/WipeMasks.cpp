/*
 * Fills a BGRA32 buffer with the grey mask of one wipe, where each pixel's 24-bit value says when
 * in the wipe that pixel turns. DrawWipeMask picks the drawing by id. The simple shapes are
 * functions from a pixel position to a value, while the stars, the checker and the random masks
 * write their rows themselves. Fractions become values through MaskValueOf and values become
 * pixels through MaskWordOf. Shapes that may not reach both ends of the range pass through
 * NormalizeMaskRange last.
 */
#include "transitions/WipeMasks.h"

#include <algorithm>
#include <cmath>

#include "frame/ImageBuffer.h"
#include "transitions/FrameRows.h"
#include "transitions/TransitionRandom.h"

namespace {

using LValueAt = uint32_t (*)(int32_t x, int32_t y, int32_t w, int32_t h);

// The value function must not depend on other pixels; it is called once for each, row by row.
void FillByValue(LRows& rows, int32_t w, int32_t h, LValueAt value) {
  for (int32_t y = 0; y < h; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(rows.Row(y));
    for (int32_t x = 0; x < w; ++x) row[x] = MaskWordOf(value(x, y, w, h));
  }
}

// Straight wipes: one value per row or per column.
uint32_t StraightValue(int32_t id, int32_t x, int32_t y, int32_t w, int32_t h) {
  // Positions are divided by the size, so the fraction stops one step short of 1. With w = 4 and x
  // = 1, fx is 0.25: id 6 gives 4194303, and id 14 gives 1 - 0.25 * 2 = 0.5, which is 8388607.
  const float fy = static_cast<float>(y) * (1.0f / static_cast<float>(h));
  const float fx = static_cast<float>(x) * (1.0f / static_cast<float>(w));
  switch (id) {
    case 4: case 8: return MaskValueOf(1.0f - fy);
    case 5: case 9: return MaskValueOf(fy);
    case 6: case 10: return MaskValueOf(fx);
    case 7: case 11: return MaskValueOf(1.0f - fx);
    case 12: return MaskValueOf(1.0f - std::fabs(fy - 0.5f) * 2.0f);
    case 13: return MaskValueOf(std::fabs(fy - 0.5f) * 2.0f);
    case 14: return MaskValueOf(1.0f - std::fabs(fx - 0.5f) * 2.0f);
    default: return MaskValueOf(std::fabs(fx - 0.5f) * 2.0f);
  }
}

// Fans and radials: the angle from straight above the centre, clockwise.
uint32_t AngleValue(int32_t id, int32_t x, int32_t y, int32_t w, int32_t h) {
  const int32_t cw = w / 2, ch = h / 2;
  // atan2 gives -pi..pi from the right-hand axis, and y grows downward, so adding a quarter turn
  // puts zero at the top and runs clockwise. The upper left quarter comes out negative and is
  // lifted by a full turn. The centre pixel has atan2(0, 0) = 0 and counts as pointing right.
  float theta = std::atan2(static_cast<float>(y - ch), static_cast<float>(x - cw)) + 1.5707964f;
  if (theta > 6.2831855f) theta -= 6.2831855f;
  if (theta < 0.0f) theta += 6.2831855f;
  float m = theta * 0.15915494f;
  const bool fan = id == 16 || id == 17;
  if (m <= 0.0f) {
    m = 0.0f;
  } else if (m >= 1.0f) {
    // A full turn is the top again: a fan starts over there, while a radial ends its sweep.
    m = fan ? 0.0f : 1.0f;
  }
  // Folding makes both sides of a fan open together: 0.75 (left) becomes 0.25, the same as right.
  // As m then ends at 0.5, the fan's scale is about twice the radial's.
  if (fan && m > 0.5f) m = 1.0f - m;
  const float k = fan ? static_cast<float>(0x1FFFFFD) : static_cast<float>(0xFFFFFE);
  // Both scales top out at 16777214, just under the modulus, so the remainder leaves the value as
  // it is.
  uint32_t value = static_cast<uint32_t>(k * m) % kMaskValueMax;
  if (id == 16 || id == 19 || id == 21) value = kMaskValueMax - value;
  return value;
}

uint32_t CircleValue(int32_t x, int32_t y, int32_t w, int32_t h) {
  double dx = w * 0.5 - x, dy = h * 0.5 - y;
  // Dividing by the half diagonal puts the corner pixel (0, 0) at 1. With an odd size no pixel
  // lies exactly on the centre, so the lowest value is above 0 until the mask is normalised.
  double r = std::sqrt((w * 0.5) * (w * 0.5) + (h * 0.5) * (h * 0.5));
  return MaskValueOf(std::sqrt(dx * dx + dy * dy) / r);
}

uint32_t DiamondValue(int32_t x, int32_t y, int32_t w, int32_t h) {
  const int32_t cw = w / 2, ch = h / 2;
  // Both halves are 0 for a 1 x 1 mask, which would divide by zero.
  if (cw + ch == 0) return 0;
  return MaskValueOf(static_cast<double>(std::abs(x - cw) + std::abs(y - ch)) / (cw + ch));
}

uint32_t RectangleValue(int32_t x, int32_t y, int32_t w, int32_t h) {
  const int32_t cw = w / 2, ch = h / 2;
  return MaskValueOf(2.0 * std::max(std::abs(y - ch) / static_cast<double>(h), std::abs(x - cw) / static_cast<double>(w)));
}

// The boundary distance of the unit star (outer radius 1, inner 0.53) at
// an angle phi from straight up; the star is mirror-symmetric, so the turn
// direction does not matter.
double UnitStarRadius(double phi) {
  const double sector = 2.0 * M_PI / 5.0, half = sector / 2.0;
  // Folds the angle into half a sector, from a tip (0 degrees) to the next notch (36 degrees): 60
  // becomes 72 - 60 = 12. fmod keeps the sign of its input, hence the lift of negative angles.
  phi = std::fmod(phi, sector);
  if (phi < 0) phi += sector;
  if (phi > half) phi = sector - phi;
  const double ox = 0.0, oy = 1.0;
  const double ix = 0.53 * std::sin(half), iy = 0.53 * std::cos(half);
  const double ex = ix - ox, ey = iy - oy;
  const double dx = std::sin(phi), dy = std::cos(phi);
  // Intersects the ray at phi with the straight edge from the tip o to the notch i, using cross
  // products. At phi = 0 the result is 1, at 36 degrees it is 0.53.
  const double denominator = dx * ey - dy * ex;
  if (denominator == 0.0) return 1.0;
  return (ox * ey - oy * ex) / denominator;
}

// Nested stars of values 1 - i / n: each pixel takes the value of the
// smallest star covering its centre, found directly from its distance.
void DrawStars(LRows& rows, int32_t w, int32_t h) {
  const int32_t n = static_cast<int32_t>(std::sqrt(2.0 * w * w)) / 2;
  const double big = std::max(w, h);
  for (int32_t y = 0; y < h; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(rows.Row(y));
    for (int32_t x = 0; x < w; ++x) {
      double px = x + 0.5 - w * 0.5, py = y + 0.5 - h * 0.5;
      double d = std::sqrt(px * px + py * py);
      // The scale, as a part of the largest star, at which a star's edge passes through this
      // pixel. The swapped arguments and the negated y measure the angle from straight up.
      double need = d / (big * UnitStarRadius(std::atan2(px, -py)));
      uint32_t value = kMaskValueMax;
      if (n > 0 && need <= 1.0) {
        // Rounds up to the next star. The small subtraction keeps rounding noise from pushing a
        // pixel on an edge one star further. With w = 100, n is 70, so a need of 0.501 gives
        // 35.07, star 36 and the value 36 / 70.
        double steps = std::max(1.0, std::ceil(need * n - 1e-9));
        value = MaskValueOf(steps / n);
      }
      row[x] = MaskWordOf(value);
    }
  }
}

void DrawChecker(LRows& rows, int32_t w, int32_t h) {
  const int32_t u = std::max(1, std::max(w, h) / 16);
  for (int32_t y = 0; y < h; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(rows.Row(y));
    // Odd bands are shifted by half a period. The offset is never positive, so the remainder below
    // cannot be negative. At 1920 x 1080, u is 120: x = 0 gives 0 in an even band and 120 / 240 =
    // 0.5 in an odd one.
    const int32_t offset = (y / u) % 2 == 0 ? 0 : -u;
    for (int32_t x = 0; x < w; ++x) {
      const int32_t pos = (x - offset) % (2 * u);
      row[x] = MaskWordOf(MaskValueOf(static_cast<float>(pos) / static_cast<float>(2 * u)));
    }
  }
}

void DrawRandom(int32_t id, LRows& rows, int32_t w, int32_t h) {
  // The seed is a constant, so an id and size give the same mask on each call. Changing the order
  // or number of draws changes the picture.
  LLcgRandom seeds(kRandomWipeMaskSeed);
  LXorshift128 random(seeds);
  auto draw = [&] { return random.Next() % kMaskValueMax; };
  if (id == 37) {
    for (int32_t y = 0; y < h; ++y) {
      auto* row = reinterpret_cast<uint32_t*>(rows.Row(y));
      for (int32_t x = 0; x < w; ++x) row[x] = MaskWordOf(draw());
    }
  } else if (id == 38) {
    for (int32_t y = 0; y < h; ++y) {
      auto* row = reinterpret_cast<uint32_t*>(rows.Row(y));
      std::fill(row, row + w, MaskWordOf(draw()));
    }
  } else if (id == 39) {
    auto* first = reinterpret_cast<uint32_t*>(rows.Row(0));
    for (int32_t x = 0; x < w; ++x) first[x] = MaskWordOf(draw());
    for (int32_t y = 1; y < h; ++y) std::copy(first, first + w, reinterpret_cast<uint32_t*>(rows.Row(y)));
  } else {
    const int32_t u = std::max(1, std::max(w, h) / 16);
    for (int32_t top = 0; top < h; top += u) {
      for (int32_t left = 0; left < w; left += u) {
        const uint32_t word = MaskWordOf(draw());
        for (int32_t y = top; y < std::min(h, top + u); ++y) {
          auto* row = reinterpret_cast<uint32_t*>(rows.Row(y));
          std::fill(row + left, row + std::min(w, left + u), word);
        }
      }
    }
  }
}

}  // namespace

uint32_t MaskValueOf(double fraction) {
  // Written as a negation so that NaN also gives 0 and never reaches the cast.
  if (!(fraction > 0.0)) return 0;
  if (fraction >= 1.0) return kMaskValueMax;
  return static_cast<uint32_t>(fraction * 16777215.0);
}

bool DrawWipeMask(int32_t id, LImageBuffer& mask) {
  if (!mask.IsValid() || mask.format != kPixelBgra32) return false;
  LRows rows(mask);
  if (!rows) return false;
  const int32_t w = mask.width, h = mask.height;
  if (id >= 4 && id <= 15) {
    for (int32_t y = 0; y < h; ++y) {
      auto* row = reinterpret_cast<uint32_t*>(rows.Row(y));
      for (int32_t x = 0; x < w; ++x) row[x] = MaskWordOf(StraightValue(id, x, y, w, h));
    }
  } else if (id >= 16 && id <= 21) {
    for (int32_t y = 0; y < h; ++y) {
      auto* row = reinterpret_cast<uint32_t*>(rows.Row(y));
      for (int32_t x = 0; x < w; ++x) row[x] = MaskWordOf(AngleValue(id, x, y, w, h));
    }
  } else if (id == 22) {
    FillByValue(rows, w, h, CircleValue);
  } else if (id == 23) {
    FillByValue(rows, w, h, DiamondValue);
  } else if (id == 25) {
    FillByValue(rows, w, h, RectangleValue);
  } else if (id == 26) {
    DrawStars(rows, w, h);
  } else if (id == 27) {
    DrawChecker(rows, w, h);
  } else if (id == 30 || (id >= 37 && id <= 39)) {
    DrawRandom(id, rows, w, h);
  } else {
    return false;
  }
  if (id == 22 || id == 23 || id == 26 || id == 30 || id >= 37) NormalizeMaskRange(mask);
  return true;
}

void NormalizeMaskRange(LImageBuffer& mask) {
  LRows rows(mask);
  if (!rows || mask.format != kPixelBgra32) return;
  uint32_t d = 0, e = kMaskValueMax;
  for (int32_t y = 0; y < mask.height; ++y) {
    auto* row = reinterpret_cast<const uint32_t*>(rows.Row(y));
    for (int32_t x = 0; x < mask.width; ++x) {
      // d collects the highest value and e the lowest; they start at the opposite ends so that the
      // first pixel replaces both.
      uint32_t v = row[x] & kMaskValueMax;
      d = std::max(d, v);
      e = std::min(e, v);
    }
  }
  // d <= e covers a mask of one single value, whose scale would divide by zero.
  if ((d == kMaskValueMax && e == 0) || d <= e) return;
  const double scale = 16777215.0 / static_cast<double>(d - e);
  for (int32_t y = 0; y < mask.height; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(rows.Row(y));
    for (int32_t x = 0; x < mask.width; ++x) {
      uint32_t v = row[x] & kMaskValueMax;
      // Values from 100 to 300 get a scale of 83886.075, so 200 becomes 8388607. The order of the
      // pixels is kept.
      row[x] = MaskWordOf(static_cast<uint32_t>(scale * (v - e)));
    }
  }
}
