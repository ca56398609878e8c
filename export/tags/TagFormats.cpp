/*
 * Connects the container formats' tag readers and writers to the extension lookup. Small
 * forwarding functions give each reader and writer the handler signature, and
 * RegisterContainerTagFormats puts one pair into the slot of every format. Until it has run,
 * reading or writing tags of these formats through the lookup returns false; DVD chapters work
 * without it.
 */
#include "export/tags/TagFormats.h"

#include "export/tags/AsfAttributes.h"
#include "export/tags/MatroskaTags.h"
#include "export/tags/Mp4TagWriter.h"
#include "export/tags/OggComments.h"
#include "export/tags/RiffInfoTagKeys.h"
#include "export/tags/TagFiles.h"
#include "export/tags/TagSet.h"

namespace {

bool ReadMp4(LTagSet& set, const char16_t* path) { return ReadMp4Tags(set, path); }
bool WriteMp4(const LTagSet& set, const char16_t* path) { return WriteMp4Tags(set, path); }
bool ReadOgg(LTagSet& set, const char16_t* path) { return ReadOggComments(set, path); }
bool WriteOgg(const LTagSet& set, const char16_t* path) { return WriteOggComments(set, path); }
bool ReadMatroska(LTagSet& set, const char16_t* path) { return ReadMatroskaTags(set, path); }
bool WriteMatroska(const LTagSet& set, const char16_t* path) { return WriteMatroskaTags(set, path); }
bool ReadAsf(LTagSet& set, const char16_t* path) { return ReadWmTags(set, path); }
bool WriteAsf(const LTagSet& set, const char16_t* path) { return WriteWmTags(set, path); }
bool ReadRiff(LTagSet& set, const char16_t* path) { return ReadRiffInfoTags(set, path); }
bool WriteRiff(const LTagSet& set, const char16_t* path) { return WriteRiffInfoTags(set, path); }

}  // namespace

// Running it again only stores the same pairs. A new LTagFormat value needs its own pair here, or
// its files would have an extension match but no handler.
void RegisterContainerTagFormats() {
  static const LTagFormatHandlers kMp4{ReadMp4, WriteMp4};
  static const LTagFormatHandlers kOgg{ReadOgg, WriteOgg};
  static const LTagFormatHandlers kRiff{ReadRiff, WriteRiff};
  static const LTagFormatHandlers kMatroska{ReadMatroska, WriteMatroska};
  static const LTagFormatHandlers kAsf{ReadAsf, WriteAsf};
  SetTagFormatHandlers(LTagFormat::kMp4, &kMp4);
  SetTagFormatHandlers(LTagFormat::kOgg, &kOgg);
  SetTagFormatHandlers(LTagFormat::kRiff, &kRiff);
  SetTagFormatHandlers(LTagFormat::kMatroska, &kMatroska);
  SetTagFormatHandlers(LTagFormat::kWindowsMedia, &kAsf);
}
