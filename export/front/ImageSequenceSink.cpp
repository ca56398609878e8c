/*
 * Saves each frame as a numbered image in one folder. The kind picks a row that fixes extension,
 * pixel format and file type; the constructor turns the format into what the sink expects and
 * prepares the folder. PutFrame numbers and saves the frames, and RemoveOutput deletes them again
 * for a run that did not finish.
 */
#include "export/front/ImageSequenceSink.h"

#include "base/files/DirectoryTree.h"
#include "base/text/Format.h"
#include "base/files/TempFiles.h"
#include "export/front/ImageFiles.h"
#include "frame/ImageFileType.h"
#include "platform/FileSystem.h"

namespace {

struct LKindRow {
  const char16_t* extension;
  int32_t pixelFormat;
  int32_t fileType;
  bool usesQuality;
};

// Kinds 1 and 5 are both PNG, without and with alpha. A kind not listed becomes JPEG.
LKindRow RowOf(int32_t kind) {
  switch (kind) {
    case 1: return {u".png", kPixelBgr24, kImageFilePng, true};
    case 2: return {u".jp2", kPixelBgr24, kImageFileJpeg2000, false};
    case 3: return {u".gif", kPixelBgr24, kImageFileGif, false};
    case 4: return {u".tiff", kPixelBgr24, kImageFileTiff, false};
    case 5: return {u".png", kPixelBgra32, kImageFilePng, false};
    default: return {u".jpg", kPixelBgra32, kImageFileJpeg, true};
  }
}

bool EndsInSeparator(const LStringW& text) {
  return text.length > 0 && (text.data[text.length - 1] == u'/' || text.data[text.length - 1] == u'\\');
}

}  // namespace

LImageSequenceSink::LImageSequenceSink(const LVideoFormat& videoFormat, const char16_t* folder,
                                       const LImageSequenceOptions& options)
    : kind_(options.kind) {
  LKindRow row = RowOf(kind_);
  extension_ = row.extension;
  // Held to 0..100: -5 becomes 0 and 150 becomes 100.
  if (row.usesQuality) quality_ = options.quality < 0 ? 0 : options.quality > 100 ? 100 : options.quality;
  format = videoFormat;
  format.image.Set(row.pixelFormat, videoFormat.image.width, videoFormat.image.height);
  folder_.Assign(folder ? folder : u"");
  if (folder_.length == 0) {
    nullKind = kFrameNullUnusable;
    return;
  }
  if (!EndsInSeparator(folder_)) folder_.Append(u'/');
  // The returned flag later decides whether RemoveOutput also removes the folder.
  madeFolder_ = CreateDirectoryTree(folder);
  if (!IsFolderWritable(folder)) nullKind = kFrameNullUnusable;
}

void LImageSequenceSink::ImageName(int32_t n, LStringW* out) const {
  char16_t digits[32];
  LFixedStringW counter(digits, 32);
  // At least six digits: 12 gives "000012", and 1000000 simply takes seven. NamePattern must keep
  // the same folder, counter and extension order.
  uint64_t length = FormatString(&counter, u"%.6d", FormatArgs(n).data());
  digits[length < 31 ? length : 31] = 0;
  out->Assign(folder_.c_str());
  out->Append(digits);
  out->Append(extension_);
}

void LImageSequenceSink::NamePattern(LStringW* out) const {
  out->Assign(folder_.c_str());
  out->Append(u"%.6d");
  out->Append(extension_);
}

bool LImageSequenceSink::PutFrame(const LVideoFrame& frame) {
  if (IsNull()) return false;
  LStringW name;
  ImageName(next_, &name);
  // Counts up even when saving fails, so a file's number stays the index of its frame.
  ++next_;
  LKindRow row = RowOf(kind_);
  LImageSaveOptions options;
  options.jpeg.quality = quality_;
  if (kind_ == 1) options.png.keepAlpha = 0;
  bool ok = SaveImageToFile(frame.buffer, name.c_str(), row.fileType, &options);
  // written_ follows the unbroken run from 0: with images 0 to 2 saved and 3 failed, it stays at
  // 3.
  if (ok && written_ == next_ - 1) written_ = next_;
  if (ok) writtenTime = frame.time;
  return ok;
}

// Deletes images 0 to written_ - 1 by rebuilding their names. The folder goes last, once those
// files are out of it.
void LImageSequenceSink::RemoveOutput() const {
  for (int32_t n = 0; n < written_; ++n) {
    LStringW name;
    ImageName(n, &name);
    PlatformDeleteFile(name.c_str());
  }
  if (madeFolder_) PlatformRemoveFolder(folder_.c_str());
}
