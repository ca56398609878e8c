/*
 * Runs one export from an LExportContext to its end and returns 0, 1 or 2. The output path is
 * checked first, then a sequence sink or the file writers are opened into an LExportTarget, and
 * the frame loop pulls from the target's sources into its sinks. The order of release at the end
 * matters: a file writer settles its LWriterOutcome when its last sink goes, so the abandon flag
 * is set before that and the result read after it. An unfinished image sequence is cleaned up by
 * deleting its files.
 */
#include "export/front/FileExport.h"

#include <cstring>
#include <new>

#include "audio/LimiterSource.h"
#include "audio/SampleFormats.h"
#include "audio/WavWriter.h"
#include "base/containers/CheckedAlloc.h"
#include "base/files/FileFacts.h"
#include "base/text/Format.h"
#include "base/files/TempFiles.h"
#include "export/front/CentredOnBlackSource.h"
#include "export/front/ExportFrameLoop.h"
#include "export/front/ExportWriters.h"
#include "export/front/VideoFitting.h"
#include "platform/FileSystem.h"

namespace {

void SetError(LExportContext& context, const char16_t* format, const char16_t* text) {
  LFixedStringW target(context.errorText, 260);
  uint64_t n = FormatString(&target, format, FormatArgs(text).data());
  // The end mark goes at the formatted length or, at the latest, in the last of the 260 places, so
  // the text stays terminated whatever length comes back.
  context.errorText[n < 259 ? n : 259] = 0;
}

// Accepts 2 to 6, 9, 12, 13, 15, 16 and 18; ExportToFile turns down the rest before it touches the
// disk.
bool HasOutputPath(int32_t d) {
  return d >= 2 && d <= 18 && d != 7 && d != 8 && d != 10 && d != 11 && d != 14 && d != 17;
}

// The destinations whose path gets the lock and folder checks. Others that pass HasOutputPath,
// such as 5, go on to the writers unchecked, apart from the image folder.
bool IsFileDestination(int32_t d) { return d == 2 || d == 3 || d == 6 || d == 18; }

bool FolderExists(const char16_t* path) {
  LFileInfo info;
  return PlatformGetFileInfoFollow(path, &info) && info.kind == kFileKindFolder;
}

// The folder probe of a path's folder; an empty folder is the current one.
bool ProbeFolder(const char16_t* folder) { return IsFolderWritable(folder[0] ? folder : u"."); }

// The file destinations' checks: 0 or 2 with the error text set.
int32_t CheckFileDestination(LExportContext& context) {
  const char16_t* path = context.outputPath;
  LFileInfo info;
  // A path with no file yet skips the read-only test, but the in-use test runs either way.
  if ((PlatformGetFileInfoFollow(path, &info) && info.kind == kFileKindFile && info.readOnly) || IsFileInUse(path)) {
    SetError(context,
             u"The specified file path appears to be locked:\n%s\n\nPlease check that this file is not open in another "
             u"application, and that the destination media is not read-only.",
             path);
    return 2;
  }
  char16_t folder[260];
  GetOutputFolder(path, folder);
  if (!ProbeFolder(folder)) {
    SetError(context, u"The specified folder cannot be written to:\n%s", folder);
    return 2;
  }
  return 0;
}

// An image sequence folder: itself when it exists, else the nearest parent
// it will be made in must take files.
int32_t CheckImageFolder(LExportContext& context) {
  const char16_t* folder = context.outputPath;
  bool ok = FolderExists(folder) ? IsFolderWritable(folder) : false;
  // An existing folder that takes no files fails at once; the walk upwards is for a folder still
  // to be made.
  if (!ok && !FolderExists(folder)) {
    char16_t parent[260];
    std::memcpy(parent, folder, sizeof parent);
    // With "/out/a/b" and just "/out" present, parent goes "/out/a/b", "/out/a", "/out" and stops
    // there. A relative "new" becomes empty, which ProbeFolder takes as the current folder.
    while (parent[0] && !FolderExists(parent)) {
      char16_t up[260];
      GetOutputFolder(parent, up);
      // The root gives itself back as its own folder, so an unchanged length must end the loop or
      // it would not stop.
      if (std::char_traits<char16_t>::length(up) == std::char_traits<char16_t>::length(parent)) break;
      std::memcpy(parent, up, sizeof parent);
    }
    ok = ProbeFolder(parent);
  }
  if (!ok) {
    SetError(context, u"The specified folder cannot be written to:\n%s", folder);
    return 2;
  }
  return 0;
}

// What ExportToFile needs to undo an image run. It outlives the target's writer chain, so the sink
// can still be asked to remove its images after the target has let go.
struct LImageRun {
  LImageSequenceSink* sink = nullptr;  // held by the target's writer chain and by `held`
  LFrameSinkRef held;
  LStringW soundPath;
  bool wroteSound = false;
};

// Builds the image sequence writers into the target: 0 or 2.
int32_t OpenImageSequence(LExportContext& context, LExportTarget& target, LImageRun& run) {
  const LVideoFormat& format = target.frameSource->format;
  run.sink = new (std::nothrow) LImageSequenceSink(format, context.outputPath, context.imageOptions);
  if (!run.sink) ReportAllocationFailure();
  run.held.Attach(run.sink);
  if (run.sink) {
    LStringW pattern;
    run.sink->NamePattern(&pattern);
    // The buffer is cleared first and at most 259 units are copied, so the pattern stays
    // terminated.
    std::memset(context.imagePattern, 0, sizeof context.imagePattern);
    std::char_traits<char16_t>::copy(context.imagePattern, pattern.c_str(),
                                     pattern.length < 259 ? pattern.length : 259);
  }
  target.videoWriter = FitFrameSinkToFormat(format, run.held);
  // format refers into the source being replaced here, so its size is read before the assignment
  // takes effect.
  target.frameSource = CreateCentredOnBlackFrameSource(target.frameSource, format.image.width, format.image.height);

  // 32767/32768 is the highest 16-bit sample as a share of full scale, matching the kInt16LE
  // samples of the sound file below.
  LLimiterEffect limiter(32767.0f / 32768.0f);
  LAudioSourceRef limited;
  limiter.CreateProcessor(&limited, target.audioSource);
  target.audioSource = limited;
  LAudioSource* audio = target.audioSource.get();
  // A missing or silent source still needs a valid stream description, so it counts as 44100 Hz
  // mono.
  bool hasAudio = audio && audio != GetSilentAudioSource();
  int32_t rate = hasAudio ? audio->sampleRate : 44100;
  uint8_t channels = hasAudio ? audio->channels : 1;
  if (context.exportSound) {
    run.soundPath.Assign(context.outputPath);
    if (run.soundPath.length && run.soundPath.data[run.soundPath.length - 1] != u'/') run.soundPath.Append(u'/');
    run.soundPath.Append(u"sound.wav");
    LWavFileWriter* wav = new (std::nothrow) LWavFileWriter(run.soundPath.c_str(), rate, channels, LSampleType::kInt16LE);
    if (!wav) ReportAllocationFailure();
    // Set as soon as the writer exists, so a run that fails later also deletes "sound.wav".
    run.wroteSound = wav != nullptr;
    target.audioSink = LAudioSinkRef(wav);
  } else {
    // Without a sound file the samples are discarded, but the sink still carries the source's rate
    // and channels.
    target.audioSink.ResetToNull();
    if (target.audioSink.get()) {
      target.audioSink->sampleRate = rate;
      target.audioSink->channels = channels;
    }
  }
  if (!run.sink || !target.audioSink.get() || target.videoWriter->IsNull()) {
    SetError(context, u"%s", u"Could not initialize video output.");
    return 2;
  }
  target.stopAtSourceEnd = 0;
  return 0;
}

}  // namespace

void GetOutputFolder(const char16_t* path, char16_t* folder) {
  int64_t last = -1;
  for (int64_t i = 0; path[i] && i < 259; ++i)
    if (path[i] == u'/' || path[i] == u'\\') last = i;
  // "/a/b.mp4" has its last separator at 2 and gives "/a"; "/b.mp4" has it at 0 and keeps one
  // unit, "/"; "b.mp4" has none and gives an empty folder. The scan stops at 259 units, so a
  // folder buffer of 260 is enough.
  int64_t n = last == 0 ? 1 : last < 0 ? 0 : last;
  for (int64_t i = 0; i < n; ++i) folder[i] = path[i];
  folder[n] = 0;
}

// Failures before the loop set the error text and return 2; a failed check returns before anything
// is opened, while a failed open still passes through the release steps below.
int32_t ExportToFile(LProgressSink& progress, LExportContext& context) {
  context.errorText[0] = 0;
  int32_t d = context.destination;
  if (!HasOutputPath(d) || context.outputPath[0] == 0) {
    SetError(context, u"%s", u"Invalid export type.");
    return 2;
  }
  int32_t result = 0;
  if (IsFileDestination(d)) result = CheckFileDestination(context);
  else if (d == kDestinationImageSequence) result = CheckImageFolder(context);
  if (result != 0) return result;

  LExportTarget target;
  target.frameSource = context.videoSource;
  if (context.audioSource.get()) target.audioSource = context.audioSource;
  target.timeLimitMs = context.timeLimitMs;
  target.waitWithoutLimit = context.exportMode ? 1 : 0;

  LImageRun images;
  LWriterOutcomeRef outcome;
  if (d == kDestinationImageSequence) {
    result = OpenImageSequence(context, target, images);
  } else {
    // A copy, so the spherical and stereo changes for this run do not reach the caller's settings.
    LExportSettings settings = context.settings;
    if ((d == kDestinationYouTube && context.youTube360) || d == kDestinationSpherical) {
      settings.sphericalVideo = true;
      if (d == kDestinationYouTube) settings.stereoLayout = context.youTubeStereoLayout;
    }
    if (!OpenExportWriters(progress, &target.frameSource, &target.audioSource, context.outputPath,
                           &target.videoWriter, &target.audioSink, settings, &outcome)) {
      if (target.videoWriter->GetNullKind() == kFrameNullEncoder) context.writerFailureKind = kFrameNullEncoder;
      if (settings.outputType == kOutputAvi && settings.aviType == 1)
        SetError(context, u"%s",
                 u"Unable to use selected video compressor. Please select a different video compressor.");
      else
        SetError(context, u"%s", u"Could not initialize video output.");
      result = 2;
    }
  }

  if (result == 0) {
    // The sinks stay held here until the loop's result is known, so an
    // unfinished run never puts its file in place.
    LFrameSinkRef writer = target.videoWriter;
    LAudioSinkRef audioSink = target.audioSink;
    // Must come before the sinks go: the GIF writer uses this length to time its last frame when
    // it is destroyed.
    writer.SetDuration(target.frameSource->length);
    result = RunVideoConversion(progress, target, u"Exporting Video...");
    // Set while the sinks are still held, since the last release decides whether the file is put
    // in place.
    if (result != 0 && outcome) outcome->abandon.store(true);
    writer.ResetToNull();
    audioSink.ResetToNull();
  }
  // Covers writers that failed to open, too, and keeps an abandon flag that was already set.
  // outcome is empty for an image sequence.
  if (outcome) outcome->abandon.store(result != 0 || outcome->abandon.load());
  // Release everything the run holds before looking at what it left.
  target.audioSink.ResetToNull();
  target.audioSource.Reset();
  target.videoWriter.ResetToNull();
  target.frameSource.Clear();
  // The result is known once the last sink is gone. A loop that returned 0 can still fail here,
  // when completing the file or renaming it did not work.
  if (result == 0 && outcome && outcome->result.load() != 0) {
    SetError(context, u"%s", u"The output file could not be written.");
    result = 2;
  }

  // The target has released the sound sink by now, so its file is no longer being written when it
  // is deleted; images.held keeps the sequence sink alive for RemoveOutput.
  if (result != 0 && d == kDestinationImageSequence && images.sink) {
    if (images.wroteSound) PlatformDeleteFile(images.soundPath.c_str());
    images.sink->RemoveOutput();
  }
  images.held.ResetToNull();
  return result;
}
