/*
 * Scales BGRA pixels with a bilinear filter and keeps a memory buffer that is put on a window
 * through cairo. StretchBgraBilinear first works out a pair of source cells and a weight for each
 * visible column and row, then mixes row by row, in MixRowSsse3 where the processor allows it and
 * in an SSE2 loop otherwise. LGpuWindowDisplay wraps this as a drawing cycle: BeginDraw fits
 * pixels_ to the client area, the drawing calls write into it, and EndDraw shows it. DrawImage and
 * Draw360View share scratch_, so its content lasts only for one call.
 */
#include "ui/preview/WindowDisplay.h"

#include <cairo.h>
#include <emmintrin.h>
#include <tmmintrin.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "effects/kernels/View360.h"
#include "frame/ImageBuffer.h"
#include "frame/PixelFormat.h"
#include "platform/WindowPaint.h"

namespace {

// Two channels at once: the lanes 0x00FF00FF of a and b mixed with weight w
// of b (0..256).
inline uint32_t MixLanes(uint32_t a, uint32_t b, uint32_t w) {
  // The weights add up to 256, so a lane reaches at most 255 * 256 = 65280 and cannot carry into
  // its neighbour.
  return ((a * (256 - w) + b * w) >> 8) & 0x00FF00FFu;
}

inline uint32_t Mix(uint32_t a, uint32_t b, uint32_t w) {
  return MixLanes(a & 0x00FF00FFu, b & 0x00FF00FFu, w) | (MixLanes((a >> 8) & 0x00FF00FFu, (b >> 8) & 0x00FF00FFu, w) << 8);
}

// A straight-alpha pixel laid over a premultiplied one.
inline uint32_t Over(uint32_t pixel, uint32_t under) {
  const uint32_t a = pixel >> 24;
  if (a == 255) return pixel;
  if (a == 0) return under;
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    // Alpha counts as full colour here, which makes its result a + d * (255 - a) / 255. White at
    // alpha 128 over opaque black gives 0xFF808080.
    const uint32_t s = shift == 24 ? 255 : (pixel >> shift & 0xFF);
    const uint32_t d = under >> shift & 0xFF;
    out |= ((s * a + d * (255 - a) + 127) / 255) << shift;
  }
  return out;
}

// Two neighbouring source cells and their mix. At the end of the span both are the last cell and
// the weight is 0.
struct LTap {
  int32_t first;
  int32_t second;
  uint32_t weight;  // of the second, 0..256
};

// Sample positions of the destination cells along one axis: cell centres
// mapped into the source span, clamped at its edges.
void BuildTaps(int32_t sourceStart, int32_t sourceEnd, int32_t destinationStart, int32_t destinationLength,
               int32_t from, int32_t to, std::vector<LTap>& taps) {
  taps.resize(static_cast<size_t>(std::max(0, to - from)));
  const int64_t span = sourceEnd - sourceStart;
  for (int32_t d = from; d < to; ++d) {
    // Counted from the unclipped destination start, so clipping does not shift the picture.
    // Stretching 2 cells to 4 gives centres -0.25, 0.25, 0.75 and 1.25: the first is clamped to 0,
    // the middle two get weights 64 and 192, and the last becomes cell 1 with weight 0.
    const int64_t cell = d - destinationStart;
    // 16.16 position of the centre: start + (cell + 0.5) * span / length - 0.5
    int64_t pos = (static_cast<int64_t>(sourceStart) << 16) + ((2 * cell + 1) * span << 16) / (2 * destinationLength) - 32768;
    LTap& tap = taps[static_cast<size_t>(d - from)];
    if (pos < (static_cast<int64_t>(sourceStart) << 16)) pos = static_cast<int64_t>(sourceStart) << 16;
    tap.first = static_cast<int32_t>(pos >> 16);
    tap.weight = static_cast<uint32_t>((pos >> 8) & 0xFF);
    if (tap.first >= sourceEnd - 1) {
      tap.first = sourceEnd - 1;
      tap.weight = 0;
    }
    tap.second = std::min(tap.first + 1, sourceEnd - 1);
  }
}

}  // namespace

namespace {

// One destination row straight from two source rows: for each pixel its
// pair of columns in both rows, mixed down the rows by one byte multiply-add
// (6-bit factors: the instruction takes signed bytes) and across by one
// word multiply-add. Pixels whose alpha is not 255 are laid over the row.
__attribute__((target("ssse3"))) void MixRowSsse3(const uint32_t* top, const uint32_t* bottom, const int32_t* firsts,
                                                  const int32_t* across, uint32_t down, int32_t count, uint32_t* out) {
  // Brings the same channel of the left and right pixel side by side as words (b0 b1 g0 g1 r0 r1
  // a0 a1), the order the word multiply-add needs.
  const __m128i words = _mm_setr_epi8(0, 1, 8, 9, 2, 3, 10, 11, 4, 5, 12, 13, 6, 7, 14, 15);
  // The low byte weights the top row, the high byte the bottom one. The factors add up to 64, so a
  // sum is at most 255 * 64 = 16320 and fits a signed word.
  const __m128i vertical = _mm_set1_epi16(static_cast<int16_t>(down << 8 | (64 - down)));
  // Half of 4096, for rounding: the two 6-bit steps scale by 64 * 64, which the shift by 12 takes
  // out again.
  const __m128i half = _mm_set1_epi32(1 << 11);
  int32_t i = 0;
  for (; i + 2 <= count; i += 2) {
    // Two pixels at once: their pairs side by side in one register.
    const __m128i t = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(top + firsts[i])),
                                         _mm_loadl_epi64(reinterpret_cast<const __m128i*>(top + firsts[i + 1])));
    const __m128i b = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(bottom + firsts[i])),
                                         _mm_loadl_epi64(reinterpret_cast<const __m128i*>(bottom + firsts[i + 1])));
    // Interleaving puts each top byte next to the bottom byte under it. The low half holds the
    // pair of pixel i, the high half that of pixel i + 1.
    const __m128i first = _mm_shuffle_epi8(_mm_maddubs_epi16(_mm_unpacklo_epi8(t, b), vertical), words);
    const __m128i second = _mm_shuffle_epi8(_mm_maddubs_epi16(_mm_unpackhi_epi8(t, b), vertical), words);
    const __m128i sumFirst = _mm_srli_epi32(_mm_add_epi32(_mm_madd_epi16(first, _mm_set1_epi32(across[i])), half), 12);
    const __m128i sumSecond =
        _mm_srli_epi32(_mm_add_epi32(_mm_madd_epi16(second, _mm_set1_epi32(across[i + 1])), half), 12);
    // Only the low 8 bytes matter, the two finished pixels; the second operand just fills the
    // register.
    const __m128i packed = _mm_packus_epi16(_mm_packs_epi32(sumFirst, sumSecond), sumFirst);
    const uint64_t two = static_cast<uint64_t>(_mm_cvtsi128_si64(packed));
    const uint32_t p = static_cast<uint32_t>(two), q = static_cast<uint32_t>(two >> 32);
    out[i] = (p >> 24) == 255 ? p : Over(p, out[i]);
    out[i + 1] = (q >> 24) == 255 ? q : Over(q, out[i + 1]);
  }
  // An odd count leaves one pixel, done the same way in half a register.
  for (; i < count; ++i) {
    const __m128i t = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(top + firsts[i]));
    const __m128i b = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(bottom + firsts[i]));
    const __m128i mixed = _mm_maddubs_epi16(_mm_unpacklo_epi8(t, b), vertical);
    const __m128i paired = _mm_shuffle_epi8(mixed, words);
    const __m128i sum = _mm_srli_epi32(_mm_add_epi32(_mm_madd_epi16(paired, _mm_set1_epi32(across[i])), half), 12);
    const __m128i packed = _mm_packus_epi16(_mm_packs_epi32(sum, sum), sum);
    const uint32_t p = static_cast<uint32_t>(_mm_cvtsi128_si32(packed));
    out[i] = (p >> 24) == 255 ? p : Over(p, out[i]);
  }
}

bool HasSsse3() {
  // Asked once and kept. MixRowSsse3 is compiled for SSSE3 whatever the rest of the file targets,
  // so it may run only when this is true.
  static const bool has = __builtin_cpu_supports("ssse3");
  return has;
}

}  // namespace

// Both rectangles are clipped, with different effects. The clipped source is what gets spread over
// the whole destination, while clipping the destination only limits which cells are written.
// Strides are in bytes. Empty rectangles and null pointers draw nothing.
void StretchBgraBilinear(const uint8_t* source, int64_t sourceStride, int32_t sourceWidth, int32_t sourceHeight,
                         const LRect& sourceRect, uint32_t* target, int64_t targetStride, int32_t targetWidth,
                         int32_t targetHeight, const LRect& destination) {
  LRect s = sourceRect;
  s.left = std::max(0, s.left), s.top = std::max(0, s.top);
  s.right = std::min(sourceWidth, s.right), s.bottom = std::min(sourceHeight, s.bottom);
  if (s.Empty() || destination.Empty() || !source || !target) return;
  const int32_t x0 = std::max(0, destination.left), x1 = std::min(targetWidth, destination.right);
  const int32_t y0 = std::max(0, destination.top), y1 = std::min(targetHeight, destination.bottom);
  if (x0 >= x1 || y0 >= y1) return;
  // Kept per thread, so repeated calls reuse the memory and calls on different threads do not
  // share it.
  thread_local std::vector<LTap> columns, rows;
  thread_local std::vector<uint32_t> blended, pairWeights;
  BuildTaps(s.left, s.right, destination.left, destination.Width(), x0, x1, columns);
  BuildTaps(s.top, s.bottom, destination.top, destination.Height(), y0, y1, rows);
  const int32_t count = x1 - x0, span = s.Width();
  // The weights of each column as two 16-bit factors (first, second).
  pairWeights.resize(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t w = columns[static_cast<size_t>(i)].weight;
    pairWeights[static_cast<size_t>(i)] = w << 16 | (256 - w);
  }
  // The SSSE3 form: each column's first source pixel and its two 6-bit
  // factors as 16-bit words; columns whose pair would reach past the
  // source's row are left to the plain form.
  const bool fast = HasSsse3();
  thread_local std::vector<int32_t> firsts, across;
  int32_t vectorCount = 0;
  if (fast) {
    firsts.resize(static_cast<size_t>(count));
    across.resize(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
      const LTap& c = columns[static_cast<size_t>(i)];
      // The fast form always loads two pixels, so the second must exist in the row. Column
      // positions never decrease, so the columns that qualify form a prefix. A pair may cross the
      // source rectangle's edge inside the row, but that pixel has weight 0.
      if (c.first + 1 < sourceWidth) vectorCount = i + 1;
      firsts[static_cast<size_t>(i)] = c.first;
      // Rounds the 8-bit weight to 6 bits: 128 becomes 32 and 32, 255 becomes 64 and 0.
      const int32_t w = static_cast<int32_t>((c.weight + 2) >> 2);
      across[static_cast<size_t>(i)] = w << 16 | (64 - w);
    }
  }
  // One row of the source span mixed vertically, with the last pixel
  // repeated once so that every column can read a pair.
  blended.resize(static_cast<size_t>(span) + 4);
  uint32_t* mixed = blended.data();
  const __m128i zero = _mm_setzero_si128();
  for (int32_t y = y0; y < y1; ++y) {
    const LTap& r = rows[static_cast<size_t>(y - y0)];
    const auto* top = reinterpret_cast<const uint32_t*>(source + r.first * sourceStride) + s.left;
    const auto* bottom = reinterpret_cast<const uint32_t*>(source + r.second * sourceStride) + s.left;
    uint32_t* row = reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(target) + y * targetStride) + x0;
    if (fast) {
      // The tap positions count from the start of the row, not of the span, so s.left is taken off
      // the pointers again.
      MixRowSsse3(top - s.left, bottom - s.left, firsts.data(), across.data(), (r.weight + 2) >> 2, vectorCount, row);
      // The last columns, whose pair would end past the source's row.
      for (int32_t i = vectorCount; i < count; ++i) {
        const LTap& c = columns[static_cast<size_t>(i)];
        const uint32_t upper = Mix(top[c.first - s.left], top[c.second - s.left], c.weight);
        const uint32_t lower = Mix(bottom[c.first - s.left], bottom[c.second - s.left], c.weight);
        const uint32_t p = r.weight ? Mix(upper, lower, r.weight) : upper;
        row[i] = (p >> 24) == 255 ? p : Over(p, row[i]);
      }
      continue;
    }
    // Here the factors add up to 256. A product sum reaches at most 65280, which fits an unsigned
    // word, hence the logical shift.
    const __m128i wTop = _mm_set1_epi16(static_cast<int16_t>(256 - r.weight));
    const __m128i wBottom = _mm_set1_epi16(static_cast<int16_t>(r.weight));
    int32_t x = 0;
    for (; x + 4 <= span; x += 4) {
      const __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(top + x));
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bottom + x));
      const __m128i lo = _mm_srli_epi16(
          _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(t, zero), wTop), _mm_mullo_epi16(_mm_unpacklo_epi8(b, zero), wBottom)), 8);
      const __m128i hi = _mm_srli_epi16(
          _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(t, zero), wTop), _mm_mullo_epi16(_mm_unpackhi_epi8(b, zero), wBottom)), 8);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(mixed + x), _mm_packus_epi16(lo, hi));
    }
    for (; x < span; ++x) mixed[x] = r.weight ? Mix(top[x], bottom[x], r.weight) : top[x];
    // A column on the last cell still loads a pair; its second half comes from this copy.
    mixed[span] = mixed[span - 1];
    uint32_t* out = reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(target) + y * targetStride) + x0;
    const LTap* cols = columns.data();
    const uint32_t* weights = pairWeights.data();
    for (int32_t i = 0; i < count; ++i) {
      // (b0 g0 r0 a0 b1 g1 r1 a1) as 16-bit lanes, paired per channel, then
      // each pair weighted and summed.
      const __m128i pair = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(mixed + (cols[i].first - s.left)));
      const __m128i wide = _mm_unpacklo_epi8(pair, zero);
      const __m128i channels = _mm_unpacklo_epi16(wide, _mm_srli_si128(wide, 8));
      const __m128i sum = _mm_srli_epi32(_mm_madd_epi16(channels, _mm_set1_epi32(static_cast<int32_t>(weights[i]))), 8);
      const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(sum, sum), zero);
      const uint32_t p = static_cast<uint32_t>(_mm_cvtsi128_si32(bytes));
      // Frames are opaque as a rule; translucent pixels blend over the background.
      out[i] = (p >> 24) == 255 ? p : Over(p, out[i]);
    }
  }
}

LGpuWindowDisplay::LGpuWindowDisplay() = default;
LGpuWindowDisplay::~LGpuWindowDisplay() = default;

// A changed client size, or no buffer yet, gives a new opaque black one; otherwise the last
// drawing stays as the base. If the allocation fails, the old buffer and size are kept and no
// drawing starts.
bool LGpuWindowDisplay::BeginDraw() {
  if (!window) return false;
  LRect client;
  if (!PlatformGetClientRect(window, &client) || client.Empty()) return false;
  if (client.Width() != width || client.Height() != height || !pixels_) {
    const size_t count = static_cast<size_t>(client.Width()) * client.Height();
    std::unique_ptr<uint32_t[]> fresh(new (std::nothrow) uint32_t[count]);
    if (!fresh) return false;
    std::fill_n(fresh.get(), count, 0xFF000000u);
    pixels_ = std::move(fresh);
    width = client.Width();
    height = client.Height();
  }
  drawing = true;
  return true;
}

// Does nothing without a successful BeginDraw. The drawing state ends even when no context can be
// had, and puts_ counts only buffers that reached the window. The source operator replaces the
// window's pixels and does not blend.
void LGpuWindowDisplay::EndDraw() {
  if (!drawing) return;
  drawing = false;
  cairo_t* context = PlatformGetWindowContext(window);
  if (!context) return;
  cairo_surface_t* surface = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(pixels_.get()),
                                                                 CAIRO_FORMAT_ARGB32, width, height,
                                                                 static_cast<int>(Stride()));
  cairo_set_operator(context, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_surface(context, surface, 0, 0);
  cairo_paint(context);
  cairo_surface_destroy(surface);
  PlatformReleaseWindowContext(context);
  ++puts_;
}

// Takes red, green and blue from entries 0 to 2 and alpha from entry 4. Colours are premultiplied,
// as the cairo format expects: red 255 at alpha 128 is stored as 0x80800000.
bool LGpuWindowDisplay::Clear(const uint8_t colour[5]) {
  if (!pixels_ || width <= 0 || height <= 0) return false;
  const uint32_t a = colour[4];
  auto pre = [a](uint8_t c) { return static_cast<uint32_t>((c * a + 127) / 255); };
  const uint32_t word = a << 24 | pre(colour[0]) << 16 | pre(colour[1]) << 8 | pre(colour[2]);
  std::fill_n(pixels_.get(), static_cast<size_t>(width) * height, word);
  return true;
}

// Needs the buffer from BeginDraw. Other formats are converted into scratch_, which is kept for
// the next call. A destination wholly outside the buffer still returns true.
bool LGpuWindowDisplay::DrawImage(const LImageBuffer& image, const LRect& source, const LRect& destination) {
  if (width <= 0 || height <= 0 || !pixels_ || !image.IsValid()) return false;
  LImageBuffer& input = const_cast<LImageBuffer&>(image);  // only brought into CPU memory
  const LImageBuffer* bgra = &input;
  if (image.format != kPixelBgra32) {
    if (!scratch_) scratch_.reset(new (std::nothrow) LImageBuffer);
    if (!scratch_ || !scratch_->Create(image.width, image.height, kPixelBgra32) || !scratch_->ConvertFrom(image))
      return false;
    bgra = scratch_.get();
  } else if (!input.EnsureCpuMemory()) {
    return false;
  }
  LImageBuffer& pixels = const_cast<LImageBuffer&>(*bgra);
  StretchBgraBilinear(pixels.GetBits(), static_cast<int64_t>(pixels.stride0), pixels.width, pixels.height, source,
                      pixels_.get(), Stride(), width, height, destination);
  return true;
}

// Unlike DrawImage, works only between BeginDraw and EndDraw.
bool LGpuWindowDisplay::Draw360View(const LImageBuffer& image, const LRect& destination, int32_t yaw, int32_t pitch,
                                    int32_t fieldOfView) {
  if (!drawing || width <= 0 || height <= 0 || destination.Empty() || !image.IsValid()) return false;
  if (!view_) view_.reset(new (std::nothrow) L360ViewRenderer);
  if (!scratch_) scratch_.reset(new (std::nothrow) LImageBuffer);
  if (!view_ || !scratch_) return false;
  view_->yaw = yaw;
  view_->pitch = pitch;
  view_->fieldOfView = fieldOfView;
  const int32_t w = destination.Width(), h = destination.Height();
  if (!scratch_->Create(w, h, kPixelBgra32)) return false;
  if (!Render360ViewGpu(*view_, *scratch_, image) || !scratch_->EnsureCpuMemory()) return false;
  const LRect all{0, 0, w, h};
  // The view was rendered at the destination's size, so every weight is 0 and the stretch only
  // clips, copies and blends translucent pixels.
  StretchBgraBilinear(scratch_->GetBits(), static_cast<int64_t>(scratch_->stride0), w, h, all, pixels_.get(),
                      Stride(), width, height, destination);
  return true;
}

// Drops the buffers but keeps the window, so the next BeginDraw starts again from black. An
// EndDraw after this does nothing.
void LGpuWindowDisplay::Release() {
  pixels_.reset();
  scratch_.reset();
  view_.reset();
  width = height = 0;
  drawing = false;
}
