// Scene changes inside a track clip, found by comparing its frames.
#include "project/sequence/AutoSplit.h"

#include "base/threads/ProgressSink.h"
#include "base/system/SettingsAccess.h"
#include "frame/PixelFormat.h"
#include "frame/VideoFrame.h"
#include "project/ArrayAppend.h"
#include "project/ProjectLookups.h"
#include "project/RenderNodes.h"
#include "project/VideoCache.h"
#include "project/sequence/Sequence.h"
#include "project/sequence/TrackClip.h"

namespace {

// The size frames are compared at: the clip's played size, else the preview
// aspect of the settings fitted into 768 × 432.
void AnalysisSize(LTrackClip& clip, int32_t* width, int32_t* height) {
  // The call writes both values first; they stand only when each is at least 1, otherwise the
  // settings decide.
  clip.GetPlayedDimensions(width, height);
  if (*width >= 1 && *height >= 1) return;
  const int32_t x = ReadSettingInt(u"Settings", u"PreviewAspectRatioX", 0);
  const int32_t y = ReadSettingInt(u"Settings", u"PreviewAspectRatioY", 0);
  if (x <= 0 || y <= 0) {
    *width = 768;
    *height = 432;
    return;
  }
  // Compares y/x with 432/768 by cross-multiplying in 64 bits, so nothing is lost to division. For
  // 21:9, 6912 < 9072 pins the width at 768 and gives a height of (6912 + 10) / 21 = 329, made
  // even as 330 below. For 4:3, 2304 is not below 1728, so the height stays 432 and the width
  // becomes 576.
  if (static_cast<int64_t>(y) * 768 < static_cast<int64_t>(x) * 432) {
    *width = 768;
    *height = static_cast<int32_t>((static_cast<int64_t>(y) * 768 + x / 2) / x);
  } else {
    *height = 432;
    *width = static_cast<int32_t>((static_cast<int64_t>(x) * 432 + y / 2) / y);
  }
  *width += *width & 1;
  *height += *height & 1;
}

// Waits until the cache holds the clip's frames, showing the cache's
// progress; false when cancelled.
bool WaitForCache(LProgressSink& sink, uint16_t id) {
  // Id 0 means there is no cache to wait for, so the caller goes straight on.
  if (id == 0) return true;
  while (!IsVideoCacheRendered(id)) {
    sink.SetText(u"Processing clip...", 0);
    // A progress value is only asked for while the request is queued; otherwise the bar runs
    // without one.
    if (IsVideoCacheQueued(id)) {
      sink.SetDeterminate();
      sink.SetProgress(GetVideoCacheRequestProgress(id));
    } else {
      sink.SetIndeterminate();
    }
    // This wait paces the polling at 200 ms and is also where a cancel ends the loop.
    if (sink.WaitMs(200) == LWaitResult::kCancelled) return false;
  }
  sink.SetDeterminate();
  return true;
}

}  // namespace

double MeanSquaredDifference(LImageBuffer& a, LImageBuffer& b) {
  // A mean of squares cannot be negative, so -1.0 is never mistaken for a result; RunAutoSplit
  // turns it into a failure.
  if (a.width != b.width || a.height != b.height || a.format != kPixelBgra32 || b.format != kPixelBgra32 ||
      a.width <= 0 || a.height <= 0)
    return -1.0;
  const uint8_t* bitsA = a.GetBits();
  const uint8_t* bitsB = b.GetBits();
  if (!bitsA || !bitsB) return -1.0;
  const uint64_t rowBytes = static_cast<uint64_t>(a.width) * 4;
  uint64_t sum = 0;
  for (int32_t y = 0; y < a.height; ++y) {
    // Each image steps by its own stride, so buffers with different row padding still compare
    // pixel by pixel.
    const uint8_t* ra = bitsA + static_cast<uint64_t>(y) * a.stride0;
    const uint8_t* rb = bitsB + static_cast<uint64_t>(y) * b.stride0;
    uint32_t rowSum = 0;  // at most 65025 per byte: a row of 16384 pixels fits
    for (uint64_t i = 0; i < rowBytes; ++i) {
      const int32_t d = static_cast<int32_t>(ra[i]) - static_cast<int32_t>(rb[i]);
      rowSum += static_cast<uint32_t>(d * d);
      // The 32-bit sum is emptied into the 64-bit one every 4096 bytes, where it holds at most
      // 4096 × 65025 = 266342400, whatever the width of the row.
      if ((i & 0xFFF) == 0xFFF) {
        sum += rowSum;
        rowSum = 0;
      }
    }
    // Adds the bytes after the last full block of 4096.
    sum += rowSum;
  }
  return static_cast<double>(sum) / (static_cast<double>(a.width) * a.height * 4.0);
}

int32_t RunAutoSplit(LProgressSink& sink, LAutoSplitJob& job) {
  auto* sequence = static_cast<const LSequence*>(GetProjectCurrentSequence(job.project));
  const LTrackClip* found = sequence ? sequence->FindTrackClip(job.clipHandle) : nullptr;
  if (!found) return 2;
  // The run only reads the clip; rendering it changes nothing a snapshot
  // could see.
  auto& clip = const_cast<LTrackClip&>(*found);
  if (!WaitForCache(sink, clip.GetCacheId(nullptr))) return 1;
  sink.SetText(u"Auto Splitting...", 0);

  LRenderOutput output;
  AnalysisSize(clip, &output.width, &output.height);
  output.frameRate = 30.0;
  LRenderSettings settings;
  settings.qualityValue = 5.0;
  // The conversion is required: MeanSquaredDifference rejects every format but kPixelBgra32, and
  // the run would then fail.
  LFrameSourcePtr source =
      GetRenderNodeFactory()->ConvertPixelFormat(clip.RenderFrameCached(job.project, output, settings), kPixelBgra32);
  // The latest time a split may have: 10000 ms with a gap of 1000 gives 9000, and a frame at
  // exactly 9000 still counts. With a clip shorter than the gap this is negative, and the run
  // completes without splits.
  const int64_t end = source->length - job.minimumGap;

  LVideoFrame previous, current;
  if (!source->ReadFrame(sink, previous, 0)) return sink.IsCancelled() ? 1 : 2;
  LArray<int64_t> times;
  int64_t last = 0;
  while (source->ReadFrame(sink, current, 0)) {
    const int64_t t = current.time;
    if (t > end) break;
    // A frame too close to the last split is not compared, but still becomes previous below. With
    // a gap of 1000 and a split at 3000, the next can come at 4000 at the earliest.
    if (t - last >= job.minimumGap && t >= job.minimumGap) {
      if (current.buffer.width == previous.buffer.width && current.buffer.height == previous.buffer.height) {
        const double difference = MeanSquaredDifference(previous.buffer, current.buffer);
        if (difference < 0.0) return 2;
        // Both sides are narrowed to float before comparing, and a difference equal to the
        // threshold is no split.
        if (static_cast<float>(difference) > static_cast<float>(job.threshold)) {
          AppendToArray(times, t);
          last = t;
          if (sink.IsCancelled()) break;
        }
      } else {
        // A change of frame size is a split by itself, since frames of two sizes have no
        // measurable difference.
        AppendToArray(times, t);
        last = t;
      }
    }
    // Every frame is measured against its direct predecessor, not against the last split, so a
    // slow fade can pass without a split.
    previous.Swap(current);
    if (end > 0) sink.SetProgress(static_cast<double>(t) / static_cast<double>(end));
  }
  // The loop also ends when a read fails, so cancelling is checked before the partial list could
  // replace job.splitTimes.
  if (sink.IsCancelled()) return 1;
  job.splitTimes = std::move(times);
  return 0;
}
