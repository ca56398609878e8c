// "Deshaker Options": the stabiliser's quality preset, its own advanced
// settings and the conversion's encoder options, over a working copy of
// the settings text (the "data" of the filter description). The working
// text is kept whole, however long; the description changes only on OK.
#pragma once

#include <string>

#include "platform/Window.h"

inline constexpr int32_t kStabiliserDialogTemplate = 109;
inline constexpr int32_t kStabiliserPresets = 103;
inline constexpr int32_t kStabiliserAdvanced = 104;
inline constexpr int32_t kStabiliserEncoderText = 107;
inline constexpr int32_t kStabiliserEncoderOptions = 108;
inline constexpr int32_t kStabiliserReset = 111;

// The stabiliser's own configuration dialog over a filter description
// (true when the user confirmed, the description then changed), and the
// conversion's encoder settings dialog. Both come from the filter host and
// the export dialogs and are registered at start-up; until then their
// buttons are disabled.
struct LStabiliserDialogs {
  bool (*configure)(std::string* description, PlatformWindow owner) = nullptr;
  bool (*encoderOptions)(PlatformWindow owner) = nullptr;
  const char16_t* (*encoderName)() = nullptr;
};
void SetStabiliserDialogs(const LStabiliserDialogs& dialogs);

// Runs the dialog over parent; true on OK, with *description's "data"
// replaced by the working text.
bool RunStabiliserOptionsDialog(PlatformWindow parent, std::string* description);
