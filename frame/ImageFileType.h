// Which still-image codec handles a file, judged by the file name's
// extension.
#pragma once

#include <cstdint>

// Codes of the image codec table; 11 is not used, -1 is unknown.
enum LImageFileType : int32_t {
  kImageFileUnknown = -1,
  kImageFileBmp = 0,
  kImageFileDng = 1,
  kImageFileGif = 2,
  kImageFileHeif = 3,
  kImageFileJpeg = 4,
  kImageFileJps = 5,  // stereo JPEG
  kImageFileJpegXr = 6,
  kImageFileJpeg2000 = 7,
  kImageFileOpenExr = 8,
  kImageFilePcx = 9,
  kImageFilePgf = 10,
  kImageFilePng = 12,
  kImageFilePnm = 13,
  kImageFilePbm = 14,
  kImageFilePgm = 15,
  kImageFilePpm = 16,
  kImageFilePsd = 17,
  kImageFileRas = 18,
  kImageFileRawFirst = 19,  // 19 to 34: camera raw formats
  kImageFileRawLast = 34,
  kImageFileSvg = 35,
  kImageFileTga = 36,
  kImageFileTiff = 37,
  kImageFileWbmp = 38,
  kImageFileWebp = 39,
  kImageFileMpo = 40,
};

// Mode in which a file is asked about: readers also know six extensions
// that are never written.
inline constexpr int32_t kImageTypeForReading = 2;
inline constexpr int32_t kImageTypeForWriting = 3;

// The type of the file's extension (from the last '.' after the last '/' or
// '\', compared without regard to A-Z case): true and the code when known,
// false and -1 otherwise.
bool GetImageTypeFromExtension(int32_t& type, const char16_t* fileName, int32_t mode);
