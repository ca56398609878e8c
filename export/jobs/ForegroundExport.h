// RunForegroundExport: an export the user waits for, on the UI thread:
// disc destinations go to their burn loops; the rest export inside a
// "Creating your movie..." progress window and then upload, offering Retry
// after a failed upload and saying where the kept copy is.
#pragma once

#include <cstdint>
#include <memory>

#include "export/front/FileExport.h"
#include "export/jobs/DiscServices.h"
#include "export/jobs/ExportDestination.h"
#include "export/jobs/ExportPrompts.h"

struct LForegroundExport {
  LExportContext* context = nullptr;
  const LExportDestination* destination = nullptr;
  bool copyKept = false;  // set when an upload failed or was cancelled
  LStringW uploadResult;
  // The disc burn loops' state, kept when the user starts again.
  bool discProblem = false;     // the disc in the drive did not suit
  bool eraseForbidden = false;  // refuse rewritable discs that hold data
  char16_t title[260] = {};
  char16_t tempFolder[260] = {};
  std::unique_ptr<LDiscAuthoringJob> authoring;
};

// 0 done, 1 cancelled, 2 failed.
int32_t RunForegroundExport(LForegroundExport& run, LExportPrompts& prompts);
