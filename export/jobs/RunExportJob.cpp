/*
 * Carries one export from a lossless attempt through encoding to upload, with 0 for done, 1 for
 * cancelled and 2 for failed passed between the stages. The lossless attempt can finish the job,
 * replace only the encode, or leave the encode to run. Unless it finished the job, the destination
 * is tested, ExportToFile writes the file from a context filled out of the job, and
 * UploadExportedFile runs if the result is still 0. A YouTube upload that fails with 2 has its
 * file moved to the saved-copy path. The final result decides between failure records and usage
 * counters.
 */
#include "export/jobs/RunExportJob.h"

#include <string>

#include "app/CodecTypeName.h"
#include "app/FailureRecord.h"
#include "app/UsageCounters.h"
#include "base/files/DirectoryTree.h"
#include "base/files/FileFacts.h"
#include "base/files/FileRetry.h"
#include "base/files/Paths.h"
#include "base/threads/ProgressSink.h"
#include "base/files/TempFiles.h"
#include "export/front/FileExport.h"
#include "export/jobs/UploadExportedFile.h"
#include "export/settings/EncoderParams.h"
#include "platform/FileSystem.h"

namespace {

LLosslessExport gLossless = nullptr;

constexpr uint32_t kMoveTimeoutMs = 5000;

// Answers 2, not possible, when nothing is registered, so callers need no null test.
int32_t Lossless(LProgressSink& progress, LExportJobData& job, bool userAsked) {
  return gLossless ? gLossless(progress, job, userAsked) : 2;
}

bool Exists(const char16_t* path) {
  LFileInfo info;
  return PlatformGetFileInfo(path, &info);
}

// Step 1 and 2: 0 go on with the encode, 3 skip the encode but go on, or
// the final result (+10) to return at once.
enum LLosslessOutcome { kEncode, kSkipEncode, kReturn };

// Mode 1 makes the lossless route binding for a plain file: whatever it returns is final. In other
// modes it is only tried, and a 2 falls back to the encode. Destinations outside the listed ones
// go straight to kEncode.
LLosslessOutcome TryLossless(LProgressSink& progress, LExportJobData& job, int32_t* result) {
  int32_t t = job.destination.type;
  // AVI output drops a requested mode 1 to 0 in the job itself, so the optional attempt further
  // down handles it.
  if (job.destination.losslessMode == 1 && job.settings.outputType == kOutputAvi) job.destination.losslessMode = 0;
  if (job.destination.losslessMode == 1) {
    if (t == kDestFile) {
      *result = Lossless(progress, job, true);
      return kReturn;
    }
    if (t == kDestDropbox || t == kDestGoogleDrive || t == kDestOneDrive || t == kDestSpherical) {
      int32_t r = Lossless(progress, job, true);
      if (r != 0) {
        *result = r;
        return kReturn;
      }
      // The lossless file still has to go through the upload step, so the job continues without
      // encoding.
      return kSkipEncode;
    }
    return kEncode;
  }
  if (t == kDestFile || t == kDestSpherical) {
    int32_t r = Lossless(progress, job, false);
    if (r == 0 || r == 1) {
      *result = r;
      return kReturn;
    }
    return kEncode;
  }
  if (t == kDestDropbox || t == kDestGoogleDrive || t == kDestOneDrive) {
    int32_t r = Lossless(progress, job, false);
    if (r == 1) {
      *result = 1;
      return kReturn;
    }
    return r == 0 ? kSkipEncode : kEncode;
  }
  return kEncode;
}

void FillContext(LExportContext& context, LExportJobData& job) {
  const LExportDestination& d = job.destination;
  context.destination = d.type;
  // DestinationOutputPath may give null, which becomes an empty path.
  CopyMaxPathW(context.outputPath, DestinationOutputPath(d) ? DestinationOutputPath(d) : u"");
  context.videoSource = job.videoSource;
  context.audioSource = job.audioSource;
  context.exportMode = true;
  context.settings = job.settings;
  context.imageOptions = d.imageOptions;
  context.exportSound = d.exportSound;
  context.keepFolder = d.keepFolder;
  context.youTube360 = d.youTube.spherical;
  context.youTubeStereoLayout = d.youTube.stereoLayout;
}

}  // namespace

void SetLosslessExport(LLosslessExport entry) { gLossless = entry; }
LLosslessExport GetLosslessExport() { return gLossless; }

bool IsDestinationWritable(const LExportDestination& d) {
  switch (d.type) {
    case kDestFile:
    case kDestPortable:
    case kDestStereo:
    case kDestSpherical: {
      const char16_t* path = DestinationOutputPath(d);
      return !(Exists(path) && IsFileInUse(path));
    }
    case kDestImageSequence: {
      LFileInfo info;
      if (PlatformGetFileInfoFollow(d.imageFolder, &info) && info.kind == kFileKindFolder)
        return IsFolderWritable(d.imageFolder);
      // A missing folder is created by this test itself, so calling it can change the disk.
      return CreateDirectoryTree(d.imageFolder);
    }
    default: return true;
  }
}

bool MoveToSavedCopy(const char16_t* from, char16_t* savedPath) {
  // savedPath must not be null and needs room for 260 characters, because a numbered name may be
  // longer than the one passed in.
  if (!from || !from[0] || !savedPath[0]) return false;
  char16_t target[260];
  CopyMaxPathW(target, savedPath);
  if (Exists(target)) {
    // Never over a file that is already there: take the next free name.
    char16_t folder[260], extension[260], name[260];
    GetFolderOfPath(folder, savedPath);
    GetFileExtension(extension, savedPath);
    const char16_t* base = savedPath;
    for (const char16_t* p = savedPath; *p; ++p)
      if (IsPathSeparator(*p)) base = p + 1;
    // The extension includes its dot, so "clip.mp4" gives 8 - 4 = 4 characters and the name
    // "clip".
    uint64_t n = std::char_traits<char16_t>::length(base) - std::char_traits<char16_t>::length(extension);
    std::char_traits<char16_t>::copy(name, base, n);
    name[n] = 0;
    char16_t withSeparator[260];
    CombinePath(withSeparator, folder, u"");
    // The second existence test catches a name that is still taken, so the move isn't tried on it.
    if (!MakeNumberedFileName(target, withSeparator, name, extension) || Exists(target)) return false;
  }
  if (!MoveFileRetrying(from, target, kMoveTimeoutMs)) return false;
  CopyMaxPathW(savedPath, target);
  return true;
}

LJobResult RunExportJob(LProgressSink& progress, LExportJobData& job) {
  // The stages below report in the job result's values.
  int32_t result = 0;
  LLosslessOutcome lossless = TryLossless(progress, job, &result);
  // A settled lossless result leaves before the writability test, the upload and the counters.
  if (lossless == kReturn) return static_cast<LJobResult>(result);
  const LExportDestination& d = job.destination;

  if (!IsDestinationWritable(d)) {
    progress.ShowError(u"File not writable. May be in use.");
    return LJobResult::kFailed;
  }

  LExportContext context;
  FillContext(context, job);
  // When the encode is skipped, result is still 0, which lets the upload step run.
  if (lossless != kSkipEncode) result = ExportToFile(progress, context);
  if (result == 0) {
    LUploadRequest request;
    request.destination = &job.destination;
    int32_t uploaded = UploadExportedFile(progress, request);
    if (uploaded == 0) {
      if (request.result.length) job.uploadResult.Assign(request.result.c_str());
    } else if (uploaded == 2 && d.type == kDestYouTube) {
      if (MoveToSavedCopy(d.uploadPath, job.destination.savedCopyPath))
        job.completionCode = kExportCompletionCopyKept;
    }
    // The upload clients may return codes of their own; anything but 0 and 1 becomes 2 to fit the
    // job result.
    result = uploaded == 0 ? 0 : uploaded == 1 ? 1 : 2;
  }

  const char16_t* codec = CodecTypeName(GetVideoCodecKind(job.settings));
  const char16_t* extension = job.settings.GetExtension();
  bool noExtension = !extension || !extension[0];
  if (result == 2) {
    if (context.writerFailureKind == kFrameNullEncoder) job.completionCode = kExportCompletionEncoderMissing;
    RecordPairFailure(u"xvc", codec);
    RecordExportTypeFailure(d.type);
    if (noExtension) RecordPairFailure(u"xft", u"");
    if (context.errorText[0]) progress.ShowError(context.errorText);
  } else {
    BumpUsageCounterPair(u"xvc", codec);
    BumpUsageCounterIndexed(u"xt", d.type);
    if (noExtension) BumpUsageCounterPair(u"xft", u"");
  }
  return static_cast<LJobResult>(result);
}
