/*
 * Opens a clip's video as a chain of frame sources: a reader at the bottom, then the display
 * aspect wrapper, a channel swap when the format is RGBA, and a stereo node if one is registered.
 * Each stage takes the source before it and replaces it, so the order of the steps is the path the
 * frames take. The two format queries stop after the aspect wrapper.
 */
#include "media/index/ClipVideoOpen.h"

#include <atomic>
#include <new>
#include <string>

#include "base/threads/SilentProgressSink.h"
#include "frame/DisplayAspectNode.h"
#include "frame/PixelFormat.h"
#include "media/ffmpeg/IndexedFfmpegReader.h"
#include "media/index/VideoIndex.h"
#include "media/index/VideoIndexJob.h"
#include "media/open/MediaOpen.h"

namespace {

// Atomic so that registering the factory and opening a clip may happen on different threads; null
// means none is registered.
std::atomic<LStereoNodeFactory> gStereoFactory{nullptr};

// RGBA frames as BGRA, the order every consumer of clip video expects.
class LRgbaToBgraNode final : public LFrameFilter {
 public:
  explicit LRgbaToBgraNode(const LFrameSourcePtr& upstream) : LFrameFilter(upstream) {
    format.image.Set(kPixelBgra32, format.image.width, format.image.height);
    // Copied after Set, so the aspect is the upstream one whatever Set leaves there.
    format.image.aspectNum = upstream->format.image.aspectNum;
    format.image.aspectDen = upstream->format.image.aspectDen;
  }
  bool ReadFrame(LProgressSink& sink, LVideoFrame& frame, uint32_t waitMs) override {
    if (!ReadUpstreamFrame(sink, input_, waitMs)) return false;
    // The check is made per frame: one that arrives in another format is handed on unconverted.
    if (input_.buffer.format != kPixelRgba32) {
      frame.MoveFrom(input_);
      return true;
    }
    frame.buffer.Reset();
    if (!frame.buffer.Create(input_.buffer.width, input_.buffer.height, kPixelBgra32) ||
        !frame.buffer.ConvertFrom(input_.buffer))
      return false;
    // Only pixels go through ConvertFrom here; aspect, time and flags are carried over by hand.
    frame.buffer.aspectNum = input_.buffer.aspectNum;
    frame.buffer.aspectDen = input_.buffer.aspectDen;
    frame.time = input_.time;
    frame.flags = input_.flags;
    return true;
  }

 private:
  // Holds the upstream frame between the steps of ReadFrame, so two reads on one node must not
  // overlap.
  LVideoFrame input_;
};

}  // namespace

void SetStereoNodeFactory(LStereoNodeFactory factory) { gStereoFactory.store(factory); }
LStereoNodeFactory GetStereoNodeFactory() { return gStereoFactory.load(); }

LFrameSourcePtr OpenVideoSourceWithIndex(const LClipVideoRequest& request) {
  if (!request.path || !request.path[0]) return LFrameSourcePtr();
  LSilentProgressSink sink;
  LFrameSourcePtr source;
  if (request.useIndex) {
    std::u16string name = GetVideoIndexFileName(request.path);
    if (name.empty()) return LFrameSourcePtr();
    LVideoIndex index;
    if (ReadVideoIndexFile(index, sink, name.c_str()) != 0) return LFrameSourcePtr();
    // Listed only after a successful read, which keeps cache clearing away from a file that is
    // really used.
    NoteVideoIndexFileInUse(name);
    source = OpenIndexedFfmpegSource(request.path, index);
  } else {
    source = OpenMediaVideoSource(sink, request.path, request.softwareDecoding);
  }
  if (source->IsNull()) return source;
  source = WrapDisplayAspect(source);
  if (source->format.image.format == kPixelRgba32) source = LFrameSourcePtr(new (std::nothrow) LRgbaToBgraNode(source));
  // Loaded once, so the pointer tested is also the pointer called even if the factory changes
  // meanwhile.
  LStereoNodeFactory stereo = gStereoFactory.load();
  if (request.stereoInput != -1 && stereo && !source->IsNull())
    source = stereo(source, request.stereoInput, request.stereoOutput, request.stereoFlag);
  return source;
}

bool GetVideoFormatOfSource(LVideoFormat& format, const LFrameSourcePtr& source) {
  // On false, format keeps what the caller had in it.
  if (source->IsNull()) return false;
  LFrameSourcePtr seen = WrapDisplayAspect(source);
  format = seen->format;
  return true;
}

bool ProbeVideoFileFormat(LProgressSink& sink, LVideoFormat& format, const char16_t* path) {
  // The open chain holds the Windows Media and DirectShow slots itself.
  LFrameSourcePtr source = OpenMediaVideoSource(sink, path, true);
  return GetVideoFormatOfSource(format, source);
}
