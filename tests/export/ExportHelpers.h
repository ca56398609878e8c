// Small helpers the export tests share: the MP4 settings most exports use
// and filling a fixed path field.
#pragma once

#include <string>

#include "export/settings/ExportSettings.h"
#include "export/settings/OutputType.h"

// H.264 and AAC in MP4 at the source's own size and rate.
inline LExportSettings Mp4Settings() {
  LExportSettings s;
  s.outputType = kOutputMp4;
  s.SetDefaults();
  s.videoCodec = kCodecH264;
  s.audioCodec = kCodecAac;
  s.changeFrameRate = false;
  s.resize = false;
  return s;
}

// Copies the path with its terminator into an array of 260.
inline void SetPath(char16_t* field, const std::u16string& path) {
  std::char_traits<char16_t>::copy(field, path.c_str(), path.size() + 1);
}
