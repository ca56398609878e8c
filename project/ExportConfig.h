// The export configuration a project keeps for its next export, as far as
// the project model handles it: made with defaults, copied whole, and its
// output resize type read and set. The export dialogs own the real
// configuration and register its factory at start-up; until then a plain
// configuration that holds only the resize type stands in. Also the
// process-wide switch that tells clip sources a stereoscopic output is being
// written.
#pragma once

#include <cstdint>

class LStringA;

class LExportConfig {
 public:
  virtual ~LExportConfig() = default;
  // Takes over every member of other (a configuration of the same factory).
  virtual void CopyFrom(const LExportConfig& other) = 0;
  // The resize type of the export settings block "VideoOutput".
  virtual int32_t GetResizeType() const = 0;
  virtual void SetResizeType(int32_t type) = 0;
  // Appends the two project-file lines: the dialog state ending in "\n",
  // then its "VideoOutput" settings block ending in "\r\n". This plain form
  // writes only the resize type; the export dialogs write their full records.
  virtual void WriteLines(LStringA* text) const;
  // Reads the two lines WriteLines wrote (without their line ends); this
  // plain form reads only the resize type.
  virtual void ReadLines(const char* dialogLine, const char* outputLine);
};

using LExportConfigFactory = LExportConfig* (*)();

// Null removes the registration.
void SetExportConfigFactory(LExportConfigFactory factory);

// A new default configuration (resize type 0 without a registered factory);
// null when memory runs out (reported). The caller deletes it.
LExportConfig* CreateExportConfig();

// Set by the export while it writes a stereoscopic output.
void SetStereoscopicOutput(bool on);
bool IsStereoscopicOutput();
