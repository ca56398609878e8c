// The encoder settings dialogs: the dispatcher that opens the dialog of an
// output type over one settings record and saves the record on OK, with the
// lossless choice carried in and out, and the default dialog "Video Output
// Options" (types without a dialog of their own). The format families'
// dialogs are not built yet: for them the dispatcher answers Cancel.
#pragma once

#include <cstdint>

#include "platform/Window.h"

struct LExportSettings;

// The audio of the material being exported, handed through to the dialogs.
struct ExportAudioInfo {
  int32_t sampleRate = 0;  // Hz
  uint8_t channels = 0;
};

// Controls of "Video Output Options".
inline constexpr int32_t kOptionsResizeId = 101;
inline constexpr int32_t kOptionsWidthSpinId = 103;
inline constexpr int32_t kOptionsWidthEditId = 104;
inline constexpr int32_t kOptionsHeightSpinId = 106;
inline constexpr int32_t kOptionsHeightEditId = 107;
inline constexpr int32_t kOptionsKeepAspectId = 111;
inline constexpr int32_t kOptionsAspectListId = 112;
inline constexpr int32_t kOptionsLimitRateId = 113;
inline constexpr int32_t kOptionsRateSpinId = 115;
inline constexpr int32_t kOptionsRateEditId = 116;

// True when the type has a dialog built here.
bool HasEncoderSettingsDialog(int32_t outputType);
// Runs the dialog of settings' output type; on OK the whole record of that
// type is saved to its section and true returned.
bool ShowEncoderSettingsDialog(PlatformWindow owner, LExportSettings& settings, const ExportAudioInfo* source);
// The same with the export's lossless choice (0 auto, 1 lossless, 2 off)
// carried into the quality blocks before and out of them after OK.
bool RunEncoderSettingsDialog(PlatformWindow owner, LExportSettings& settings, int32_t* losslessMode,
                              const ExportAudioInfo* source);
// "Video Output Options" over the record (no save); true on OK.
bool ShowVideoOutputOptions(PlatformWindow owner, LExportSettings& settings);
