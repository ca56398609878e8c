// Tags of Matroska and WebM files: SimpleTags of one Tags element, the
// Segment Info (date, title, application names), the cover as an attached
// file and the chapter markers as hidden chapters; read into a tag set and
// written back in place, elements moving to free space or the file's end
// when they no longer fit.
#pragma once

#include <cstdint>

#include "export/tags/MatroskaLayout.h"

class LTagSet;

inline constexpr int64_t kMatroskaEpoch = 978307200;  // 2001-01-01 00:00:00 UTC

// The Segment Info values the tag code reads and writes.
struct LSegmentInfo {
  LEbmlElement element;
  char16_t title[260] = {};
  char16_t muxingApp[260] = {};
  char16_t writingApp[260] = {};
  int64_t date = 0;  // seconds since 1970, 0 for none
  LEbmlElement crc;

  void Read(LEbmlFile& file, LMatroskaSegment& segment);
  uint64_t DataSize() const;
  bool WriteFields(LEbmlFile& file) const;
};

// The key of a Matroska tag name ("ALBUM_ARTIST" -> "ALBUMARTIST"); other
// names stay as they are.
const char16_t* MatroskaNameToKey(const char16_t* name);
// Whether an attached file is the cover: "cover" with an extension, a JPEG
// or PNG mime type.
bool IsMatroskaCover(const char16_t* fileName, const char16_t* mime);
// Seconds since 1970 of a "DATE" (y-m-d) and "TIME" (h:m:s) in local time;
// 0 when the date is empty or cannot be converted.
int64_t ParseTagDateTime(const char16_t* date, const char16_t* time);

bool ReadMatroskaTags(LTagSet& set, const char16_t* path);
bool WriteMatroskaTags(const LTagSet& set, const char16_t* path);

// The single steps, on a file opened for writing.
bool RewriteTags(LEbmlFile& file, LMatroskaSegment& segment, const LTagSet& set);
uint64_t TagsElementSize(const LTagSet& set);
bool RewriteSegmentInfo(const LSegmentInfo& info, LEbmlFile& file, LMatroskaSegment& segment);
bool RewriteCoverAttachment(LEbmlFile& file, LMatroskaSegment& segment, const LTagSet& set);
uint64_t CoverAttachmentDataSize(const char16_t* image);
bool WriteChapters(LEbmlFile& file, LMatroskaSegment& segment, const LTagSet& set);
uint64_t ChaptersDataSize(const LTagSet& set);
