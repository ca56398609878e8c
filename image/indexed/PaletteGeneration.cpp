/*
 * Chooses the colours for an indexed image. GeneratePalette checks the request, holds back one
 * entry of the budget when transparent pixels may need it, clears the palette and hands over to
 * the octree or to median cut. Both read the source through a pixel cursor, sum up the fully
 * transparent pixels on the side, fill the palette and append the mean of those pixels last.
 * Result codes pass straight up to the caller, and long loops ask the sink about cancelling.
 */
#include "image/indexed/PaletteGeneration.h"

#include <cstring>

#include "base/containers/CheckedAlloc.h"
#include "base/threads/ProgressSink.h"
#include "frame/ImageBuffer.h"
#include "frame/PixelCursor.h"
#include "image/indexed/ColorOctree.h"
#include "image/indexed/ColorPalette.h"
#include "image/indexed/MedianCut.h"

namespace {

// 64 * 64 * 64 bins, one for each combination of the top six bits of three channels.
constexpr uint64_t kBinCount = 0x40000;
// Leaves the octree may hold beyond the budget before it is reduced during filling.
constexpr uint64_t kPruneSlack = 256;

// Running sums over the pixels of alpha 0, from which their single palette colour is made.
struct LTransparentStats {
  uint64_t count = 0;
  double sum[3] = {0, 0, 0};  // blue, green, red

  void Add(const uint8_t bgra[4]) {
    ++count;
    for (int c = 0; c < 3; ++c) sum[c] += bgra[c];
  }
  // Divides by count, so it must not be called while count is 0; AppendTransparent checks that.
  // The casts drop the fraction: a mean of 127.9 becomes 127.
  LPaletteColor Mean() const {
    return {static_cast<uint8_t>(sum[0] / count), static_cast<uint8_t>(sum[1] / count),
            static_cast<uint8_t>(sum[2] / count)};
  }
};

bool SourceUsable(const LImageBuffer* source) {
  return source && source->store && source->format != kPixelNone && source->width > 0 && source->height > 0;
}

// Whether any pixel of an alpha-carrying source is fully transparent.
bool HasTransparentPixels(const LImageBuffer& source) {
  if (!PixelFormatHasAlpha(source.format)) return false;
  LPixelCursor cursor;
  // The cursor takes a mutable image, hence the cast; this function only reads through it.
  InitPixelCursor(cursor, const_cast<LImageBuffer&>(source), 0);
  uint8_t colour[4];
  for (; !cursor.Done(); cursor.Next()) {
    if (cursor.Read(colour)[3] == 0) return true;
  }
  return false;
}

void AppendTransparent(LColorPalette& palette, const LTransparentStats& stats) {
  if (stats.count == 0) return;
  // The index is set only once the entry exists, so a failed Append leaves transparentIndex as it
  // was.
  if (palette.Append(stats.Mean())) palette.transparentIndex = static_cast<uint32_t>(palette.count - 1);
}

// Feeds the tree one pixel at a time, so it needs neither a histogram nor a copy of the image.
// Cancelling is asked once per row.
int OctreePalette(LProgressSink& sink, const LPaletteRequest& request, uint64_t budget) {
  LOctree tree(budget);
  LTransparentStats stats;
  const bool considerTransparency = !request.ignoreTransparency;
  LImageBuffer& source = const_cast<LImageBuffer&>(*request.source);
  LPixelCursor cursor;
  InitPixelCursor(cursor, source, 0);
  uint8_t colour[4];
  LOctreeColor key;
  for (int32_t row = 0; row < source.height; ++row) {
    if (sink.IsCancelled()) return 1;
    sink.SetProgress(static_cast<double>(row) / source.height);
    for (int32_t x = 0; x < source.width && !cursor.Done(); ++x, cursor.Next()) {
      cursor.Read(colour);
      // A transparent pixel counts here and also enters the tree below, so its colour influences
      // the ordinary entries too.
      if (considerTransparency && colour[3] == 0) stats.Add(colour);
      key.channel[0] = colour[0];
      key.channel[1] = colour[1];
      key.channel[2] = colour[2];
      tree.Insert(key);
      // Reducing while filling bounds the tree on images with many colours. With a budget of 255,
      // the call first happens at 512 leaves.
      if (tree.LeafCount() > budget + kPruneSlack) tree.Reduce(1);
    }
  }
  tree.WritePalette(*request.palette);
  // Checked before the transparent entry is appended, which would otherwise hide an empty result.
  if (request.palette->count == 0) return 2;
  AppendTransparent(*request.palette, stats);
  return 0;
}

// The median-cut quantiser's state for one palette.
class LMedianCutState {
 public:
  LMedianCutState(const LImageBuffer& source, uint64_t maxColors, bool considerTransparency)
      : source_(const_cast<LImageBuffer&>(source)), maxColors_(maxColors), considerTransparency_(considerTransparency) {}
  // An early return from BuildHistogram can leave histogram_ or set_.pixels allocated; they are
  // released here.
  ~LMedianCutState() {
    CheckedFree(histogram_);
    CheckedFree(set_.histogram);
    CheckedFree(set_.pixels);
  }

  int Quantize(LProgressSink& sink, LColorPalette& palette);

 private:
  int BuildHistogram(LProgressSink& sink);

  LImageBuffer& source_;
  uint64_t maxColors_;
  bool considerTransparency_;
  // 0 until the histogram is built, then 1 to split the raw pixels or 2 to split the histogram
  // entries.
  int mode_ = 0;
  uint32_t* histogram_ = nullptr;
  LMedianCutSet set_;
  LTransparentStats stats_;
};

// Counts the pixels per bin, then prepares exactly one input for the splitter: the occupied bins
// when they outnumber maxColors_, otherwise a copy of the pixels. Returns 0, 1 when cancelled or 2
// when memory runs out.
int LMedianCutState::BuildHistogram(LProgressSink& sink) {
  sink.SetProgress(0.0);
  histogram_ = static_cast<uint32_t*>(CheckedMalloc(kBinCount * sizeof(uint32_t)));
  if (!histogram_) return 2;
  std::memset(histogram_, 0, kBinCount * sizeof(uint32_t));
  if (sink.IsCancelled()) return 1;
  LPixelCursor cursor;
  InitPixelCursor(cursor, source_, 0);
  uint8_t colour[4];
  for (; !cursor.Done(); cursor.Next()) {
    cursor.Read(colour);
    if (considerTransparency_ && colour[3] == 0) stats_.Add(colour);
    // Red takes the low six bits, green the middle and blue the top; the unpacking below must
    // match. Red 255, green 128, blue 0 go to 63 + 32 * 64 = bin 2111, which unpacks to 63, 32, 0.
    ++histogram_[(colour[2] >> 2) | ((colour[1] >> 2) << 6) | ((colour[0] >> 2) << 12)];
  }
  if (sink.IsCancelled()) return 1;
  uint64_t used = 0;
  // This counts occupied bins, not exact colours: values differing only in the low two bits of a
  // channel share a bin.
  for (uint64_t bin = 0; bin < kBinCount; ++bin) used += histogram_[bin] != 0;
  if (sink.IsCancelled()) return 1;
  // With few bins the pixels themselves are split instead, which keeps the two low bits the
  // histogram drops.
  if (used > maxColors_) {
    mode_ = 2;
    // Sized by the occupied bins counted above, so the fill loop ends with n equal to used.
    auto* entries = static_cast<LHistogramEntry*>(CheckedMalloc(used * sizeof(LHistogramEntry)));
    if (!entries) return 2;
    // Until set_ takes the array over, the destructor does not know it, so each early exit must
    // free it.
    if (sink.IsCancelled()) {
      CheckedFree(entries);
      return 1;
    }
    uint64_t n = 0;
    for (uint64_t bin = 0; bin < kBinCount; ++bin) {
      if (!histogram_[bin]) continue;
      entries[n++] = {{static_cast<uint8_t>(bin & 63), static_cast<uint8_t>((bin >> 6) & 63),
                       static_cast<uint8_t>(bin >> 12)},
                      histogram_[bin]};
      if (bin % 1000 == 0 && sink.IsCancelled()) {
        CheckedFree(entries);
        return 1;
      }
    }
    CheckedFree(set_.histogram);
    set_.histogram = entries;
    set_.count = n;
  } else {
    mode_ = 1;
  }
  CheckedFree(histogram_);
  // Cleared so that the destructor does not free it again. Freeing it before the pixel copy is
  // allocated also keeps the peak memory lower.
  histogram_ = nullptr;
  sink.SetProgress(0.5);
  if (sink.IsCancelled()) return 1;
  if (mode_ == 1) {
    const uint64_t total = static_cast<uint64_t>(source_.width) * static_cast<uint64_t>(source_.height);
    auto* pixels = static_cast<LPixelEntry*>(CheckedMalloc(total * sizeof(LPixelEntry)));
    if (!pixels) return 2;
    // Handed to set_ before the fill, so a cancelled copy is still released by the destructor.
    set_.pixels = pixels;
    set_.count = 0;
    InitPixelCursor(cursor, source_, 0);
    for (; !cursor.Done() && set_.count < total; cursor.Next()) {
      cursor.Read(colour);
      // Stored as red, green, blue, the same channel order as the histogram entries, while the
      // cursor delivers blue first.
      pixels[set_.count++] = {{colour[2], colour[1], colour[0]}};
      if (set_.count % 1000 == 0 && sink.IsCancelled()) return 1;
    }
  }
  sink.SetProgress(1.0);
  return 0;
}

// Splits the prepared input into boxes and makes a palette colour from the mean of each. Histogram
// boxes weight each bin by its pixel count; pixel boxes average directly and drop repeated
// colours.
int LMedianCutState::Quantize(LProgressSink& sink, LColorPalette& palette) {
  if (!set_.histogram && !set_.pixels) {
    LSubProgressSink stage(&sink, 0.0, 0.4);
    const int built = BuildHistogram(stage);
    if (built != 0) return built;
  }
  if (sink.IsCancelled()) return 1;
  LSubProgressSink stage(&sink, 0.4, 0.5);
  int result;
  if (mode_ == 2) {
    result = SplitHistogramBoxes(set_, stage, maxColors_);
    if (result == 0) {
      uint64_t n = 0;
      for (const LMedianCutBox* b = set_.boxes; b; b = b->next) ++n;
      if (!palette.Reset(n)) return 2;
      uint64_t k = 0;
      for (const LMedianCutBox* b = set_.boxes; b; b = b->next, ++k) {
        uint64_t sum[3] = {0, 0, 0};
        uint64_t count = 0;
        for (uint64_t i = 0; i < b->count; ++i) {
          const LHistogramEntry& e = set_.histogram[b->first + i];
          // Times 4 brings six-bit values back to the 8-bit scale, so 63 becomes 252. Three pixels
          // of 63 and one of 0 give 756 / 4 = 189.
          for (int c = 0; c < 3; ++c) sum[c] += uint64_t{e.channel[c]} * 4 * e.count;
          count += e.count;
        }
        // Avoids dividing by zero; a box without pixels becomes black.
        if (count == 0) count = 1;
        palette.entries[k] = {static_cast<uint8_t>(sum[2] / count), static_cast<uint8_t>(sum[1] / count),
                              static_cast<uint8_t>(sum[0] / count)};
      }
    }
  } else {
    result = SplitPixelBoxes(set_, stage, maxColors_);
    if (result == 0) {
      uint64_t n = 0;
      for (const LMedianCutBox* b = set_.boxes; b; b = b->next) ++n;
      if (!palette.Reset(n)) return 2;
      uint64_t k = 0;
      for (const LMedianCutBox* b = set_.boxes; b; b = b->next) {
        double sum[3] = {0, 0, 0};
        for (uint64_t i = 0; i < b->count; ++i) {
          for (int c = 0; c < 3; ++c) sum[c] += set_.pixels[b->first + i].channel[c];
        }
        const double count = b->count ? static_cast<double>(b->count) : 1.0;
        // Adding 0.5 rounds to nearest, so a mean of 127.6 gives 128.
        const LPaletteColor colour{static_cast<uint8_t>(sum[2] / count + 0.5),
                                   static_cast<uint8_t>(sum[1] / count + 0.5),
                                   static_cast<uint8_t>(sum[0] / count + 0.5)};
        bool seen = false;
        // Different boxes can round to the same colour. Only the k entries kept so far are
        // compared, and Shrink then cuts off the places left over.
        for (uint64_t j = 0; j < k && !seen; ++j) {
          seen = palette.entries[j].blue == colour.blue && palette.entries[j].green == colour.green &&
                 palette.entries[j].red == colour.red;
        }
        if (!seen) palette.entries[k++] = colour;
      }
      palette.Shrink(k);
    }
  }
  // Must follow Shrink and the box colours, so that the transparent entry is the last one and its
  // index stays valid.
  if (result == 0) AppendTransparent(palette, stats_);
  sink.SetProgress(1.0);
  return result;
}

}  // namespace

// Only an unusable source or a null palette shows a message; the other failures just return 2.
int GeneratePalette(LProgressSink& sink, LPaletteRequest& request) {
  sink.SetText(u"Generating color palette", 0);
  if (!SourceUsable(request.source) || !request.palette) {
    sink.ShowError(u"Invalid source image");
    return 2;
  }
  if (request.maxColors == 0) return 2;
  uint64_t budget = request.maxColors;
  // The transparent colour needs an entry of its own within the limit: any
  // source with fully transparent pixels, not only BGRA32, or an RGBA or
  // ARGB1555 source would give one entry more than GIF can store.
  const bool considerTransparency = !request.ignoreTransparency;
  // A BGRA32 source gives up the entry without a scan, even if no pixel turns out transparent: 256
  // becomes 255. Other formats are scanned until the first pixel of alpha 0. A budget of 1 is left
  // whole, since 0 would leave no colour.
  if (considerTransparency && budget > 1 &&
      (request.source->format == kPixelBgra32 || HasTransparentPixels(*request.source)))
    --budget;
  // Old entries go first, so the octree's test for an empty palette sees only this run's result.
  request.palette->Reset(0);
  if (request.method == kPaletteMedianCut) {
    LMedianCutState state(*request.source, budget, considerTransparency);
    return state.Quantize(sink, *request.palette);
  }
  return OctreePalette(sink, request, budget);
}
