/*
 * Runs dialogs modally over an owner window and keeps the two jobs that other code registers. A
 * job is read from its atomic slot, wrapped in a progress dialog on the stack and run on the
 * calling thread with that dialog's sink. Its result is handed back only after the owner has its
 * input again.
 */
#include "ui/window/DialogRunners.h"

#include <atomic>

#include "platform/Dialog.h"
#include "platform/Window.h"
#include "platform/WindowConstants.h"
#include "platform/WindowInput.h"
#include "ui/window/ProgressDialog.h"
#include "ui/window/WindowBase.h"

namespace {

// Atomic, so a job can be registered on one thread and read on another. A runner loads the slot
// once and treats null as a failure.
std::atomic<LDialogJob> g_importFilesJob{nullptr};
std::atomic<LDialogJob> g_fileCheckJob{nullptr};

class LJobProgressDialog final : public LProgressDialog {
 public:
  LJobProgressDialog(const char16_t* title, LDialogJob job, void* jobData)
      : LProgressDialog(title, false), job(job), jobData(jobData) {}
  int32_t Work(LProgressSink& progress) override { return job ? job(progress, jobData) : 2; }

  LDialogJob job;
  void* jobData;
};

}  // namespace

bool RunResourceDialogModal(LWindow* window, PlatformWindow parent, int32_t templateId) {
  if (!window) return false;
  // Must come before the next call, which returns only when the dialog has ended.
  window->DisableDarkTheme();
  return PlatformDialogBoxParam(templateId, parent, &WindowDialogProc, reinterpret_cast<int64_t>(window)) == IDOK;
}

void RegisterImportFilesJob(LDialogJob job) { g_importFilesJob.store(job); }
void RegisterFileCheckJob(LDialogJob job) { g_fileCheckJob.store(job); }
bool HasImportFilesJob() { return g_importFilesJob.load() != nullptr; }
bool HasFileCheckJob() { return g_fileCheckJob.load() != nullptr; }

int32_t RunJobProgress(PlatformWindow owner, const char16_t* title, LDialogJob job, void* jobData) {
  LJobProgressDialog dialog(title, job, jobData);
  int32_t result = 2;
  if (!job || !dialog.Start(owner)) return result;
  // Called directly, so the caller is blocked until the job ends; the dialog and jobData need to
  // live only that long.
  result = dialog.Work(dialog.Sink());
  // The window may already be gone after the job; then only the owner's input is restored.
  if (dialog.hwnd && PlatformIsWindow(dialog.hwnd)) {
    // Before the window goes, or the system activates some other window.
    if (owner) {
      PlatformEnableWindow(owner, true);
      PlatformSetActiveWindow(owner);
      PlatformSetFocus(owner);
    }
    dialog.Close();
  } else if (owner) {
    PlatformEnableWindow(owner, true);
  }
  return result;
}

int32_t RunImportFilesProgress(PlatformWindow owner, void* jobData) {
  return RunJobProgress(owner, u"Import Files", g_importFilesJob.load(), jobData);
}

int32_t RunFileCheckProgress(PlatformWindow owner, const char16_t* title, void* jobData) {
  return RunJobProgress(owner, title, g_fileCheckJob.load(), jobData);
}
