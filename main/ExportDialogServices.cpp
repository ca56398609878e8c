#include "main/ExportDialogServices.h"

#include "export/settings/DeviceTable.h"
#include "export/settings/SettingsExportConfig.h"
#include "exportui/ExportFormatPage.h"
#include "project/ExportConfig.h"

namespace {

bool IsPortableDeviceKey(const char16_t* key) {
  char16_t display[260];
  return DeviceDisplayNameFromId(display, key);
}

}  // namespace

void RegisterExportDialogServices() {
  SetPortablePresetCheck(IsPortableDeviceKey);
  // Every configuration the program makes carries the full output settings,
  // which the format panels edit and the export writes with.
  SetExportConfigFactory(&NewSettingsExportConfig);
}

bool OpenExportFormatPage(PlatformWindow owner, LExportConfig* state, std::u16string* presetKey) {
  LFormatPageRequest request;
  return RunExportFormatPage(owner, state, request, presetKey);
}
