// Tags between sets and media files: the writer or reader is chosen by the
// file's extension. The container formats' own tag code registers itself
// here; a format nobody registered answers "not supported" (false).
#pragma once

#include <cstdint>

class LTagSet;

enum class LTagFormat : int32_t {
  kNone = -1,
  kWindowsMedia = 0,  // ".asf", ".wmv", ".wma"
  kRiff,              // ".avi", ".wav", ".xvid", ".divx"
  kMp4,               // ".mp4", ".m4v", ".mov"
  kOgg,               // ".ogv"
  kMatroska,          // ".mkv", ".webm"
  kCount
};

// The tag format of an extension (with its dot, any case).
LTagFormat TagFormatOfExtension(const char16_t* extension);
bool IsTagFileExtension(const char16_t* extension);

struct LTagFormatHandlers {
  bool (*read)(LTagSet& set, const char16_t* path) = nullptr;
  bool (*write)(const LTagSet& set, const char16_t* path) = nullptr;
};
// Null removes the registration.
void SetTagFormatHandlers(LTagFormat format, const LTagFormatHandlers* handlers);

// The file exists, is not read-only and has a tag file extension.
bool CanWriteTags(const char16_t* path);
// Stores the set into the file with its format's writer; false when the
// file cannot take tags or the writer failed or is missing.
bool WriteTagsToFile(const LTagSet& set, const char16_t* path);

// 0 a DVD title file ("VTS_nn_m.VOB"), 1 an ".iso" image, -1 otherwise.
int32_t DvdPathKind(const char16_t* path);
// The title set number nn of a DVD title path (1 to 99), else -1.
int32_t DvdTitleSetNumber(const char16_t* path);
// Fills the set with the chapter markers of the title set's IFO file.
// Every offset and length read from the file is checked against its size:
// a damaged IFO gives false with the set cleared.
bool ReadDvdChapters(const char16_t* path, LTagSet& set);
// A DVD playback time (BCD hours, minutes, seconds, frame byte) in ms.
int64_t DvdTimeToMs(const uint8_t time[4]);
