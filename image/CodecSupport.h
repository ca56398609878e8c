// Small helpers every image codec shares: exact reads and moves on a byte
// stream, the status text and the 0.01-step progress rule, and the pixel
// budget that every reader checks before it allocates its target.
#pragma once

#include <cstdint>

#include "base/text/Strings.h"

class LByteStream;
class LProgressSink;
struct LImageBuffer;

// The most pixels one decoded image may have.
inline constexpr uint64_t kMaxDecodedPixels = uint64_t{1} << 30;

// Reads n bytes; true only when all arrived (the rest of buffer is zeroed).
bool ReadStreamBytes(LByteStream* stream, void* buffer, uint64_t n);
uint64_t StreamPosition(LByteStream* stream);
uint64_t StreamSize(LByteStream* stream);
// Absolute move, clamped to the stream's size by the stream itself.
void SeekStream(LByteStream* stream, uint64_t position);
// Relative forward move; false when it would pass the end of the data.
bool SkipStream(LByteStream* stream, uint64_t n);
// The whole rest of the stream from the current position into data (freed
// by the caller); false when it cannot be held.
bool ReadStreamRest(LByteStream* stream, LStringA& data);

// "Decoding %s image" / "Encoding %s image" on the given line.
void ShowDecodingText(LProgressSink& sink, const char16_t* name, int32_t line = 0);
void ShowEncodingText(LProgressSink& sink, const char16_t* name, int32_t line = 0);

// Reports a growing fraction each time it has grown by 0.01, after a cancel
// test; Step returns false when the user cancelled.
class LProgressSteps {
 public:
  explicit LProgressSteps(LProgressSink& sink) : sink_(sink) {}
  bool Report(double fraction);

 private:
  LProgressSink& sink_;
  double last_ = 0.0;
};

// Whether a width x height image fits the pixel budget (64-bit arithmetic).
bool FitsPixelBudget(int64_t width, int64_t height);

// Resets the target, checks the budget and the memory left, and allocates
// it packed in the format with aspect 1:1 and no resolution. False (target
// reset) when any of that fails.
bool AllocateDecodeTarget(LImageBuffer& target, int32_t format, int64_t width, int64_t height);

// Resolution in pixels per metre and the pixel aspect (vertical :
// horizontal reduced, 1:1 unless both are positive).
void SetDecodedResolution(LImageBuffer& target, int32_t xPelsPerMeter, int32_t yPelsPerMeter);

// Writes an encoded file held in memory to the stream and reports 1.0: 0,
// or 2 on a short write.
int WriteEncodedBlock(LProgressSink& sink, LByteStream* stream, const void* data, uint64_t n);

// The resolution a writer stores, in dots per inch: vertical from the
// vertical resolution, horizontal from it divided by the pixel aspect (the
// horizontal resolution when the aspect is not positive). False when the
// image lacks either resolution.
bool SaveResolutionDpi(const LImageBuffer& image, double& xdpi, double& ydpi);

// The most pixels a compressed stream of this many bytes may claim when its
// format gives no tighter bound (bit-level codes of up to 4096 pixels a
// bit): a tiny file never makes a huge allocation.
bool FitsCompressedData(int64_t width, int64_t height, uint64_t bytes);
