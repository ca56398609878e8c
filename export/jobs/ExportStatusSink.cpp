/*
 * Turns what a running export reports into status notices: each report that gets through is put in
 * a new record stamped with the job id and posted. When no record can be allocated, the report is
 * dropped and the export carries on.
 */
#include "export/jobs/ExportStatusSink.h"

#include "base/containers/CheckedAlloc.h"
#include "base/text/NumberText.h"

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
  // Thinned before anything is allocated or posted; a value outside 0..1
  // (or not a number) counts as its nearest end.
  double clamped = fraction > 0.0 ? (fraction < 1.0 ? fraction : 1.0) : 0.0;
  auto percent = static_cast<int32_t>(RoundDouble(clamped * 100.0));
  // lastPercent starts at -1, so a first report of 0 still gets through. After 0.501 has posted 50
  // percent, 0.504 also rounds to 50 and stops here.
  if (percent == lastPercent) return;
  lastPercent = percent;
  LExportJobStatus* status = NewStatus();
  if (!status) return;
  status->progress = fraction;
  poster.Post(kExportNoticeStatus, status);
}
