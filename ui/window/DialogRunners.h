// Runners other subsystems call to show a dialog: a resource dialog run
// modally with the dark theme given to its controls, and jobs wrapped in a
// progress window ("Import Files", or the file check under the caller's
// title). The jobs themselves belong to the media import layer, which
// registers them at start-up.
#pragma once

#include <cstdint>

#include "platform/Window.h"

class LProgressSink;
class LWindow;

// A job run in a progress window: 0 done, 1 cancelled, 2 failed.
using LDialogJob = int32_t (*)(LProgressSink& progress, void* jobData);

// Clears the window's dark-theme flag (so every control of the template is
// given the dark theme as the dialog starts) and runs the template modally
// over parent; true when it ended with OK.
bool RunResourceDialogModal(LWindow* window, PlatformWindow parent, int32_t templateId);

// The import layer's add-files job and media-file check job; null clears.
void RegisterImportFilesJob(LDialogJob job);
void RegisterFileCheckJob(LDialogJob job);
bool HasImportFilesJob();
bool HasFileCheckJob();

// The job's result, or 2 when the progress window cannot be started or no
// job is registered. The owner gets its input and focus back.
int32_t RunImportFilesProgress(PlatformWindow owner, void* jobData);
int32_t RunFileCheckProgress(PlatformWindow owner, const char16_t* title, void* jobData);
// The same with any job.
int32_t RunJobProgress(PlatformWindow owner, const char16_t* title, LDialogJob job, void* jobData);
