// The export configuration a project keeps for its next export: the export
// dialogs' stored choices (the record, its project line, defaults and output
// paths) and the video output settings block. The export layer registers a
// factory whose configuration carries the full output settings; until then
// a plain configuration that keeps only the block's resize type stands in.
// Also the process-wide switch that tells clip sources a stereoscopic output
// is being written.
#pragma once

#include <cstdint>

#include "project/ExportDialogRecord.h"

class LStringA;

class LExportConfig : public LExportDialogRecord {
 public:
  // Every field cleared, then SetDefaults.
  LExportConfig();
  virtual ~LExportConfig() = default;
  // Takes over every member of other (a configuration of the same factory);
  // implementations call AssignRecord for the dialog record.
  virtual void CopyFrom(const LExportConfig& other) = 0;
  // Copies the dialog record (descriptions by value).
  void AssignRecord(const LExportConfig& other) { static_cast<LExportDialogRecord&>(*this) = other; }

  // Type 2 and every default, default paths in the default export folder,
  // the Flickr account from the user's settings.
  void SetDefaults();
  // Replaces text with the project line of the record, ending in "\n", and
  // saves the Flickr account in the user's settings.
  void WriteParams(LStringA* text) const;
  // Fills every stored field from a project line (missing keys take their
  // defaults, numbers are clamped to their ranges, a path that does not fit
  // is refused), then gives empty paths their defaults.
  void ReadParams(const char* line);
  // Fills empty output paths with default names in the default export
  // folder; a non-empty name also renames the existing paths to it.
  void SetDefaultOutputNames(const char16_t* name);
  // The output path of destination Type index + 2 into an array of 260;
  // false for destinations without a path and indexes outside 0..16.
  bool GetOutputPath(int32_t index, char16_t* out) const;
  // Type 6, or a YouTube upload of a 3D sequence with a side-by-side,
  // over-and-under or anaglyph format.
  bool WritesStereoscopicOutput() const;

  // The resize type of the export settings block "VideoOutput".
  virtual int32_t GetResizeType() const = 0;
  virtual void SetResizeType(int32_t type) = 0;
  // Appends the two project-file lines: the dialog record (WriteParams),
  // then the "VideoOutput" settings block ending in "\r\n".
  void WriteLines(LStringA* text) const;
  // Reads the two lines WriteLines wrote (without their line ends).
  void ReadLines(const char* dialogLine, const char* outputLine);

 protected:
  // The settings block: this plain form writes and reads only the resize
  // type; the export layer's configuration writes its full settings.
  virtual void WriteOutputLine(LStringA* text) const;
  virtual void ReadOutputLine(const char* outputLine);
};

// The user's default export folder ("DefaultFolder" of "ExportDialog"),
// else the videos folder, else the documents folder; into an array of 260.
void GetExportFolder(char16_t* out);
// Moves every output path of the configuration into the folder and keeps the
// folder as the user's default; nothing when it equals the stored one.
void SetDefaultFolder(LExportConfig* config, const char16_t* folder);

// The check of portable device preset names (the export layer's table);
// without one every name is kept.
using LPortablePresetCheck = bool (*)(const char16_t* key);
void SetPortablePresetCheck(LPortablePresetCheck check);
bool IsKnownPortablePreset(const char16_t* key);

// The YouTube account's access token ("AccessToken" of "YouTubeAuthCache",
// protected), read when an upload needs it; at most 2048 characters.
bool ReadYouTubeAccessToken(LStringW* token);

using LExportConfigFactory = LExportConfig* (*)();

// Null removes the registration.
void SetExportConfigFactory(LExportConfigFactory factory);

// A new default configuration (resize type 0 without a registered factory);
// null when memory runs out (reported). The caller deletes it.
LExportConfig* CreateExportConfig();

// Set by the export while it writes a stereoscopic output.
void SetStereoscopicOutput(bool on);
bool IsStereoscopicOutput();
