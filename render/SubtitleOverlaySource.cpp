/*
 * Draws subtitle cues as transparent BGRA frames, one for each moment the visible set can change
 * instead of at a fixed rate. The constructor gathers those moments in boundaries_, cursor_ walks
 * through them, and ReadFrame blends the cues active at the current one. Pictures are rendered on
 * first use and held up to a limit, until their cue has passed or a seek frees them.
 */
#include "render/SubtitleOverlaySource.h"

#include <algorithm>

#include "base/containers/CheckedAlloc.h"
#include "base/threads/SilentProgressSink.h"
#include "frame/ColorFrameSource.h"
#include "render/CenterCropSource.h"
#include "render/LayerBlend.h"

LSubtitleOverlaySource::LSubtitleOverlaySource(std::vector<LOverlayCue> cues, const LVideoFormat& wanted) {
  format = wanted;
  if (wanted.image.format != kPixelBgra32) {
    BecomeNull(kFrameNullEmptySize);
    format.image.format = kPixelNone;
    return;
  }
  overlay_ = wanted;
  overlay_.image.Set(kPixelBgra32, wanted.image.width, wanted.image.height);
  x_ = (wanted.image.width - overlay_.image.width) >> 1;
  y_ = (wanted.image.height - overlay_.image.height) >> 1;
  // The boundary at 0 gives a starting frame even before the first cue. Cues at 1000 to 3000 and
  // 2000 to 4000 give 0, 1000, 2000, 3000 and 4000.
  boundaries_.push_back(0);
  length = 0;
  for (LOverlayCue& c : cues) {
    length = std::max(length, c.end);
    boundaries_.push_back(c.start);
    boundaries_.push_back(c.end);
    // The cue is moved away here, so its times are read first.
    cues_.push_back({std::move(c), nullptr});
  }
  // Sorting must come first, because unique removes adjacent duplicates alone.
  std::sort(boundaries_.begin(), boundaries_.end());
  boundaries_.erase(std::unique(boundaries_.begin(), boundaries_.end()), boundaries_.end());
  cursor_ = 0;
}

size_t LSubtitleOverlaySource::HeldPictures() const {
  size_t n = 0;
  for (const Cue& c : cues_) n += c.picture != nullptr;
  return n;
}

void LSubtitleOverlaySource::FreePictures() {
  for (Cue& c : cues_) c.picture.reset();
}

bool LSubtitleOverlaySource::RenderPicture(Cue& cue, LImageBuffer& into) {
  if (!cue.cue.render) return false;
  LFrameSourcePtr source = cue.cue.render(overlay_);
  LSilentProgressSink sink;
  LVideoFrame frame;
  // Other pixel formats are refused because the blending takes BGRA.
  if (source->IsNull() || !source->ReadFrame(sink, frame, 0) || frame.buffer.format != kPixelBgra32) return false;
  into.MoveFrom(frame.buffer);
  return into.IsValid();
}

bool LSubtitleOverlaySource::ReadFrame(LProgressSink& sink, LVideoFrame& frame, uint32_t) {
  if (sink.IsCancelled() || IsNull()) return false;
  const bool haveCursor = cursor_ < boundaries_.size();
  const int64_t t = haveCursor ? boundaries_[cursor_] : boundaries_.back();
  current_ = t;
  if (!haveCursor && t >= length) {
    FreePictures();
    return false;
  }
  frame.Prepare(overlay_.image, t, true);
  if (!frame.buffer.IsValid()) return false;
  frame.buffer.Clear();
  for (Cue& c : cues_) {
    // The end is exclusive: at 3000 a cue of 1000 to 3000 is already gone, and the frame there
    // wipes it off.
    if (c.cue.start > t || t >= c.cue.end) continue;
    LImageBuffer fresh;
    const LImageBuffer* picture = c.picture.get();
    if (!picture) {
      if (!RenderPicture(c, fresh)) continue;
      if (HeldPictures() < kMaxHeldPictures) {
        c.picture.reset(CheckedNew<LImageBuffer>());
        if (c.picture) c.picture->MoveFrom(fresh);
        picture = c.picture ? c.picture.get() : nullptr;
      } else {
        // Over the limit the picture is drawn from the local buffer and dropped, to be rendered
        // again at the next boundary that needs it.
        picture = &fresh;
      }
      if (!picture) continue;
    }
    if (picture->width == frame.buffer.width && picture->height == frame.buffer.height) {
      BlendBgraOverBgra(frame.buffer, *picture);
    } else {
      // A picture of another size is first centred in a buffer of the frame's size, so the blend
      // gets two equal images.
      LImageBuffer placed;
      placed.Allocate(frame.buffer);
      if (placed.IsValid() && PlaceCentred(*picture, placed)) BlendBgraOverBgra(frame.buffer, placed);
    }
  }
  frame.time = current_;
  frame.flags = 0;
  cursor_ = haveCursor ? cursor_ + 1 : cursor_;
  // The test is strict, so a cue ending exactly now keeps its picture until a later frame.
  for (Cue& c : cues_)
    if (c.cue.end < current_) c.picture.reset();
  return true;
}

bool LSubtitleOverlaySource::Seek(int64_t timeMs) {
  FreePictures();
  current_ = timeMs;
  cursor_ = 0;
  // The cursor goes to the last boundary not after the time. With the boundaries 0, 1000, 2000 and
  // 3000, Seek(2500) makes the next frame the one at 2000, whose cues still hold at 2500.
  for (size_t i = 0; i < boundaries_.size(); ++i)
    if (boundaries_[i] <= timeMs) cursor_ = i;
  return true;
}

LFrameSourcePtr CreateSubtitleBoxSource(const LVideoFormat& format, int64_t durationMs) {
  // The box: the lower sixth of the frame, dark and translucent, centred.
  LVideoFormat box = format;
  // A 1920x1080 frame gets a box of 1440x180; the lower bound of 1 keeps tiny frames from giving
  // an empty box.
  const int32_t w = std::max(1, format.image.width * 3 / 4), h = std::max(1, format.image.height / 6);
  box.image.Set(kPixelBgra32, w, h);
  LColorAlpha colour;
  colour.color = 0x202020;
  colour.alpha = 160;
  LFrameSourcePtr source(CheckedNew<LColorAlphaFrameSource>(box, colour, durationMs, true));
  return CreateCenterCropFrameSource(source, format.image.width, format.image.height);
}
