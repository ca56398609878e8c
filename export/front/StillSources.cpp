/*
 * A still is decoded once and repeated by its frame source, while an image list keeps only the
 * paths and decodes a file again at each read. The list's constructor settles the common format
 * and length; ReadFrame then steps a fractional position, finds the image covering it and draws
 * that image over black. Seek and ReadFrame share the position and the delivered flag, which
 * decides whether the next read steps first.
 */
#include "export/front/StillSources.h"

#include <cmath>

#include "base/containers/CheckedAlloc.h"
#include "export/front/CentredOnBlackSource.h"
#include "export/front/ImageFiles.h"
#include "export/front/VideoFitting.h"

LFrameSourcePtr OpenStillImageSource(const char16_t* path, double rate, int64_t durationMs) {
  LImageBuffer picture;
  if (path) LoadImageFromFile(&picture, path);
  // An unreadable file makes a null still (its kind says why).
  return LFrameSourcePtr(CheckedNew<LStillFrameSource>(picture, rate, durationMs));
}

LImageListSource::LImageListSource(const std::vector<LStringW>& paths, double rate) : paths_(paths) {
  frameMs_ = rate > 0.0 ? 1000.0 / rate : 1000.0 / 30.0;
  // The fraction is dropped: 10 images at 30 per second last 333 ms.
  length = static_cast<int64_t>(static_cast<double>(paths_.size()) * frameMs_);
  format.frameRate = rate > 0.0 ? rate : 30.0;
  LImageFormat first;
  bool haveFirst = false;
  for (size_t i = 0; i < paths_.size(); ++i) {
    LImageBuffer picture;
    if (!LoadImageFromFile(&picture, paths_[i].c_str())) continue;
    if (i == 0) {
      first = picture;
      haveFirst = true;
    }
    // The first image with alpha wins over image 0 and ends the search, so a list without alpha
    // has every file decoded here. When image 0 does not read and none has alpha, the source is
    // null.
    if (PixelFormatHasAlpha(picture.format)) {
      first = picture;
      haveFirst = true;
      break;
    }
  }
  if (haveFirst) {
    format.image.Set(first.format, first.width, first.height);
    format.image.aspectNum = first.aspectNum;
    format.image.aspectDen = first.aspectDen;
  } else {
    nullKind = kFrameNullUnusable;
  }
}

bool LImageListSource::ReadFrame(LProgressSink& sink, LVideoFrame& frame, uint32_t waitMs) {
  if (IsNull()) return false;
  // The step is taken before a read, not after it, so the first read after construction or Seek
  // delivers the position itself.
  if (delivered_) positionMs_ += frameMs_;
  int64_t position = static_cast<int64_t>(positionMs_);
  if (position >= length) return false;
  // Image starts are truncated just as the position is, so both agree: at 30 per second, position
  // 66 passes the starts 33 and 66 and gives k = 2.
  size_t k = 0;
  while (k + 1 < paths_.size() && position >= static_cast<int64_t>((k + 1) * frameMs_)) ++k;
  frame.Prepare(format.image, position, true);
  frame.flags = 0;
  frame.buffer.FillOpaqueBlack();
  LImageBuffer picture;
  if (LoadImageFromFile(&picture, paths_[k].c_str())) {
    LImageBuffer converted;
    // Points at the last stage that succeeded; a failed conversion leaves a format mismatch, and
    // the frame then stays black.
    const LImageBuffer* from = &picture;
    if (picture.format != format.image.format) {
      converted.SetFormat(LImageFormat(format.image.format, picture.width, picture.height));
      if (converted.ConvertFrom(picture)) from = &converted;
    }
    LImageBuffer fitted;
    if (from->width != format.image.width || from->height != format.image.height) {
      int32_t w = 0, h = 0;
      FitSizeInside(from->width, from->height, format.image.width, format.image.height, &w, &h);
      from->ScaleTo(fitted, w, h, false, 1);
      if (fitted.IsValid()) from = &fitted;
    }
    if (from->format == frame.buffer.format) CopyCentredOnBlack(frame.buffer, *from);
  }
  frame.time = position;
  delivered_ = true;
  return true;
}

bool LImageListSource::Seek(int64_t timeMs) {
  // At 25 per second d is 40, so seeking to 100 gives floor(2.5) * 40 = 80, and the cleared flag
  // makes the next read deliver 80, not 120.
  positionMs_ = std::floor(static_cast<double>(timeMs) / frameMs_) * frameMs_;
  delivered_ = false;
  return true;
}
