// The guarded toolbar tools: toolbar variants of menu commands that run only
// while their toolbar item is enabled and otherwise explain why not.
#pragma once

#include <cstdint>

#include "mainwindow/CommandRoutes.h"

enum LHintPlace : int32_t { kHintNone, kHintBin, kHintSequence, kHintBinSort };

struct LGuardedTool {
  uint16_t ids[5];
  const char* tool;      // the name in the empty-project text; null: none
  LRouteStep run;        // the tool's own handler; null: the command table's
  // Why the selection does not fit, or null when it does.
  const char* (*why)(const class LMainWindow& window, LHintPlace* place);
};

// The tool of the id, or null when the id is not guarded.
const LGuardedTool* FindGuardedTool(uint16_t id);

// "Open an existing project or add media files to start using the <tool>
// tool." into out (an array of n).
void EmptyProjectText(const char* tool, char* out, int32_t n);
