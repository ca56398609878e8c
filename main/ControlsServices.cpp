#include "main/ControlsServices.h"

#include "mainwindow/MainWindow.h"
#include "ui/control/ColorPickerDialog.h"

namespace {

PlatformWindow MainWindowForPicker() {
  LMainWindow* main = GetMainWindow();
  return main ? main->MainHwnd() : 0;
}

}  // namespace

void RegisterControlsServices() { SetColorPickerMainWindowSource(&MainWindowForPicker); }
