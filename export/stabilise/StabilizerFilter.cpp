/*
 * Wraps libvidstab as a frame filter that either measures camera motion or removes it. The
 * constructor takes the pass from the settings: analysis opens the log for writing, while
 * rendering reads the whole log and works out the transforms up front. ReadFrame then takes one
 * upstream frame at a time, converts it to I420 if needed, and either appends its motion to the
 * log or applies the next transform. Both passes must see the same frames in the same order,
 * because log entries are matched to frames by position.
 */
#include "export/stabilise/StabilizerFilter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <mutex>

extern "C" {
#include <vid.stab/libvidstab.h>
}

#include "export/stabilise/StabilizerSettings.h"
#include "frame/VideoFrame.h"

namespace {

int QuietVidstabLog(int, const char*, const char*, ...) { return 0; }

// The analysis detail of the quality fields: field 11 is the scale the
// motion is measured at (0 full, 1 half, 2 quarter), field 12 the pixel
// step (1 all pixels .. 4 every 16th); finer settings give more fields.
int AccuracyOf(const std::string& settings) {
  const std::string scale = GetDeshakerField(settings, 11), step = GetDeshakerField(settings, 12);
  const int s = scale.empty() ? 1 : std::clamp(scale[0] - '0', 0, 9);
  const int p = step.empty() ? 3 : std::clamp(step[0] - '0', 1, 9);
  // Scale 1 with step 3 gives 15 - 2 - 4 = 9, the finest pair (0, 1) gives 15 and the pair (2, 4)
  // gives 5. Missing fields count as scale 1 and step 3.
  return std::clamp(15 - 2 * s - 2 * (p - 1), 3, 15);
}

// Copies no pixels: the VSFrame points into the image, which must stay alive and unmoved while
// libvidstab uses it.
void FillVsFrame(VSFrame& frame, LImageBuffer& image) {
  vsFrameNull(&frame);
  frame.data[0] = image.GetBits();
  frame.data[1] = image.GetPlane1Bits();
  frame.data[2] = image.GetPlane2Bits();
  frame.linesize[0] = static_cast<int>(image.stride0);
  frame.linesize[1] = static_cast<int>(image.stride1);
  frame.linesize[2] = static_cast<int>(image.stride2);
}

}  // namespace

// The ready flags record which libvidstab parts were set up, so a constructor that gives up
// halfway still has just those parts cleaned up.
struct LStabilizerState {
  int pass = 0;
  VSFrameInfo info{};
  VSMotionDetect detect{};
  bool detectReady = false;
  FILE* log = nullptr;
  VSTransformData transform{};
  bool transformReady = false;
  VSTransformations transforms{};
  bool transformsReady = false;
  double frameRate = 25.0;

  ~LStabilizerState() {
    // Closing flushes the buffered motion data; until then a reader may find the log incomplete.
    if (log) std::fclose(log);
    if (detectReady) vsMotionDetectionCleanup(&detect);
    if (transformsReady) vsTransformationsCleanup(&transforms);
    if (transformReady) vsTransformDataCleanup(&transform);
  }
};

LStabilizerFilter::LStabilizerFilter(const LFrameSourcePtr& upstream, const std::string& settings)
    : LFrameFilter(upstream), state_(std::make_unique<LStabilizerState>()) {
  static std::once_flag quiet;
  // vs_log is global to the library, so it is replaced once for the whole process, whichever
  // thread builds the first filter.
  std::call_once(quiet, [] { vs_log = QuietVidstabLog; });
  LDeshakerConfig config(settings);
  const std::string pass = GetDeshakerField(settings, 2);
  const std::string logPath = config.GetLogPath();
  const int32_t w = format.image.width, h = format.image.height;
  // I420 needs even sides; the analysis needs room for its fields.
  if (IsNull() || pass.empty() || logPath.empty() || w < 16 || h < 16 || w % 2 || h % 2) {
    BecomeNull(kFrameNullUnusable);
    return;
  }
  LStabilizerState& s = *state_;
  // A pass field that does not begin with '2' means analysis.
  s.pass = pass[0] == '2' ? 2 : 1;
  s.frameRate = format.frameRate > 0 ? format.frameRate : 25.0;
  if (!vsFrameInfoInit(&s.info, w, h, PF_YUV420P)) {
    BecomeNull(kFrameNullUnusable);
    return;
  }
  if (s.pass == 1) {
    VSMotionDetectConfig conf = vsMotionDetectGetDefaultConfig("stabilise");
    conf.accuracy = AccuracyOf(settings);
    // Keeps shakiness from exceeding accuracy: accuracy 3 gives 3, accuracy 9 gives 5.
    conf.shakiness = std::min(conf.accuracy, 5);
    conf.numThreads = 1;
    s.log = std::fopen(logPath.c_str(), "w");
    if (!s.log || vsMotionDetectInit(&s.detect, &conf, &s.info) != VS_OK) {
      BecomeNull(kFrameNullUnusable);
      return;
    }
    s.detectReady = true;
    if (vsPrepareFile(&s.detect, s.log) != VS_OK) BecomeNull(kFrameNullUnusable);
    return;
  }
  VSTransformConfig conf = vsTransformGetDefaultConfig("stabilise");
  conf.smoothing = 15;
  // Uncovered edges keep pixels of earlier frames instead of turning black.
  conf.crop = VSKeepBorder;
  conf.optZoom = 1;
  conf.interpolType = VS_BiLinear;
  if (vsTransformDataInit(&s.transform, &conf, &s.info, &s.info) != VS_OK) {
    BecomeNull(kFrameNullUnusable);
    return;
  }
  s.transformReady = true;
  vsTransformationsInit(&s.transforms);
  s.transformsReady = true;
  FILE* log = std::fopen(logPath.c_str(), "r");
  if (!log) {
    BecomeNull(kFrameNullUnusable);
    return;
  }
  VSManyLocalMotions motions;
  vs_vector_init(&motions, 0);
  const bool read = vsReadLocalMotionsFile(log, &motions) == VS_OK;
  std::fclose(log);
  const bool made = read && vsLocalmotions2Transforms(&s.transform, &motions, &s.transforms) == VS_OK &&
                    vsPreprocessTransforms(&s.transform, &s.transforms) == VS_OK;
  // Each element is itself a vector, so its contents are freed before the outer vector. This runs
  // whether or not the transforms could be made.
  for (int i = 0; i < vs_vector_size(&motions); ++i) {
    LocalMotions* lm = static_cast<LocalMotions*>(vs_vector_get(&motions, i));
    if (lm) vs_vector_del(lm);
  }
  vs_vector_del(&motions);
  if (!made) {
    BecomeNull(kFrameNullUnusable);
    return;
  }
  format.image.Set(kPixelI420, w, h);
}

LStabilizerFilter::~LStabilizerFilter() = default;

bool LStabilizerFilter::ReadFrame(LProgressSink& sink, LVideoFrame& frame, uint32_t waitMs) {
  if (nullKind != kFrameNullNone) return false;
  if (!ReadUpstreamFrame(sink, frame, waitMs)) return false;
  LStabilizerState& s = *state_;
  const int32_t w = s.info.width, h = s.info.height;
  // libvidstab was set up for one frame size and would read past the planes of a smaller frame.
  if (frame.buffer.width != w || frame.buffer.height != h) return false;
  LImageBuffer yuv;
  LImageBuffer* input = &frame.buffer;
  // The conversion goes to a local buffer, so the analysis pass still hands on the frame in its
  // own format.
  if (frame.buffer.format != kPixelI420) {
    yuv.Allocate(LImageFormat(kPixelI420, w, h));
    if (!yuv.IsValid() || !yuv.ConvertFrom(frame.buffer)) return false;
    input = &yuv;
  }
  VSFrame in;
  FillVsFrame(in, *input);
  if (!in.data[0] || !in.data[1] || !in.data[2]) return false;
  if (s.pass == 1) {
    LocalMotions motions;
    if (vsMotionDetection(&s.detect, &motions, &in) != VS_OK) return false;
    const bool written = vsWriteToFile(&s.detect, s.log, &motions) == VS_OK;
    // The motions are freed before the write result is returned, so a failed write does not leak
    // them.
    vs_vector_del(&motions);
    return written;
  }
  LImageBuffer out;
  out.Allocate(LImageFormat(kPixelI420, w, h));
  if (!out.IsValid()) return false;
  out.aspectNum = frame.buffer.aspectNum;
  out.aspectDen = frame.buffer.aspectDen;
  VSFrame dest;
  FillVsFrame(dest, out);
  if (!dest.data[0] || vsTransformPrepare(&s.transform, &in, &dest) != VS_OK) return false;
  // Past the end of the log the last transform holds.
  if (s.transforms.current >= s.transforms.len) s.transforms.current = std::max(0, s.transforms.len - 1);
  // Hands out the transform at current and moves on by one, which keeps the transforms in step
  // with the frames.
  const VSTransform t = vsGetNextTransform(&s.transform, &s.transforms);
  if (vsDoTransform(&s.transform, t) != VS_OK || vsTransformFinish(&s.transform) != VS_OK) return false;
  // Comes after the transform is finished, since the input planes may belong to the very buffer
  // replaced here. The frame's other members keep their upstream values.
  frame.buffer.MoveFrom(out);
  return true;
}

bool LStabilizerFilter::Seek(int64_t timeMs) {
  if (!upstream->Seek(timeMs)) return false;
  LStabilizerState& s = *state_;
  // Turns the time into a transform index: 2000 ms at 25 frames per second gives 50. The analysis
  // pass has no index to move.
  if (s.pass == 2 && s.transformsReady)
    s.transforms.current =
        static_cast<int>(std::clamp<int64_t>(std::llround(timeMs * s.frameRate / 1000.0), 0, s.transforms.len));
  return true;
}
