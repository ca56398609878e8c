#include "main/MainWindowServices.h"

#include <cstdio>
#include <new>

#include "app/ProgramServices.h"
#include "base/text/CharsetConversion.h"
#include "export/settings/BuiltInPresets.h"
#include "mainwindow/MainWindow.h"

namespace {

// The command handlers until their subsystem lands: every handler declines.
class LStandInCommands final : public LMainWindowCommands {
 public:
  bool Run(const LHandlerCall&) override { return false; }
  bool ProjectHasMediaClip() override { return false; }
  int64_t CurrentSequence() override { return 0; }
  bool IsEmptySequenceClip(int64_t) override { return false; }
  bool IsProjectClip(int64_t) override { return false; }
  int32_t ExportDestination(uint16_t) override { return -1; }
  int64_t Query(const char*, int64_t, int64_t) override { return 0; }
  void OpenCommandLineFiles(const char16_t* const* arguments, int32_t count) override {
    for (int32_t i = 1; i < count; ++i) {
      std::fprintf(stderr, "roduvido: opening files is not available in this build: %s\n",
                   LUtf8Buf(arguments[i]).text);
    }
  }
};

// The docks, panels and queues until theirs land: empty parts.
class LStandInParts final : public LMainWindowParts {
 public:
  LMainPart* Create(LMainPartKind) override { return new (std::nothrow) LMainPart; }
};

LStandInCommands g_commands;
LStandInParts g_parts;

// The main window's start: the logs a new main window makes; the docks
// hold the stand-in panels until the panels land.
class LProgramMainWindow final : public LMainWindow {
 public:
  LProgramMainWindow() : LMainWindow(&g_commands, &g_parts, nullptr) {}
};

LAppWindow* CreateMainWindow() {
  // The shipped export presets are brought up to date as the window is
  // made (only files whose contents changed are written; a failure leaves
  // the older files in place).
  WriteAllBuiltInPresets();
  return new (std::nothrow) LProgramMainWindow;
}
void DestroyMainWindow(LAppWindow* window) { delete window; }

}  // namespace

void RegisterMainWindowServices() {
  // The program services are one table several subsystems fill: take what
  // is there and add these members.
  static LProgramServices services;
  services = ProgramServices();
  services.createMainWindow = CreateMainWindow;
  services.destroyMainWindow = DestroyMainWindow;
  SetProgramServices(&services);
}
