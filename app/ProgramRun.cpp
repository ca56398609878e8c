/*
 * Takes a normal run from opening the display to the exit code. RunProgram draws the split tests,
 * gets a main window from the registered service table or falls back to a plain one, and publishes
 * it in g_mainWindow while RunMainWindow works on it. The other functions bring that window
 * forward and work out from the compile date whether the build still counts as recent.
 */
#include "app/ProgramRun.h"

#include <cstdio>
#include <cstring>
#include <ctime>

#include "app/AppWindow.h"
#include "app/AppWindowHost.h"
#include "app/GpuSupportLog.h"
#include "app/InstallServices.h"
#include "app/MainWindowRun.h"
#include "app/ProgramServices.h"
#include "app/SplitTests.h"
#include "app/SystemSpecsLog.h"
#include "app/UsageClock.h"
#include "base/text/CharsetConversion.h"
#include "base/system/RegistryHelpers.h"

namespace {

LAppWindow* g_mainWindow = nullptr;

// The main window until the main window subsystem registers its own: it
// keeps the logs a new main window makes and says that it cannot open files.
class LPlainMainWindow final : public LAppWindow {
 public:
  void OnCreate() override {
    LogSystemSpecsOnce();
    LogGpuSupport();
  }
  void OpenCommandLineFiles(const char16_t* const* arguments, int32_t count) override {
    // Starts at 1, so the first entry is skipped and a count of 1 prints nothing.
    for (int32_t i = 1; i < count; ++i) {
      std::fprintf(stderr, "roduvido: opening files is not available in this build: %s\n",
                   LUtf8Buf(arguments[i]).text);
    }
  }
};

}  // namespace

LAppWindow* GetMainAppWindow() { return g_mainWindow; }

int32_t RunProgram() {
  // Without a display a desktop program says so and ends with 1.
  if (!OpenAppDisplay()) return 1;
  BindWindowsRuntime();
  // Drawn here so the user's group is fixed from the first start on.
  PickSplitTestVariant(u"LLIBControlon", u"LLIBControloff");
  LAppWindowHost* host = GetAppWindowHost();
  if (PickSplitTestVariant(u"RODUVIDOSplashv2on", u"RODUVIDOSplashv2off")) host->ShowSplash();

  const LProgramServices& services = ProgramServices();
  LAppWindow* window = services.createMainWindow ? services.createMainWindow() : new (std::nothrow) LPlainMainWindow;
  if (window) {
    g_mainWindow = window;
    RegisterToastActivator();
    RunMainWindow(window);
    // Read before the window is destroyed, because the rating prompt is decided after the object
    // is gone.
    bool showRating = window->showRating;
    // Cleared before the destruction, so GetMainAppWindow never hands out a window that is being
    // torn down.
    g_mainWindow = nullptr;
    // A window from the table goes back through the table's own destroy function; the plain
    // window, which was made with new, is deleted.
    if (services.createMainWindow && services.destroyMainWindow) {
      services.destroyMainWindow(window);
    } else {
      delete window;
    }
    // Called even when the split test left the splash unshown.
    host->DestroySplash();
    if (showRating && services.showRatingPromptAtExit) services.showRatingPromptAtExit();
  } else {
    host->DestroySplash();
  }
  return 0;
}

void BringProcessWindowToFront() {
  if (GetDefaultBrowserKind() == kBrowserEdge || !g_mainWindow) return;
  GetAppWindowHost()->RestoreAndFocus(g_mainWindow);
}

// Version 18.65 gets a grace of 259200 seconds, and 259200 more are added: a build dated 1000000
// counts as recent up to and including 1518400. Versions below 1 are always recent.
bool IsBuildRecentAt(int64_t buildDate, int64_t now, double version) {
  if (version < 1) return true;
  int64_t grace = version >= 3 ? 259200 : version >= 2 ? 604800 : 1209600;
  return buildDate + grace + 259200 >= now;
}

int64_t ProgramBuildDate() {
  static const char* const kMonths = "JanFebMarAprMayJunJulAugSepOctNovDec";
  const char* date = __DATE__;  // "Mmm dd yyyy"
  char month[4] = {date[0], date[1], date[2], 0};
  const char* found = std::strstr(kMonths, month);
  std::tm day = {};
  // The offset in the month string divided by three gives the month from zero: "Mar" is found at
  // 6, so tm_mon is 2.
  day.tm_mon = found ? static_cast<int>((found - kMonths) / 3) : 0;
  // A one-digit day is padded with a space, which counts as a zero tens digit.
  day.tm_mday = (date[4] == ' ' ? 0 : date[4] - '0') * 10 + (date[5] - '0');
  day.tm_year = (date[7] - '0') * 1000 + (date[8] - '0') * 100 + (date[9] - '0') * 10 + (date[10] - '0') - 1900;
  // A negative value lets mktime find out whether daylight saving time applied on that day.
  day.tm_isdst = -1;
  return static_cast<int64_t>(std::mktime(&day));
}

bool IsBuildRecent() { return IsBuildRecentAt(ProgramBuildDate(), UsageClockSeconds(), kProgramVersion); }
