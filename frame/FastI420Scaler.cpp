#include "frame/FastI420Scaler.h"

#include <array>
#include <cstring>

#include "base/CheckedAlloc.h"
#include "frame/ImageBuffer.h"
#include "frame/ImagePlanes.h"

namespace {

constexpr std::array<uint8_t, 256> kSteps = [] {
  std::array<uint8_t, 256> t{};
  for (int n = 1; n < 256; ++n) t[n] = static_cast<uint8_t>(255 / n);
  return t;
}();

// blend(x, y, w) = (x * 256 + (y - x) * w) >> 8, arithmetic shift; the same
// as x + (((y - x) * w) >> 8) because x * 256 has no fraction to lose.
inline uint8_t Blend(int a, int b, int w) { return static_cast<uint8_t>(a + (((b - a) * w) >> 8)); }

// One output sample of a scaled line: S[x] + (((S[x + 1] - S[x]) * w) >> 8).
// w = 0 copies S[x], 128 averages the pair, 256 copies S[x + 1]; x + 1 is
// always a source sample. The two samples of a pair filled by halves (the
// wide-enlargement case of two pending samples) are marked and patched after.
struct LLineOp {
  int32_t x;
  int32_t w;
};
constexpr int32_t kHalfLow = 1000;  // a + d - h
constexpr int32_t kHalfHigh = 1001;  // a + d + h

// The plan of one line size pair, worked out once per plane.
class LLinePlan {
 public:
  LLinePlan() = default;
  LLinePlan(const LLinePlan&) = delete;
  LLinePlan& operator=(const LLinePlan&) = delete;
  ~LLinePlan() {
    CheckedFree(ops_);
    CheckedFree(halves_);
  }
  bool Build(int32_t sourceWidth, int32_t destinationWidth);
  void Scale(uint8_t* d, const uint8_t* s) const;

 private:
  void Copy(int64_t j, int64_t x) { ops_[j] = x < m_ ? LLineOp{static_cast<int32_t>(x), 0} : LLineOp{m_ - 1, 256}; }
  void Mix(int64_t j, int64_t x, int32_t w) { ops_[j] = {static_cast<int32_t>(x), w}; }
  void Half(int64_t j, int64_t x, int32_t kind) {
    ops_[j] = {static_cast<int32_t>(x), kind};
    halves_[halfCount_++] = static_cast<int32_t>(j);
  }
  void Widen();
  void Narrow();

  int32_t m_ = 0, n_ = 0;  // last source and destination sample
  LLineOp* ops_ = nullptr;
  int32_t* halves_ = nullptr;
  int64_t halfCount_ = 0;
};

bool LLinePlan::Build(int32_t sourceWidth, int32_t destinationWidth) {
  m_ = sourceWidth - 1;
  n_ = destinationWidth - 1;
  if (m_ == n_ || m_ == 0) return true;  // copies and single-sample fills need no plan
  uint64_t count = static_cast<uint64_t>(n_) + 1;
  ops_ = static_cast<LLineOp*>(CheckedMalloc(count * sizeof(LLineOp)));
  halves_ = static_cast<int32_t*>(CheckedMalloc(count * sizeof(int32_t)));
  if (!ops_ || !halves_) return false;
  if (n_ > m_) {
    Widen();
  } else {
    Narrow();
  }
  return true;
}

void LLinePlan::Widen() {
  int64_t m = m_, n = n_;
  int64_t e = 2 * m - n, s = 0;
  Copy(0, 0);
  if (n <= 2 * m) {
    // Up to twice the size: between two samples, their average.
    for (int64_t j = 1; j < n; ++j) {
      if (e < 0) {
        Mix(j, s, 128);
        e += 2 * m;
      } else {
        Copy(j, ++s);
        e += 2 * m - 2 * n;
      }
    }
    if (e >= 0) ++s;
    Copy(n, s);
    return;
  }
  // Larger: outputs before the next source sample wait (the first one too)
  // and are filled between the two samples once it is taken.
  int64_t p = 0;
  for (int64_t k = 0; k <= n; ++k) {
    if (e < 0) {
      ++p;
      e += 2 * m;
      continue;
    }
    Copy(k, ++s);
    e += 2 * m - 2 * n;
    if (p == 1) {
      Mix(k - 1, s - 1, 128);
    } else if (p == 2) {
      Half(k - 2, s - 1, kHalfLow);
      Half(k - 1, s - 1, kHalfHigh);
    } else if (p >= 3) {
      int64_t step = FastScaleStep(p + 1);
      for (int64_t i = 1; i <= p; ++i) Mix(k - p + i - 1, s - 1, static_cast<int32_t>((i * step) & 255));
    }
    p = 0;
  }
  // The last output and those still waiting take the last sample.
  for (int64_t i = 0; i < (p > 1 ? p : 1); ++i) Copy(n - i, s);
}

void LLinePlan::Narrow() {
  int64_t m = m_, n = n_;
  int64_t e = 2 * n - m, p = 0, out = 1, last = 0;
  Copy(0, 0);
  for (int64_t j = 1; j <= m; ++j) {
    if (e < 0) {
      ++p;
      e += 2 * n;
      continue;
    }
    // Bresenham gives exactly n outputs after the first; never more.
    if (out > n) break;
    if (p == 0) {
      Copy(out, j);
    } else {
      Mix(out, j - 1, FastScaleStep(p + 1));
    }
    last = out++;
    p = 0;
    e += 2 * n - 2 * m;
  }
  if (e < 0) {
    if (p == 0) {
      Copy(last, m);
    } else {
      Mix(last, m - 1, FastScaleStep(p + 1));
    }
  }
}

void LLinePlan::Scale(uint8_t* d, const uint8_t* s) const {
  if (m_ == n_) {
    std::memcpy(d, s, static_cast<size_t>(n_) + 1);
    return;
  }
  if (m_ == 0) {
    std::memset(d, s[0], static_cast<size_t>(n_) + 1);
    return;
  }
  for (int64_t j = 0; j <= n_; ++j) {
    int a = s[ops_[j].x], b = s[ops_[j].x + 1];
    d[j] = static_cast<uint8_t>(a + (((b - a) * ops_[j].w) >> 8));
  }
  for (int64_t i = 0; i < halfCount_; ++i) {
    int32_t j = halves_[i];
    int a = s[ops_[j].x], b = s[ops_[j].x + 1];
    int half = (b - a) >> 1;
    int quarter = half / 2;  // truncated toward zero
    d[j] = static_cast<uint8_t>(ops_[j].w == kHalfLow ? a + half - quarter : a + half + quarter);
  }
}

// z = (x + y) >> 1 for the weight 127, else blend(x, y, w).
void BlendRows(uint8_t* z, const uint8_t* x, const uint8_t* y, int64_t n, int w) {
  if (w == 127) {
    for (int64_t i = 0; i < n; ++i) z[i] = static_cast<uint8_t>((x[i] + y[i]) >> 1);
  } else {
    for (int64_t i = 0; i < n; ++i) z[i] = Blend(x[i], y[i], w);
  }
}

struct LPlaneView {
  uint8_t* bits;
  int64_t stride;
  int32_t width, height;
  uint8_t* Row(int64_t y) const { return bits + y * stride; }
};

bool ScalePlane(const LPlaneView& d, const LPlaneView& s) {
  LLinePlan line;
  if (!line.Build(s.width, d.width)) return false;
  int64_t p = s.height - 1, q = d.height - 1, width = d.width;
  if (q >= p) {
    // Rows between two source rows wait and are blended once the next is scaled.
    line.Scale(d.Row(0), s.Row(0));
    int64_t f = 2 * p - q, taken = 0, pending = 0;
    for (int64_t r = 1; r <= q; ++r) {
      if (f < 0) {
        ++pending;
        f += 2 * p;
        continue;
      }
      line.Scale(d.Row(r), s.Row(++taken));
      int64_t step = FastScaleStep(pending + 1);
      const uint8_t* above = d.Row(r - pending - 1);
      for (int64_t i = 1; i <= pending; ++i) {
        BlendRows(d.Row(r - pending - 1 + i), above, d.Row(r), width, static_cast<int>((i * step) & 255));
      }
      pending = 0;
      f += 2 * p - 2 * q;
    }
    // Rows still waiting repeat the last source row taken.
    for (int64_t r = q - pending + 1; r <= q; ++r) std::memcpy(d.Row(r), d.Row(q - pending), static_cast<size_t>(width));
    return true;
  }
  // Shrinking: skipped rows fold into the next row produced; the first and
  // last destination rows serve as scratch and are written last.
  int64_t f = 2 * q - p, pending = 0, out = 1;
  for (int64_t j = 1; j <= p; ++j) {
    if (f < 0) {
      ++pending;
      f += 2 * q;
      continue;
    }
    if (out > q) break;
    if (pending == 0) {
      line.Scale(d.Row(out), s.Row(j));
    } else {
      line.Scale(d.Row(0), s.Row(j - 1));
      line.Scale(d.Row(q), s.Row(j));
      BlendRows(d.Row(out), d.Row(0), d.Row(q), width, FastScaleStep(pending + 1));
    }
    ++out;
    pending = 0;
    f += 2 * q - 2 * p;
  }
  // Exactly q rows follow the first, the last of them row q, so a row still
  // to be made again from the last source rows would be row q, which the
  // last source row replaces now anyway.
  line.Scale(d.Row(0), s.Row(0));
  line.Scale(d.Row(q), s.Row(p));
  return true;
}

}  // namespace

uint8_t FastScaleStep(int64_t n) { return n >= 0 && n < 256 ? kSteps[static_cast<size_t>(n)] : 0; }

bool ScaleI420Fast(LImageBuffer& dst, const LImageBuffer& src) {
  if (!IsI420PixelFormat(src.format) || dst.format != src.format) return false;
  if (&dst == &src) return true;  // its own size already
  LImagePlanes s, d;
  if (!GetImagePlanesForRead(s, src) || !GetImagePlanes(d, dst)) return false;
  auto view = [](const LImagePlanes& planes, int k) {
    bool luma = k == 0;
    return LPlaneView{planes.plane[k], static_cast<int64_t>(planes.stride[k]),
                      static_cast<int32_t>(luma ? planes.width : planes.chromaWidth),
                      static_cast<int32_t>(luma ? planes.height : planes.chromaRows)};
  };
  for (int k = 0; k < 3; ++k) {
    if (!ScalePlane(view(d, k), view(s, k))) return false;
  }
  return true;
}
