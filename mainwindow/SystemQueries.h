// Small queries of the main window: the repeat step of a held key, the age
// of the display driver and the title text.
#pragma once

#include <cstdint>

// The step the frame commands take while a key is held: 1, then 2 above
// 400 ms, 4 above 800, 8 above 1600 and 16 above 3200 since start.
int32_t GetElapsedStep(uint32_t startTick);
int32_t ElapsedStepAfter(uint32_t elapsedMs);

// The title: "Roduvido by QVX Software - <file name>" with "*" when
// modified; the name is what follows the last '/' or '\' (a bare drive
// "C:" has none). At most 259 characters, into an array of 260.
void FormatMainWindowTitle(const char16_t* path, bool modified, char16_t* out);

// A driver date written "month-day-year" (a year below 70 is 20xx, 70 to
// 1899 is 19xx) as local midnight in seconds since 1970; 0 when unreadable.
int64_t ParseDriverDateText(const char* text);
// The date the kernel's DRM driver reports ("YYYYMMDD") the same way.
int64_t ParseDrmDriverDate(const char* text);
// True when the driver should be updated: no date, or the date plus six
// calendar months (the day clamped to the month) lies before now.
bool DriverNeedsUpdate(int64_t driverDate, int64_t now);

// The display adapters: one per screen of the window layer, attached to
// the desktop; the driver date of the first DRM device that reports one.
struct LMonitorAdapter {
  int32_t index = 0;
  bool attachedToDesktop = false;
  int64_t driverDate = 0;  // 0 when unknown
};
int32_t CountMonitorAdapters();
bool GetMonitorAdapter(int32_t index, LMonitorAdapter* adapter);
// The kernel DRM driver's date of the card, 0 when it reports none.
int64_t ReadDrmDriverDate(const char* devicePath);

// The age check the main window runs once: clears "InfoBar"\"CheckUpdateDrivers"
// and sets "InfoBar"\"AskUpdateDrivers" when the driver is old or unknown.
void CheckDisplayDriverAge(int64_t now);
