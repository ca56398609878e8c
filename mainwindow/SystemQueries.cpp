/*
 * Answers small questions for the main window and turns dates and paths into values it can use.
 * The driver check is a chain: CheckDisplayDriverAge takes the first attached adapter,
 * GetMonitorAdapter asks the DRM cards for a date, ParseDrmDriverDate turns that into local
 * midnight, and DriverNeedsUpdate compares it with now. Along this chain 0 stands for an unknown
 * date, which counts as old.
 */
#include "mainwindow/SystemQueries.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "app/AppWindowHost.h"
#include "base/system/SettingsAccess.h"
#include "platform/Clock.h"

// The limits are exclusive: 400 ms still gives 1, and 401 gives 2.
int32_t ElapsedStepAfter(uint32_t elapsed) {
  if (elapsed > 3200) return 16;
  if (elapsed > 1600) return 8;
  if (elapsed > 800) return 4;
  if (elapsed > 400) return 2;
  return 1;
}

// The unsigned subtraction survives a wrap of the counter: a start of 0xFFFFFF00 and a current
// tick of 0x100 give 512 ms, so step 2.
int32_t GetElapsedStep(uint32_t startTick) { return ElapsedStepAfter(PlatformTickCount() - startTick); }

void FormatMainWindowTitle(const char16_t* path, bool modified, char16_t* out) {
  static const char16_t kProduct[] = u"Roduvido by QVX Software";
  int32_t n = 0;
  for (const char16_t* p = kProduct; *p; ++p) out[n++] = *p;
  if (path && path[0]) {
    const char16_t* name = path;
    // A bare "C:" has no separator, so the loop below would take the whole of it as the name;
    // "C:\" ends up empty by itself, as nothing follows its separator.
    bool drive = path[1] == u':' && path[2] == 0;
    for (const char16_t* p = path; *p; ++p) {
      if (*p == u'/' || *p == u'\\') name = p + 1;
    }
    if (drive) name = u"";
    for (const char16_t* p = u" - "; *p; ++p) out[n++] = *p;
    // The product and the dash take 27 characters, which leaves 232 for the name. A name that
    // fills them all also pushes out the asterisk.
    for (; *name && n < 259; ++name) out[n++] = *name;
    if (modified && n < 259) out[n++] = u'*';
  }
  out[n] = 0;
}

namespace {

// The kernel's DRM version query (a stable interface of the kernel).
struct LDrmVersion {
  int versionMajor;
  int versionMinor;
  int versionPatch;
  size_t nameLength;
  char* name;
  size_t dateLength;
  char* date;
  size_t descLength;
  char* desc;
};
// The request number encodes the size of the struct, so its fields must keep the kernel's order
// and types.
constexpr unsigned long kDrmIoctlVersion = _IOWR('d', 0x00, LDrmVersion);

int64_t LocalMidnight(int year, int month, int day) {
  if (month < 1 || month > 12 || day < 1 || day > 31) return 0;
  struct tm when = {};
  when.tm_year = year - 1900;
  when.tm_mon = month - 1;
  when.tm_mday = day;
  // A negative value lets mktime work out whether daylight saving applies on that day.
  when.tm_isdst = -1;
  time_t t = mktime(&when);
  return t == static_cast<time_t>(-1) ? 0 : static_cast<int64_t>(t);
}

}  // namespace

int64_t ParseDriverDateText(const char* text) {
  int month = 0;
  int day = 0;
  int year = 0;
  // All three numbers must be present; text after the third is ignored. "6-21-6" becomes 21 June
  // 2006.
  if (!text || std::sscanf(text, "%d-%d-%d", &month, &day, &year) != 3) return 0;
  if (year < 70) {
    year += 2000;
  } else if (year < 1900) {
    year += 1900;
  }
  return LocalMidnight(year, month, day);
}

int64_t ParseDrmDriverDate(const char* text) {
  if (!text || std::strlen(text) != 8) return 0;
  for (int i = 0; i < 8; ++i) {
    if (text[i] < '0' || text[i] > '9') return 0;
  }
  // Eight checked digits fit an int. 20230415 splits into 2023, 4 and 15.
  int value = std::atoi(text);
  return LocalMidnight(value / 10000, value / 100 % 100, value % 100);
}

bool DriverNeedsUpdate(int64_t driverDate, int64_t now) {
  if (driverDate <= 0) return true;
  time_t t = static_cast<time_t>(driverDate);
  struct tm when;
  if (!localtime_r(&t, &when)) return true;
  // tm_mon counts from 0, so 31 August 2023 gives 7 + 6 = 13: the year becomes 2024 and the month
  // 1, February, whose last day is 29 in that leap year.
  int month = when.tm_mon + 6;
  int year = when.tm_year + 1900 + month / 12;
  month %= 12;
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  int last = kDays[month];
  if (month == 1 && ((year % 4 == 0 && year % 100 != 0) || year % 400 == 0)) last = 29;
  when.tm_year = year - 1900;
  when.tm_mon = month;
  // Without the clamp mktime would carry 31 February over into March.
  if (when.tm_mday > last) when.tm_mday = last;
  when.tm_isdst = -1;
  time_t later = mktime(&when);
  return later == static_cast<time_t>(-1) || static_cast<int64_t>(later) < now;
}

int64_t ReadDrmDriverDate(const char* devicePath) {
  int fd = open(devicePath, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  char name[64] = {};
  char date[64] = {};
  char desc[128] = {};
  LDrmVersion version = {};
  version.name = name;
  // One byte less than the array, so the zeroed last byte still ends the text when the kernel
  // fills the rest.
  version.nameLength = sizeof name - 1;
  version.date = date;
  version.dateLength = sizeof date - 1;
  version.desc = desc;
  version.descLength = sizeof desc - 1;
  int64_t result = 0;
  if (ioctl(fd, kDrmIoctlVersion, &version) == 0) {
    date[sizeof date - 1] = 0;
    result = ParseDrmDriverDate(date);
  }
  close(fd);
  return result;
}

int32_t CountMonitorAdapters() { return GetAppWindowHost()->ScreenCount(); }

bool GetMonitorAdapter(int32_t index, LMonitorAdapter* adapter) {
  if (index < 0 || index >= CountMonitorAdapters()) return false;
  adapter->index = index;
  LScreenRect screen = GetAppWindowHost()->Screen(index);
  adapter->attachedToDesktop = screen.right > screen.left && screen.bottom > screen.top;
  // The scan below does not depend on index, so each screen gets the date of the first card that
  // reports one.
  adapter->driverDate = 0;
  // The kernel names its cards in order; render-only nodes have no date.
  for (int card = 0; card < 8 && !adapter->driverDate; ++card) {
    char path[40];
    std::snprintf(path, sizeof path, "/dev/dri/card%d", card);
    adapter->driverDate = ReadDrmDriverDate(path);
  }
  return true;
}

void CheckDisplayDriverAge(int64_t now) {
  // Cleared before the check, so the request is used up whatever the outcome. The other setting is
  // only ever set here, not cleared.
  WriteSettingInt(u"InfoBar", u"CheckUpdateDrivers", 0);
  // Stays 0 when no screen is attached, and the question is then asked as for an unknown driver.
  int64_t date = 0;
  LMonitorAdapter adapter;
  for (int32_t i = 0; GetMonitorAdapter(i, &adapter); ++i) {
    if (adapter.attachedToDesktop) {
      date = adapter.driverDate;
      break;
    }
  }
  if (DriverNeedsUpdate(date, now)) WriteSettingInt(u"InfoBar", u"AskUpdateDrivers", 1);
}
