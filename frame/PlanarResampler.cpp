/*
 * Scales each plane in two passes that run interleaved: source rows are filtered horizontally into
 * a ring of 16-bit rows just before the first output row that needs them, and each output row is
 * then summed vertically from its window. ScaleImagePlanar builds one context per call and lends
 * it to the three planes in turn. The ring is therefore sized for the largest plane, and
 * ResamplePlane starts each plane with no row counted as filtered.
 */
#include "frame/PlanarResampler.h"

#include <algorithm>
#include <cstring>

#include "base/containers/CheckedAlloc.h"
#include "frame/ImageBuffer.h"
#include "frame/ImagePlanes.h"

LResampleContext* BuildResampleContext(const int64_t sizes[12], int64_t alignment, bool padding) {
  auto* c = CheckedNew<LResampleContext>();
  if (!c) return nullptr;
  for (int p = 0; p < 3; ++p) {
    const int64_t* s = sizes + 4 * p;
    // Plane p owns table 2p for widths and 2p + 1 for heights; plane 1 uses tables 2 and 3, built
    // from sizes[4] to sizes[7]. Padding is passed to the horizontal table only.
    if (!BuildResampleTable(c->tables[2 * p], s[0], s[2], alignment, padding) ||
        !BuildResampleTable(c->tables[2 * p + 1], s[1], s[3], alignment, false)) {
      FreeResampleContext(c);
      return nullptr;
    }
  }
  // An output row needs at most maxTaps source rows at once, so the largest vertical count of the
  // three planes is enough ring rows for each.
  int64_t k = std::max({c->tables[1].maxTaps, c->tables[3].maxTaps, c->tables[5].maxTaps, int64_t{1}});
  // The horizontal passes write whole groups of four; the vertical pass reads blocks of 16.
  int64_t widest = std::max({c->tables[0].outputCount, c->tables[2].outputCount, c->tables[4].outputCount});
  // An output width of 100 gives rows of 112 samples.
  c->ringSamples = (widest + 15) / 16 * 16;
  c->ringRows = k;
  c->rowTableSize = sizes[1] + 1;
  c->ring = static_cast<int16_t**>(CheckedMalloc(sizeof(int16_t*) * k));
  c->rowTable = static_cast<int16_t**>(CheckedMalloc(sizeof(int16_t*) * c->rowTableSize));
  if (!c->ring || !c->rowTable) {
    FreeResampleContext(c);
    return nullptr;
  }
  for (int64_t i = 0; i < k; ++i) c->ring[i] = nullptr;
  for (int64_t i = 0; i < k; ++i) {
    c->ring[i] = static_cast<int16_t*>(CheckedMalloc(sizeof(int16_t) * c->ringSamples));
    if (!c->ring[i]) {
      FreeResampleContext(c);
      return nullptr;
    }
    std::memset(c->ring[i], 0, sizeof(int16_t) * c->ringSamples);
  }
  // Each entry starts at a real ring row, so one that has not been filtered yet still points at
  // readable samples.
  for (int64_t i = 0; i < c->rowTableSize; ++i) c->rowTable[i] = c->ring[0];
  return c;
}

void FreeResampleContext(LResampleContext* c) {
  if (!c) return;
  if (c->ring) {
    for (int64_t i = 0; i < c->ringRows; ++i) CheckedFree(c->ring[i]);
  }
  CheckedFree(c->ring);
  CheckedFree(c->rowTable);
  delete c;
}

namespace {

struct LPlaneJob {
  const uint8_t* source;
  uint64_t sourceStride;
  int64_t sourceWidth;
  uint8_t* destination;
  uint64_t destinationStride;
  int64_t outputWidth;
  int64_t outputRows;
};

// The plan is filled in only when maxTaps <= 4, by the same test in ResamplePlane; the two tests
// must change together.
void FilterRow(const uint8_t* row, int64_t width, int16_t* out, const LResampleTable& h, int64_t count,
               const LResampleH4Plan& plan) {
  if (h.maxTaps <= 4) {
    ResampleRowsH4Planned(row, static_cast<uint64_t>(width), out, count, h.entries, plan);
  } else {
    ResampleRowsHN(row, static_cast<uint64_t>(width), out, count, {h.entries, h.rowBytes});
  }
}

// Each source row is filtered once into the ring; each output row is the
// vertical sum over the ring rows of its window.
void ResamplePlane(const LPlaneJob& job, const LResampleTable& h, const LResampleTable& v, LResampleContext& c) {
  int64_t ringK = std::max<int64_t>(v.maxTaps, 1);
  // Four-tap tables are planned once for the whole plane.
  LResampleH4Plan plan;
  if (h.maxTaps <= 4) BuildResampleH4Plan(plan, h.entries, job.outputWidth, static_cast<uint64_t>(job.sourceWidth));
  int64_t previousStart = 0, filtered = 0;
  uint8_t* out = job.destination;
  for (int64_t i = 0; i < job.outputRows; ++i) {
    const LResampleContribution& e = v.entries[i];
    int64_t start = e.sourceOffset;
    // A window may start no later than the next unfiltered row. A gap ends the plane here and
    // leaves its remaining rows unwritten.
    if (start - previousStart > filtered) return;
    int64_t next = previousStart + filtered;
    // From here filtered counts the rows already held from start on. With ringK 4, rows 2 to 5
    // held and a window of 4 starting at 3, next is 6 and filtered drops to 3, so only row 6 is
    // filtered. It goes into slot 6 % 4 = 2, replacing row 2, which the window has left.
    filtered -= start - previousStart;
    while (filtered < e.tapCount) {
      if (next + 1 >= c.rowTableSize) return;
      int16_t* ringRow = c.ring[next % ringK];
      FilterRow(job.source + job.sourceStride * static_cast<uint64_t>(next), job.sourceWidth, ringRow, h,
                job.outputWidth, plan);
      c.rowTable[next] = ringRow;
      ++next;
      ++filtered;
    }
    // The last row may not spill into stride padding past the plane's end.
    uint64_t room = i + 1 < job.outputRows ? job.destinationStride : static_cast<uint64_t>(job.outputWidth);
    ResampleColumns(out, room, c.rowTable + start, job.outputWidth, {e.taps, start, e.tapCount});
    previousStart = start;
    out += job.destinationStride;
  }
}

}  // namespace

void ScaleImagePlanar(LImageBuffer& destination, const LImageBuffer& source) {
  if (source.format != destination.format || !IsI420PixelFormat(source.format)) return;
  LImagePlanes s, d;
  if (!GetImagePlanesForRead(s, source) || !GetImagePlanes(d, destination)) return;
  // The chroma sizes appear twice because planes 1 and 2 share their dimensions but each has its
  // own tables.
  int64_t sizes[12] = {s.width,       s.height,     d.width,       d.height,     s.chromaWidth, s.chromaRows,
                       d.chromaWidth, d.chromaRows, s.chromaWidth, s.chromaRows, d.chromaWidth, d.chromaRows};
  LResampleContext* c = BuildResampleContext(sizes, 16, true);
  if (!c) return;
  for (int p = 0; p < 3; ++p) {
    LPlaneJob job{s.plane[p], s.stride[p], p == 0 ? s.width : s.chromaWidth, d.plane[p], d.stride[p],
                  p == 0 ? d.width : d.chromaWidth, p == 0 ? d.height : d.chromaRows};
    ResamplePlane(job, c->tables[2 * p], c->tables[2 * p + 1], *c);
  }
  FreeResampleContext(c);
}
