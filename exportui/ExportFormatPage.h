// A page that hosts one export format panel with OK and Cancel: the panel
// of the destination's variant, its preset selected from the export state,
// the destination's free space shown, and OK committing the choice.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "exportui/FormatPanelModel.h"
#include "platform/Window.h"

class LExportConfig;
class LExportFormatPanel;

struct LFormatPageRequest {
  LPanelVariant variant = LPanelVariant::kComputer;
  const char16_t* presetListName = u"ComputerPresets";
  std::u16string presetKey = u"Default";
  LExportContentInfo* content = nullptr;
  std::u16string drive;   // the destination's drive or folder
  uint32_t freeMB = 0xFFFFFFFFu;  // unknown: never warns
  int32_t width = 560, height = 300;  // the page's client size in pixels
  // Called once the panel exists (tests script it from here).
  std::function<void(PlatformWindow page, LExportFormatPanel* panel)> opened;
};

// True when the page closed with a committed choice (the state then holds
// it and *presetKey the chosen preset's key).
bool RunExportFormatPage(PlatformWindow owner, LExportConfig* state, const LFormatPageRequest& request,
                         std::u16string* presetKey);
