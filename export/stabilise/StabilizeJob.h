// RunStabilizeJob: stabilises one video file into a new file in two passes
// of the stabiliser (analysis into a private log, then rendering through
// the export writers). An export-queue worker runs it.
#pragma once

#include <cstdint>
#include <string>

#include "base/threads/ProgressSink.h"
#include "export/settings/ExportSettings.h"

struct LStabilizeJob {
  std::string description;  // the stabiliser's key=value text; "data" holds its settings
  std::u16string inputPath;
  LExportSettings settings;
  std::u16string outputPath;
};

// 0 done, 1 cancelled, 2 failed. Progress 0..0.5 analyses, 0.5..1 renders.
int32_t RunStabilizeJob(LProgressSink& sink, const LStabilizeJob& job);

// The "data" value of a key=value description ("" when missing).
std::string StabilizerSettingsOf(const std::string& description);
// The description with "data" replaced (keys kept in ascending order).
std::string WithStabilizerSettings(const std::string& description, const std::string& settings);
