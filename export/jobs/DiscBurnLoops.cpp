/*
 * Burns an export to disc while the user waits, in two ways that share the refusal and prompt
 * helpers. Unless an image is written, both check the loaded disc first, so an unsuitable one is
 * refused before any rendering. The authored way builds the disc in a temporary folder, waits for
 * the right disc and burns the copies through one authoring job; the data way exports a video file
 * and burns that. Results are 0 done, 1 cancelled and 2 failed, with failure texts going into the
 * context's errorText.
 */
#include "export/jobs/DiscBurnLoops.h"

#include <ctime>
#include <string>

#include "base/media/AudioSource.h"
#include "base/files/DirectoryTree.h"
#include "base/text/Format.h"
#include "base/files/Paths.h"
#include "base/threads/ProgressSink.h"
#include "base/system/SettingsAccess.h"
#include "base/files/TempFiles.h"
#include "export/settings/EncoderParams.h"
#include "platform/FileSystem.h"

namespace {

constexpr char16_t kNoDrive[] = u"Could not initialize the disc drive.";
constexpr char16_t kContainsData[] = u"The disc you have inserted contains data. Please insert a blank disc.";
constexpr char16_t kNoDisc[] =
    u"You have no disc in the drive. Please insert a disc.\r\rYou may also see this error if the disc loaded is not "
    u"supported by your drive; for instance you have loaded a DVD-R in a drive that cannot burn them like a CD only "
    u"burner or a DVD-ROM drive.";

void SetError(LForegroundExport& run, const char16_t* text) { CopyMaxPathW(run.context->errorText, text); }

// errorText holds 260 characters, so the terminator goes to index 259 at the latest: a returned
// length of 40 puts it at 40, a length of 300 at 259.
void SetErrorFormat(LForegroundExport& run, const char16_t* format, const char16_t* a, const char16_t* b) {
  LFixedStringW target(run.context->errorText, 260);
  uint64_t n = FormatString(&target, format, FormatArgs(a, b).data());
  run.context->errorText[n < 259 ? n : 259] = 0;
}

// Sets discProblem, which tells a refused disc from the other failures that also return 2. A null
// text leaves errorText as it was.
int32_t Refuse(LForegroundExport& run, const char16_t* text) {
  if (text) SetError(run, text);
  run.discProblem = true;
  return 2;
}

// The user's choice: true for the first button.
bool AskContinue(LExportPrompts& prompts, const char16_t* text, const char16_t* title, int32_t icon) {
  const char16_t* buttons[] = {u"Continue", u"Cancel"};
  return prompts.Ask(text, title, icon, buttons, 2) == 0;
}

// Lists the drives and reads the disc in the chosen one; false (with the
// error text) when the listing failed.
bool ReadChosenDisc(LForegroundExport& run, LExportPrompts& prompts, LDiscServices& s, LDriveState* state) {
  if (!s.ListDrives(prompts)) {
    SetError(run, kNoDrive);
    return false;
  }
  // GetDrive reports on a listed drive, so the listing has to come first.
  s.GetDrive(run.destination->discDrive, state);
  return true;
}

// A blank disc passes in any case, a used one when its media can be erased and erasing is allowed.
// With eraseForbidden set, a used DVD-RW (code 4) is refused.
bool Accepts(const LDriveState& state, bool eraseForbidden) {
  return state.blank || (IsRewritableMedia(state.mediaCode) && !eraseForbidden);
}

// Step 8 of the authored loop: waits until a disc that suits and holds the
// authored disc is in the drive. 0 go on, 1 cancelled, 2 failed.
int32_t WaitForRightDisc(LForegroundExport& run, LExportPrompts& prompts, LDiscServices& s, int32_t kind,
                         uint64_t capacity) {
  // Each pass lists the drives afresh, since the user may have swapped the disc; Retry and
  // Continue both lead back here.
  for (;;) {
    if (!s.ListDrives(prompts)) {
      const char16_t* buttons[] = {u"Retry", u"Cancel"};
      if (prompts.Ask(u"Could not initialize the disc drive for burning. Would you like to retry?", u"Error",
                      kPromptIconError, buttons, 2) == 0)
        continue;
      SetError(run, kNoDrive);
      return 2;
    }
    LDriveState state;
    s.GetDrive(run.destination->discDrive, &state);
    if (MediaSuitsVideoDisc(kind, state.mediaCode)) {
      // capacity is the room in bytes found on the first disc, and a replacement must offer at
      // least as much: 2,295,104 free sectors give 4,700,372,992 bytes.
      if (state.freeSectors * 2048 >= capacity) return 0;
      if (!AskContinue(prompts,
                       u"The disc you have inserted is smaller than the one you had before. This means your movie "
                       u"might not fit on the disc. Please re-insert the previous disc, then click Continue.",
                       u"Error", kPromptIconError))
        return 1;
    } else if (state.mediaCode == kMediaNoDisc) {
      if (!AskContinue(prompts, u"Please re-insert the disc, then click Continue.", u"Error", kPromptIconError))
        return 1;
    } else {
      char16_t text[260];
      LFixedStringW target(text, 260);
      uint64_t n = FormatString(&target, u"Wrong type of disc inserted. Please re-insert the %s disc, then press Continue.",
                                FormatArgs(kind == kDiscVideoDvd ? u"DVD" : u"BD").data());
      text[n < 259 ? n : 259] = 0;
      if (!AskContinue(prompts, text, u"Wrong Disc Type", kPromptIconWarning)) return 1;
    }
  }
}

}  // namespace

// Of the named codes these are CD-RW (1), DVD-RW (4), DVD+RW (8) and BD-RE (17); DVD-RAM (10) does
// not count as rewritable here.
bool IsRewritableMedia(int32_t code) { return code == 1 || code == 4 || code == 8 || code == 9 || code == 17; }

// Looks at the code alone, so blankness and room are left to the caller. DVD-RAM (10) lies outside
// the DVD range of 3 to 9.
bool MediaSuitsVideoDisc(int32_t kind, int32_t code) {
  return kind == kDiscVideoDvd ? code >= 3 && code <= 9 : code == kMediaBdR || code == kMediaBdRe;
}

int32_t RunAuthoredDiscBurn(LForegroundExport& run, LExportPrompts& prompts) {
  const LExportDestination& d = *run.destination;
  LExportContext& context = *run.context;
  // Any type but the video DVD is taken as Blu-ray, so the caller must pass destination 0 or 10.
  int32_t kind = d.type == kDestVideoDvd ? kDiscVideoDvd : kDiscVideoBluray;
  LDiscServices* s = GetDiscServices();
  if (!s) {
    SetError(run, kNoDrive);
    return 2;
  }
  LBurnerSettings burner;
  burner.drive = d.discDrive;
  if (int32_t r = s->ReadBurnerSettings(prompts, &burner)) return r;
  bool image = d.discDrive == kDiscImageDrive;
  uint64_t capacity = 0;
  if (!image) {
    LDriveState state;
    if (!ReadChosenDisc(run, prompts, *s, &state)) return 2;
    int32_t m = state.mediaCode;
    if (m == kMediaNoDisc) return Refuse(run, kNoDisc);
    if (!MediaSuitsVideoDisc(kind, m)) {
      SetErrorFormat(run, u"The disc type being burned is a %s and you have loaded a %s. Please insert an appropriate disc.",
                     kind == kDiscVideoDvd ? u"Video DVD" : u"Video Blu-ray", DiscMediaName(m));
      run.discProblem = true;
      return 2;
    }
    // BD-RE passes even when used and whatever eraseForbidden says; the other media go through
    // Accepts.
    if (!(m == kMediaBdRe || Accepts(state, run.eraseForbidden))) return Refuse(run, kContainsData);
    capacity = state.freeSectors * 2048;
  }
  LExportSettings& settings = context.settings;
  if (kind == kDiscVideoBluray) {
    if (image) capacity = kBlurayImageBytes;
  } else if (d.discAutoBitrate) {
    settings.vobMaximumBitrate = 9000;
    if (image) capacity = kDvdImageBytes;
    // The old average goes in through a local copy, so the settings change only by the returned
    // value.
    int32_t video = settings.vobAverageBitrate;
    settings.vobAverageBitrate = FitDvdVideoBitrate(context.videoSource->length, settings.vobAudioBitrate, &video,
                                                    static_cast<int64_t>(capacity));
  }
  // Stored before the job is created, because CreateAuthoringJob receives the name of the settings
  // section and not the settings themselves.
  settings.SaveToRegistry(settings.outputType);

  // An empty first character means that there is no folder yet; one left in run by an earlier call
  // is used again.
  if (!run.tempFolder[0] && !MakeTempFolder(run.tempFolder)) {
    SetError(run, BurnerErrorText(37));
    return 2;
  }
  char16_t videoTs[260];
  CombinePath(videoTs, run.tempFolder, u"VIDEO_TS");
  WriteSettingString(u"Settings", u"VOBFolder", videoTs);

  // Image path and title are handed over at creation only, so a job kept in run does not get its
  // title twice.
  if (!run.authoring) {
    run.authoring.reset(s->CreateAuthoringJob(kind, run.tempFolder, d.discName, settings.sectionName));
    if (!run.authoring) {
      SetError(run, BurnerErrorText(kind == kDiscVideoDvd ? 40 : 48));
      return 2;
    }
    if (image) run.authoring->SetImagePath(d.discImagePath);
    LAudioSourceRef audio = context.audioSource.get() ? context.audioSource : LAudioSourceRef(nullptr);
    run.authoring->AddTitle(run.title, context.videoSource, audio);
  }
  LDiscAuthoringJob& job = *run.authoring;
  auto author = [&](LProgressSink& progress) { return job.Author(progress); };
  int32_t result = RunStepWithProgress(prompts, u"Creating your movie...", author);
  // This return comes before the cleanup at the end, so the folder and the job stay in run.
  if (result != 0) {
    if (result == 2) SetError(run, BurnerErrorText(job.ErrorIndex()));
    return result;
  }

  // The disc may have been changed during authoring, so it is checked again; an image needs none.
  // A result of 1 or 2 skips the burn but still reaches the cleanup.
  if (!image) result = WaitForRightDisc(run, prompts, *s, kind, capacity);
  if (result == 0) {
    if (int32_t r = s->ReadBurnerSettings(prompts, &burner)) return r;
    // With copies at 3 the question comes after the first and second disc, and the third ends the
    // loop. Cancel at the question leaves result at 0, as the discs burned so far are complete.
    for (int32_t copy = 1;; ++copy) {
      auto burn = [&](LProgressSink& progress) { return job.Burn(progress); };
      int32_t r = RunStepWithProgress(prompts, u"Creating your movie...", burn);
      if (r != 0) {
        if (r == 2) SetError(run, BurnerErrorText(job.ErrorIndex()));
        result = r;
        break;
      }
      if (image || copy >= burner.copies) break;
      if (!AskContinue(prompts, u"Please insert next disc to burn a copy of your movie.", u"Burn Another Disc",
                       kPromptIconInformation))
        break;
    }
  }
  DeleteDirectoryTreeForced(run.tempFolder);
  // Marks the folder as gone, so the deleted path is not taken for a usable one.
  run.tempFolder[0] = 0;
  return result;
}

int32_t RunDataDiscBurn(LForegroundExport& run, LExportPrompts& prompts) {
  const LExportDestination& d = *run.destination;
  LDiscServices* s = GetDiscServices();
  if (!s) {
    SetError(run, kNoDrive);
    return 2;
  }
  bool image = d.discDrive == kDiscImageDrive;
  // An image has no media to go by and keeps the data DVD kind.
  int32_t kind = kDiscDataDvd;
  if (!image) {
    LDriveState state;
    if (!ReadChosenDisc(run, prompts, *s, &state)) return 2;
    int32_t m = state.mediaCode;
    // Codes 18 (image file) and 19 (no disc) end here too, with errorText unchanged.
    if (m < 0 || m > 17) return Refuse(run, nullptr);
    // Codes 0 to 2 give CD, 12 to 14 HD DVD, 15 to 17 Blu-ray and the remaining 3 to 11 DVD.
    kind = m <= 2 ? kDiscDataCd : m >= 12 && m <= 14 ? kDiscDataHdDvd : m >= 15 ? kDiscDataBluray : kDiscDataDvd;
    if (!Accepts(state, run.eraseForbidden)) return Refuse(run, kContainsData);
  }

  char16_t folder[260], file[260];
  if (!MakeTempFolder(folder) || !CombinePath(file, folder, d.discName, run.context->settings.GetExtension())) {
    SetError(run, u"Could not initialize video output.");
    return 2;
  }
  // The export works on a copy turned into a plain file export, so the caller's destination and
  // output path stay as they are. Its error text therefore has to be carried back by hand.
  LExportContext exported = *run.context;
  exported.destination = kDestFile;
  CopyMaxPathW(exported.outputPath, file);
  auto write = [&](LProgressSink& progress) { return ExportToFile(progress, exported); };
  int32_t result = RunStepWithProgress(prompts, u"Creating your movie...", write);
  if (result != 0) {
    // The 35 characters compared are the 34 of the text and its terminator, so just an exact match
    // is passed on; other failures get the general text.
    if (result == 2)
      SetError(run, std::char_traits<char16_t>::compare(exported.errorText, u"Could not initialize video output.", 35) == 0
                        ? exported.errorText
                        : u"Failed to create video file.");
    return result;
  }

  LFileInfo info;
  // Read after the export has finished, since the request needs the final file size.
  PlatformGetFileInfo(file, &info);
  // The request holds pointers into the destination and the local path buffer, so both must
  // outlive the burn loop.
  LDataDiscRequest request{kind, d.discName, file, info.size, static_cast<int64_t>(std::time(nullptr)), d.discDrive,
                           d.discImagePath};
  // Each further disc reuses the same exported file. The result is that of the last burn: a failed
  // second disc returns 2 although the first one was completed.
  for (;;) {
    int32_t index = 0;
    auto burn = [&](LProgressSink& progress) { return s->BurnDataDisc(progress, request, &index); };
    result = RunStepWithProgress(prompts, u"Burning...", burn);
    if (result != 0) {
      if (result == 2) SetError(run, BurnerErrorText(index));
      break;
    }
    if (image) break;
    const char16_t* buttons[] = {u"Burn Another Disc", u"Finish"};
    if (prompts.Ask(u"Would you like to burn another identical disc? If so put in a new disc before proceeding.",
                    u"Burn Another Disc", kPromptIconQuestion, buttons, 2) != 0)
      break;
  }
  PlatformDeleteFile(file);
  return result;
}
