#include "main/DisplayServices.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/AppWindowHost.h"
#include "app/SplitTests.h"
#include "platform/X11Display.h"
#include "project/EditKeys.h"
#include "ui/dark/DarkTrackbar.h"
#include "ui/window/DesktopWindowHost.h"
#include "ui/window/MessageBoxes.h"
#include "ui/window/WindowExportPrompts.h"

namespace {

// The environment variable that chooses the display without a screen.
constexpr const char* kDisplayChoice = "RODUVIDO_DISPLAY";

bool OpenDisplay() {
  const char* choice = std::getenv(kDisplayChoice);
  if (!(choice && std::strcmp(choice, "offscreen") == 0)) {
    std::string error;
    if (!PlatformOpenX11Display(&error)) {
      std::fprintf(stderr, "roduvido: %s (set %s=offscreen to run without a display)\n", error.c_str(),
                   kDisplayChoice);
      return false;
    }
  }
  SetAppWindowHost(DesktopWindowHost());
  SetEditKeyQuery(&LayerEditKeyDown);
  // Only with a display do questions become boxes; without one they keep
  // their headless answers.
  RegisterMessageBoxQuestions();
  RegisterWindowExportPrompts();
  return true;
}

// A click on a dark trackbar's track jumps there under this test.
bool TrackbarJumpToClickOn() { return IsSplitTestOn(u"VZPh"); }

}  // namespace

void RegisterDisplayServices() {
  SetAppDisplayOpener(&OpenDisplay);
  SetTrackbarJumpSwitch(&TrackbarJumpToClickOn);
}
