// LFileClip: the base of the clips that show a media file (images, videos,
// image sequences): the path, the file's creation time, the picture size
// once known and the stereoscopic settings, with their record keys and the
// record with the path relative to the project's folder.
#pragma once

#include <cstdint>

#include "base/files/Paths.h"
#include "project/clips/Clip.h"

class LFileClip : public LClip {
 public:
  explicit LFileClip(int32_t type) : LClip(type) {}

  // Copies the path; size and creation time restart (the file's creation
  // time when it exists).
  void SetFilePath(const char16_t* path);
  const char16_t* GetFilePath() const { return path; }
  const char16_t* GetMediaPath() const override { return path[0] ? path : nullptr; }
  // Copies the stereo settings, the size and the path, then the clip state.
  void CopyFileFrom(const LFileClip& other, bool withEffects);

  // Full mode: the path and creation time. Description mode: the file's
  // name, size and write time and the stereo settings, so that a copy of
  // the file under another name describes differently.
  void WriteParams(LStringA* text, bool full, bool rawTimes, const LProject* project,
                   const LClip* otherClip) const override;
  void ReadParams(const LParamMap& map) override;
  // The full record with the path relative to folder where it can be; a
  // line feed ends it.
  void WriteRecordRelative(LStringA* text, const char16_t* folder) const;

  // "Dimensions" (one eye's picture for side-by-side and over-under
  // layouts) and "Aspect ratio".
  int32_t GetInfoCount() const override { return 2; }
  void GetInfoName(int32_t index, LStringW* name) const override;
  void GetInfoValue(int32_t index, LStringW* value) const override;

  int32_t stereoFormat = 0;  // 0 flat; 2 to 7 stereoscopic layouts
  bool stereoStretch = false;
  int32_t width = 0;  // 0 until known
  int32_t height = 0;
  int64_t creationTime = 0;
  char16_t path[kMaxPath] = {};

 protected:
  LFileClip(const LFileClip& other) = default;
  // The keys of the kind that follow the file keys in full mode (and in
  // the relative record); none here.
  virtual void AppendOwnKeys(LStringA* text) const {}
  // The keys every file kind writes after the base keys in full mode.
  void WriteFileKeys(LStringA* text, const char16_t* pathText) const;
  // "&filename=" (lower-cased), "&filesize=" and "&filemodifiedtime=" of
  // the file (0 and 0 when it cannot be read): what describes its content.
  void WriteFileFacts(LStringA* text) const;
};

// Registers the relative record writer of the file clips with the project
// file writer.
void RegisterFileClipRecordWriter();
