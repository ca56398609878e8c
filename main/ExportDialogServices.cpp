#include "main/ExportDialogServices.h"

#include "export/settings/BuiltInPresets.h"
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
  // The main window's start writes these; until it does, the registration
  // does, once per process. A failure leaves the older files in place.
  static const bool written = WriteAllBuiltInPresets();
  (void)written;
}
