#include "effectsui/BatchFileCheck.h"

#include "base/threads/ProgressSink.h"
#include "frame/FrameSource.h"
#include "frame/PixelFormat.h"
#include "frame/VideoFrame.h"

LImageFormat BatchTestFormat() {
  LImageFormat format;
  format.format = kPixelBgra32;
  format.width = 512;
  format.height = 288;
  format.rowBytes0 = PackedRowBytes(kPixelBgra32, 512);
  return format;
}

bool ValidateBatchFiles(std::vector<std::u16string>* paths, LProgressSink& sink, bool* failed,
                        LBatchSourceMaker make, void* context) {
  const LImageFormat format = BatchTestFormat();
  size_t at = 0;
  while (paths && at < paths->size()) {
    if (sink.IsCancelled()) return true;
    LFrameSource* source = make ? make((*paths)[at], format, context) : nullptr;
    bool good = false;
    if (source) {
      AddReference(source);
      LVideoFrame frame;
      // A valid frame has pixels, a format and a size above 0 both ways.
      good = !source->IsNull() && source->ReadFrame(sink, frame, kBatchReadWaitMs) && frame.IsValid();
      ReleaseReference(source);
    }
    if (good) {
      ++at;
    } else {
      paths->erase(paths->begin() + static_cast<std::ptrdiff_t>(at));
      if (failed) *failed = true;
    }
  }
  return false;
}
