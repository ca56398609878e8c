#include "main/ControlsServices.h"

#include "base/system/ShellOpen.h"
#include "mainwindow/MainWindow.h"
#include "ui/control/ColorPickerDialog.h"
#include "ui/control/Hyperlink.h"

namespace {

PlatformWindow MainWindowForPicker() {
  LMainWindow* main = GetMainWindow();
  return main ? main->MainHwnd() : 0;
}

}  // namespace

void RegisterControlsServices() {
  SetColorPickerMainWindowSource(&MainWindowForPicker);
  // xdg-open with the address as its one argument.
  SetLinkOpenerHook(&ShellOpen);
}
