// Writing a planned lossless export: copy pieces are read packet by packet
// from the source file and written unchanged (new time stamps, H.264 units
// put into the output's form, parameter sets in front of key frames) into
// the output's own container writer; gap pieces are rendered from the
// sequence's frame source and encoded with the x264 program, so that the
// output is one continuous H.264 stream. Sound comes from the sequence's
// audio stream, interleaved with the video.
#pragma once

#include <cstdint>
#include <vector>

#include "base/media/AudioSource.h"
#include "export/lossless/LosslessPieces.h"
#include "export/settings/ExportSettings.h"
#include "frame/FrameSource.h"

class LContainerReader;
class LProgressSink;

struct LLosslessWriteJob {
  LExportSettings settings;
  const char16_t* outputPath = nullptr;  // the final name
  int32_t codecKind = 0;
  int32_t profile = 0;  // H.264 profile_idc of the copied stream
  int32_t level = 0;
  LFrameSourcePtr video;  // the sequence, for the gaps
  LAudioSourceRef audio;  // empty or not usable: no sound track
  std::vector<LLosslessPiece> pieces;
};

// The packet reader of a copy source: the own demultiplexer for the
// extension first, else FFmpeg's. Null when none opens.
LContainerReader* OpenLosslessPacketReader(const char16_t* path);

// 0 written, 1 cancelled, 2 failed (with the two messages the user may see
// going to the sink).
int32_t WriteLosslessExport(LProgressSink& progress, LLosslessWriteJob& job);
