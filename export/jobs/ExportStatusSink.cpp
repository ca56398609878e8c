#include "export/jobs/ExportStatusSink.h"

#include "base/CheckedAlloc.h"
#include "base/NumberText.h"

LExportJobStatus* LExportStatusSink::NewStatus() {
  auto* status = CheckedNew<LExportJobStatus>();
  if (status) status->jobId = jobId;
  return status;
}

void LExportStatusSink::ShowError(const char16_t* text) {
  LExportJobStatus* status = NewStatus();
  if (!status) return;
  CopyNoticeText(status->errorText, text);
  poster.Post(kExportNoticeStatus, status);
}

void LExportStatusSink::SetText(const char16_t* text, int32_t line) {
  LExportJobStatus* status = NewStatus();
  if (!status) return;
  CopyNoticeText(status->statusText, text);
  status->textLine = line;
  poster.Post(kExportNoticeStatus, status);
}

void LExportStatusSink::SetProgress(double fraction) {
  // Thinned before anything is allocated or posted.
  auto percent = static_cast<int32_t>(RoundDouble(fraction * 100.0));
  if (percent == lastPercent) return;
  lastPercent = percent;
  LExportJobStatus* status = NewStatus();
  if (!status) return;
  status->progress = fraction;
  poster.Post(kExportNoticeStatus, status);
}
