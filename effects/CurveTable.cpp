#include "effects/CurveTable.h"

#include <cmath>

#include "base/containers/CheckedAlloc.h"
#include "base/containers/LinkedList.h"

LCurveTable::LCurveTable() {
  for (int i = 0; i < 256; ++i) table[i] = static_cast<uint8_t>(i);
  AddPoint(0, 0);
  AddPoint(255, 255);
}

LCurveTable::LCurveTable(const LCurveTable& other) {
  for (int i = 0; i < 256; ++i) table[i] = other.table[i];
  CopyPoints(other);
}

LCurveTable::~LCurveTable() { FreeList(points); }

void LCurveTable::AddPoint(int32_t x, int32_t y) {
  LPointNode* point = CheckedNew<LPointNode>();
  if (!point) return;
  point->x = x;
  point->y = y;
  LPointNode** link = &points;
  while (*link && (*link)->x <= x) link = &(*link)->next;
  point->next = *link;
  *link = point;
}

const LPointNode* LCurveTable::PointAt(int32_t index) const {
  const LPointNode* p = points;
  for (; p && index > 0; --index) p = p->next;
  return index == 0 ? p : nullptr;
}

void LCurveTable::CopyPoints(const LCurveTable& other) { CopyNodeList(&points, other.points); }

bool LCurveTable::IsIdentity() const {
  for (int i = 0; i < 256; ++i)
    if (table[i] != i) return false;
  return true;
}

namespace {

struct LGridPoint {
  int64_t x;
  int64_t y;
};

// Rounded half away from zero into 0-255; anything not a number gives 0.
int Level(float v) {
  if (!(v >= 0.5f)) return 0;
  if (!(v < 254.5f)) return 255;
  return static_cast<int>(v + 0.5f);
}

uint8_t ClampLevel(int64_t v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); }

// The Catmull-Rom value at u of one coordinate, by the Barry-Goldman pyramid
// over the knots t.
float CatmullRom(const float p[4], const float t[4], float u) {
  float a1 = ((t[1] - u) * p[0] + (u - t[0]) * p[1]) / (t[1] - t[0]);
  float a2 = ((t[2] - u) * p[1] + (u - t[1]) * p[2]) / (t[2] - t[1]);
  float a3 = ((t[3] - u) * p[2] + (u - t[2]) * p[3]) / (t[3] - t[2]);
  float b1 = ((t[2] - u) * a1 + (u - t[0]) * a2) / (t[2] - t[0]);
  float b2 = ((t[3] - u) * a2 + (u - t[1]) * a3) / (t[3] - t[1]);
  return ((t[2] - u) * b1 + (u - t[1]) * b2) / (t[2] - t[1]);
}

// Samples on the grid never exceed this many per segment; only points off
// the 0-255 grid (which no editor makes) reach it.
constexpr int64_t kMaxSegmentSteps = 4096;

// Draws the segment from q[1] to q[2] with neighbours q[0] and q[3]: one
// sample per level of x, the entry at a repeated level averaged with what it
// held, and levels the samples skip filled with the mean of their ends.
void DrawSegment(uint8_t* table, const LGridPoint q[4]) {
  float px[4], py[4], t[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  for (int i = 0; i < 4; ++i) {
    px[i] = static_cast<float>(q[i].x);
    py[i] = static_cast<float>(q[i].y);
  }
  for (int i = 1; i < 4; ++i) {
    float dx = px[i] - px[i - 1], dy = py[i] - py[i - 1];
    t[i] = t[i - 1] + std::pow(dx * dx + dy * dy, 0.25f);
  }
  int64_t steps = q[2].x - q[1].x;
  if (steps < 0) return;
  if (steps > kMaxSegmentSteps) steps = kMaxSegmentSteps;
  float inverse = steps ? 1.0f / static_cast<float>(steps) : 0.0f;
  int prev = ClampLevel(q[1].x);
  for (int64_t i = 0; i <= steps; ++i) {
    float u = t[1] + static_cast<float>(i) * (t[2] - t[1]) * inverse;
    int ix = Level(CatmullRom(px, t, u));
    int iy = Level(CatmullRom(py, t, u));
    table[ix] = static_cast<uint8_t>(ix != prev ? iy : (table[ix] + iy) / 2);
    if (ix - prev >= 2) {
      uint8_t mean = static_cast<uint8_t>((table[prev] + table[ix]) / 2);
      for (int k = prev + 1; k < ix; ++k) table[k] = mean;
    }
    prev = ix;
  }
}

}  // namespace

void LCurveTable::Rebuild() {
  int64_t n = 0;
  for (const LPointNode* p = points; p; p = p->next) ++n;
  if (n < 2) return;
  // The points with a phantom point mirrored beyond each end.
  auto* all = static_cast<LGridPoint*>(CheckedMalloc(static_cast<uint64_t>(n + 2) * sizeof(LGridPoint)));
  if (!all) return;
  // A point at the x of the one before it would make a zero-length segment
  // (a division by zero in the knots): only the first of such points counts.
  int64_t i = 1;
  for (const LPointNode* p = points; p; p = p->next) {
    if (i > 1 && p->x == all[i - 1].x) continue;
    all[i++] = {p->x, p->y};
  }
  n = i - 1;
  if (n < 2) {
    CheckedFree(all);
    return;
  }
  all[0] = {2 * all[1].x - all[2].x, 2 * all[1].y - all[2].y};
  all[n + 1] = {2 * all[n].x - all[n - 1].x, 2 * all[n].y - all[n - 1].y};
  for (int64_t j = 0; j + 3 <= n + 1; ++j) DrawSegment(table, all + j);

  const LGridPoint first = all[1], last = all[n];
  CheckedFree(all);
  for (int64_t x = 0; x < first.x && x < 256; ++x) table[x] = ClampLevel(first.y);
  if (last.x <= 254)
    for (int64_t x = last.x < 0 ? 0 : last.x; x < 256; ++x) table[x] = ClampLevel(last.y);
}

void CopyCurvePoints(LCurvePointBlock* destination, const LCurvePointBlock* source) {
  if (!destination || !source || destination == source) return;
  *destination = *source;
}
