// The export configuration the running program makes: the dialog record
// with the full "VideoOutput" settings block (written after the record in
// the project file), and the step that turns it into the settings and video
// format an export writes with.
#pragma once

#include "export/settings/ExportSettings.h"
#include "project/ExportConfig.h"

struct LVideoFormat;

class LSettingsExportConfig final : public LExportConfig {
 public:
  // Output type -1, section "VideoOutput", reset to that type's defaults.
  LSettingsExportConfig();
  void CopyFrom(const LExportConfig& other) override;
  int32_t GetResizeType() const override { return settings.resizeType; }
  void SetResizeType(int32_t type) override { settings.resizeType = type; }

  LExportSettings settings;

 protected:
  void WriteOutputLine(LStringA* text) const override;
  void ReadOutputLine(const char* outputLine) override;
};

// The factory registered at start-up (SetExportConfigFactory).
LExportConfig* NewSettingsExportConfig();
// The settings block of a configuration made by that factory; null for any
// other configuration.
LExportSettings* ExportConfigSettings(LExportConfig* config);
const LExportSettings* ExportConfigSettings(const LExportConfig* config);

// Fills settings and format for the configuration's destination (Type): the
// pixel format, the preset of the destination's list, and the size and
// rates the settings ask for. settings is the caller's fresh record (output
// type -1, section "VideoOutput"); the embedded block of config decides the
// pixel format.
void PrepareOutputSettings(const LExportConfig& config, LExportSettings* settings, LVideoFormat* format);
