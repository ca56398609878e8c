// Fitting video to an output format: a source made to deliver exactly a
// writer's size and pixel format (letterboxed, never distorted), a writer
// made to accept a given frame format, and the user's resize and
// frame-rate choices of the export settings applied to either side.
#pragma once

#include <cstdint>

#include "export/settings/ExportSettings.h"
#include "frame/FrameSink.h"
#include "frame/FrameSource.h"

// The picture size a w x h source takes inside a W x H frame keeping its
// shape: a side one pixel off the target's snaps to it; W or H of 0 gives
// 0 x 0.
void FitSizeInside(int32_t w, int32_t h, int32_t targetW, int32_t targetH, int32_t* fittedW, int32_t* fittedH);

// The source resized to square pixels at its own display aspect.
LFrameSourcePtr MakeSquarePixelFrameSource(const LFrameSourcePtr& source, bool highQuality);

// Resize to the fitted size (when size or aspect differ), then the
// pixel-format node and the centred cut to the target's exact size.
LFrameSourcePtr FitVideoSourceToFormat(const LFrameSourcePtr& source, const LVideoFormat& target, bool highQuality,
                                       bool keepPixelAspect);

// The rate a sink-side rate node runs at: 0 takes 30, above 1000000 stops there.
double SinkFrameRate(double rate);

// A writer that takes frames of the frame format: aspect, size and pixel
// format converted on the way in; a null writer gives a null sink of kind 2.
LFrameSinkRef FitFrameSinkToFormat(const LVideoFormat& frameFormat, const LFrameSinkRef& writer);

// The settings' resize and rate choices on a source: the null source when a
// display aspect is unknown.
LFrameSourcePtr ApplyResizeSettings(const LFrameSourcePtr& source, const LExportSettings& settings);
// ... and on a writer (rate node at SinkFrameRate of the settings' rate).
LFrameSinkRef ApplyResizeSettingsToSink(const LFrameSinkRef& writer, const LExportSettings& settings);
