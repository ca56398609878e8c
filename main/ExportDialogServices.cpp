#include "main/ExportDialogServices.h"

#include "export/settings/DeviceTable.h"
#include "project/ExportConfig.h"

namespace {

bool IsPortableDeviceKey(const char16_t* key) {
  char16_t display[260];
  return DeviceDisplayNameFromId(display, key);
}

}  // namespace

void RegisterExportDialogServices() {
  SetPortablePresetCheck(IsPortableDeviceKey);
}
