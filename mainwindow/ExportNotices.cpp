// LMainWindow::OnJobNotice for the export queue (code 7): the export list,
// the status bar's progress, the keep-awake claim of the running exports
// and the questions of a failed encoder or upload.
#include "mainwindow/ExportNotices.h"

#include <memory>

#include "base/system/SettingsAccess.h"
#include "mainwindow/MainWindow.h"
#include "ui/window/DarkStatusBar.h"

void LMainNoticeWindow::OnNotify(uint32_t code, const void* data, uint64_t size) {
  window_->OnJobNotice(code, data, size);
}

int64_t AnalysisDurationMs(int64_t frames, int32_t rate) {
  if (rate <= 0) return 0;
  return frames / rate * 1000 + frames % rate * 1000 / rate;
}

bool MeanRunningProgress(const LExportList& list, double* mean, int32_t* running) {
  double sum = 0;
  int32_t n = 0;
  for (const LExportListEntry* e = list.First(); e; e = e->next) {
    if (e->state == kExportRunning || e->state == kExportRunningWithNews) {
      sum += e->progress;
      ++n;
    }
  }
  *running = n;
  *mean = n ? sum / n : 0;
  return n > 0;
}

void LMainWindow::OnJobNotice(uint32_t code, const void* data, uint64_t size) {
  if (!data) return;
  // The thumbnail and analysis pools report to their panels, which are not
  // in this build: their notices find nobody to change.
  if (code == kNoticeExports) OnExportNotice(data, size);
}

void LMainWindow::OnExportNotice(const void* data, uint64_t size) {
  if (!exports_ || size < sizeof(LJobNoticeRecord)) return;
  const auto& notice = *static_cast<const LJobNoticeRecord*>(data);
  // A key is taken once: a second notice for it finds nothing.
  std::unique_ptr<LJobNotice> record(exports_->mailbox.TakeNotice(notice.noticeKey));
  if (!record) return;
  LExportList& list = exports_->list;
  if (auto* job = dynamic_cast<LExportJobNotice*>(record.get())) {
    if (notice.stage == kExportNoticeStarted) list.MarkStarted(job->jobId);
    if (notice.stage == kExportNoticeFinished) {
      list.MarkFinished(job->jobId, notice.result);
      Run("RefreshSequenceAfterExport");
    }
  } else if (auto* status = dynamic_cast<LExportJobStatus*>(record.get())) {
    if (notice.stage == kExportNoticeCompletion) {
      OnExportMessage(status->jobId, status->completionCode, status->completionPath);
    } else if (status->errorText[0]) {
      list.SetEntryError(status->jobId, status->errorText);
    } else if (status->statusText[0]) {
      list.SetEntryStatus(status->jobId, status->statusText, status->textLine);
    } else {
      list.SetEntryProgress(status->jobId, status->progress);
    }
  }
  Run("RefreshExportQueue");
  UpdateExportStatus();
}

void LMainWindow::UpdateExportStatus() {
  if (!exports_) return;
  double mean = 0;
  int32_t running = 0;
  const bool any = MeanRunningProgress(exports_->list, &mean, &running);
  // Every running export holds the machine awake; the last to end lets go.
  exports_->keepAwake.SetRunning(running);
  if (any) {
    if (!exports_->statusShown) {
      if (statusBar_) {
        statusBar_->SetPartText(u"Exporting Videos: ", 1);
        statusBar_->ShowProgress(false);
      }
      exports_->statusShown = true;
      exports_->shownPercent = -1;
    }
    // The bar moves in whole percents: a notice that leaves the percent as
    // it was changes nothing on screen.
    const auto percent = static_cast<int32_t>(mean * 100);
    if (statusBar_ && percent != exports_->shownPercent) statusBar_->SetProgress(mean);
    exports_->shownPercent = percent;
  } else if (exports_->statusShown) {
    if (statusBar_) {
      statusBar_->SetPartText(u"", 1);
      statusBar_->ShowProgress(true);
    }
    exports_->statusShown = false;
  }
}

namespace {

int32_t Ask(LAskUserProc ask, const char16_t* text, const char16_t* title, const char16_t* yes, const char16_t* no,
            bool warning) {
  const char16_t* buttons[] = {yes, no};
  return ask ? ask(text, title, buttons, 2, warning) : -1;
}

}  // namespace

void LMainWindow::OnExportMessage(uint64_t jobId, uint8_t kind, const char16_t* path) {
  if (kind == kExportCompletionEncoderMissing) {
    const LExportListEntry* entry = exports_->list.Find(jobId);
    std::u16string text = entry ? entry->errorText : u"";
    text += u" Delete the component?";
    // The answer turns the encoder component off in the settings; the
    // installed program file itself is never deleted.
    if (Ask(askUser, text.c_str(), u"Export failed", u"Delete Component", u"No", false) == 0)
      WriteSettingString(u"Components", u"x264enc7x64", u"0");
  } else if (kind == kExportCompletionCopyKept) {
    if (Ask(askUser,
            u"There is a problem on uploading your video to YouTube. Please upload your video directly to your "
            u"YouTube account.",
            u"Upload Failed", u"Open Output", u"Cancel", true) == 0 &&
        showInFileManager && path && path[0]) {
      showInFileManager(path);  // an argument vector: the path is never parsed by a shell
    }
  }
}
