// The check a batch of files goes through before an effect chain is run
// over it: one frame of each file is read at a small test format, and the
// files that give none are dropped.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "frame/ImageFormat.h"

class LFrameSource;
class LProgressSink;

// The test format: BGRA32, 512 x 288, square pixels, packed rows; 30 fps.
LImageFormat BatchTestFormat();
inline constexpr double kBatchTestFrameRate = 30.0;
// How long one file's first frame may take.
inline constexpr uint32_t kBatchReadWaitMs = 10000;

// One batch entry's frame source at the test format (its readers keep
// their own limits); null when the file cannot be opened. The source comes
// without a reference.
using LBatchSourceMaker = LFrameSource* (*)(const std::u16string& path, const LImageFormat& format, void* context);

// Reads one frame of every file while the sink is not cancelled; a file
// whose source cannot be made or whose frame is missing or empty is removed
// and *failed set. True when it stopped on cancel with files left unread.
bool ValidateBatchFiles(std::vector<std::u16string>* paths, LProgressSink& sink, bool* failed,
                        LBatchSourceMaker make, void* context);
