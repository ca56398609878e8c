// File clips: the path, its record keys and the clip properties rows.
#include "project/clips/FileClip.h"

#include <numeric>

#include "base/text/CharsetConversion.h"
#include "base/text/Escape.h"
#include "base/files/FileFacts.h"
#include "base/text/Format.h"
#include "base/files/Paths.h"
#include "base/files/RelativePath.h"
#include "platform/FileSystem.h"
#include "project/RecordValues.h"
#include "project/file/ProjectFileWriter.h"
#include "project/file/RecordAppend.h"

namespace {

// Encoding keeps a "&" or "=" inside a file name from being taken for a separator of the record.
void AppendEncodedPath(LStringA* text, const char16_t* value) {
  LUtf8Buf utf8(value);
  UrlEncodeAppendA(text, utf8.text);
}

// The file name after the last separator, lower-cased.
void LowerFileName(const char16_t* path, LStringW* out) {
  const char16_t* name = path;
  for (const char16_t* p = path; *p; ++p)
    if (*p == u'/' || *p == u'\\') name = p + 1;
  out->Assign(name);
  // Only A to Z are folded; other letters keep their case, so "Ä.PNG" becomes "Ä.png".
  for (uint64_t i = 0; i < out->length; ++i)
    if (out->data[i] >= u'A' && out->data[i] <= u'Z') out->data[i] = static_cast<char16_t>(out->data[i] + 32);
}

bool WriteRelative(const LClip& clip, LStringA* text, const char16_t* folder) {
  // A clip that is not a file clip gets false and leaves the text untouched.
  const auto* file = dynamic_cast<const LFileClip*>(&clip);
  if (!file) return false;
  file->WriteRecordRelative(text, folder);
  // The writer adds the line end itself.
  if (text->length > 0 && text->data[text->length - 1] == '\n') --text->length;
  // The length may just have been cut by one, so the terminator is set again at the new end.
  text->Terminate();
  return true;
}

}  // namespace

void LFileClip::SetFilePath(const char16_t* value) {
  // A path relative to the working folder is made absolute now: the project
  // file names its media relative to its own folder, and it may be opened
  // from any working folder later.
  char16_t folder[kMaxPath], absolute[kMaxPath];
  // A path that starts with a slash or backslash is kept as given. So is a relative one when the
  // working folder cannot be read or the two cannot be joined.
  if (value && value[0] && value[0] != u'/' && value[0] != u'\\' &&
      PlatformGetWorkingFolder(folder, kMaxPath) && MakeAbsolutePath(absolute, folder, value))
    value = absolute;
  CopyMaxPathW(path, value ? value : u"");
  // Size and creation time described the previous file. Zero marks the size as unknown, which
  // makes LImageClip::GetDimensions read it from the new file.
  width = height = 0;
  creationTime = 0;
  MarkModified();
  // For an empty path or a missing file the creation time stays 0, and the path is kept all the
  // same.
  if (path[0] && FileExists(path)) {
    creationTime = static_cast<int64_t>(GetFileCreationTimeLocal(path));
    MarkModified();
  }
}

void LFileClip::CopyFileFrom(const LFileClip& other, bool withEffects) {
  stereoFormat = other.stereoFormat;
  stereoStretch = other.stereoStretch;
  width = other.width;
  height = other.height;
  SetFilePath(other.path);
  LClip::CopyFrom(other, withEffects);
}

void LFileClip::WriteFileKeys(LStringA* text, const char16_t* pathText) const {
  text->AppendText("&path=");
  AppendEncodedPath(text, pathText);
  AppendInt64Param(text, "&creationtime=%I64d", creationTime);
}

void LFileClip::WriteParams(LStringA* text, bool full, bool rawTimes, const LProject* project,
                            const LClip* otherClip) const {
  WriteBaseParams(text, full, rawTimes, project, otherClip);
  // Full mode ends in this branch, where AppendOwnKeys lets the derived kind add its keys. The
  // description below never calls that hook, so it writes the stereo settings itself, even when
  // they are 0.
  if (full) {
    WriteFileKeys(text, path);
    AppendOwnKeys(text);
    text->Terminate();
    return;
  }
  WriteFileFacts(text);
  AppendIntParam(text, "&stereoformat=%d", stereoFormat);
  AppendIntParam(text, "&stereostretch=%d", stereoStretch ? 1 : 0);
}

void LFileClip::WriteFileFacts(LStringA* text) const {
  // Size and write time are taken from the disk on every call, so the description of an unchanged
  // clip differs once its file has been edited or replaced.
  const uint64_t size = GetFileSizeByName(path);
  const int64_t modified = FileExists(path) ? static_cast<int64_t>(GetFileWriteTimeLocal(path)) : 0;
  LStringW name;
  LowerFileName(path, &name);
  LUtf8Buf utf8(name);
  text->AppendText("&filename=");
  text->AppendText(utf8.text);
  AppendFormatStringA(text, "&filesize=%I64u&filemodifiedtime=%I64d", FormatArgs(size, modified).data());
}

void LFileClip::ReadParams(const LParamMap& map) {
  ReadBaseParams(map);
  // Written with all 64 bits; older files wrote 32.
  creationTime = RecordInt64(map, "creationtime", 0);
  MarkModified();
}

void LFileClip::WriteRecordRelative(LStringA* text, const char16_t* folder) const {
  WriteBaseParams(text, true, true, nullptr, nullptr);
  char16_t relative[kMaxPath];
  // Without a folder, or when no relative path can be made, the stored path is written as it
  // stands, so the record still names its file.
  const bool made = folder && folder[0] && MakeRelativePath(relative, folder, path);
  WriteFileKeys(text, made ? relative : path);
  AppendOwnKeys(text);
  text->AppendChar('\n');
  text->Terminate();
}

void LFileClip::GetInfoName(int32_t index, LStringW* name) const {
  name->Assign(index == 0 ? u"Dimensions" : index == 1 ? u"Aspect ratio" : u"");
}

void LFileClip::GetInfoValue(int32_t index, LStringW* value) const {
  value->Clear();
  int32_t w = width, h = height;
  if (index == 0) {
    // Formats 2 and 3 halve the width, 4 and 5 the height: 3840 x 1080 in format 2 shows as 1920 x
    // 1080. With stereoStretch on, the stored size is shown undivided.
    if (!stereoStretch && (stereoFormat == 2 || stereoFormat == 3)) w /= 2;
    if (!stereoStretch && (stereoFormat == 4 || stereoFormat == 5)) h /= 2;
    AppendFormatString(value, u"%d x %d", FormatArgs(w, h).data());
  } else if (index == 1) {
    // 1920 and 1080 have the common divisor 120, which gives 16 : 9. The divisor is 0 only when
    // both sizes are 0, as before the size is known; the check then avoids a division by zero and
    // the row reads "0 : 0".
    const int32_t g = std::gcd(w, h);
    if (g != 0) {
      w /= g;
      h /= g;
    }
    AppendFormatString(value, u"%d : %d", FormatArgs(w, h).data());
  }
  value->Terminate();
}

void RegisterFileClipRecordWriter() { SetRelativeClipRecordWriter(&WriteRelative); }
