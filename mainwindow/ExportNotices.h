// The export side of the main window: the notice mailbox, the export list
// and the export queue, and the hidden window their notices arrive on. The
// notices change the list, the status bar's export progress and the
// keep-awake state, and raise the two questions an export can end with.
#pragma once

#include <cstdint>

#include "base/threads/QueuedJob.h"
#include "base/threads/QueuedNotify.h"
#include "export/jobs/ExportList.h"
#include "export/jobs/ExportQueue.h"
#include "export/jobs/NoticeMailbox.h"
#include "mainwindow/KeepAwake.h"

// The notice codes of the pools (the hidden window's codes).
inline constexpr uint32_t kNoticeFrameThumbnails = 1;
inline constexpr uint32_t kNoticeAudioAnalysis = 2;
inline constexpr uint32_t kNoticeBinThumbnails = 4;
inline constexpr uint32_t kNoticeExports = 7;

class LMainWindow;

// The receiver of the hidden window: hands every notice to the window.
class LMainNoticeWindow final : public LQueuedNotifyDataHandler {
 public:
  explicit LMainNoticeWindow(LMainWindow* window) : window_(window) {}
  void OnNotify(uint32_t code, const void* data, uint64_t size) override;

 private:
  LMainWindow* window_;
};

struct LMainExports {
  explicit LMainExports(LMainWindow* window) : notices(window), queue(&mailbox) {}
  LNoticeMailbox mailbox;
  LExportList list;
  LMainNoticeWindow notices;
  LExportQueue queue;  // after the mailbox: stopped before it goes
  LKeepAwake keepAwake;
  bool statusShown = false;
  int32_t shownPercent = -1;  // the bar's position as last set
};

// The length of an analysed sound in milliseconds: S sample frames at R
// per second as (S / R) x 1000 + (S mod R) x 1000 / R in 64-bit integers;
// 0 when R is not positive.
int64_t AnalysisDurationMs(int64_t frames, int32_t rate);

// The mean progress of the running entries; false when none runs.
bool MeanRunningProgress(const LExportList& list, double* mean, int32_t* running);
