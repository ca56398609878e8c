/*
 * Carries out an export while the user waits. Disc destinations branch off to their own loops; the
 * others export to a file once and then upload it, as often as the user asks for a retry. The
 * outcome goes back as the result code, with uploadResult or copyKept set in the run.
 */
#include "export/jobs/ForegroundExport.h"

#include "base/text/Format.h"
#include "base/threads/ProgressSink.h"
#include "base/text/Strings.h"
#include "export/jobs/DiscBurnLoops.h"
#include "export/jobs/UploadExportedFile.h"

namespace {

void ShowKeptCopy(LExportPrompts& prompts, const char16_t* format, const char16_t* path, const char16_t* title) {
  char16_t text[1024];
  LFixedStringW target(text, 1024);
  uint64_t n = FormatString(&target, format, FormatArgs(path).data());
  // The index is capped so that the terminator stays inside the array: a count of 2000 writes
  // text[1023].
  text[n < 1023 ? n : 1023] = 0;
  const char16_t* ok[] = {u"OK"};
  prompts.Ask(text, title, kPromptIconInformation, ok, 1);
}

}  // namespace

int32_t RunForegroundExport(LForegroundExport& run, LExportPrompts& prompts) {
  const LExportDestination& d = *run.destination;
  if (d.type == kDestVideoDvd || d.type == kDestVideoBluray) return RunAuthoredDiscBurn(run, prompts);
  if (d.type == kDestDataDvd || d.type == kDestDataBluray) return RunDataDiscBurn(run, prompts);

  auto exportStep = [&](LProgressSink& progress) { return ExportToFile(progress, *run.context); };
  int32_t result = RunStepWithProgress(prompts, u"Creating your movie...", exportStep);
  // A failed or cancelled export ends here with copyKept unset, as there is no finished movie to
  // point the user to.
  if (result != 0) return result;

  for (;;) {
    // Each attempt gets a fresh request, so nothing from a failed upload carries over into the
    // next.
    LUploadRequest request;
    request.destination = &d;
    auto uploadStep = [&](LProgressSink& progress) { return UploadExportedFile(progress, request); };
    result = RunStepWithProgress(prompts, u"Uploading...", uploadStep);
    if (result == 0) {
      run.uploadResult.Assign(request.result.c_str());
      return 0;
    }
    // Only a failure offers a retry; a cancelled upload (1) leaves the loop without asking.
    if (result != 2) break;
    const char16_t* buttons[] = {u"Retry", u"Cancel"};
    // Closing the box counts as its last button, Cancel, so only index 0 goes round again.
    if (prompts.Ask(u"Failed to upload.", u"Error", kPromptIconQuestion, buttons, 2) != 0) break;
  }
  run.copyKept = true;
  if (result == 1)
    ShowKeptCopy(prompts, u"Uploading canceled. A copy of your movie was saved here: \n%s", run.context->outputPath,
                 u"Upload Canceled");
  else
    ShowKeptCopy(prompts, u"Failed to upload your video file. A copy of your movie was saved here: \n%s",
                 d.uploadPath, u"Error");
  return result;
}
