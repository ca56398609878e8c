// RunExportJob: the body of one queued export on its worker: a lossless
// copy where allowed, the writability test, the file export, the upload
// step and the usage counters. Every message goes to the progress sink.
#pragma once

#include <cstdint>

#include "base/threads/JobResults.h"
#include "export/jobs/ExportJob.h"

class LProgressSink;

// The lossless export entry: 0 written, 1 cancelled, 2 not possible or
// failed. Registered by the lossless export; without one lossless is never
// possible.
using LLosslessExport = int32_t (*)(LProgressSink& progress, LExportJobData& job, bool userAsked);
void SetLosslessExport(LLosslessExport entry);
LLosslessExport GetLosslessExport();

// Whether the destination can be written: a file fails only while another
// handle holds it; an image folder must take files, or be made.
bool IsDestinationWritable(const LExportDestination& destination);

// Moves the exported file to the saved-copy path; an existing file there is
// never replaced: the copy takes the next free numbered name, which is
// written back into savedPath. False when the move failed.
bool MoveToSavedCopy(const char16_t* from, char16_t* savedPath);

// Sets the job's completion code and upload result text.
LJobResult RunExportJob(LProgressSink& progress, LExportJobData& job);
