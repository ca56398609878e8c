/*
 * Moves pictures between files and LImageBuffer, reporting text and errors through the caller's
 * sink. A read goes from path to type code, then to an open stream that DecodeImage consumes; a
 * write finds its type the same way, but encodes into a temporary file that is committed last. The
 * silent wrappers fill a request, run one of those two paths and reduce the result to a depth or a
 * bool. The size and format queries ask the header first and fall back to a full read. Nothing is
 * kept between calls: requests, sinks and locals hold the state.
 */
#include "image/still/StillImageFront.h"

#include <new>

#include "base/files/FileFacts.h"
#include "base/files/FileRetry.h"
#include "base/files/FileStreams.h"
#include "base/threads/ProgressSink.h"
#include "base/threads/SilentProgressSink.h"
#include "frame/ImageBuffer.h"
#include "frame/ImageFileType.h"
#include "image/ImageCodec.h"
#include "image/ImageTypeTable.h"
#include "image/formats/RawFormats.h"
#include "image/still/ImageHeaders.h"
#include "platform/AtomicFile.h"

namespace {

constexpr const char16_t* kNotFound = u"The file could not be found.";
constexpr const char16_t* kNotRecognized = u"The file type is not recognized.";
constexpr const char16_t* kNotSupported = u"The file format is not supported.";
constexpr const char16_t* kNotOpened = u"The file could not be opened.";
constexpr const char16_t* kNotWritten = u"File could not be written.";

constexpr int32_t kNameLimit = 260;
constexpr int32_t kLoadingNameLimit = 40;
constexpr uint32_t kMoveTimeoutMs = 3000;

int32_t TextLength(const char16_t* text) {
  int32_t n = 0;
  while (text[n]) ++n;
  return n;
}

// prefix + name into out (260 characters with the terminator).
void ComposeStatus(const char16_t* prefix, const char16_t* name, char16_t* out) {
  int32_t n = 0;
  for (const char16_t* p = prefix; *p && n < kNameLimit - 1; ++p) out[n++] = *p;
  for (const char16_t* p = name; *p && n < kNameLimit - 1; ++p) out[n++] = *p;
  out[n] = 0;
}

// The cast turns a negative code, such as the initial -1, into a huge unsigned value, so one
// comparison refuses it together with codes above 40.
bool TypeKnown(int32_t type) { return static_cast<uint32_t>(type) <= 40; }

}  // namespace

bool LImageTypeFilter::IsSupported(int32_t type, int32_t mode) const { return IsImageTypeSupported(type, mode); }

void GetImageDisplayName(const char16_t* path, char16_t* out) {
  out[0] = 0;
  if (!path) return;
  const int32_t length = TextLength(path);
  // The test covers the whole text, so "C:" gives an empty name while "C:x" has no separator and
  // is shown in full.
  if (length == 2 && path[1] == u':') return;
  int32_t start = 0;
  for (int32_t i = 0; i < length; ++i) {
    if (path[i] == u'/' || path[i] == u'\\') start = i + 1;
  }
  int32_t n = 0;
  for (int32_t i = start; i < length && n < kNameLimit - 1; ++i) out[n++] = path[i];
  out[n] = 0;
}

void CompactDisplayName(const char16_t* name, char16_t* out, int32_t limit) {
  if (limit < 1) return;
  const int32_t length = TextLength(name);
  // Strictly less, because the terminator needs a place too: with limit 40 a name of 39 characters
  // is copied whole, while one of 40 becomes 36 characters and three dots.
  if (length < limit) {
    for (int32_t i = 0; i <= length; ++i) out[i] = name[i];
    return;
  }
  const int32_t keep = limit - 1 - 3;
  int32_t n = 0;
  for (int32_t i = 0; i < keep; ++i) out[n++] = name[i];
  // At limits of 4 or less, keep is zero or negative and the name contributes nothing; the bound
  // on n then cuts the dots as well, so limit 2 yields a single dot.
  for (int32_t i = 0; i < 3 && n < limit - 1; ++i) out[n++] = u'.';
  out[n] = 0;
}

int ReadImageFile(LProgressSink& sink, LImageLoadRequest& request) {
  // Cleared before the first return, so a reused request cannot report the depth of an earlier
  // picture.
  request.sourceBitsPerPixel = 0;
  if (sink.IsCancelled()) return 1;
  char16_t name[kNameLimit];
  char16_t shortName[kLoadingNameLimit];
  char16_t text[kNameLimit];
  GetImageDisplayName(request.path, name);
  CompactDisplayName(name, shortName, kLoadingNameLimit);
  ComposeStatus(u"Loading ", shortName, text);
  sink.SetText(text, 0);
  if (!request.path || !request.destination || !FileExists(request.path)) {
    sink.ShowError(kNotFound);
    return 2;
  }
  int32_t type = -1;
  GetImageTypeFromExtension(type, request.path, kImageTypeForReading);
  if (sink.IsCancelled()) return 1;
  if (!TypeKnown(type)) {
    sink.ShowError(kNotRecognized);
    return 2;
  }
  if (request.typeFilter && !request.typeFilter->IsSupported(type, kImageTypeForReading)) {
    sink.ShowError(kNotSupported);
    return 2;
  }
  if (sink.IsCancelled()) return 1;
  LFileReadStream* stream = new (std::nothrow) LFileReadStream;
  if (!stream || !stream->Open(request.path, static_cast<uint32_t>(request.openTimeoutMs))) {
    // A stream that was created but did not open must be released here, because this return
    // bypasses the Release at the end.
    if (stream) stream->Release();
    sink.ShowError(kNotOpened);
    return 2;
  }
  // Preset to cancelled: when the sink is cancelled while the file is being opened, decoding is
  // skipped but control still reaches the Release below.
  int result = 1;
  if (!sink.IsCancelled()) {
    sink.SetProgress(0.1);
    LSubProgressSink stage(&sink, 0.1, 0.9);
    LImageDecodeRequest decode{stream, type, request.destination, 0};
    result = DecodeImage(stage, decode);
    // Copied whatever the decoder returned, so callers must check the result before they use the
    // depth, as LoadImageFile does.
    request.sourceBitsPerPixel = decode.sourceBitDepth;
  }
  stream->Release();
  return result;
}

int WriteImageFile(LProgressSink& sink, const LImageSaveRequest& request) {
  char16_t name[kNameLimit];
  char16_t text[kNameLimit];
  GetImageDisplayName(request.path, name);
  ComposeStatus(u"Saving ", name, text);
  sink.SetText(text, 0);
  int32_t type = -1;
  // A null path leaves type at -1 and ends in the "not recognized" message, so Begin below is
  // reached only with a path.
  if (request.path) GetImageTypeFromExtension(type, request.path, kImageTypeForWriting);
  if (!TypeKnown(type)) {
    sink.ShowError(kNotRecognized);
    return 2;
  }
  if (request.typeFilter && !request.typeFilter->IsSupported(type, kImageTypeForWriting)) {
    sink.ShowError(kNotSupported);
    return 2;
  }
  // The new file lives beside the target so that the final rename never
  // crosses file systems and no guessable name lands in a shared folder.
  LPlatformAtomicFile target;
  if (!target.Begin(request.path)) {
    sink.ShowError(kNotOpened);
    return 2;
  }
  LFileWriteStream* stream = new (std::nothrow) LFileWriteStream(target.handle());
  if (!stream) {
    sink.ShowError(kNotOpened);
    return 2;
  }
  LSubProgressSink stage(&sink, 0.0, 1.0);
  LImageEncodeRequest encode{request.source, type, request.options, stream};
  const int result = EncodeImage(stage, encode);
  // Must come before Release: the stream only borrowed the handle, and target still needs it for
  // the commit that follows.
  stream->file = kInvalidFileHandle;  // the atomic file owns the handle
  stream->Release();
  if (result != 0) return result;  // the atomic file abandons the new file
  if (!CommitAtomicFileRetrying(&target, kMoveTimeoutMs)) {
    sink.ShowError(kNotWritten);
    return 2;
  }
  return 0;
}

int32_t LoadImageFile(LImageBuffer& destination, const char16_t* path, int32_t openTimeoutMs) {
  LSilentProgressSink sink;
  LImageLoadRequest request;
  request.path = path;
  request.openTimeoutMs = openTimeoutMs;
  request.destination = &destination;
  // Zero stands for failure here, so a picture that was read but whose reader reports no depth
  // also comes back as 0.
  return ReadImageFile(sink, request) == 0 ? request.sourceBitsPerPixel : 0;
}

bool SaveImageFileWithOptions(const LImageBuffer& source, const char16_t* path, const LImageSaveOptions& options) {
  LSilentProgressSink sink;
  LImageSaveRequest request;
  request.source = &source;
  request.path = path;
  request.options = &options;
  return WriteImageFile(sink, request) == 0;
}

bool SaveImageFile(const LImageBuffer& source, const char16_t* path) {
  const LImageSaveOptions defaults;
  return SaveImageFileWithOptions(source, path, defaults);
}

namespace {

// A full read for the answers the header queries could not give.
bool ReadWholeImage(LProgressSink& sink, const char16_t* path, LImageBuffer& picture) {
  LImageLoadRequest request;
  request.path = path;
  request.openTimeoutMs = kStillOpenTimeoutMs;
  request.destination = &picture;
  return ReadImageFile(sink, request) == 0 && request.sourceBitsPerPixel != 0 && picture.IsValid();
}

}  // namespace

bool GetImageFileSize(LProgressSink& sink, const char16_t* path, int32_t* width, int32_t* height) {
  if (!path || !width || !height) return false;
  if (QueryImageFileDimensions(path, width, height)) return true;
  // Camera RAW files answer from LibRaw's header read, without developing.
  int32_t type = kImageFileUnknown;
  if (GetImageTypeFromExtension(type, path, kImageTypeForReading) &&
      (type == kImageFileDng || (type >= kImageFileRawFirst && type <= kImageFileRawLast))) {
    uint64_t rawCount = 0;
    int result = GetRawImageSize(sink, path, width, height, &rawCount);
    if (result == 0) return true;
    // Result 1 is a cancel, and going on would start the full read the user has just declined.
    // Other nonzero results do go on to it.
    if (result == 1) return false;
  }
  LImageBuffer picture;
  if (!ReadWholeImage(sink, path, picture)) return false;
  *width = picture.width;
  *height = picture.height;
  return true;
}

bool GetImageFileInfo(LProgressSink& sink, const char16_t* path, int32_t* width, int32_t* height,
                      LPixelFormat* format) {
  if (!path || !width || !height || !format) return false;
  // Both header answers are needed. If just one is available, the full read below replaces all
  // three outputs, so size and format then describe the same decoded picture.
  if (QueryImageFileDimensions(path, width, height) && QueryImageFilePixelFormat(path, format)) return true;
  LImageBuffer picture;
  if (!ReadWholeImage(sink, path, picture)) return false;
  *width = picture.width;
  *height = picture.height;
  *format = picture.format;
  return true;
}
