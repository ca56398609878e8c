// LExportStatusSink: the sink a queued export reports through. Waits and the
// cancel test go to the worker's own sink; errors, status lines and
// progress become status notices for the main window. Progress is thinned
// to whole-percent changes, so at most 101 progress notices reach the UI.
#pragma once

#include <cstdint>

#include "base/threads/ProgressSink.h"
#include "export/jobs/ExportJob.h"

class LExportStatusSink final : public LForwardingProgressSink {
 public:
  LExportStatusSink(LProgressSink* worker, const LExportPoster& poster, uint64_t jobId)
      : LForwardingProgressSink(worker), poster(poster), jobId(jobId) {}
  ~LExportStatusSink() = default;

  void ShowError(const char16_t* text) override;
  void SetText(const char16_t* text, int32_t line) override;
  void SetProgress(double fraction) override;

 private:
  LExportJobStatus* NewStatus();

  LExportPoster poster;
  uint64_t jobId;
  int32_t lastPercent = -1;
};
