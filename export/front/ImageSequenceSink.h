// LImageSequenceSink: the writer of the image sequence destination, one
// numbered image file per frame (000000, 000001, ... before the extension)
// in a folder, made when missing. It remembers what it made, so that an
// export that does not finish removes exactly that.
#pragma once

#include <cstdint>

#include "base/text/Strings.h"
#include "frame/FrameSink.h"

// Image kinds: 0 JPEG, 1 PNG, 2 JPEG 2000, 3 GIF, 4 TIFF, 5 PNG with alpha.
struct LImageSequenceOptions {
  int32_t kind = 0;
  int32_t quality = 100;  // 0 to 100, JPEG
};

class LImageSequenceSink final : public LFrameSink {
 public:
  // A folder that cannot be made or written gives a null sink (kind 2).
  LImageSequenceSink(const LVideoFormat& videoFormat, const char16_t* folder, const LImageSequenceOptions& options);

  // Saves the frame as the next numbered file; false when it could not.
  bool PutFrame(const LVideoFrame& frame) override;

  // The name of image n: the folder, a separator, n in six or more digits
  // and the extension, joined as text (nothing in the folder is a format).
  void ImageName(int32_t n, LStringW* out) const;
  // The display pattern of the names ("<folder>/%.6d<extension>").
  void NamePattern(LStringW* out) const;
  // Deletes the images this sink wrote, and the folder when it made it and
  // nothing else is left there. Links are removed, never followed.
  void RemoveOutput() const;

  const char16_t* Extension() const { return extension_; }
  int32_t ImagesWritten() const { return written_; }
  bool MadeFolder() const { return madeFolder_; }

 private:
  LStringW folder_;  // ends in a separator
  const char16_t* extension_ = u".jpg";
  int32_t kind_ = 0;
  int32_t quality_ = 100;
  int32_t next_ = 0;
  int32_t written_ = 0;  // images 0 .. written_ - 1 exist
  bool madeFolder_ = false;
};
